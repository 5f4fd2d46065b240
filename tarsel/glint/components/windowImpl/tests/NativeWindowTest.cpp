// ctest-label: subsystem-10
// The native window on the headless backend: deferred opening and closing, bounds, the window
// procedure's messages (pointer with capture, wheel, close button, paints), nested windows in a host
// window that goes first, and destruction from another thread.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tarsel/com/ArbitraryType.h"
#include "tarsel/glint/CairoSurface.h"
#include "tarsel/glint/components/testing/RecordingWindow.h"
#include "tarsel/glint/components/windowImpl/HeadlessBackend.h"
#include "tarsel/glint/components/windowImpl/ManualGuiPump.h"
#include "tarsel/glint/components/windowImpl/Win32WindowImpl.h"

namespace {

using namespace std::chrono_literals;
using namespace tarsel::glint;
using namespace tarsel::glint::components;
using tarsel::glint::components::testing::pixelAt;
using tarsel::glint::components::testing::RecordingWindow;

// Every test runs against a simulated screen and a pump that moves time by hand, so no test
// sleeps. The screen is both the backend that windows are made on and the place where the tests
// look up what became of them.
class HeadlessWindowTest : public ::testing::Test {
protected:
    // Installed before a test body makes its first window, and taken out again afterwards so that
    // the next test starts with a screen of its own.
    void SetUp() override { setNativeBackend(screen); }
    void TearDown() override { setNativeBackend(nullptr); }

    /// A top-level window at (100, 50) with a client area of 400 × 300, open.
    std::shared_ptr<RecordingWindow> openWindow() {
        auto window = RecordingWindow::make();
        window->setBounds(Rectangle(100, 50, 400, 300));
        window->openLater(nullptr);
        // 60 ms is enough for the 50 ms that an open is deferred, so the window is there on
        // return.
        pump.advance(60ms);
        return window;
    }

