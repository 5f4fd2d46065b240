// A rig for the input step and the output step, which share their sequence and differ in which
// side their ways are on: the input step's ways are its inputs, summed into one output; the
// output step's ways are its outputs, each fed the one input.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "processing/Frames.h"
#include "processing/ProcessorNode.h"
#include "processing/concreteAdapter/InputStep.h"
#include "processing/concreteAdapter/OutputStep.h"
#include "processing/testing/HostFakes.h"
#include "processing/testing/SwitchStepKit.h"
#include "tarsel/com/events/PropertyChanged.h"

namespace processing::testkit {

template <class StepType>
struct StepWays;

template <>
struct StepWays<InputStep> {
    static constexpr bool inputs = true;
    static std::size_t count(InputStep& s) { return s.getNumInputNodes(); }
    static std::shared_ptr<ProcessorNode> way(InputStep& s, std::size_t k) { return s.getInputNode(k); }
    static std::shared_ptr<ProcessorNode> add(InputStep& s) { return s.addInput(); }
};

template <>
struct StepWays<OutputStep> {
    static constexpr bool inputs = false;
    static std::size_t count(OutputStep& s) { return s.getNumOutputNodes(); }
    static std::shared_ptr<ProcessorNode> way(OutputStep& s, std::size_t k) { return s.getOutputNode(k); }
    static std::shared_ptr<ProcessorNode> add(OutputStep& s) { return s.addOutput(); }
};

/// A step of `n` ways whose node and pins take part in the processing order, read as the level of
/// each way sample by sample. The input step hears 1 on the left of input 0, 1 on the right of
/// input 1 and 0.5 on both of any further input: level 0 is its left channel, level 1 its right.
/// The output step is fed 1 on the left and -1 on the right: level k is output k's left channel,
/// empty while output k is inactive.
template <class StepType>
struct StepRig {
    using Ways = StepWays<StepType>;
    using Side = std::pair<bool, std::size_t>;
    using Change = std::pair<Side, Side>;
    using Levels = std::vector<std::vector<float>>;

    std::shared_ptr<TimedHostInfo> host = std::make_shared<TimedHostInfo>();
    std::shared_ptr<StepType> step;
    std::vector<Frames> blocks;
    std::vector<Change> changes;
    /// Output-step blocks whose right channel was not the left one mirrored, or after which the
    /// node still held frames.
    std::size_t untidyBlocks = 0;

    explicit StepRig(int n) {
        host->blockSize = 512;
        step = makePObject<StepType>(host, n);
        listen();
        activate();
    }
    /// Takes over a step made elsewhere (one read back from an archive) with its host.
    StepRig(std::shared_ptr<TimedHostInfo> host, std::shared_ptr<StepType> step)
        : host(std::move(host)), step(std::move(step)) {
        listen();
        activate();
    }

    void listen() {
        step->ProcessAdapter::PropertySender::addEventListener(
            [this](void*, const tarsel::com::events::PropertyChanged& e) {
                Change c{{!Ways::inputs, 99}, {!Ways::inputs, 99}};
                tarsel::com::getValue(e.value, c);
                if (e.name == "switch state") changes.push_back(c);
            });
    }
    /// Every way active, or those that `active` names.
    void activate(std::vector<bool> active = {}) {
        active.resize(Ways::count(*step), true);
        std::uint64_t count = 0;
        for (std::size_t k = 0; k < active.size(); ++k) {
            if (active[k]) {
                testkit::activate(*Ways::way(*step, k), 1);
                ++count;
            } else {
                Ways::way(*step, k)->setActive(false);
            }
        }
        if constexpr (Ways::inputs) {
            testkit::activate(*step->getNode(), 1);
            testkit::activate(*step->getOutputNode(0), 1);
        } else {
            testkit::activate(*step->getInputNode(0), 1);
            testkit::activate(*step->getNode(), count);
        }
    }
    /// One block of n samples.
    Levels block(std::uint32_t n) {
        Levels levels;
        if constexpr (Ways::inputs) {
            blocks.resize(step->getNumInputNodes());
            for (std::size_t k = 0; k < blocks.size(); ++k) {
                if (!step->getInputNode(k)->isActive()) continue;
                blocks[k].setLength(n);
                for (std::uint32_t i = 0; i < n; ++i) {
                    blocks[k].getChannel(0)[i] = k == 0 ? 1.0f : k == 1 ? 0.0f : 0.5f;
                    blocks[k].getChannel(1)[i] = k == 0 ? 0.0f : k == 1 ? 1.0f : 0.5f;
                }
                step->getInputNode(k)->PushAndCopy(&blocks[k], n);
            }
            step->process(n);
            Frames* out = step->getOutputNode(0)->popFrames();
            levels.emplace_back(out->getChannel(0), out->getChannel(0) + n);
            levels.emplace_back(out->getChannel(1), out->getChannel(1) + n);
        } else {
            blocks.resize(1);
            fill(blocks[0], n, 1.0f);
            step->getInputNode(0)->PushAndCopy(&blocks[0], n);
            step->process(n);
            levels.resize(step->getNumOutputNodes());
            for (std::size_t k = 0; k < levels.size(); ++k) {
                auto pin = step->getOutputNode(k);
                if (!pin->isActive()) continue;
                Frames* f = pin->popFrames();
                levels[k].assign(f->getChannel(0), f->getChannel(0) + n);
                if (!std::equal(f->getChannel(0), f->getChannel(0) + n, f->getChannel(1),
                                [](float l, float r) { return r == -l; }))
                    ++untidyBlocks;
            }
            if (step->getNode()->getFrameStackSize() != 0) ++untidyBlocks;
        }
        return levels;
    }
    /// `samples` samples in blocks of 512 (the last one shorter).
    Levels run(std::size_t samples) {
        Levels all;
        while (samples > 0) {
            const auto n = static_cast<std::uint32_t>(std::min<std::size_t>(samples, 512));
            Levels levels = block(n);
            all.resize(levels.size());
            for (std::size_t k = 0; k < levels.size(); ++k)
                all[k].insert(all[k].end(), levels[k].begin(), levels[k].end());
            samples -= n;
        }
        return all;
    }
};

}  // namespace processing::testkit
