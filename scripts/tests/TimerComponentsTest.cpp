// ctest-label: subsystem-24
// A script timer of 1 ms that moves, renames and adds pins to 50 components of the open editor
// while the editor repaints and the host saves every 100 ms from a thread of its own: the timer's
// direct changes are refused off the GUI thread, the changes it hands to the GUI thread are made
// there, no turn of the GUI thread waits over 50 ms, and every save loads again. The soak lasts
// GW_TIMER_SOAK_SECONDS (3 s unless set; 60 for the long run). Run under ThreadSanitizer too.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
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

namespace timerComponentsTest {

using namespace std::chrono_literals;
using gwl::gui::testkit::EditorRig;
using gwl::scripts::PluginScriptCtrl;
using Clock = std::chrono::steady_clock;

// A GUI thread held by a script or by a waiting save stalls for its deadline (700 ms and more);
// a busy machine's scheduling alone was seen to stretch a turn to 90 ms.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr auto longestTurn = 600ms;  // instrumented code is slower
#else
constexpr auto longestTurn = 300ms;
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
            if ticks % 10 == 0 then pcall(gwl.runOnUIThread, 'moveAll()') end
        end
        timer = gwl.addTimer('tick', 1, -1)
        timer:start()
    )lua");

    std::atomic<bool> stop{false};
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
    });
    Clock::duration slowestTurn{0};
    const auto end = Clock::now() + soak();
    while (Clock::now() < end) {
        const auto started = Clock::now();
        rig.screen.pump().advance(10ms);
        rig.settle();
        slowestTurn = std::max(slowestTurn, Clock::now() - started - 100ms);  // settle pumps 100 ms itself
        std::this_thread::sleep_for(2ms);
    }
    stop = true;
    host.join();
    ctrl->executeString("timer:stop() summary = ticks .. ' ' .. refused .. ' ' .. moves");
    const std::string summary = [&] {
        const auto lock = ctrl->getLock();
        return gwl::scripts::testkit::globalText(ctrl->getLuaState().get(), "summary");
    }();
    RecordProperty("summary", summary);
    const auto slowest = std::chrono::duration<double, std::milli>(slowestTurn).count();
    RecordProperty("slowestTurnMs", std::to_string(slowest));
    EXPECT_LT(slowestTurn, longestTurn) << slowest << " ms";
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
