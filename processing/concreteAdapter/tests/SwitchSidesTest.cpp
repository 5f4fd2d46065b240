// ctest-label: subsystem-3
// What the input switch and the output switch share, whichever side their ways are on: the
// parameter layout, the first way fading in, the cross-fade along each way's curves with its
// "switch state" event, and a way added later.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "processing/concreteAdapter/InputSwitch.h"
#include "processing/concreteAdapter/OutputSwitch.h"
#include "processing/testing/HostFakes.h"
#include "processing/testing/SwitchStepKit.h"
#include "tarsel/com/events/PropertyChanged.h"

namespace {

using namespace processing;
using testkit::curveAt;
using testkit::curveValue;
using Side = std::pair<bool, std::size_t>;
using Change = std::pair<Side, Side>;

template <class Switch>
struct Ways;

// The ways of an input switch are its inputs, summed into the one output.
template <>
struct Ways<InputSwitch> {
    static constexpr bool inputs = true;
    static constexpr const char* name = "InputSwitch";
    static constexpr const char* wayPinName = "InputSwitch InputNode";
    static constexpr const char* addedPinPrefix = "Inputswitch InputNode(";
    static std::shared_ptr<ProcessorNode> way(InputSwitch& sw, std::size_t k) { return sw.getInputNode(k); }
    static std::shared_ptr<ProcessorNode> add(InputSwitch& sw) { return sw.addInput(); }
};

// The ways of an output switch are its outputs, each fed the one input.
template <>
struct Ways<OutputSwitch> {
    static constexpr bool inputs = false;
    static constexpr const char* name = "OutputSwitch";
    static constexpr const char* wayPinName = "OutputSwitch OutputNode";
    static constexpr const char* addedPinPrefix = "outputswitch outputNode(";
    static std::shared_ptr<ProcessorNode> way(OutputSwitch& sw, std::size_t k) { return sw.getOutputNode(k); }
    static std::shared_ptr<ProcessorNode> add(OutputSwitch& sw) { return sw.addOutput(); }
};

/// A switch of two ways whose pins and node take part in the processing order, read as the gain
/// of each way sample by sample.
template <class Switch>
struct SwitchSidesRig {
    std::shared_ptr<testkit::TimedHostInfo> host = std::make_shared<testkit::TimedHostInfo>();
    std::shared_ptr<Switch> sw = makePObject<Switch>(host, 2);
    Frames blocks[2]{Frames(64), Frames(64)};

    SwitchSidesRig() {
        testkit::activate(*sw->getNode(), Ways<Switch>::inputs ? 1 : 2);
        for (std::size_t k = 0; k < sw->getNumInputNodes(); ++k) testkit::activate(*sw->getInputNode(k), 1);
        for (std::size_t k = 0; k < sw->getNumOutputNodes(); ++k) testkit::activate(*sw->getOutputNode(k), 1);
    }

