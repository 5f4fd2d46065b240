// ctest-label: subsystem-25
// One state, three threads: scripts on a timer-like thread, menu actions and the listeners' ticks
// on the GUI thread, and parameter changes from an audio-like thread. Every way into the state
// takes its one script lock, so nothing races in Lua; the audio-like thread never waits for it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include "processing/IViewModelMap.h"
#include "processing/ModelInterfaces.h"
#include "scripts/objects/tests/ObjectTestPrelude.h"
#include "tarsel/com/AudioHandoff.h"
#include "tarsel/glint/components/MenuItem.h"
#include "tarsel/glint/components/PopupMenu.h"
#include "tarsel/glint/components/events/ActionEvent.h"

namespace gwl::scripts::objects {
namespace objectThreadsTest {

using namespace std::chrono_literals;
using ThreadsTest = testing::ScriptObjectTest;
namespace glint = tarsel::glint::components;

// Goes from the knob on the screen to its model object. The result is null when that object is no
// parameter.
std::shared_ptr<processing::IParameter> knobParameter(testkit::ScriptObjectRig& rig) {
    return std::dynamic_pointer_cast<processing::IParameter>(rig.map()->getModelObject(rig.knob));
}

// The counters are plain Lua globals, and n = n + 1 is a read followed by a write. If two threads
// were in the state at once, increments could be lost, so the exact totals at the end show that
// the runs took turns.
TEST_F(ThreadsTest, TimerScriptsMenuActionsAndAudioChangesShareOneStateWithoutRaces) {
    constexpr int timerRuns = 200, menuRuns = 100, audioChanges = 5000;
    lua(R"lua(
        heard, timerTicks, menuTicks = 0, 0, 0
        knob:addListener("heard = heard + 1")
        volume1:setMenu({{name = "Tick", action = "menuTicks = menuTicks + 1 knob:setValue(0.5)"}})
    )lua");
    // The first entry of the menu table is component 0 of the popup menu. Firing this item runs
    // its action text in the script state.
    const auto item = std::dynamic_pointer_cast<glint::MenuItem>(rig.volume1->getComponentPopupMenu()->getComponent(0));
    ASSERT_TRUE(item);
    const auto parameter = knobParameter(rig);

    // The knob goes from 0.001 to 0.2 in these runs. The unused getParameters() result makes fresh
    // object tables on every run, so objects are created and dropped while the other threads are
    // busy.
    std::thread timer([&] {
        for (int i = 0; i < timerRuns; ++i)
            rig.run("timerTicks = timerTicks + 1 knob:setValue(timerTicks / 1000) local p = volume1:getParameters()");
    });
    std::atomic<bool> audioDone{false};
    std::thread audio([&] {
        // The scope belongs to the thread that opens it, so it is created inside the thread's
        // function. Changes made under it do not run listeners here; they wait for the pump.
        tarsel::com::audioHandoff::AudioScope scope;
        for (int i = 0; i < audioChanges; ++i) parameter->setValue(static_cast<float>(i % 100) / 100.0f);
        audioDone = true;
    });
    for (int i = 0; i < menuRuns; ++i) {
        item->fireActionPerformed(glint::events::ActionEvent(item));
        rig.circuit.screen.pump().advance(10ms);  // the listeners of the audio thread's changes
    }
    timer.join();
    audio.join();
    // The audio thread may have made changes after the loop's last advance, so the pump runs once
    // more when both threads have ended.
    rig.circuit.screen.pump().advance(50ms);
    EXPECT_TRUE(audioDone);
    EXPECT_EQ(rig.global("timerTicks"), std::to_string(timerRuns));
    EXPECT_EQ(rig.global("menuTicks"), std::to_string(menuRuns));
    // Each setValue of a script runs the listener once, which gives at least 200 + 100 = 300. The
    // audio changes are merged by the pump into an unknown number of further runs, so only a lower
    // bound can be checked.
    rig.run("assert(heard >= " + std::to_string(timerRuns + menuRuns) + ", heard)");
    EXPECT_TRUE(rig.errorBoxes().empty());
}

// One thread holds the script lock and lets go only when the audio thread has finished. If
// setValue waited for the lock, neither could go on, and the deadline of ten seconds turns that
// into a failed check instead of a hang.
TEST_F(ThreadsTest, TheAudioThreadChangesValuesWhileAScriptHoldsTheLock) {
    lua("heard = 0 knob:addListener('heard = heard + 1')");
    const auto parameter = knobParameter(rig);
    std::promise<void> held;
    std::atomic<bool> audioDone{false};
    // A plain bool is enough: it is read only after the script thread has been joined.
    bool releasedInTime = false;
    std::thread script([&] {
        const std::shared_ptr<void> lock = rig.context().lockProvider();
        held.set_value();
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (!audioDone && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(1ms);
        releasedInTime = audioDone;  // the audio thread finished while the lock was held
    });
    // The audio thread must not start before the lock is held, or the test would prove nothing.
    held.get_future().wait();
    std::thread audio([&] {
        tarsel::com::audioHandoff::AudioScope scope;
        for (int i = 0; i < 1000; ++i) parameter->setValue(static_cast<float>(i) / 1000.0f);
        audioDone = true;
    });
    audio.join();
    script.join();
    EXPECT_TRUE(releasedInTime) << "the audio-like thread waited for the script lock";
    // The last change is 999 / 1000, so no value was dropped even though the lock was taken.
    EXPECT_FLOAT_EQ(parameter->getValue(), 0.999f);
    rig.circuit.screen.pump().advance(50ms);
    EXPECT_EQ(rig.global("heard"), "1") << "the GUI thread ran the listener once for the thousand changes";
}

}  // namespace objectThreadsTest
}  // namespace gwl::scripts::objects
