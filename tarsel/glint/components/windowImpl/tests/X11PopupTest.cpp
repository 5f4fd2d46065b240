// ctest-label: subsystem-10
// unity-build: off (Xlib's Window and Font would meet the toolkit's under other files' using-directives)
// Popup menus and tooltips as real windows on a private Xvfb: a popup opens as an override-redirect
// window at its invoker's screen position, stacked above the parent window; an XTest click on an
// item runs it and closes the popup; a tooltip window opens after the delay where XTest moved the
// pointer. Skips without Xvfb.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tarsel/glint/components/Button.h"
#include "tarsel/glint/components/DefaultTooltipManager.h"
#include "tarsel/glint/components/Label.h"
#include "tarsel/glint/components/MenuItem.h"
#include "tarsel/glint/components/MenuSelectionManager.h"
#include "tarsel/glint/components/PopupMenu.h"
#include "tarsel/glint/components/TooltipWindow.h"
#include "tarsel/glint/components/Window.h"
#include "tarsel/glint/components/testing/WindowRig.h"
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
using tarsel::glint::components::testing::WindowRig;
using tarsel::glint::components::testing::XvfbServer;

::Window xWindowOf(const std::shared_ptr<components::Window>& window) {
    // The native handle is a pointer type whose value is itself the X window id, so it is
    // converted through an integer and not dereferenced. The leading :: picks Xlib's Window over
    // the toolkit's.
    return static_cast<::Window>(reinterpret_cast<std::uintptr_t>(window->getWindowImpl()->getNativeHandle()));
}

// Drives the toolkit through the rig's pump while asking the X server directly, through the
// display in server, what became of the windows.
class X11PopupTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The skip leaves SetUp at once, so owner and invoker stay null. GoogleTest still calls
        // TearDown afterwards, which is why that repeats the check.
        if (!rig.unavailable().empty()) GTEST_SKIP() << rig.unavailable();
        owner = rig.makeWindow<FramedWindow>(Rectangle(100, 50, 400, 300));
        invoker = Button::create();
        invoker->setText("Menu");
        invoker->setBounds(20, 20, 80, 30);
        owner->getContentPane()->add(invoker);
        ASSERT_TRUE(rig.show());
    }
    void TearDown() override {
        if (!rig.unavailable().empty()) return;
        // The menu and tooltip managers are reached through static accessors and outlive the
        // fixture. An open menu path, a current tooltip or a changed delay would carry over into
        // the next test in the process.
        MenuSelectionManager::getInstance().clearSelectedPath();
        DefaultTooltipManager::releaseCurrentTooltipWindow();
        DefaultTooltipManager::getInstance().setInitialDelay(1000);
    }

    bool pumpUntil(const std::function<bool()>& done) { return rig.pumpUntil(done); }

    /// The window's top-left corner on the screen, as the X server has it.
    Point2D onScreen(::Window window) {
        Display* display = server.display();
        int x = 0, y = 0;
        ::Window child = 0;
        // Maps the window's own origin (0, 0) into root coordinates, which are the screen's.
        XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
        return Point2D(x, y);
    }

    /// Index of the window among the root window's children, bottom to top; -1 when absent.
    int stackIndex(::Window window) {
        Display* display = server.display();
        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        // Only direct children of the root are listed. The array belongs to the caller and may be
        // null when there are none, hence the guarded XFree.
        XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count);
        int found = -1;
        for (unsigned int i = 0; i < count; ++i)
            if (children[i] == window) found = static_cast<int>(i);
        if (children) XFree(children);
        return found;
    }

    // Must stay declared before pump and server: members are initialized in declaration order, and
    // both references are taken from rig.
    WindowRig rig{WindowRig::Screen::Xvfb};
    ManualGuiPump& pump = rig.pump();
    XvfbServer& server = *rig.server();
    std::shared_ptr<FramedWindow> owner;
    std::shared_ptr<Button> invoker;
};