    /// `count` blocks of 64 samples; the gain of way 0 and of way 1 at every sample. The input
    /// switch hears a unit signal on the left of input 0 and the right of input 1; the output
    /// switch sends a unit signal to both outputs.
    std::pair<std::vector<float>, std::vector<float>> gains(int count) {
        std::pair<std::vector<float>, std::vector<float>> g;
        for (int b = 0; b < count; ++b) {
            if constexpr (Ways<Switch>::inputs) {
                for (std::size_t k = 0; k < 2; ++k) {
                    blocks[k].setLength(64);
                    for (std::uint32_t i = 0; i < 64; ++i) {
                        blocks[k].getChannel(0)[i] = k == 0 ? 1.0f : 0.0f;
                        blocks[k].getChannel(1)[i] = k == 1 ? 1.0f : 0.0f;
                    }
                }
                sw->getInputNode(0)->PushAndCopy(&blocks[0], 64);
                sw->getInputNode(1)->PushAndCopy(&blocks[1], 64);
                sw->process(64);
                Frames* out = sw->getOutputNode(0)->popFrames();
                g.first.insert(g.first.end(), out->getChannel(0), out->getChannel(0) + 64);
                g.second.insert(g.second.end(), out->getChannel(1), out->getChannel(1) + 64);
            } else {
                testkit::fill(blocks[0], 64, 1.0f);
                sw->getInputNode(0)->PushAndCopy(&blocks[0], 64);
                sw->process(64);
                Frames* out0 = sw->getOutputNode(0)->popFrames();
                g.first.insert(g.first.end(), out0->getChannel(0), out0->getChannel(0) + 64);
                Frames* out1 = sw->getOutputNode(1)->popFrames();
                g.second.insert(g.second.end(), out1->getChannel(0), out1->getChannel(0) + 64);
            }
        }
        return g;
    }
};

template <class Switch>
class SwitchSides : public ::testing::Test {};
using BothSwitches = ::testing::Types<InputSwitch, OutputSwitch>;
TYPED_TEST_SUITE(SwitchSides, BothSwitches);

TYPED_TEST(SwitchSides, ParametersPinsAndTheFirstFadeIn) {
    using W = Ways<TypeParam>;
    SwitchSidesRig<TypeParam> rig;
    TypeParam& sw = *rig.sw;
    EXPECT_EQ(sw.getName(), W::name);
    for (std::size_t k = 0; k < 2; ++k) EXPECT_EQ(W::way(sw, k)->getName(), W::wayPinName);
    ASSERT_EQ(sw.numParameters(), 9u);
    EXPECT_EQ(sw.getParameter(0), sw.getSelector());
    EXPECT_EQ(sw.getSelector()->getName(), "switch selector");
    const char* names[] = {"fade-in duration ", "fade-in curve type ", "fade-out duration ", "fade-out curve type "};
    for (std::size_t k = 0; k < 2; ++k)
        for (std::size_t j = 0; j < 4; ++j)
            EXPECT_EQ(sw.getParameter(1 + 4 * k + j)->getName(), names[j] + std::to_string(k + 1));
    EXPECT_THROW(sw.getParameter(9), std::out_of_range);
    // Way 0 rises linearly from 0 to 1 over 10 ms (441 samples at 44,100 Hz); way 1 stays shut.
    auto [g0, g1] = rig.gains(8);
    for (std::size_t i = 0; i < g0.size(); ++i) {
        ASSERT_EQ(g0[i], i < 441 ? curveAt(0, 0.0f, 441.0f, 1.0f, float(i)) : 1.0f) << i;
        ASSERT_EQ(g1[i], 0.0f) << i;
    }
}

// Way 0 fades out over 882 samples and way 1 fades in over 220.5, both along the curve chosen.
TYPED_TEST(SwitchSides, CrossFadeAlongTheCurvesAndTheSwitchStateEvent) {
    for (int id : {0, 2, 3, 5}) {
        SCOPED_TRACE(id);
        SwitchSidesRig<TypeParam> rig;
        TypeParam& sw = *rig.sw;
        std::vector<Change> changes;
        sw.ProcessAdapter::PropertySender::addEventListener(
            [&changes](void*, const tarsel::com::events::PropertyChanged& e) {
                if (e.name != "switch state") return;
                Change c{{!Ways<TypeParam>::inputs, 99}, {!Ways<TypeParam>::inputs, 99}};
                tarsel::com::getValue(e.value, c);
                changes.push_back(c);
            });
        sw.getParameter(3)->setValue(0.02f);           // fade-out duration of way 0
        sw.getParameter(4)->setValue(curveValue(id));  // fade-out curve of way 0
        sw.getParameter(5)->setValue(0.005f);          // fade-in duration of way 1
        sw.getParameter(6)->setValue(curveValue(id));  // fade-in curve of way 1
        rig.gains(8);
        sw.getSelector()->setValue(1.0f);
        const bool in = Ways<TypeParam>::inputs;
        EXPECT_EQ(changes, (std::vector<Change>{{{in, 0}, {in, 1}}}));
        auto [g0, g1] = rig.gains(16);
        for (std::size_t i = 0; i < g0.size(); ++i) {
            const float t = float(i);
            ASSERT_EQ(g0[i], i < 882 ? curveAt(id, 1.0f, 882.0f, -1.0f, t) : 0.0f) << i;
            ASSERT_EQ(g1[i], i < 221 ? curveAt(id, 0.0f, 220.5f, 1.0f, t) : 1.0f) << i;
        }
        sw.getSelector()->setValue(0.9f);  // the same band: no event
        EXPECT_EQ(changes.size(), 1u);
        EXPECT_EQ(sw.getState(), 1u);
        sw.getNode()->setActive(false);
        EXPECT_EQ(sw.getState(), 4294967295u);
    }
}

TYPED_TEST(SwitchSides, AnAddedWayComesWithItsParametersAndLeavesTheSelection) {
    using W = Ways<TypeParam>;
    SwitchSidesRig<TypeParam> rig;
    TypeParam& sw = *rig.sw;
    sw.setState(1);
    auto pin = W::add(sw);
    EXPECT_EQ(pin->getName(), W::addedPinPrefix + std::to_string(4) + ")");
    EXPECT_EQ(W::way(sw, 2), pin);
    EXPECT_EQ(sw.getCount(), 3u);
    ASSERT_EQ(sw.numParameters(), 13u);
    EXPECT_EQ(sw.getParameter(9)->getName(), "fade-in duration 3");
    EXPECT_EQ(sw.getParameter(12)->getName(), "fade-out curve type 3");
    EXPECT_EQ(sw.getCurrent(), 1u);
}

}  // namespace
