// A plug-in node in a graph (start -> node -> end) for the hosting tests and benchmark: made by
// the model factory, run block by block as the plug-in object runs the graph, saved and restored
// as the plug-in object saves its state. GraphKit.h differs: it builds graphs of test nodes from
// the graph's structure primitives, without the model factory or a plug-in.
#pragma once

#include <cmath>
#include <memory>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include <boost/archive/text_iarchive.hpp>
#include <boost/archive/text_oarchive.hpp>
#include <boost/serialization/shared_ptr.hpp>

#include "processing/Graph.h"
#include "processing/Janitor.h"
#include "processing/ModelFactory.h"
#include "processing/Plugin.h"
#include "processing/parameter/Parameter.h"
#include "processing/pluginTypes/PluginInfo.h"
#include "processing/testing/HostingTestKit.h"

namespace processing::testkit {

struct GraphRig {
    std::shared_ptr<TestHost> host;
    std::shared_ptr<processing::Graph> graph;
    std::shared_ptr<gwl::processing::Plugin> node;
    std::vector<float> inL, inR, outL, outR;

    /// One block of n samples of the inputs through the graph into the outputs.
    void run(std::uint32_t n) {
        inL.resize(n), inR.resize(n), outL.assign(n, 99.0f), outR.assign(n, 99.0f);
        float* inputs[2] = {inL.data(), inR.data()};
        float* outputs[2] = {outL.data(), outR.data()};
        processing::Frames input(inputs, n);
        graph->processBlock(&input, outputs, n);
    }

    /// Blocks of a sine (amplitude 0.5, 440 Hz) on both inputs; returns both outputs concatenated.
    std::vector<float> runSine(std::uint32_t n, int blocks, double& phase) {
        std::vector<float> out;
        for (int b = 0; b < blocks; ++b) {
            inL.resize(n), inR.resize(n);
            for (std::uint32_t k = 0; k < n; ++k, phase += 1.0) {
                inL[k] = 0.5f * static_cast<float>(std::sin(2.0 * std::numbers::pi * 440.0 * phase / host->sampleRate));
                inR[k] = -inL[k];
            }
            run(n);
            out.insert(out.end(), outL.begin(), outL.end());
            out.insert(out.end(), outR.begin(), outR.end());
        }
        return out;
    }
};

/// The model type name of a VST 2.x plug-in at `location`.
inline std::string vstTypeName(const std::string& location) {
    processing::PluginInfo info;
    info.location = location;
    info.plugin_type = processing::PluginInfo::Vst2x;
    return info.getTypeName();
}

/// Wires every input pin to the start node and every output pin to the end node.
template <class Node>
void wire(processing::Graph& graph, const std::shared_ptr<Node>& node) {
    auto j = graph.getJanitor();
    j->addProcessAdapter(node);
    for (const auto& pin : node->getInputNodes()) j->connect(graph.getStartNode(), pin);
    for (const auto& pin : node->getOutputNodes()) j->connect(pin, graph.getEndNode());
}

/// A graph around a new node of the plug-in at `location`, made through the model factory.
inline GraphRig makeRig(const std::string& location, std::int32_t blockSize = 64, float sampleRate = 44100.0f) {
    gwl::processing::registerPluginNodes();
    GraphRig rig;
    rig.host = std::make_shared<TestHost>();
    rig.host->blockSize = blockSize;
    rig.host->sampleRate = sampleRate;
    rig.graph = processing::Graph::create(rig.host);
    rig.node = std::dynamic_pointer_cast<gwl::processing::Plugin>(
        gwl::processing::ModelFactory::instance().create(vstTypeName(location), rig.host));
    if (rig.node) wire(*rig.graph, rig.node);
    return rig;
}

template <class Archive>
void registerRigArchiveTypes(Archive& ar) {
    gwl::processing::ModelFactory::instance().registerTypes(ar);
    ar.template register_type<TestHost>();
}

/// The state as the plug-in object writes it: the host info, then the graph.
inline std::string save(const GraphRig& rig) {
    std::stringstream text;
    boost::archive::text_oarchive out(text);
    registerRigArchiveTypes(out);
    const std::shared_ptr<gwl::processing::IHostInfo> info = rig.host;
    out << info << rig.graph;
    return text.str();
}

/// Reads a saved state into a new rig; `node` is the graph's plug-in node.
inline GraphRig restore(const std::string& saved, const TestHost& facts) {
    GraphRig back;
    std::stringstream text(saved);
    boost::archive::text_iarchive in(text);
    registerRigArchiveTypes(in);
    std::shared_ptr<gwl::processing::IHostInfo> info;
    in >> info;
    back.host = std::dynamic_pointer_cast<TestHost>(info);
    back.host->sampleRate = facts.sampleRate;
    back.host->blockSize = facts.blockSize;
    in >> back.graph;
    for (const auto& object : back.graph->getObjects())
        if (auto node = std::dynamic_pointer_cast<gwl::processing::Plugin>(object)) back.node = node;
    return back;
}

}  // namespace processing::testkit