TEST_F(X11PopupTest, APopupOpensAtItsInvokerAboveTheParentAndAClickRunsAnItemAndClosesIt) {
    auto popup = PopupMenu::create(invoker);
    int runs = 0;
    std::vector<std::shared_ptr<MenuItem>> items;
    for (const char* text : {"Open", "Close"}) {
        items.push_back(MenuItem::create());
        items.back()->setText(text);
        popup->add(items.back());
    }
    // Only the first item has an action, so runs counts clicks on "Open" alone.
    items[0]->setActionFunction([&](int) { ++runs; });

    MenuSelectionManager& manager = MenuSelectionManager::getInstance();
    manager.clearSelectedPath();
    manager.setSelectedPath({popup});
    // The invoker's lower left corner. With a button at (20, 20), 30 high, in a pane whose origin
    // is at (100, 50), this is (120, 100).
    const Point2D below = invoker->pointToScreen(Point2D(0, invoker->getHeight()));
    popup->showPopup(below);
    pump.advance(60ms);
    ASSERT_TRUE(popup->isPopupVisible());
    const ::Window popupWindow = xWindowOf(popup->getPopupWindow());
    // The server's answer may lag behind the toolkit's request, so the position is polled first.
    // Polling on x is enough to wait; the next line compares both coordinates.
    ASSERT_TRUE(pumpUntil([&] { return onScreen(popupWindow).x() == below.x(); }));
    EXPECT_EQ(onScreen(popupWindow), below);

    XWindowAttributes attributes{};
    ASSERT_TRUE(XGetWindowAttributes(server.display(), popupWindow, &attributes));
    EXPECT_TRUE(attributes.override_redirect);
    EXPECT_EQ(attributes.map_state, IsViewable);
    // Children are listed bottom to top, so the larger index is the window nearer the viewer.
    EXPECT_GT(stackIndex(popupWindow), stackIndex(xWindowOf(owner)));

    // An XTest click in the middle of the first item.
    const Point2D item = items[0]->pointToScreen(Point2D(items[0]->getWidth() / 2, items[0]->getHeight() / 2));
    server.movePointer(static_cast<int>(item.x()), static_cast<int>(item.y()));
    // A button event goes to wherever the pointer is. Waiting for the rollover makes sure the move
    // has been handled before the press.
    ASSERT_TRUE(pumpUntil([&] { return items[0]->isRollover(); }));
    server.button(1, true);
    server.button(1, false);
    ASSERT_TRUE(pumpUntil([&] { return runs == 1; }));
    // Checked without another wait: the path set before showPopup has to be gone by the time the
    // action is seen to have run.
    EXPECT_TRUE(manager.getSelectedPath().empty());
    pump.advance(60ms);
    EXPECT_FALSE(popup->isPopupVisible());
    EXPECT_TRUE(popup->getPopupWindow()->isEnabled());
    EXPECT_EQ(rig.x11()->errorCount(), 0);
}

TEST_F(X11PopupTest, ATooltipFollowsTheXTestPointerAfterTheDelay) {
    auto label = Label::create();
    label->setText("Hover");
    label->setBounds(150, 100, 120, 40);
    owner->getContentPane()->add(label);
    // The label joins a window that is already showing, so the layout is brought up to date before
    // pointToScreen is asked for positions.
    owner->validate();
    label->setTooltipText("a tip");
    std::vector<int> seen;
    auto c =
        label->mouseEvents().addEventListener([&](void*, const events::MouseEvent& e) { seen.push_back(e.getType()); });

    const Point2D first = label->pointToScreen(Point2D(10, 10));
    const Point2D last = label->pointToScreen(Point2D(40, 20));
    server.movePointer(static_cast<int>(first.x()), static_cast<int>(first.y()));
    // Waiting here keeps the two moves apart, so that the second arrives as an event of its own.
    ASSERT_TRUE(pumpUntil([&] { return !seen.empty(); }));
    server.movePointer(static_cast<int>(last.x()), static_cast<int>(last.y()));
    // The second move must be handled before time advances, because the tooltip is expected
    // relative to the last pointer position.
    ASSERT_TRUE(pumpUntil([&] { return seen.size() >= 3; }));  // entered, moved, moved
    EXPECT_FALSE(DefaultTooltipManager::getCurrentTooltipWindow());
    // Longer than the 1000 ms initial delay that TearDown sets.
    pump.advance(1100ms);
    std::shared_ptr<TooltipWindow> tip = DefaultTooltipManager::getCurrentTooltipWindow();
    ASSERT_TRUE(tip);
    ASSERT_TRUE(tip->isWindowOpen());
    const ::Window tipWindow = xWindowOf(tip);
    // In label coordinates the last point (40, 20) puts the tooltip at (55, 70); the first point
    // (10, 10) would give (25, 60), so the check tells the two apart.
    ASSERT_TRUE(pumpUntil([&] { return onScreen(tipWindow).x() == last.x() + 15; }));
    EXPECT_EQ(onScreen(tipWindow), Point2D(last.x() + 15, last.y() + 50));
    EXPECT_GT(stackIndex(tipWindow), stackIndex(xWindowOf(owner)));
    EXPECT_EQ(tip->getLabel()->getText(), "a tip");

    // Well outside the label, which covers x 150 to 270 and y 100 to 140, yet still inside the 400
    // × 300 owner.
    const Point2D away = owner->pointToScreen(Point2D(5, 280));
    server.movePointer(static_cast<int>(away.x()), static_cast<int>(away.y()));
    ASSERT_TRUE(pumpUntil([&] { return seen.back() == events::MouseEvent::GLINT_MOUSE_EXITED; }));
    pump.advance(60ms);
    // The local shared pointer keeps the tooltip object alive, so its state can still be asked
    // after it closes.
    EXPECT_FALSE(tip->isWindowOpen());
    EXPECT_EQ(rig.x11()->errorCount(), 0);
}

}  // namespace
