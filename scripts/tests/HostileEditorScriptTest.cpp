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
#include "scripts/testing/HostileScripts.h"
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
    for (const gwl::scripts::testkit::HostileScript& h : gwl::scripts::testkit::hostileScripts()) {
        for (const bool fromTimer : {false, true}) {
            SCOPED_TRACE(h.name + (fromTimer ? " from a timer" : " as the start-up script"));
            auto rig = std::make_unique<EditorRig>();
            auto ctrl = useRealController(*rig);
            rig->writeStartupScript(gwl::scripts::testkit::hostileStartupScript(h, fromTimer));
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