    std::shared_ptr<HeadlessBackend> screen = HeadlessBackend::create();
    ManualGuiPump pump;
};

TEST_F(HeadlessWindowTest, OpensFiftyMillisecondsAfterTheRequestAndClosesLikewise) {
    auto window = RecordingWindow::make();
    window->setBounds(Rectangle(100, 50, 400, 300));
    window->openLater(nullptr);
    // 40 ms is short of the delay and 40 + 20 is past it; the pair brackets the 50 ms without
    // depending on the exact tick. The close below is bracketed in the same way.
    pump.advance(40ms);
    EXPECT_FALSE(window->isOpen());
    EXPECT_EQ(window->getNativeHandle(), nullptr);
    pump.advance(20ms);
    ASSERT_TRUE(window->isOpen());
    // Created, then painted whole as it is shown.
    EXPECT_EQ(window->calls,
              (std::vector<std::string>{"created", "paint Rectangle(Point2D(0, 0), Point2D(400, 300))"}));
    EXPECT_EQ(screen->screenBounds(window->getNativeHandle()), Rectangle(100, 50, 400, 300));
    // A top-level window has no host, which is reported as an empty rectangle, not as an error.
    EXPECT_EQ(window->getHostBounds(), Rectangle(0, 0, 0, 0));
    // The last pixel of the 400 × 300 client area: it has the paint colour only if the paint
    // reached the far corner.
    EXPECT_EQ(pixelAt(screen->windowImage(window->getNativeHandle()), 399, 299), 0xff0000u);

    // Kept aside because the window gives no handle once it is closed, and the screen is asked
    // about it afterwards.
    void* handle = window->getNativeHandle();
    window->closeLater();
    pump.advance(40ms);
    EXPECT_TRUE(window->isOpen());
    pump.advance(20ms);
    EXPECT_FALSE(window->isOpen());
    EXPECT_FALSE(screen->isWindow(handle));
    EXPECT_EQ(window->calls.back(), "destroyed");

    window->openLater(nullptr);  // a closed window opens again
    pump.advance(60ms);
    EXPECT_TRUE(window->isOpen());
}

TEST_F(HeadlessWindowTest, DeferredOpenAndCloseHoldTheWindowWeakly) {
    auto window = RecordingWindow::make();
    std::weak_ptr<RecordingWindow> watch = window;
    window->openLater(nullptr);
    window.reset();  // gone before the open runs: nothing is made
    // The open is still queued here, so an expired pointer shows that the queue holds no strong
    // reference.
    EXPECT_TRUE(watch.expired());
    pump.advance(100ms);
    EXPECT_TRUE(screen->windows().empty());

    auto open = openWindow();
    watch = open;
    open->closeLater();
    open.reset();  // the destructor destroyed the native window on this, the GUI thread
    EXPECT_TRUE(watch.expired());
    EXPECT_TRUE(screen->windows().empty());
    pump.advance(100ms);  // the deferred close finds nothing to do
}

TEST_F(HeadlessWindowTest, TheLastReferenceDroppedOnAnotherThreadDestroysTheNativeWindowOnTheGuiThread) {
    auto window = openWindow();
    void* handle = window->getNativeHandle();
    // The move leaves the test's own pointer empty, so the reset inside the thread drops the last
    // reference there. The lambda is mutable because it changes its captured pointer.
    std::thread other([moved = std::move(window)]() mutable { moved.reset(); });
    other.join();
    EXPECT_TRUE(screen->isWindow(handle));  // not touched off the GUI thread
    // The destructor left the native destruction to the GUI thread; it happens when the pump next
    // runs here.
    pump.runPending();
    EXPECT_FALSE(screen->isWindow(handle));
}

TEST_F(HeadlessWindowTest, BoundsAreClampedAppliedAndReportedBack) {
    auto window = openWindow();
    window->calls.clear();
    window->setBounds(Rectangle(100, 50, 400, 300));  // unchanged: nothing happens
    EXPECT_TRUE(window->calls.empty());
    // A width of 0 is raised to 1 while the other values stay. Rectangles are built from position
    // and size but printed as two corners, so 10, 20, 1, 30 reads as (10, 20) to (11, 50).
    window->setBounds(Rectangle(10, 20, 0, 30));
    EXPECT_EQ(window->getBounds(), Rectangle(10, 20, 1, 30));
    EXPECT_EQ(window->calls, (std::vector<std::string>{"bounds Rectangle(Point2D(10, 20), Point2D(11, 50))"}));
    EXPECT_EQ(screen->screenBounds(window->getNativeHandle()), Rectangle(10, 20, 1, 30));
}

// One pointer is followed through a press, a move outside, a release and a return. The press
// captures it, so the moves outside still arrive until the release; after that the same move
// outside is reported to no one.
TEST_F(HeadlessWindowTest, PointerMessagesFollowTheCaptureOfAPress) {
    auto window = openWindow();
    window->calls.clear();
    void* handle = window->getNativeHandle();
    screen->movePointerTo(handle, 5, 7);
    screen->pressButton(1);
    // This call takes screen coordinates, while movePointerTo takes those of the window. With the
    // window at (100, 50), the point (0, 0) becomes (-100, -50).
    screen->movePointer(0, 0);  // far outside: still this window's, in its coordinates
    screen->releaseButton(1);
    screen->movePointer(0, 0);  // no capture any more: nobody's
    screen->movePointerTo(handle, 5, 7);
    screen->pressButton(2);
    screen->releaseButton(2);
    screen->pressButton(4);
    screen->releaseButton(4);
    // The wheel turn has no position of its own and is reported at the pointer's last place, 5,7.
    screen->turnWheel(-1);
    EXPECT_EQ(window->calls,
              (std::vector<std::string>{"moved 5,7 0", "pressed 5,7 1", "moved -100,-50 0", "released -100,-50 1",
                                        "moved 5,7 0", "pressed 5,7 2", "released 5,7 2", "pressed 5,7 4",
                                        "released 5,7 4", "wheel 5,7 -1"}));
    EXPECT_FALSE(screen->hasFocus(handle));  // a top-level window does not take the focus
}

TEST_F(HeadlessWindowTest, TheCloseButtonDestroysAtOnceAndTheDeferredCloseFindsItClosed) {
    auto window = openWindow();
    window->calls.clear();
    screen->requestClose(window->getNativeHandle());
    EXPECT_FALSE(window->isOpen());
    EXPECT_EQ(window->calls, (std::vector<std::string>{"destroyed"}));
    // Waits well past the 50 ms of a deferred close: a second "destroyed" would show up in the
    // list below.
    pump.advance(100ms);
    EXPECT_EQ(window->calls, (std::vector<std::string>{"destroyed"}));
}

TEST_F(HeadlessWindowTest, PaintsCoverTheExposedRegionAndAFailingPaintIsLoggedOnceAndSkipped) {
    auto window = openWindow();
    // Paints still pending from the opening are done first, so that the list emptied below holds
    // nothing but the paints of the exposures.
    pump.runPending();
    void* handle = window->getNativeHandle();
    window->calls.clear();
    // Position and size again: (10, 20) with 30 × 40 gives the corner (40, 60) in the recorded
    // paint.
    screen->expose(handle, Rectangle(10, 20, 30, 40));
    EXPECT_EQ(window->calls, (std::vector<std::string>{"paint Rectangle(Point2D(10, 20), Point2D(40, 60))"}));

    window->throwOnPaint = true;
    ::testing::internal::CaptureStderr();
    screen->expose(handle, Rectangle(0, 0, 5, 5));
    screen->expose(handle, Rectangle(0, 0, 5, 5));
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("a paint: paint failure"), std::string::npos) << log;
    // First and last occurrence are the same, so two failing paints wrote one message. The check
    // above is needed with it, because both searches would also agree if the text were absent.
    EXPECT_EQ(log.find("paint failure"), log.rfind("paint failure")) << log;
    window->throwOnPaint = false;
    // The failures have not put the window out of use: once painting works again, the next
    // exposure is painted as usual.
    screen->expose(handle, Rectangle(1, 1, 2, 2));
    EXPECT_EQ(window->calls.back(), "paint Rectangle(Point2D(1, 1), Point2D(3, 3))");

