// ctest-label: subsystem-11
// The default tooltip manager on a headless window with the fake clock: a tooltip opens one
// initial delay after the pointer entered, at the pointer's last screen position plus (15, 50),
// with the text in black on light grey, closes when the pointer leaves, and only one is open at a
// time. The registry is keyed by weak pointer, and a new initial delay reaches an existing timer.
// A text given while the pointer is inside shows after its next move; a dropped one closes.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "tarsel/glint/components/DefaultTooltipManager.h"
#include "tarsel/glint/components/ITooltipManager.h"
#include "tarsel/glint/components/Label.h"
#include "tarsel/glint/components/RootPane.h"
#include "tarsel/glint/components/TooltipWindow.h"
#include "tarsel/glint/components/Window.h"
#include "tarsel/glint/components/ui/UIManager.h"
#include "tarsel/glint/components/windowImpl/AWindowImpl.h"
#include "tarsel/glint/components/windowImpl/HeadlessBackend.h"
#include "tarsel/glint/components/windowImpl/ManualGuiPump.h"

namespace {

using namespace std::chrono_literals;
using namespace tarsel::glint;
using namespace tarsel::glint::components;

class TooltipManagerTest : public ::testing::Test {
protected:
    TooltipManagerTest() {
        setNativeBackend(screen);
        manager.setInitialDelay(1000);
        manager.setEnabled(true);
        window = Window::create();
        window->setWindowBounds(Rectangle(100, 50, 400, 300));
        window->getContentPane()->setLayout(nullptr);
        for (const char* text : {"first", "second"}) {
            auto label = Label::create();
            label->setText(text);
            label->setBounds(10 + 100.0 * static_cast<double>(labels.size()), 10, 80, 30);
            label->setTooltipText(std::string("tip of ") + text);
            window->getContentPane()->add(label);
            labels.push_back(label);
        }
        window->open();
        pump.advance(60ms);
        window->validate();
    }
    ~TooltipManagerTest() override {
        DefaultTooltipManager::releaseCurrentTooltipWindow();
        window->close();
        pump.advance(200ms);
        manager.setInitialDelay(1000);
        manager.setEnabled(true);
        setNativeBackend(nullptr);
    }

    /// Moves the pointer to a point of the window's client area.
    void pointAt(double x, double y) { screen->movePointerTo(handle(window), x, y); }
    static void* handle(const std::shared_ptr<Window>& w) { return w->getWindowImpl()->getNativeHandle(); }
    std::shared_ptr<TooltipWindow> tooltip() { return DefaultTooltipManager::getCurrentTooltipWindow(); }
    bool tooltipShown() { return tooltip() && tooltip()->isWindowOpen(); }

