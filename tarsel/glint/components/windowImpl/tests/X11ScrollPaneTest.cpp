// ctest-label: subsystem-10
// A scroll pane in a real window on a private Xvfb: XTest wheel notches (buttons 4 and 5) over the
// view move the vertical bar by one block increment each. Skips without Xvfb.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "XvfbServer.h"
#include "tarsel/glint/components/ScrollPane.h"
#include "tarsel/glint/components/Window.h"
#include "tarsel/glint/components/windowImpl/ManualGuiPump.h"
#include "tarsel/glint/components/windowImpl/X11Backend.h"

namespace {

using namespace std::chrono_literals;
using namespace tarsel::glint;
using namespace tarsel::glint::components;
using tarsel::glint::components::windowtests::XvfbServer;

class TallView : public AComponent {
protected:
    friend class AComponent;
    TallView() = default;
};

class X11ScrollPaneTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!server.available()) GTEST_SKIP() << server.reason();
        backend = X11Backend::connect(server.name());
        setNativeBackend(backend);
        window = FramedWindow::create();
        window->setWindowBounds(Rectangle(100, 50, 300, 200));
        window->getContentPane()->setLayout(nullptr);
        auto view = AComponent::create<TallView>();
        view->setPreferredSize(Dimension(150, 2000));
        pane = ScrollPane::create(view);
        pane->setBounds(10, 10, 200, 150);
        window->getContentPane()->add(pane);
        window->open();
        pump.advance(60ms);
        ASSERT_TRUE(window->isWindowOpen());
        window->validate();
    }
    void TearDown() override {
        if (!backend) return;
        window->close();
        pump.advance(200ms);
        setNativeBackend(nullptr);
    }

    bool pumpUntil(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            pump.runPending();
            std::this_thread::sleep_for(1ms);
        }
        return true;
    }
    void notch(unsigned int button) {
        server.button(button, true);
        server.button(button, false);
    }

    XvfbServer server;
    ManualGuiPump pump;
    std::shared_ptr<X11Backend> backend;
    std::shared_ptr<FramedWindow> window;
    std::shared_ptr<ScrollPane> pane;
};

TEST_F(X11ScrollPaneTest, EachWheelNotchMovesTheBarByOneBlock) {
    auto bar = pane->getVerticalScrollBar();
    ASSERT_TRUE(bar->isVisible());
    ASSERT_EQ(bar->getBlockIncrement(), 10);
    const Point2D over = pane->getViewport()->pointToScreen(Point2D(50, 50));
    server.movePointer(static_cast<int>(over.x()), static_cast<int>(over.y()));
    pump.advance(20ms);
    notch(5);  // towards the user: down
    ASSERT_TRUE(pumpUntil([&] { return bar->getValue() != 0; }));
    EXPECT_EQ(bar->getValue(), 10);
    notch(5);
    ASSERT_TRUE(pumpUntil([&] { return bar->getValue() != 10; }));
    EXPECT_EQ(bar->getValue(), 20);
    notch(4);  // away from the user: up
    ASSERT_TRUE(pumpUntil([&] { return bar->getValue() != 20; }));
    EXPECT_EQ(bar->getValue(), 10);
    EXPECT_EQ(pane->getViewport()->getViewPosition().y(), 10);
    pump.advance(100ms);
    EXPECT_EQ(bar->getValue(), 10);  // no notch counted twice
    EXPECT_EQ(backend->errorCount(), 0);
}

}  // namespace
