// ctest-label: subsystem-3
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

#include "com/kexError/KEXError.h"
#include "processing/Graph.h"
#include "processing/concreteAdapter/InputSwitch.h"
#include "processing/concreteAdapter/OutputSwitch.h"
#include "processing/testing/HostFakes.h"
#include "processing/testing/RoundTrip.h"
#include "processing/testing/SwitchStepKit.h"
#include "processing/testing/GraphKit.h"
#include "tarsel/com/Exception.h"
#include "tarsel/com/events/PropertyChanged.h"

namespace {

using namespace processing;
using testkit::curveAt;
using testkit::TimedHostInfo;

/// An output switch whose input and node take part in the processing order, with the outputs
/// that `active` names active.
struct OutputSwitchRig {
    std::shared_ptr<TimedHostInfo> host = std::make_shared<TimedHostInfo>();
    std::shared_ptr<OutputSwitch> sw;
    Frames input{64};

    explicit OutputSwitchRig(int n) { sw = makePObject<OutputSwitch>(host, n); }

    void activate(const std::vector<bool>& active) {
        std::uint64_t count = 0;
        for (std::size_t k = 0; k < active.size(); ++k) {
            sw->getOutputNode(k)->setActive(active[k]);
            sw->getOutputNode(k)->setOutCount(1);
            count += active[k] ? 1 : 0;
        }
        testkit::activate(*sw->getInputNode(0), 1);
        testkit::activate(*sw->getNode(), count);
    }
    /// One block of left = l, right = -l; the outputs' left channels (empty for an inactive one).
    std::vector<std::vector<float>> block(std::uint32_t n, float l) {
        testkit::fill(input, n, l);
        sw->getInputNode(0)->PushAndCopy(&input, n);
        sw->process(n);
        std::vector<std::vector<float>> out(sw->getCount());
        for (std::size_t k = 0; k < sw->getCount(); ++k) {
            auto pin = sw->getOutputNode(k);
            if (!pin->isActive()) {
                EXPECT_EQ(pin->getFrameStackSize(), 0);
                continue;
            }
            Frames* f = pin->popFrames();
            for (std::uint32_t i = 0; i < n; ++i) {
                out[k].push_back(f->getChannel(0)[i]);
                EXPECT_EQ(f->getChannel(1)[i], -f->getChannel(0)[i]);
            }
        }
        EXPECT_EQ(sw->getNode()->getFrameStackSize(), 0);
        return out;
    }
    /// `blocks` blocks of 64 samples; output k's left channels concatenated.
    std::vector<std::vector<float>> run(int blocks, float l) {
        std::vector<std::vector<float>> all(sw->getCount());
        for (int b = 0; b < blocks; ++b) {
            auto out = block(64, l);
            for (std::size_t k = 0; k < out.size(); ++k) all[k].insert(all[k].end(), out[k].begin(), out[k].end());
        }
        return all;
    }
};

TEST(OutputSwitch, InactiveOutputsAndEmptyBlocks) {
    OutputSwitchRig rig(3);
    OutputSwitch& sw = *rig.sw;
    rig.activate({true, false, true});
    sw.setState(1);
    rig.run(8, 1.0f);  // output 1 gets no block, but its fade moves on
    EXPECT_EQ(sw.getFade(1).value, 1.0f);
    EXPECT_EQ(sw.getFade(0).value, 0.0f);
    sw.setState(2);
    const FadeValue before = sw.getFade(2);
    auto out = rig.block(0, 1.0f);  // no fade moves, every active output still gets its block
    EXPECT_EQ(sw.getFade(2).time, before.time);
    EXPECT_EQ(sw.getFade(2).value, before.value);
    EXPECT_EQ(out.size(), 3u);
}

TEST(OutputSwitch, AddOutput) {
    OutputSwitchRig rig(3);
    OutputSwitch& sw = *rig.sw;
    auto pin = sw.addOutput();
    EXPECT_EQ(pin->getName(), "outputswitch outputNode(5)");
    EXPECT_EQ(sw.getOutputNode(3), pin);
    EXPECT_EQ(sw.getCount(), 4u);
    EXPECT_EQ(sw.numParameters(), 17u);
    EXPECT_EQ(sw.getParameter(16)->getName(), "fade-out curve type 4");
    EXPECT_EQ(sw.getCurrent(), 0u);
    EXPECT_THROW(OutputSwitch(rig.host, 0), tarsel::com::exceptions::IllegalArgumentException);
}

TEST(OutputSwitch, ArchiveContinuesWithTheSameOutput) {
    OutputSwitchRig rig(3);
    rig.sw->getParameter(10)->setValue(0.3f);
    rig.activate({true, true, true});
    rig.run(3, 1.0f);
    rig.sw->setState(2);
    rig.run(1, 1.0f);

    std::shared_ptr<TimedHostInfo> hostBack;
    auto objects = testkit::roundTrip(rig.host, {rig.sw}, hostBack);
    OutputSwitchRig other(1);
    other.sw = std::dynamic_pointer_cast<OutputSwitch>(objects.at(0));
    ASSERT_TRUE(other.sw);
    EXPECT_EQ(other.sw->getParameter(10)->getDisplay(), "type 2");
    other.activate({true, true, true});
    for (int b = 0; b < 20; ++b) {
        if (b == 10) {
            rig.sw->getSelector()->setValue(0.0f);
            other.sw->getSelector()->setValue(0.0f);
        }
        ASSERT_EQ(other.block(64, 1.5f), rig.block(64, 1.5f)) << b;
    }
    EXPECT_EQ(other.sw->getCurrent(), 0u);
}

// In a graph: the host's input through an output switch whose two outputs feed an input switch.
// The graph hands the output switch's node the input block and a copy of it; both are scaled in
// place, and the output is the input times both switches' gains.
TEST(OutputSwitch, InAGraphWithAnInputSwitch) {
    using namespace processing::testkit;
    auto host = std::make_shared<TestHostInfo>();
    host->blockSize = 128;
    auto graph = Graph::create(host);
    auto out = makePObject<OutputSwitch>(host, 3);
    auto in = makePObject<InputSwitch>(host, 2);
    addAdapter(*graph, out);
    addAdapter(*graph, in);
    ASSERT_EQ(connect(*graph, graph->getStartNode(), out->getInputNode(0)), 0);
    ASSERT_EQ(connect(*graph, out->getOutputNode(0), in->getInputNode(0)), 0);
    ASSERT_EQ(connect(*graph, out->getOutputNode(1), in->getInputNode(1)), 0);
    ASSERT_EQ(connect(*graph, in->getOutputNode(0), graph->getEndNode()), 0);
    ASSERT_TRUE(graph->isEndNodeActive());
    EXPECT_FALSE(out->getOutputNode(2)->isActive());  // leads nowhere
    EXPECT_EQ(out->getState(), 0u);
    EXPECT_EQ(in->getState(), 0u);

    auto first = runRamp(*graph, {64, 100, 17}, 9);  // 543 samples
    for (std::size_t t = 0; t < first[0].size(); ++t) {
        const float g = t < 441 ? curveAt(0, 0.0f, 441.0f, 1.0f, float(t)) : 1.0f;
        ASSERT_EQ(first[0][t], g * (g * expectedRamp(t, 0, 1.0f))) << t;
        ASSERT_EQ(first[1][t], -first[0][t]) << t;
    }
    // Both switches to their second channel: the signal takes the other road, which rises while
    // the first one falls.
    out->setState(1);
    in->setState(1);
    auto second = runRamp(*graph, {128}, 4);
    for (std::size_t t = 0; t < second[0].size(); ++t) {
        const float x = expectedRamp(t, 0, 1.0f);
        const float down = t < 441 ? curveAt(0, 1.0f, 441.0f, -1.0f, float(t)) : 0.0f;
        const float up = t < 441 ? curveAt(0, 0.0f, 441.0f, 1.0f, float(t)) : 1.0f;
        ASSERT_EQ(second[0][t], (0.0f + down * (down * x)) + up * (up * x)) << t;
    }
}

}  // namespace
