// ctest-label: subsystem-10
// unity-build: off (Xlib's Window and Font would meet the toolkit's under other files' using-directives)
// The native window on a real X server (a private Xvfb): top-level and nested windows made, painted
// on Expose, clicked through XTest, closed by the window manager's protocol; a host window that is
// destroyed before the nested one, and a server that goes away under its windows. Skips without
// Xvfb.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tarsel/com/ArbitraryType.h"
#include "tarsel/glint/components/testing/RecordingWindow.h"
#include "tarsel/glint/components/testing/XvfbServer.h"
#include "tarsel/glint/components/windowImpl/ManualGuiPump.h"
#include "tarsel/glint/components/windowImpl/Win32WindowImpl.h"
#include "tarsel/glint/components/windowImpl/X11Backend.h"

#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>

namespace {

using namespace std::chrono_literals;
using namespace tarsel::glint;
using namespace tarsel::glint::components;
using tarsel::glint::components::testing::RecordingWindow;
using tarsel::glint::components::testing::XvfbServer;

::Window idOf(void* handle) { return static_cast<::Window>(reinterpret_cast<std::uintptr_t>(handle)); }

class X11WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!server.available()) GTEST_SKIP() << server.reason();
        backend = X11Backend::connect(server.name());
        setNativeBackend(backend);
    }
    void TearDown() override { setNativeBackend(nullptr); }

    /// Runs the loop in real time until `done` holds or 5 s passed.
    bool pumpUntil(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            pump.runPending();
            std::this_thread::sleep_for(1ms);
        }
        return true;
    }

    static bool has(const RecordingWindow& window, const std::string& call) {
        for (const std::string& c : window.calls) {
            if (c == call) return true;
        }
        return false;
    }

    /// The colour the server shows at a point of a window.
    unsigned long pixel(::Window window, int x, int y) {
        XImage* image = XGetImage(server.display(), window, x, y, 1, 1, AllPlanes, ZPixmap);
        if (!image) return ~0ul;
        unsigned long value = XGetPixel(image, 0, 0) & 0xffffff;
        XDestroyImage(image);
        return value;
    }

    /// The colour at a point of a window once the server shows `expected` there, or after 5 s.
    /// The window's paint goes to the server on the backend's connection and this read on the
    /// test's: the server may answer the read before it has carried out the paint.
    unsigned long pixelOnceShown(::Window window, int x, int y, unsigned long expected) {
        pumpUntil([&] { return pixel(window, x, y) == expected; });
        return pixel(window, x, y);
    }

    XvfbServer server;
    ManualGuiPump pump;
    std::shared_ptr<X11Backend> backend;
};

TEST_F(X11WindowTest, ATopLevelWindowPaintsOnExposeTakesAClickAndClosesByTheWindowManagersProtocol) {
    auto window = RecordingWindow::make();
    window->setFlag(WindowFlags::FRAMED, true);
    window->setTitle("Gridwell test");
    window->setBounds(Rectangle(100, 50, 400, 300));
    window->openLater(nullptr);
    pump.advance(60ms);
    ASSERT_TRUE(window->isOpen());
    const ::Window id = idOf(window->getNativeHandle());
    ASSERT_TRUE(pumpUntil([&] { return window->calls.size() > 1 && window->calls.back().rfind("paint", 0) == 0; }));
    EXPECT_EQ(pixelOnceShown(id, 200, 150, 0xff0000u), 0xff0000u);

    char* name = nullptr;
    XFetchName(server.display(), id, &name);
    ASSERT_NE(name, nullptr);
    EXPECT_STREQ(name, "Gridwell test");
    XFree(name);

    window->calls.clear();
    ASSERT_TRUE(server.movePointer(100 + 20, 50 + 30));
    ASSERT_TRUE(server.button(1, true));
    ASSERT_TRUE(server.button(1, false));
    ASSERT_TRUE(pumpUntil([&] { return has(*window, "released 20,30 1"); }));
    EXPECT_TRUE(has(*window, "pressed 20,30 1"));

    // Capture: a drag out of the window still reaches it until the button is released.
    window->calls.clear();
    server.button(3, true);
    server.movePointer(5, 5);
    server.button(3, false);
    ASSERT_TRUE(pumpUntil([&] { return has(*window, "released -95,-45 2"); }))
        << ::testing::PrintToString(window->calls);
    EXPECT_TRUE(has(*window, "moved -95,-45 0"));

    server.movePointer(120, 80);
    server.button(4, true);  // the wheel turned away from the user
    server.button(4, false);
    ASSERT_TRUE(pumpUntil([&] { return has(*window, "wheel 20,30 -1"); }));

    // The window manager's close: WM_DELETE_WINDOW destroys the window at once.
    XEvent close{};
    close.xclient.type = ClientMessage;
    close.xclient.window = id;
    close.xclient.message_type = XInternAtom(server.display(), "WM_PROTOCOLS", False);
    close.xclient.format = 32;
    close.xclient.data.l[0] = static_cast<long>(XInternAtom(server.display(), "WM_DELETE_WINDOW", False));
    XSendEvent(server.display(), id, False, NoEventMask, &close);
    XSync(server.display(), False);
    ASSERT_TRUE(pumpUntil([&] { return !window->isOpen(); }));
    EXPECT_EQ(window->calls.back(), "destroyed");
    EXPECT_EQ(backend->errorCount(), 0);
}

