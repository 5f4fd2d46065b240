// ctest-label: subsystem-6
// A host that closes an instance while the GUI thread is busy and exits at once (or unloads the
// module): the end is left to the GUI thread, and the exit must neither hang nor tear the module's
// statics down under that thread. In a child process: the GUI thread is in a slow call that goes
// on drawing styles into the exit, with another call queued behind it; the child then exits. It
// must exit cleanly (no sanitizer report), within a bound, without the GUI thread taking the next
// queued call once the exit began, and with the instance ended while everything it uses is whole.
// The child's exit code says what it found.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "gui/GridwellInstanceFactory.h"
#include "gui/testing/RealTime.h"
#include "gui/testing/ShellHost.h"
#include "processing/GridwellPlug.h"
#include "tarsel/glint/Geometry.h"
#include "tarsel/glint/components/windowImpl/HeadlessBackend.h"
#include "tarsel/glint/components/windowImpl/NativeBackend.h"
#include "tarsel/glint/components/windowImpl/Win32WindowToolkit.h"
#include "tarsel/glint/svg/graphicElements/Style.h"

namespace exitWhileEndingTest {

using gwl::gui::testkit::ShellHost;
using gwl::processing::GridwellPlug;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
namespace tc = tarsel::glint::components;

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr auto slack = 3000ms;  // instrumented code is slower
#else
constexpr auto slack = 1000ms;
#endif

enum Found {
    clean = 0,
    noGuiThread = 2,
    instanceLeft = 3,
    nextCallRan = 4,
    exitTooSlow = 5,
    closeTooSlow = 6,
    notBusy = 7,
};

std::atomic<bool> exitBegan{false};
std::atomic<bool> busyCallRuns{false};
std::atomic<bool> stuck{false};
Clock::time_point exitCalled;

/// Registered first, so it runs last: after every static made since has gone.
void lastAtExit() {
    if (Clock::now() - exitCalled > gwl::gui::exitWait + slack) _exit(exitTooSlow);
    if (!stuck.load() && GridwellPlug::instanceCount() != 0) _exit(instanceLeft);
}

/// A view that takes its time to be built and is still drawing when the exit begins.
void slowView() {
    busyCallRuns = true;
    const auto until = Clock::now() + gwl::gui::endWait + 300ms;
    while (Clock::now() < until || stuck.load()) std::this_thread::sleep_for(5ms);
    // Into the exit: what a view's build makes all the time.
    const auto goOn = Clock::now() + 5s;
    while (Clock::now() < goOn) {
        tarsel::glint::svg::graphicElements::Style style;
        (void)style;
        if (exitBegan.load()) {
            std::this_thread::sleep_for(100ms);
            tarsel::glint::svg::graphicElements::Style late;
            (void)late;
            return;
        }
        std::this_thread::sleep_for(1ms);
    }
}

void closeWhileBusyThenExit(bool stuckForGood) {
    std::atexit(&lastAtExit);
    stuck = stuckForGood;
    auto screen = tc::HeadlessBackend::create();
    tc::setNativeBackend(screen);
    void* hostWindow = screen->createHostWindow(tarsel::glint::Rectangle(0, 0, 800, 600));
    auto host = std::make_unique<ShellHost>();
    host->start(48000.0f, 256);
    gwl::gui::testkit::chain(host->plug(), {"internal.Volume", "internal.Pan"});
    if (host->dispatch(effEditOpen, 0, 0, hostWindow) != 1) _exit(noGuiThread);
    auto* toolkit = dynamic_cast<tc::Win32WindowToolkit*>(&tc::getWindowToolkit());
    if (!toolkit || toolkit->mayTouchWindowsHere()) _exit(noGuiThread);
    toolkit->getGuiLoop().post(&slowView);
    toolkit->getGuiLoop().post([] {
        if (exitBegan.load()) _exit(nextCallRan);
    });
    if (!gwl::gui::testkit::waitUntil([] { return busyCallRuns.load(); }, 5s)) _exit(notBusy);
    // The host's close, without effEditClose first, returns while the GUI thread is busy.
    if (gwl::gui::testkit::timed([&] { host.reset(); }) > gwl::gui::endWait + slack) _exit(closeTooSlow);
    // Newest first: this handler runs before the plug-in's own, and tells the GUI thread's calls
    // that the exit has begun.
    std::atexit([] { exitBegan = true; });
    exitCalled = Clock::now();
    std::exit(clean);
}

class ExitWhileEnding : public ::testing::TestWithParam<bool> {};

TEST_P(ExitWhileEnding, TheProcessExitsCleanlyAndInTime) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");  // the child starts afresh, with its own threads
    EXPECT_EXIT(closeWhileBusyThenExit(GetParam()), ::testing::ExitedWithCode(clean), "");
}

INSTANTIATE_TEST_SUITE_P(GuiThread, ExitWhileEnding, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& kind) {
                             return std::string(kind.param ? "StuckForGood" : "FreeSoonAfter");
                         });

}  // namespace exitWhileEndingTest
