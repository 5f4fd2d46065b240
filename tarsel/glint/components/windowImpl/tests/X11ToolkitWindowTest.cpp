// ctest-label: subsystem-10
// unity-build: off (Xlib's Window and Font would meet the toolkit's under other files' using-directives)
// Toolkit windows on a real X server (a private Xvfb): a top-level window and one nested in a
// foreign X window turn an XTest click into pressed, released and clicked events on the component
// under the pointer, and close; the foreign parent may be destroyed first. Events that Xlib reads
// while it flushes are handled too, and a label's new text reaches the server with the native
// repaints throttled. Skips without Xvfb.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tarsel/com/ArbitraryType.h"
#include "tarsel/glint/components/Label.h"
#include "tarsel/glint/components/RedrawManager.h"
#include "tarsel/glint/components/RootPane.h"
#include "tarsel/glint/components/Window.h"
#include "tarsel/glint/components/testing/ComponentProbe.h"
#include "tarsel/glint/components/testing/XvfbServer.h"
#include "tarsel/glint/components/windowImpl/AWindowImpl.h"
#include "tarsel/glint/components/windowImpl/ManualGuiPump.h"
#include "tarsel/glint/components/windowImpl/X11Backend.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

using namespace std::chrono_literals;
using namespace tarsel::glint;
using namespace tarsel::glint::components;
using namespace tarsel::glint::components::testing;
using tarsel::glint::components::testing::XvfbServer;

class X11ToolkitWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!server.available()) GTEST_SKIP() << server.reason();
        backend = X11Backend::connect(server.name());
        setNativeBackend(backend);
    }
    void TearDown() override { setNativeBackend(nullptr); }

    bool pumpUntil(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            pump.runPending();
            std::this_thread::sleep_for(1ms);
        }
        return true;
    }

    bool logged(const std::string& line) {
        for (const std::string& l : *log) {
            if (l == line) return true;
        }
        return false;
    }

    void click(int x, int y) {
        server.movePointer(x, y);
        server.button(1, true);
        server.button(1, false);
    }

    /// The window's content: a target of 50 × 50 at (10, 10) that paints green.
    std::shared_ptr<Leaf> fill(components::Window& window) {
        window.getContentPane()->setLayout(nullptr);
        auto target = make<Leaf>("target", Rectangle(10, 10, 50, 50), log);
        target->red = 0;
        target->green = 1;
        target->blue = 0;
        window.getContentPane()->add(target);
        window.validate();
        return target;
    }

    XvfbServer server;
    ManualGuiPump pump;
    std::shared_ptr<X11Backend> backend;
    Log log = std::make_shared<std::vector<std::string>>();
};

TEST_F(X11ToolkitWindowTest, ATopLevelWindowTurnsAnXTestClickIntoPressReleaseAndClick) {
    auto window = FramedWindow::create();
    window->setTitle("Gridwell");
    window->setWindowBounds(Rectangle(100, 50, 400, 300));
    int closed = 0;
    window->addOnCloseListener([&](void*, const OnCloseEvent&) { ++closed; });
    window->open();
    pump.advance(60ms);
    ASSERT_TRUE(window->isWindowOpen());
    fill(*window);

    click(100 + 20, 50 + 25);
    ASSERT_TRUE(pumpUntil([&] { return logged("target clicked 10,15"); })) << ::testing::PrintToString(*log);
    EXPECT_TRUE(logged("target pressed 10,15"));
    EXPECT_TRUE(logged("target released 10,15"));

    window->close();
    pump.advance(60ms);
    EXPECT_FALSE(window->isWindowOpen());
    EXPECT_EQ(closed, 2);
    EXPECT_EQ(backend->errorCount(), 0);
}

TEST_F(X11ToolkitWindowTest, AWindowNestedInAForeignWindowClicksAndSurvivesItsParent) {
    Display* host = server.display();
    const ::Window parent = XCreateSimpleWindow(host, DefaultRootWindow(host), 300, 200, 640, 480, 0, 0, 0);
    XMapWindow(host, parent);
    XSync(host, False);

    auto window = getWindowToolkit().createNestedWindow(
        tarsel::com::createObject<void*>(reinterpret_cast<void*>(parent)), Rectangle(0, 0, 320, 240));
    ASSERT_TRUE(window->isWindowOpen());
    fill(*window);
    click(300 + 15, 200 + 15);
    ASSERT_TRUE(pumpUntil([&] { return logged("target clicked 5,5"); })) << ::testing::PrintToString(*log);
    EXPECT_TRUE(logged("target pressed 5,5"));
    EXPECT_TRUE(logged("target released 5,5"));

    int closed = 0;
    window->addOnCloseListener([&](void*, const OnCloseEvent&) { ++closed; });
    XDestroyWindow(host, parent);  // the host closes its window before the editor
    XSync(host, False);
    ASSERT_TRUE(pumpUntil([&] { return closed == 1; }));
    EXPECT_FALSE(window->isWindowOpen());
    window.reset();
    pump.runPending();
    EXPECT_TRUE(backend->isAlive());
}

