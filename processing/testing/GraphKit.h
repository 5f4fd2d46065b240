// Building graphs for tests with the graph's structure primitives, as the edit session does,
// and running blocks through them as the plug-in object does. GraphRig.h differs: it holds one
// plug-in node made by the model factory, wired through the edit session, saved and restored.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "processing/Graph.h"
#include "processing/ProcessAdapter.h"
#include "processing/testing/GraphAccess.h"
#include "processing/testing/HostFakes.h"
#include "processing/testing/TestAdapter.h"

namespace processing::testkit {

/// Channel 0: 1, 2, 3, ... from `start`; channel 1: the negatives.
inline void ramp(float* const* channels, std::uint32_t n, std::uint64_t start) {
    for (std::uint32_t k = 0; k < n; ++k) {
        channels[0][k] = static_cast<float>(start + k + 1);
        channels[1][k] = -static_cast<float>(start + k + 1);
    }
}

/// Adds the edge, rebuilds, counts one more copy buffer; a cycle undoes it. 0: made, 1: refused.
inline int connect(Graph& graph, const std::shared_ptr<ProcessorNode>& source,
                   const std::shared_ptr<ProcessorNode>& target) {
    if (!source || !target || !graph.contains(source) || !graph.contains(target)) return 1;
    if (!GraphAccess::addEdge(graph, source, target)) return 1;
    GraphAccess::rebuildOrder(graph);
    source->setCopyBufferCount(source->getCopyBufferCount() + 1);
    if (graph.isCycleFound()) {
        GraphAccess::removeEdge(graph, source, target);
        source->setCopyBufferCount(source->getCopyBufferCount() - 1);
        return 1;
    }
    return 0;
}

inline void addNode(Graph& graph, const std::shared_ptr<ProcessorNode>& node) {
    graph.addObject(node);
    GraphAccess::addVertex(graph, node);
}

inline void addAdapter(Graph& graph, const std::shared_ptr<ProcessAdapter>& adapter) {
    graph.addObject(adapter);
    addNode(graph, adapter->getNode());
    for (auto& pin : adapter->getInputNodes()) {
        addNode(graph, pin);
        connect(graph, pin, adapter->getNode());
    }
    for (auto& pin : adapter->getOutputNodes()) {
        addNode(graph, pin);
        connect(graph, adapter->getNode(), pin);
    }
    graph.connectAdapterListeners(adapter);
}

/// One host block through the graph, as the plug-in object runs it: silence when the end node is
/// inactive, else the guarded processing lock around both calls.
inline void runBlock(Graph& graph, std::vector<float>& inL, std::vector<float>& inR, std::vector<float>& outL,
                     std::vector<float>& outR, std::uint32_t n) {
    float* inputs[2] = {inL.data(), inR.data()};
    float* outputs[2] = {outL.data(), outR.data()};
    Frames input(inputs, n);
    graph.processBlock(&input, outputs, n);
}

/// Runs `blocks` blocks of the given lengths (cycled) over a ramp that starts at 1 and returns
/// channel 0 and channel 1 of the output, concatenated.
inline std::vector<std::vector<float>> runRamp(Graph& graph, const std::vector<std::uint32_t>& lengths, int blocks) {
    std::vector<std::vector<float>> out(2);
    std::uint64_t t = 0;
    for (int b = 0; b < blocks; ++b) {
        std::uint32_t n = lengths[b % lengths.size()];
        std::vector<float> inL(n), inR(n), outL(n, 99.0f), outR(n, 99.0f);
        float* in[2] = {inL.data(), inR.data()};
        ramp(in, n, t);
        runBlock(graph, inL, inR, outL, outR, n);
        out[0].insert(out[0].end(), outL.begin(), outL.end());
        out[1].insert(out[1].end(), outR.begin(), outR.end());
        t += n;
    }
    return out;
}

/// The ramp (1, 2, 3, ...) delayed by `delay` samples and scaled.
inline float expectedRamp(std::uint64_t t, std::uint64_t delay, float gain) {
    return t < delay ? 0.0f : gain * static_cast<float>(t - delay + 1);
}

/// Polls until `done` holds or the time-out passes.
inline bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
    auto until = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

}  // namespace processing::testkit