TEST_F(X11WindowTest, ANestedWindowLivesInTheHostsWindowAndSurvivesItsDestruction) {
    Display* host = server.display();
    const ::Window hostWindow = XCreateSimpleWindow(host, DefaultRootWindow(host), 300, 200, 640, 480, 0, 0, 0);
    XMapWindow(host, hostWindow);
    XSync(host, False);

    auto nested = RecordingWindow::make();
    nested->setFlag(WindowFlags::NESTED, true);
    nested->createNestedNativeWindow(tarsel::com::createObject<void*>(reinterpret_cast<void*>(hostWindow)),
                                     Rectangle(10, 10, 320, 240));
    ASSERT_TRUE(nested->isOpen());
    const ::Window id = idOf(nested->getNativeHandle());
    ::Window root, parent, *children = nullptr;
    unsigned int count = 0;
    XQueryTree(host, id, &root, &parent, &children, &count);
    if (children) XFree(children);
    EXPECT_EQ(parent, hostWindow);
    EXPECT_EQ(nested->getHostBounds(), Rectangle(300, 200, 640, 480));

    ASSERT_TRUE(pumpUntil([&] { return has(*nested, "paint Rectangle(Point2D(0, 0), Point2D(320, 240))"); }));
    EXPECT_EQ(pixelOnceShown(id, 5, 5, 0xff0000u), 0xff0000u);

    nested->calls.clear();
    server.movePointer(300 + 15, 200 + 25);
    server.button(1, true);
    server.button(1, false);
    ASSERT_TRUE(pumpUntil([&] { return has(*nested, "released 15,25 1"); }));
    EXPECT_TRUE(has(*nested, "pressed 15,25 1"));

    // The host destroys its window first: ours goes with it and is reported destroyed; destroying
    // the implementation afterwards touches nothing that is gone.
    XDestroyWindow(host, hostWindow);
    XSync(host, False);
    ASSERT_TRUE(pumpUntil([&] { return !nested->isOpen(); }));
    EXPECT_EQ(nested->calls.back(), "destroyed");
    nested.reset();
    pump.runPending();
    EXPECT_TRUE(backend->isAlive());
}

TEST_F(X11WindowTest, ANestedWindowInAWindowThatDoesNotExistFailsWithTheXError) {
    auto nested = RecordingWindow::make();
    try {
        nested->createNestedNativeWindow(tarsel::com::createObject<void*>(reinterpret_cast<void*>(0x7ffff0)),
                                         Rectangle(0, 0, 10, 10));
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), ("GetLastError = " + std::to_string(BadWindow)).c_str());
    }
    EXPECT_FALSE(nested->isOpen());
}

TEST_F(X11WindowTest, AServerThatGoesAwayClosesTheWindowsAndTheProcessGoesOn) {
    auto window = RecordingWindow::make();
    window->setBounds(Rectangle(0, 0, 50, 50));
    window->openLater(nullptr);
    pump.advance(60ms);
    ASSERT_TRUE(window->isOpen());
    ::testing::internal::CaptureStderr();
    server.kill();
    ASSERT_TRUE(pumpUntil([&] { return !window->isOpen(); }));
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("the connection to the X server broke"), std::string::npos) << log;
    EXPECT_FALSE(backend->isAlive());
    EXPECT_EQ(window->calls.back(), "destroyed");
    window.reset();
    pump.runPending();
}

TEST_F(X11WindowTest, FrameStylesAndAlwaysOnTopReachTheWindowManagersHints) {
    struct Case {
        bool framed, resizable, noSysMenu, onTop;
        unsigned long decorations;  // the Motif decoration bits the window manager reads
        bool fixedSize;
    };
    const std::vector<Case> cases = {
        {true, true, false, false, 2 | 4 | 8 | 16 | 32 | 64, false},
        {true, false, true, true, 2 | 8 | 32 | 64, true},
        {false, false, false, false, 2, true},
    };
    Display* d = server.display();
    for (const Case& c : cases) {
        auto window = RecordingWindow::make();
        window->setFlag(WindowFlags::FRAMED, c.framed);
        window->setFlag(WindowFlags::RESIZABLE, c.resizable);
        window->setFlag(WindowFlags::NO_SYSMENU, c.noSysMenu);
        window->setFlag(WindowFlags::ALWAYS_ON_TOP, c.onTop);
        window->setBounds(Rectangle(10, 10, 120, 80));
        window->openLater(nullptr);
        pump.advance(60ms);
        ASSERT_TRUE(window->isOpen());
        const ::Window id = idOf(window->getNativeHandle());

        Atom type;
        int format;
        unsigned long count = 0, after;
        unsigned char* data = nullptr;
        const Atom motif = XInternAtom(d, "_MOTIF_WM_HINTS", False);
        ASSERT_EQ(XGetWindowProperty(d, id, motif, 0, 5, False, motif, &type, &format, &count, &after, &data), Success);
        ASSERT_EQ(count, 5u);
        EXPECT_EQ(reinterpret_cast<unsigned long*>(data)[2], c.decorations);
        XFree(data);

        data = nullptr;
        const Atom state = XInternAtom(d, "_NET_WM_STATE", False);
        XGetWindowProperty(d, id, state, 0, 4, False, XA_ATOM, &type, &format, &count, &after, &data);
        const bool above =
            data && count == 1 && reinterpret_cast<Atom*>(data)[0] == XInternAtom(d, "_NET_WM_STATE_ABOVE", False);
        if (data) XFree(data);
        EXPECT_EQ(above, c.onTop);

        XSizeHints hints{};
        long supplied = 0;
        XGetWMNormalHints(d, id, &hints, &supplied);
        EXPECT_EQ((hints.flags & PMaxSize) != 0, c.fixedSize);
        window->closeLater();
        pump.advance(60ms);
        EXPECT_FALSE(window->isOpen());
    }
}

}  // namespace
