// ctest-label: subsystem-10
// A scroll pane in a real window on a private Xvfb: XTest wheel notches (buttons 4 and 5) over the
// view move the vertical bar by one block increment each. Skips without Xvfb.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>

#include "tarsel/glint/components/ScrollPane.h"
#include "tarsel/glint/components/testing/WindowRig.h"
#include "tarsel/glint/components/windowImpl/X11Backend.h"

namespace {

using namespace std::chrono_literals;
using namespace tarsel::glint;
using namespace tarsel::glint::components;
using tarsel::glint::components::testing::WindowRig;

class TallView : public AComponent {
protected:
    friend class AComponent;
    TallView() = default;
};

class X11ScrollPaneTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!rig.unavailable().empty()) GTEST_SKIP() << rig.unavailable();
        auto window = rig.makeWindow<FramedWindow>(Rectangle(100, 50, 300, 200));
        auto view = AComponent::create<TallView>();
        view->setPreferredSize(Dimension(150, 2000));
        pane = ScrollPane::create(view);
        pane->setBounds(10, 10, 200, 150);
        window->getContentPane()->add(pane);
        ASSERT_TRUE(rig.show());
    }

    bool pumpUntil(const std::function<bool()>& done) { return rig.pumpUntil(done); }

    WindowRig rig{WindowRig::Screen::Xvfb};
    std::shared_ptr<ScrollPane> pane;
};

TEST_F(X11ScrollPaneTest, EachWheelNotchMovesTheBarByOneBlock) {
    auto bar = pane->getVerticalScrollBar();
    ASSERT_TRUE(bar->isVisible());
    ASSERT_EQ(bar->getBlockIncrement(), 10);
    const Point2D over = pane->getViewport()->pointToScreen(Point2D(50, 50));
    rig.movePointer(over);
    rig.pump().advance(20ms);
    rig.turnWheel(1);  // towards the user: down
    ASSERT_TRUE(pumpUntil([&] { return bar->getValue() != 0; }));
    EXPECT_EQ(bar->getValue(), 10);
    rig.turnWheel(1);
    ASSERT_TRUE(pumpUntil([&] { return bar->getValue() != 10; }));
    EXPECT_EQ(bar->getValue(), 20);
    rig.turnWheel(-1);  // away from the user: up
    ASSERT_TRUE(pumpUntil([&] { return bar->getValue() != 20; }));
    EXPECT_EQ(bar->getValue(), 10);
    EXPECT_EQ(pane->getViewport()->getViewPosition().y(), 10);
    rig.pump().advance(100ms);
    EXPECT_EQ(bar->getValue(), 10);  // no notch counted twice
    EXPECT_EQ(rig.x11()->errorCount(), 0);
}

}  // namespace