    DefaultTooltipManager& manager = DefaultTooltipManager::getInstance();
    std::shared_ptr<HeadlessBackend> screen = HeadlessBackend::create();
    ManualGuiPump pump;
    std::shared_ptr<Window> window;
    std::vector<std::shared_ptr<Label>> labels;
};

TEST_F(TooltipManagerTest, TheDefaultManagerIsTheHooksDefault) {
    setTooltipManagerProvider({});
    EXPECT_EQ(&getTooltipManager(), static_cast<ITooltipManager*>(&manager));
    EXPECT_TRUE(manager.isRegistered(labels[0]));
}

TEST_F(TooltipManagerTest, ATooltipOpensAfterTheDelayBelowRightOfThePointerAndClosesOnExit) {
    pointAt(20, 25);
    pointAt(30, 28);  // moving inside before the delay: the last position counts
    pump.advance(900ms);
    EXPECT_FALSE(tooltip());
    pump.advance(120ms);  // 1000 ms after the entry (plus the timer service's tick)
    ASSERT_TRUE(tooltip());
    pump.advance(60ms);
    ASSERT_TRUE(tooltipShown());
    const Rectangle at = screen->screenBounds(handle(tooltip()));
    EXPECT_EQ(at.x, 100 + 30 + 15);
    EXPECT_EQ(at.y, 50 + 28 + 50);
    std::shared_ptr<Label> text = tooltip()->getLabel();
    EXPECT_EQ(text->getText(), "tip of first");
    EXPECT_EQ(text->getForegroundColor(), ColorRGBA(0, 0, 0, 1));
    EXPECT_EQ(tooltip()->getContentPane()->getBackgroundColor(), ColorRGBA(0.8, 0.8, 0.8, 1));
    const Dimension minimum = text->getMinimumSize();
    EXPECT_EQ(text->getBounds(), Rectangle(0, 0, minimum.width, minimum.height + 10));
    EXPECT_EQ(at.width, static_cast<int>(minimum.width));
    EXPECT_EQ(at.height, static_cast<int>(minimum.height + 10));
    // The tooltip's window has its parent's look and feel, so its label has a delegate.
    EXPECT_EQ(ui::UIManager::getInstance().getLookAndFeel(tooltip()->getRootPane()),
              ui::UIManager::getInstance().getLookAndFeel(window->getRootPane()));
    EXPECT_TRUE(text->getUI());

    pump.advance(3s);  // it stays while the pointer stays
    EXPECT_TRUE(tooltipShown());
    pointAt(300, 250);  // out
    pump.advance(60ms);
    EXPECT_FALSE(tooltipShown());
}

TEST_F(TooltipManagerTest, ATextGivenUnderThePointerShowsAfterItsNextMoveAndGoesWhenDropped) {
    // A list names the row under the pointer only once the pointer is over it.
    labels[0]->setTooltipText("");
    pointAt(20, 25);
    pump.advance(1100ms);
    EXPECT_FALSE(tooltip()) << "no text, no tooltip";
    labels[0]->setTooltipText("the whole name");
    pointAt(22, 25);
    pump.advance(900ms);
    EXPECT_FALSE(tooltip());
    pump.advance(180ms);
    ASSERT_TRUE(tooltipShown()) << "the move counted as the entry";
    EXPECT_EQ(tooltip()->getLabel()->getText(), "the whole name");
    pointAt(24, 25);
    pump.advance(60ms);
    EXPECT_TRUE(tooltipShown()) << "moving on inside keeps it";

    // Another row: the text is dropped (the tooltip goes) and given anew (it comes again).
    labels[0]->setTooltipText("");
    pump.advance(60ms);
    EXPECT_FALSE(tooltipShown());
    labels[0]->setTooltipText("the next name");
    pointAt(26, 25);
    pump.advance(1100ms);
    ASSERT_TRUE(tooltipShown());
    EXPECT_EQ(tooltip()->getLabel()->getText(), "the next name");
}

TEST_F(TooltipManagerTest, LeavingBeforeTheDelayOpensNothingAndEnteringAgainRestartsIt) {
    pointAt(20, 25);
    pump.advance(600ms);
    pointAt(300, 250);
    pump.advance(1s);
    EXPECT_FALSE(tooltip());
    pointAt(20, 25);
    pump.advance(900ms);
    EXPECT_FALSE(tooltip());
    pump.advance(180ms);
    EXPECT_TRUE(tooltipShown());
}

TEST_F(TooltipManagerTest, OneTooltipAtATime) {
    pointAt(20, 25);
    pump.advance(1100ms);
    ASSERT_TRUE(tooltipShown());
    std::shared_ptr<TooltipWindow> first = tooltip();
    pointAt(120, 25);  // straight into the second label: the first closes, the delay starts again
    pump.advance(60ms);
    EXPECT_FALSE(first->isWindowOpen());
    pump.advance(1100ms);
    ASSERT_TRUE(tooltipShown());
    EXPECT_EQ(tooltip()->getLabel()->getText(), "tip of second");
    EXPECT_EQ(screen->windows().size(), 2u);  // the window and one tooltip

    // A direct second showing closes the first as well.
    std::shared_ptr<TooltipWindow> second = tooltip();
    manager.showTooltip(labels[0]);
    pump.advance(60ms);
    EXPECT_FALSE(second->isWindowOpen());
    EXPECT_EQ(screen->windows().size(), 2u);
    manager.hideTooltip(nullptr);  // whichever component it shows
    pump.advance(60ms);
    EXPECT_FALSE(tooltipShown());
    manager.hideTooltip(nullptr);  // nothing open: nothing
}

TEST_F(TooltipManagerTest, DisabledOpensNothingButLeavingStillCloses) {
    pointAt(20, 25);
    pump.advance(1100ms);
    ASSERT_TRUE(tooltipShown());
    manager.setEnabled(false);
    pointAt(120, 25);
    pump.advance(1200ms);
    EXPECT_FALSE(tooltipShown());
}

TEST_F(TooltipManagerTest, ANewInitialDelayAlsoReachesTheExistingTimer) {
    pointAt(20, 25);
    pointAt(300, 250);  // the timer exists now
    manager.setInitialDelay(200);
    pointAt(20, 25);
    pump.advance(230ms);
    EXPECT_TRUE(tooltip());
}

TEST_F(TooltipManagerTest, AnEmptyTextUnregisters) {
    labels[0]->setTooltipText("");
    EXPECT_FALSE(manager.isRegistered(labels[0]));
    pointAt(20, 25);
    pump.advance(1100ms);
    EXPECT_FALSE(tooltip());
    labels[0]->setTooltipText("again");
    labels[0]->setTooltipText("again");  // registered once
    EXPECT_TRUE(manager.isRegistered(labels[0]));
    pointAt(300, 250);
    pointAt(20, 25);
    pump.advance(1100ms);
    ASSERT_TRUE(tooltip());
    EXPECT_EQ(tooltip()->getLabel()->getText(), "again");
}

TEST_F(TooltipManagerTest, ANewComponentWhereADeadOneWasGetsItsTooltip) {
    auto label = Label::create();
    label->setTooltipText("old");
    const void* address = label.get();
    label.reset();
    auto next = Label::create();
    next->setBounds(10, 60, 80, 30);
    next->setTooltipText("new");
    EXPECT_TRUE(manager.isRegistered(next));
    window->getContentPane()->add(next);
    window->validate();
    pointAt(20, 70);
    pump.advance(1100ms);
    ASSERT_TRUE(tooltip()) << (address == next.get() ? "same address" : "other address");
    EXPECT_EQ(tooltip()->getLabel()->getText(), "new");
}

TEST_F(TooltipManagerTest, AComponentInNoWindowGetsNoTooltip) {
    auto loose = Label::create();
    loose->setTooltipText("alone");
    EXPECT_EQ(TooltipWindow::create(loose), nullptr);
    manager.showTooltip(loose);
    EXPECT_FALSE(tooltip());
}

}  // namespace
