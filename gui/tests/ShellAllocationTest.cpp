// ctest-label: subsystem-6
// The host's audio thread through the plug-in allocates nothing once warm: 10,000 blocks with host
// automation every block, MIDI every block, a parameter connection gliding with inertia and a
// processor whose latency changes (the graph then rebuilds its delays), all counted on the
// thread that plays the host's audio thread. A switch turns as well, set as host automation sets
// it, and announces each turn to a listener.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "gui/testing/ShellHost.h"
#include "processing/Graph.h"
#include "processing/GridwellPlug.h"
#include "processing/IModelController.h"
#include "processing/ProcessAdapter.h"
#include "processing/ProcessorAdapter.h"
#include "processing/concreteAdapter/InputSwitch.h"
#include "processing/parameter/Parameter.h"
#include "processing/parameter/ParameterConnection.h"
#include "tarsel/com/AudioHandoff.h"
#include "tarsel/com/events/PropertyChanged.h"
#include "tarsel/com/testing/AllocationCounter.h"

TARSEL_COUNT_OPERATOR_NEW();
TARSEL_COUNT_MALLOC();

namespace {

using gwl::gui::testkit::ShellHost;
namespace counter = tarsel::com::testing::allocationCounter;

struct ShellPlayer {
    ShellHost& host;
    std::shared_ptr<processing::parameter::Parameter> selector;  // of a switch, turned as automation would
    static constexpr std::int32_t frames = 256;
    std::vector<float> inL = std::vector<float>(frames, 0.25f), inR = std::vector<float>(frames, -0.25f);
    std::vector<float> outL = std::vector<float>(frames), outR = std::vector<float>(frames);
    VstMidiEvent notes[2]{};
    struct {
        std::int32_t numEvents;
        intptr_t reserved;
        VstEvent* events[2];
    } block{};

    explicit ShellPlayer(ShellHost& host) : host(host) {
        for (auto& note : notes) {
            note.type = kVstMidiType;
            note.byteSize = sizeof note;
            note.midiData[1] = 60;
            note.midiData[2] = 100;
        }
        notes[0].midiData[0] = static_cast<char>(0x90);
        notes[1].midiData[0] = static_cast<char>(0x80);
        notes[1].deltaFrames = 128;
        block.numEvents = 2;
        block.events[0] = reinterpret_cast<VstEvent*>(&notes[0]);
        block.events[1] = reinterpret_cast<VstEvent*>(&notes[1]);
    }

    /// One block as a host plays it: automation, MIDI, audio; the allocations of each road
    /// counted apart.
    long counted[3] = {0, 0, 0};
    void play(int b, bool count = false) {
        auto road = [&](int i, auto&& work) {
            if (count)
                counted[i] += counter::countOnThisThread(work);
            else
                work();
        };
        road(0, [&] {
            host.setParameter(0, static_cast<float>(b % 97) / 96.0f);                 // glides the volume
            if (b % 500 == 0) host.setParameter(1, (b / 500) % 2 ? 0.001f : 0.002f);  // the latency changes
            if (b % 50 == 0) {
                // The switch turns on the host's audio thread, as automation connected to it would
                // turn it.
                const tarsel::com::audioHandoff::AudioScope audio;
                selector->setValue((b / 50) % 2 ? 1.0f : 0.0f);
            }
        });
        road(1, [&] { host.dispatch(effProcessEvents, 0, 0, &block); });
        road(2, [&] {
            float* in[] = {inL.data(), inR.data()};
            float* out[] = {outL.data(), outR.data()};
            host.process(in, out, frames);
        });
    }
};

TEST(ShellAllocation, TheAudioThreadAllocatesNothingOnceWarm) {
    ShellHost host;
    host.start(48000.0f, ShellPlayer::frames);
    auto& plug = host.plug();
    auto made = gwl::gui::testkit::chain(
        plug, {"internal-private.DCTester", "internal.Volume", "internal.Pan", "internal.InputSwitch"});
    // The MIDI road: every MIDI-processing node of the graph gets the host's events.
    ASSERT_TRUE(plug.getModelController()->createNode("gwl.processing.internal.MidiProcessor", false));
    auto glide = gwl::gui::testkit::connectHostParameter(plug, 0, made[1]);
    ASSERT_TRUE(glide);
    glide.connection->getParameter(0)->setValue(0.05f);  // 100 ms of inertia
    auto latency = gwl::gui::testkit::connectHostParameter(plug, 1, made[0]);
    ASSERT_TRUE(latency);
    // The switch announces every change of its selection as "switch state".
    auto switchAdapter = std::dynamic_pointer_cast<::processing::InputSwitch>(
        std::dynamic_pointer_cast<gwl::processing::ProcessorAdapter>(made[3].processor)->getProcessAdapter());
    ASSERT_TRUE(switchAdapter);
    int announced = 0;
    auto listenerOwner = std::make_shared<int>(0);
    switchAdapter->::processing::ProcessAdapter::PropertySender::addTrackedEventListener(
        [&announced](void*, const tarsel::com::events::PropertyChanged& e) {
            if (e.name == "switch state") ++announced;
        },
        std::weak_ptr<int>(listenerOwner));

    ShellPlayer player(host);
    player.selector = switchAdapter->getSelector();
    // Warm-up: every road once, and time for the handoff and the timer service to do their part.
    for (int b = 0; b < 600; ++b) player.play(b);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    for (int b = 0; b < 600; ++b) player.play(b);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const auto delayBefore = plug.getGraph()->getDelay();
    EXPECT_GT(delayBefore, 0u);

    announced = 0;
    for (int b = 0; b < 10000; ++b) player.play(b, true);
    EXPECT_EQ(player.counted[0], 0) << "automation";
    EXPECT_EQ(player.counted[1], 0) << "MIDI";
    EXPECT_EQ(player.counted[2], 0) << "processReplacing";
    EXPECT_EQ(announced, 200);                 // every turn of the switch was announced to its tracked listener
    EXPECT_EQ(switchAdapter->getState(), 1u);  // the last turn (block 9,950) selected channel 1

    // What the audio thread handed on did happen: the volume glided and the delay followed.
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    tarsel::com::audioHandoff::drain();
    EXPECT_NE(made[1].parameter->getValue(), 1.0f);
    EXPECT_TRUE(glide.connection->getAnimation());
    EXPECT_EQ(plug.getGraph()->getDelay(), static_cast<std::uint64_t>(32768 * made[0].parameter->getValue()));
}

}  // namespace
