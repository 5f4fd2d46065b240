// ctest-label: subsystem-5
// Host automation of a plug-in hosted in this process, through a parameter connection from a host
// parameter as the plug-in object sets it on the host's audio thread: nothing is allocated there,
// the plug-in has the value before its next block, and the display text follows off the audio
// thread. Closing the plug-in while a display text is still to be read is safe.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "processing/parameter/ParameterConnection.h"
#include "processing/pluginTypes/VST2xImpl.h"
#include "processing/testing/GraphRig.h"
#include "tarsel/com/AudioHandoff.h"
#include "tarsel/com/testing/AllocationCounter.h"

namespace {

using namespace ::processing::testkit;
namespace counter = tarsel::com::testing::allocationCounter;

template <class Condition>
bool within(std::chrono::milliseconds limit, Condition condition) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

/// The gain fixture's display text of a value.
std::string shown(float value) { return std::to_string(static_cast<int>(value * 100.0f)); }

TEST(HostAutomation, InProcessNothingIsAllocatedTheValueComesFirstAndTheDisplayFollows) {
    const tarsel::com::audioHandoff::Owner handoff;
    GraphRig rig = makeRig(fixture("gain"), 64);
    ASSERT_TRUE(rig.node);
    auto pluginParameter = rig.node->getParameter(0);
    auto hostParameter = rig.graph->getHostParameter(0);
    ASSERT_TRUE(pluginParameter && hostParameter);
    auto connection = processing::parameter::ParameterConnection::create(hostParameter, pluginParameter);
    rig.inL.assign(64, 0.5f);
    rig.inR.assign(64, -0.25f);
    rig.run(64);  // warm
    for (float value : {0.7f, 0.25f, 0.9f, 0.3f}) {
        SCOPED_TRACE(value);
        const long allocations = counter::countOnThisThread([&] {
            const tarsel::com::audioHandoff::AudioScope audio;
            hostParameter->setValue(value);
            rig.run(64);
        });
        EXPECT_EQ(allocations, 0);
        // The block after the change already has it: output = input x 2 x gain.
        EXPECT_FLOAT_EQ(rig.outL[0], 0.5f * 2.0f * value);
        EXPECT_FLOAT_EQ(rig.outR[63], -0.25f * 2.0f * value);
        EXPECT_TRUE(within(std::chrono::seconds(5), [&] { return pluginParameter->getDisplayText() == shown(value); }))
            << pluginParameter->getDisplayText();
    }
    // Many changes on the audio thread before the handoff thread looks: the last one's text.
    {
        const tarsel::com::audioHandoff::AudioScope audio;
        for (int i = 0; i <= 100; ++i) hostParameter->setValue(static_cast<float>(i) / 100.0f);
    }
    EXPECT_TRUE(within(std::chrono::seconds(5), [&] { return pluginParameter->getDisplayText() == shown(1.0f); }));
    // Off the audio thread the text is read at once, as before.
    hostParameter->setValue(0.4f);
    EXPECT_EQ(pluginParameter->getDisplayText(), shown(0.4f));
}

TEST(HostAutomation, InProcessClosingWhileADisplayTextWaitsIsSafe) {
    for (int round = 0; round < 20; ++round) {
        const tarsel::com::audioHandoff::Owner handoff;
        auto host = std::make_shared<TestHost>();
        gwl::processing::APluginImpl::ParameterList parameters;
        auto impl = gwl::processing::createVSTPluginImpl(host, &parameters, fixture("gain"));
        impl->open();
        ASSERT_EQ(parameters.size(), 1u);
        {
            const tarsel::com::audioHandoff::AudioScope audio;
            parameters[0]->setValue(0.6f);
        }
        impl->close();  // the library goes: a display text read after this would crash
        impl.reset();
        tarsel::com::audioHandoff::drain();
        EXPECT_FALSE(isLoaded(fixture("gain")));
        // Read before the plug-in closed, or not at all.
        const std::string text = parameters[0]->getDisplayText();
        EXPECT_TRUE(text == shown(0.5f) || text == shown(0.6f)) << text;
    }
}

}  // namespace
