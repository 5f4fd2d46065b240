// ctest-label: subsystem-12
// The column browser's scroll animation on a toolkit timer, measured on a manual pump's fake
// clock: the service arms a timer started at 0 at 10 ms, so with an interval of 5 ms the ticks
// come at 15, 20, ... and one comes at exactly 175 ms, half of a 350 ms glide.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "tarsel/glint/components/Panel.h"
#include "tarsel/glint/components/StringColumnBrowser.h"
#include "tarsel/glint/components/windowImpl/ManualGuiPump.h"

namespace {

using namespace std::chrono_literals;
using namespace tarsel::glint;
using namespace tarsel::glint::components;
using BrowserScroll = StringColumnBrowser::ScrollAnimation;

class ScrollAnimationTest : public ::testing::Test {
protected:
    ScrollAnimationTest() {
        viewport->setView(view);
        view->setBounds(0, 0, 2000, 100);
        viewport->setBounds(0, 0, 200, 100);
        viewport->setViewPosition(Point2D(10, 7));
    }
    /// A glide of the viewport from x 10 to 110 in 350 ms, ticking every 5 ms.
    std::shared_ptr<BrowserScroll> glide(const std::string& tween) {
        auto animation = BrowserScroll::create(10, 110, 350, 5);
        animation->setTarget(viewport);
        parseTweenType(static_cast<defaultTweens::DynamicTween<float>&>(*animation), tween);
        return animation;
    }
    double x() const { return viewport->getViewPosition().x(); }
    double y() const { return viewport->getViewPosition().y(); }

    ManualGuiPump pump;
    std::shared_ptr<Viewport> viewport = Viewport::create();
    std::shared_ptr<Panel> view = Panel::create();
};

TEST_F(ScrollAnimationTest, HalfWayOnEachTween) {
    struct Case {
        const char* tween;
        double x;  // at 175 of 350 ms
    };
    for (const Case& c : {Case{"lin", 60.0}, Case{"quad", 35.0}, Case{"quart", 16.25}, Case{"quint", 13.125}}) {
        viewport->setViewPosition(Point2D(10, 7));
        auto animation = glide(c.tween);
        const auto from = pump.elapsed();
        animation->start();
        pump.advanceTo(from + 175ms);
        EXPECT_FLOAT_EQ(static_cast<float>(x()), static_cast<float>(c.x)) << c.tween;
        EXPECT_EQ(y(), 7) << c.tween;
        EXPECT_TRUE(animation->isRunning());
        animation->stop();
        pump.advance(10ms);
    }
}

TEST_F(ScrollAnimationTest, TheFirstTickAtTheEndStopsTheTimer) {
    auto animation = glide("quad");
    animation->start();
    pump.advanceTo(345ms);
    EXPECT_TRUE(animation->isRunning());
    EXPECT_LT(x(), 110);
    pump.advanceTo(350ms);
    EXPECT_FALSE(animation->isRunning());
    EXPECT_EQ(x(), 110);
    EXPECT_EQ(animation->getCurrent(), 110.0f);
    const int ticks = animation->getNumCalled();
    pump.advance(100ms);
    EXPECT_EQ(animation->getNumCalled(), ticks);  // no tick after the end
}

TEST_F(ScrollAnimationTest, StopJumpsToTheEnd) {
    auto animation = glide("lin");
    animation->start();
    pump.advanceTo(100ms);
    ASSERT_LT(x(), 110);
    animation->stop();
    EXPECT_FALSE(animation->isRunning());
    EXPECT_EQ(x(), 110);
    EXPECT_EQ(y(), 7);
    viewport->setViewPosition(Point2D(0, 7));
    pump.advance(100ms);
    EXPECT_EQ(x(), 0);  // nothing ticks after the stop
}

TEST_F(ScrollAnimationTest, ASecondStartRestartsTheTimeWithOneTimer) {
    auto animation = glide("lin");
    animation->start();
    pump.advanceTo(100ms);
    const int ticks = animation->getNumCalled();
    ASSERT_GT(ticks, 0);
    animation->setBegin(0);
    animation->setEnd(350);
    animation->start();  // elapsed counts from 100 ms now
    EXPECT_FLOAT_EQ(animation->getChange(), 350.0f);
    pump.advanceTo(275ms);
    EXPECT_FLOAT_EQ(static_cast<float>(x()), 175.0f);
    // The running timer went on with its rhythm: its tick count was not reset by a new start.
    EXPECT_EQ(animation->getNumCalled(), ticks + 35);
    pump.advanceTo(450ms);
    EXPECT_FALSE(animation->isRunning());
    EXPECT_EQ(x(), 350);
}

TEST_F(ScrollAnimationTest, WithoutATargetTicksMoveNothing) {
    auto animation = BrowserScroll::create(0, 100, 350, 5);
    animation->start();
    pump.advanceTo(175ms);
    EXPECT_FLOAT_EQ(animation->getCurrent(), 50.0f);
    EXPECT_EQ(x(), 10);
    pump.advanceTo(400ms);
    EXPECT_FALSE(animation->isRunning());
    EXPECT_EQ(animation->getCurrent(), 100.0f);
}

TEST_F(ScrollAnimationTest, AZeroDurationEndsOnTheFirstTick) {
    auto animation = BrowserScroll::create(10, 50, 0, 5);
    animation->setTarget(viewport);
    animation->start();
    pump.advanceTo(15ms);
    EXPECT_FALSE(animation->isRunning());
    EXPECT_EQ(x(), 50);
}

}  // namespace
