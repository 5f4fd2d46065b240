// ctest-label: subsystem-24
// A script timer of 1 ms that moves, renames and adds pins to 50 components of the open editor
// while the editor repaints and the host saves every 100 ms from a thread of its own: the timer's
// direct changes are refused off the GUI thread, the changes it hands to the GUI thread are made
// there, the timer adds little to a turn of the GUI thread (against turns that make the same moves
// without the timer, in the same run), no turn waits for seconds, and every save loads again. The
// soak lasts GW_TIMER_SOAK_SECONDS (3 s unless set; 60 for the long run). Run under ThreadSanitizer
// too.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "gui/components/GridwellEditor.h"
#include "gui/testing/EditorRig.h"
#include "gui/testing/ShellHost.h"
#include "processing/GridwellPlug.h"
#include "scripts/PluginScriptCtrl.h"
#include "scripts/testing/ScriptRig.h"
#include "tarsel/glint/components/windowImpl/HeadlessBackend.h"

namespace timerComponentsTest {

using namespace std::chrono_literals;
using gwl::gui::testkit::EditorRig;
using gwl::scripts::PluginScriptCtrl;
using Clock = std::chrono::steady_clock;

// What the timer may add to a turn of the GUI thread that makes a round of moves (its ticks compete
// with the GUI thread for the script's lock and the machine), the GUI thread's goal for a turn,
// and what the slowest turn may take: a busy machine (the tests run many at once) takes the GUI
// thread away now and then, while the wait for each other's locks that the timer's direct changes
// made lasted 14 to 30 s.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr auto timersShare = 60ms;  // instrumented code is slower
constexpr auto guiGoal = 250ms;
constexpr auto noDeadlock = 5000ms;
#else
constexpr auto timersShare = 15ms;
constexpr auto guiGoal = 50ms;
constexpr auto noDeadlock = 1500ms;
#endif

std::chrono::seconds soak() {
    const char* set = std::getenv("GW_TIMER_SOAK_SECONDS");
    const int seconds = set ? std::atoi(set) : 0;
    return std::chrono::seconds(seconds > 0 ? seconds : 3);
}

TEST(TimerComponents, ATimerMovesComponentsOnlyThroughTheGuiThread) {
    EditorRig rig;
    gwl::scripts::testkit::installFactory();
    auto ctrl = std::dynamic_pointer_cast<PluginScriptCtrl>(rig.host.plug().getScriptCtrl());
    ASSERT_TRUE(ctrl);
    rig.editor().setScriptCtrlSource([ctrl] { return std::static_pointer_cast<gwl::processing::IScriptCtrl>(ctrl); });
    rig.open();
    rig.settle();
    ctrl->executeString(R"lua(
        nodes = {}
        for i = 1, 50 do nodes[i] = gwl.view:add('internal.Volume') end
        ticks, refused, moves, round = 0, 0, 0, 0
        function moveAll()
            round = round + 1
            for i, node in ipairs(nodes) do
                node:setLocation(40 + (i * 7 + round) % 600, 40 + (i * 13 + round) % 400)
                node:setName('n' .. i .. '.' .. round)
                if round % 25 == 0 and i % 10 == 0 then node:addInput(false) end
            end
            moves = moves + 1
        end
        function tick()
            ticks = ticks + 1
            local ok = pcall(nodes[1].setLocation, nodes[1], 1, 1)
            if not ok then refused = refused + 1 end
            -- One hand-over at a time, as the GUI thread takes them: a tick every millisecond
            -- would otherwise pile up more moves than any GUI thread makes.
            if not handed then handed = pcall(gwl.runOnUIThread, 'handed = false moveAll()') end
        end
        timer = gwl.addTimer('tick', 1, -1)
    )lua");

    std::atomic<bool> stop{false}, hostEnded{false};
    std::atomic<int> saves{0}, loaded{0};
    std::atomic<long long> slowestSave{0};
    // The loading instance is made and closed on this thread: its close waits for the GUI thread.
    gwl::gui::testkit::ShellHost reader;
    reader.start();
    std::thread host([&] {
        while (!stop.load()) {
            const auto started = Clock::now();
            const std::vector<char> chunk = rig.host.getChunk();
            slowestSave = std::max<long long>(
                slowestSave.load(),
                std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started).count());
            ++saves;
            if (!chunk.empty() && reader.setChunk(chunk) > 0) ++loaded;
            std::this_thread::sleep_for(100ms);
        }
        hostEnded = true;
    });
    // One turn of the GUI thread: what is due in the next millisecond of the toolkit's clock (a
    // handed round of moves comes due 10 ms after the timer handed it) and the paint of what that
    // changed, as the loop runs it between two looks at the host's events. Measuring more of the
    // clock at once would add up several turns: while one round runs, the timer hands the next.
    struct Turn {
        Clock::duration took;
        bool moved;  // a round of moves ran in it
    };
    auto movesSoFar = [&] {
        const auto lock = ctrl->getLock();
        return std::atoi(gwl::scripts::testkit::globalText(ctrl->getLuaState().get(), "moves").c_str());
    };
    auto turnsFor = [&](Clock::duration time, bool movesHere) {
        std::vector<Turn> turns;
        const auto end = Clock::now() + time;
        int moves = movesSoFar();
        while (Clock::now() < end) {
            const auto started = Clock::now();
            if (movesHere) ctrl->executeString("moveAll()");
            rig.screen.pump().advance(1ms);
            rig.screen.headless()->paintPending();
            const auto took = Clock::now() - started;
            const int now = movesSoFar();
            turns.push_back({took, now != moves});
            moves = now;
        }
        return turns;
    };
    // The same moves, saves and loads without the timer, the GUI thread making one round of moves
    // each turn itself: what the machine (which the tests share) takes for that work now, against
    // which the turns with the timer are measured.
    const std::vector<Turn> before = turnsFor(1s, true);
    ctrl->executeString("timer:start()");
    const std::vector<Turn> turns = turnsFor(soak(), false);
    // A save hands the view's part to this thread: it keeps turning until the host's last one.
    stop = true;
    while (!hostEnded.load()) rig.screen.pump().advance(1ms);
    host.join();
    ctrl->executeString("timer:stop() summary = ticks .. ' ' .. refused .. ' ' .. moves");
    const std::string summary = [&] {
        const auto lock = ctrl->getLock();
        return gwl::scripts::testkit::globalText(ctrl->getLuaState().get(), "summary");
    }();
    RecordProperty("summary", summary);
    auto sorted = [](const std::vector<Turn>& all, bool onlyMoving) {
        std::vector<Clock::duration> took;
        for (const Turn& turn : all)
            if (turn.moved || !onlyMoving) took.push_back(turn.took);
        std::sort(took.begin(), took.end());
        return took;
    };
    const std::vector<Clock::duration> moving = sorted(turns, true), every = sorted(turns, false),
                                       alone = sorted(before, true);
    ASSERT_FALSE(moving.empty()) << "no round of moves was handed to the GUI thread";
    ASSERT_FALSE(alone.empty());
    auto ms = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
    auto at = [](const std::vector<Clock::duration>& took, double share) {
        return took[std::min(took.size() - 1, static_cast<std::size_t>(share * static_cast<double>(took.size())))];
    };
    const Clock::duration median = at(moving, 0.5), medianAlone = at(alone, 0.5);
    const Clock::duration nearlyAll = at(every, 0.99), slowestTurn = every.back();
    RecordProperty("medianTurnMs", std::to_string(ms(median)));
    RecordProperty("medianTurnWithoutTimerMs", std::to_string(ms(medianAlone)));
    RecordProperty("turn99Ms", std::to_string(ms(nearlyAll)));
    RecordProperty("slowestTurnMs", std::to_string(ms(slowestTurn)));
    std::printf(
        "GUI turns: %zu, %zu with a round of moves: median %.1f ms (%.1f ms without the timer), "
        "99%% within %.1f ms, slowest %.1f ms\n",
        every.size(), moving.size(), ms(median), ms(medianAlone), ms(nearlyAll), ms(slowestTurn));
    // A turn that makes a round of moves the timer handed over takes what the same round takes
    // without the timer, and hardly a turn waits longer than the GUI thread's goal: the machine
    // (the tests share it) may take the thread away now and then, but no turn waits for seconds.
    EXPECT_LT(median, medianAlone + timersShare) << ms(median) << " ms against " << ms(medianAlone) << " ms";
    EXPECT_LT(nearlyAll, std::max<Clock::duration>(guiGoal, 2 * at(alone, 0.99))) << ms(nearlyAll) << " ms";
    EXPECT_LT(slowestTurn, noDeadlock) << ms(slowestTurn) << " ms";
    EXPECT_GT(saves.load(), 0);
    EXPECT_EQ(loaded.load(), saves.load()) << "every save loads again";
    EXPECT_LT(slowestSave.load(), 1000) << "ms for one save";
    // ticks, refused direct changes, moves made on the GUI thread
    int ticks = 0, refused = 0, moves = 0;
    ASSERT_EQ(std::sscanf(summary.c_str(), "%d %d %d", &ticks, &refused, &moves), 3) << summary;
    EXPECT_GT(ticks, 100);
    EXPECT_EQ(refused, ticks) << "a tick changes no component itself";
    EXPECT_GT(moves, 5) << "the handed changes were made";
}

}  // namespace timerComponentsTest