    window->setFlag(WindowFlags::NO_PAINT, true);
    window->calls.clear();
    screen->expose(handle, Rectangle(0, 0, 5, 5));
    // The flag has to silence both ways to a paint, the exposure above and this request, which
    // would take effect in the pump run that follows.
    window->invalidate();
    pump.runPending();
    EXPECT_TRUE(window->calls.empty());
}

TEST_F(HeadlessWindowTest, DisabledWindowsReportItAndInvalidateAllRepaintsEveryWindow) {
    auto first = openWindow();
    auto second = openWindow();
    // Settles the paints of both openings, so that the count taken below grows by nothing but the
    // repaints asked for.
    pump.runPending();
    EXPECT_TRUE(first->isEnabled());
    first->setEnabled(false);
    EXPECT_FALSE(first->isEnabled());
    const int before = screen->paintCount(first->getNativeHandle()) + screen->paintCount(second->getNativeHandle());
    Win32WindowImpl::invalidateAll();
    pump.runPending();
    // One paint for each of the two windows; the first is disabled by now and is repainted all the
    // same.
    EXPECT_EQ(screen->paintCount(first->getNativeHandle()) + screen->paintCount(second->getNativeHandle()), before + 2);
    EXPECT_FALSE(RecordingWindow::make()->isEnabled());  // no native window
}

// The host lies at (300, 200) with 640 × 480. The nested window asks for position (10, 10) and
// size 320 × 240: the position is ignored, the size is kept, and it ends up at (300, 200).
TEST_F(HeadlessWindowTest, ANestedWindowSitsAtTheHostsOriginTakesTheFocusAndOutlivesItsHost) {
    void* host = screen->createHostWindow(Rectangle(300, 200, 640, 480));
    auto nested = RecordingWindow::make();
    nested->setFlag(WindowFlags::NESTED, true);
    nested->createNestedNativeWindow(tarsel::com::createObject<void*>(host), Rectangle(10, 10, 320, 240));
    ASSERT_TRUE(nested->isOpen());
    void* handle = nested->getNativeHandle();
    EXPECT_EQ(screen->screenBounds(handle), Rectangle(300, 200, 320, 240));
    EXPECT_EQ(nested->getHostBounds(), Rectangle(300, 200, 640, 480));
    EXPECT_TRUE(nested->calls.empty());  // no onCreated for a nested window

    // Screen coordinates once more: (310, 205) less the origin (300, 200) is the 10,5 of the
    // recorded events.
    screen->movePointer(310, 205);
    screen->pressButton(1);
    screen->releaseButton(1);
    EXPECT_TRUE(screen->hasFocus(handle));
    EXPECT_EQ(nested->calls, (std::vector<std::string>{"moved 10,5 0", "pressed 10,5 1", "released 10,5 1"}));

    nested->closeLater();  // a nested window is not closed by a close
    pump.advance(100ms);
    EXPECT_TRUE(nested->isOpen());

    screen->destroyWindow(host);  // the host goes first
    EXPECT_FALSE(nested->isOpen());
    EXPECT_EQ(nested->calls.back(), "destroyed");
    // The handle is cleared as the host takes the nested window down, which is why the destructor
    // has nothing left to do.
    EXPECT_EQ(nested->getNativeHandle(), nullptr);
    nested.reset();  // nothing left to destroy
    EXPECT_TRUE(screen->windows().empty());
}

// No object, an object of another type and a null pointer are all taken as no host: the call
// returns quietly and no window is made. A pointer that is not null but names no window on the
// screen is an error instead.
TEST_F(HeadlessWindowTest, ANestedWindowNeedsAHostHandle) {
    auto nested = RecordingWindow::make();
    nested->createNestedNativeWindow(nullptr, Rectangle(0, 0, 10, 10));
    nested->createNestedNativeWindow(tarsel::com::createObject<int>(7), Rectangle(0, 0, 10, 10));
    nested->createNestedNativeWindow(tarsel::com::createObject<void*>(nullptr), Rectangle(0, 0, 10, 10));
    EXPECT_FALSE(nested->isOpen());
    // Its address is a valid pointer that the screen never gave out as a window, which makes it a
    // dependable unknown handle.
    int unknown = 0;
    try {
        nested->createNestedNativeWindow(tarsel::com::createObject<void*>(&unknown), Rectangle(0, 0, 10, 10));
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "GetLastError = 1400");
    }
    // The failed creation leaves the window closed, as if it had not been tried.
    EXPECT_FALSE(nested->isOpen());
}

}  // namespace
