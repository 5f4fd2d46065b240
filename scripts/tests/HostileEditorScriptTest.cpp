// ctest-label: subsystem-24
// Editor scripts written to hold the host: each case as the start-up script (on the GUI thread)
// and as a timer's tick (on the instance's timer thread). Whatever it does, the GUI thread is free
// again within the scripts' deadline, a failure is shown once, every host save within 1 s answers
// a state that loads, and the instance closes within 2 s. Run under ASan and ThreadSanitizer too.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "gui/components/GridwellEditor.h"
#include "gui/testing/EditorRig.h"
#include "gui/testing/ShellHost.h"
#include "processing/GridwellPlug.h"
#include "scripts/PluginScriptCtrl.h"
#include "scripts/testing/ScriptRig.h"

namespace hostileEditorScriptTest {

using namespace std::chrono_literals;
using gwl::gui::testkit::EditorRig;
using gwl::scripts::PluginScriptCtrl;
using Clock = std::chrono::steady_clock;

constexpr auto budget = 300ms;
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr auto slack = 1500ms;  // instrumented code is slower
#else
constexpr auto slack = 400ms;
#endif

struct ShortRuns {
    ShortRuns() { PluginScriptCtrl::setRunBudget(budget); }
    ~ShortRuns() { PluginScriptCtrl::setRunBudget(0ms); }
};

struct Hostile {
    std::string name;
    std::string body;
};

std::shared_ptr<PluginScriptCtrl> useRealController(EditorRig& rig) {
    gwl::scripts::testkit::installFactory();
    auto ctrl = std::dynamic_pointer_cast<PluginScriptCtrl>(rig.host.plug().getScriptCtrl());
    rig.editor().setScriptCtrlSource([ctrl] { return std::static_pointer_cast<gwl::processing::IScriptCtrl>(ctrl); });
    return ctrl;
}

template <class Work>
Clock::duration timed(Work&& work) {
    const auto started = Clock::now();
    work();
    return Clock::now() - started;
}

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

TEST(HostileEditorScripts, NoScriptHoldsTheGuiThreadASaveOrTheClose) {
    ShortRuns runs;
    const std::vector<Hostile> cases = {
        {"endless loop", "while true do end"},
        {"endless loop under pcall", "while true do pcall(function() while true do end end) end"},
        {"long wait", "gwl.wait(40000)"},
        {"backtracking pattern", "string.find(string.rep('a', 40), string.rep('a*', 30) .. 'b')"},
        {"many adds", "for i = 1, 10000 do gwl.view:add('internal.Volume') end"},
        {"a listener that adds on every add",
         "function onAdd() gwl.view:add('internal.Volume') end gwl.view:addViewListener('onAdd') "
         "gwl.view:add('internal.Volume')"},
        {"a finalizer that loops", "keep = setmetatable({}, {__gc = function() while true do end end})"},
        {"persistent pairs without end",
         "local v = string.rep('x', 16 * 1024 * 1024) for i = 1, 64 do gwl.setPersistData('k' .. i, {v}) end"},
        {"a million deferred texts", "for i = 1, 1000000 do gwl.runOnUIThread('x = 1') end"},
        {"a list window of a million lines",
         "local list = gwl.view:createListWindow() for i = 1, 1000000 do list:add('line ' .. i) end"},
        {"a menu of 200000 entries",
         "local m = {} for i = 1, 200000 do m[i] = {name = 'e' .. i, action = 'x = 1'} end gwl.view:setMenu(m)"},
        {"a timer flood", "for i = 1, 2000 do local t = gwl.addTimer('x = 1', 1, -1) t:start() end"},
    };
    for (const Hostile& h : cases) {
        for (const bool fromTimer : {false, true}) {
            SCOPED_TRACE(h.name + (fromTimer ? " from a timer" : " as the start-up script"));
            auto rig = std::make_unique<EditorRig>();
            auto ctrl = useRealController(*rig);
            if (fromTimer)
                rig->writeStartupScript("function hostile() " + h.body +
                                        " end\n"
                                        "t = gwl.addTimer('hostile', 5, 1) t:start()\n");
            else
                rig->writeStartupScript(h.body + "\n");
            rig->open();
            // The start-up script runs 50 ms after the open, on this (the GUI) thread.
            const auto gui = timed([&] { rig->screen.pump().advance(100ms); });
            EXPECT_LT(gui, budget + slack) << ms(gui) << " ms";
            const auto again = timed([&] { rig->screen.pump().advance(100ms); });
            EXPECT_LT(again, budget + slack) << ms(again) << " ms";
            EXPECT_LE(rig->dialogTexts().size(), 1u) << "a failure is shown once";
            std::vector<char> chunk;
            const auto save = timed([&] { chunk = rig->host.getChunk(); });
            EXPECT_LT(save, 1s) << ms(save) << " ms";
            ASSERT_FALSE(chunk.empty());
            {
                gwl::gui::testkit::ShellHost reader;
                reader.start();
                EXPECT_GT(reader.setChunk(chunk), 0) << "the save loads";
            }
            // The script's state is usable again once its run was stopped.
            const auto lock = timed([&] { (void)ctrl->getLock(); });
            EXPECT_LT(lock, budget + slack) << ms(lock) << " ms";
            ctrl.reset();
            const auto close = timed([&] { rig.reset(); });
            EXPECT_LT(close, 2s) << ms(close) << " ms";
        }
    }
}

}  // namespace hostileEditorScriptTest