TEST_F(X11ToolkitWindowTest, EventsReadDuringARequestOutsideTheEventHandlingAreStillHandled) {
    auto window = FramedWindow::create();
    window->setWindowBounds(Rectangle(100, 50, 400, 300));
    window->open();
    pump.advance(60ms);
    ASSERT_TRUE(window->isWindowOpen());
    fill(*window);
    for (int i = 0; i < 100; ++i) {  // the first exposures and paints
        std::this_thread::sleep_for(2ms);
        pump.runPending();
    }

    // The click reaches the connection unhandled; a title change flushes the connection, and Xlib
    // reads what is waiting on it into its queue: nothing more arrives to wake the loop.
    click(100 + 20, 50 + 25);
    std::this_thread::sleep_for(100ms);
    window->setTitle("Gridwell");
    ASSERT_TRUE(pumpUntil([&] { return logged("target clicked 10,15"); })) << ::testing::PrintToString(*log);
    window->close();
    pump.advance(60ms);
}

/// A framed window that counts the native repaints asked of it, with the fake time of each.
class CountingWindow : public FramedWindow {
public:
    std::vector<std::chrono::milliseconds> repaints;
    ManualGuiPump* pump = nullptr;
    void invalidateWindow() override {
        if (pump) repaints.push_back(pump->elapsed());
        FramedWindow::invalidateWindow();
    }

protected:
    friend class AComponent;
    explicit CountingWindow(const std::shared_ptr<Window>& parent) : FramedWindow(parent) {}
};

TEST_F(X11ToolkitWindowTest, ALabelsNewTextReachesTheServerAndRepaintsAreThrottled) {
    auto window = AComponent::create<CountingWindow>(std::shared_ptr<components::Window>());
    window->initWindow();
    window->setWindowBounds(Rectangle(100, 50, 300, 100));
    window->open();
    pump.advance(60ms);
    ASSERT_TRUE(window->isWindowOpen());
    window->getContentPane()->setLayout(nullptr);
    auto label = Label::create();
    label->setBounds(Rectangle(0, 0, 300, 100));
    label->setFont(
        tarsel::glint::Font("arial", 40, tarsel::glint::Font::SLANT_NORMAL, tarsel::glint::Font::WEIGHT_NORMAL));
    window->getContentPane()->add(label);
    window->validate();
    const ::Window id =
        static_cast<::Window>(reinterpret_cast<std::uintptr_t>(window->getWindowImpl()->getNativeHandle()));
    // Text ink: every channel dark (the glyphs' edges are blended with the background).
    auto dark = [](unsigned long pixel) {
        return (pixel >> 16 & 0xff) < 90 && (pixel >> 8 & 0xff) < 90 && (pixel & 0xff) < 90;
    };
    auto darkPixels = [&] {
        XSync(server.display(), False);
        XImage* image = XGetImage(server.display(), id, 0, 0, 300, 100, AllPlanes, ZPixmap);
        if (!image) return -1;
        int n = 0;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 300; ++x)
                if (dark(XGetPixel(image, x, y))) ++n;
        XDestroyImage(image);
        return n;
    };
    // The X server answers an invalidation with an Expose event in real time: wait for it.
    auto settle = [&] {
        for (int i = 0; i < 20; ++i) {
            pump.advance(10ms);
            pump.runPending();
        }
        for (int i = 0; i < 50; ++i) {
            std::this_thread::sleep_for(2ms);
            pump.runPending();
        }
    };
    settle();
    EXPECT_EQ(darkPixels(), 0);
    label->setText("MMMM");
    // The text is drawn, copied to the X window and read back from the server.
    ASSERT_TRUE(pumpUntil([&] {
        pump.advance(10ms);
        return darkPixels() > 100;
    }));
    settle();

    // 100 changes within 100 ms: the native window is asked at most once per 33 ms.
    window->pump = &pump;
    for (int i = 0; i < 100; ++i) {
        label->setText(i % 2 ? "MMMM" : "WWWW");
        pump.advance(1ms);
    }
    settle();
    ASSERT_FALSE(window->repaints.empty());
    EXPECT_LE(window->repaints.size(), 100u / 33 + 2);
    for (std::size_t i = 1; i < window->repaints.size(); ++i)
        EXPECT_GE((window->repaints[i] - window->repaints[i - 1]).count(), 33) << i;
    EXPECT_TRUE(pumpUntil([&] { return darkPixels() > 100; }));  // the last text is what the server shows
    window->close();
    pump.advance(60ms);
}

}  // namespace
