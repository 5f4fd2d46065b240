// ctest-label: subsystem-13
// Popup menus in headless windows: showing and hiding with their events, the window made once with
// the menu layout, placed at the location above the invoker's window and closed with it, the
// location property and the sub-elements.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tarsel/com/events/PropertyChanged.h"
#include "tarsel/glint/components/Label.h"
#include "tarsel/glint/components/MenuItem.h"
#include "tarsel/glint/components/MenuSelectionManager.h"
#include "tarsel/glint/components/PopupMenu.h"
#include "tarsel/glint/components/Window.h"
#include "tarsel/glint/components/ui/DefaultMenuLayout.h"
#include "tarsel/glint/components/ui/UIManager.h"
#include "tarsel/glint/components/ui/basic/BasicPopupMenuUI.h"
#include "tarsel/glint/components/windowImpl/AWindowImpl.h"
#include "tarsel/glint/components/windowImpl/HeadlessBackend.h"
#include "tarsel/glint/components/windowImpl/ManualGuiPump.h"

namespace {

using namespace std::chrono_literals;
using namespace tarsel::glint;
using namespace tarsel::glint::components;

// Drives a popup menu against a headless screen and a hand-advanced clock, so what is shown can be
// read back as plain numbers. The fixture opens an owner window with an invoker label, fills the
// popup with a title and three items, and appends the popup's four kinds of event to one log whose
// order the tests compare. Showing and hiding are requests that settle once the pump has advanced,
// so tests pump before they ask for visibility or screen bounds. Teardown undoes this in order,
// ending with the native backend.
class PopupMenuTest : public ::testing::Test {
protected:
    PopupMenuTest() {
        // The backend has to be in place before the first Window is created. The screen member
        // already exists here, since members are initialized before the constructor body runs.
        setNativeBackend(screen);
        owner = Window::create();
        owner->setWindowBounds(Rectangle(100, 50, 400, 300));
        owner->getContentPane()->setLayout(nullptr);
        invoker = Label::create();
        invoker->setBounds(10, 10, 50, 20);
        owner->getContentPane()->add(invoker);
        owner->open();
        pump.advance(60ms);
        popup = PopupMenu::create(invoker);
        title = Label::create();
        title->setText("Title");
        popup->add(title);
        for (const char* text : {"One", "Two", "Three"}) {
            auto item = MenuItem::create();
            item->setText(text);
            popup->add(item);
            items.push_back(item);
        }
        // Listeners write to the log through this, so the popup must not outlive the fixture's
        // log.
        popup->beforeShowingEvents().addEventListener(
            [this](void*, const popupEvents::BeforeShowingEvent&) { log.push_back("showing"); });
        popup->beforeHidingEvents().addEventListener(
            [this](void*, const popupEvents::BeforeHidingEvent&) { log.push_back("hiding"); });
        popup->openEvents().addEventListener([this](void*, const OnOpenEvent&) { log.push_back("open"); });
        popup->closeEvents().addEventListener([this](void*, const OnCloseEvent&) { log.push_back("close"); });
    }
    // The selection path belongs to a shared manager and may still name the popup, so it is
    // cleared first. The popup is released while the log is alive, because log is declared last
    // and would otherwise be destroyed before it. The pump then lets the closing finish before the
    // backend is taken away.
    ~PopupMenuTest() override {
        MenuSelectionManager::getInstance().clearSelectedPath();
        popup.reset();
        owner->close();
        pump.advance(200ms);
        setNativeBackend(nullptr);
    }

    void* handleOf(const std::shared_ptr<Window>& window) { return window->getWindowImpl()->getNativeHandle(); }

    std::shared_ptr<HeadlessBackend> screen = HeadlessBackend::create();
    ManualGuiPump pump;
    std::shared_ptr<Window> owner;
    std::shared_ptr<Label> invoker;
    std::shared_ptr<PopupMenu> popup;
    std::shared_ptr<Label> title;
    std::vector<std::shared_ptr<MenuItem>> items;
    std::vector<std::string> log;
};

TEST_F(PopupMenuTest, ShowsInAWindowOfItsOwnAboveTheInvokersWindow) {
    EXPECT_EQ(popup->getLayout(), nullptr);  // installed with the window
    EXPECT_FALSE(popup->isPopupVisible());
    // The point is in screen coordinates: with the owner at (100, 50), the window is expected at
    // (300, 200), not (400, 250).
    popup->showPopup(Point2D(300, 200));
    std::shared_ptr<Window> window = popup->getPopupWindow();
    ASSERT_TRUE(window);
    EXPECT_TRUE(std::dynamic_pointer_cast<ui::DefaultMenuLayout>(popup->getLayout()));
    EXPECT_TRUE(std::dynamic_pointer_cast<ui::basic::BasicPopupMenuUI<DefaultSingleSelectionModell>>(popup->getUI()));
    EXPECT_EQ(window->getParentWindow(), owner);
    pump.advance(60ms);
    ASSERT_TRUE(popup->isPopupVisible());
    EXPECT_EQ(log, (std::vector<std::string>{"showing", "open"}));

    const Rectangle shown = screen->screenBounds(handleOf(window));
    EXPECT_EQ(shown.x, 300);
    EXPECT_EQ(shown.y, 200);
    const Dimension preferred = popup->getPreferredSize();
    EXPECT_EQ(shown.width, static_cast<int>(preferred.width));
    EXPECT_EQ(shown.height, static_cast<int>(preferred.height));
    // The list runs from bottom to top, so a higher index than the owner's means lying above it.
    const std::vector<void*> stack = screen->windows();
    EXPECT_GT(std::find(stack.begin(), stack.end(), handleOf(window)) - stack.begin(),
              std::find(stack.begin(), stack.end(), handleOf(owner)) - stack.begin());
    // The items are stacked top to bottom, each at its preferred height.
    EXPECT_EQ(items[1]->getY(), items[0]->getY() + items[0]->getHeight());

    IMenuElement::Path sub;
    popup->getSubElements(sub);
    EXPECT_EQ(sub, (IMenuElement::Path{items[0], items[1], items[2]}));  // the title is no element

    popup->showPopup(Point2D(300, 200));  // shown: the event again, nothing opened anew
    pump.advance(60ms);
    EXPECT_EQ(log, (std::vector<std::string>{"showing", "open", "showing"}));
    EXPECT_EQ(popup->getPopupWindow(), window);

    // The log holds three entries by now, so hiding must add indexes 3 and 4, the announcement
    // before the close.
    popup->hidePopup();
    pump.advance(60ms);
    EXPECT_FALSE(popup->isPopupVisible());
    EXPECT_EQ(log[3], "hiding");
    EXPECT_EQ(log[4], "close");
    EXPECT_FALSE(screen->isWindow(handleOf(window)));
}

TEST_F(PopupMenuTest, HidingANeverShownPopupOnlyAnnouncesIt) {
    // No window has been made yet, so there is nothing to close and "close" must not follow.
    popup->hidePopup();
    EXPECT_EQ(log, (std::vector<std::string>{"hiding"}));
    EXPECT_FALSE(popup->isPopupVisible());
    EXPECT_EQ(popup->getPopupWindow(), nullptr);
}

TEST_F(PopupMenuTest, TheLocationPropertyIsSentOnlyForAChange) {
    std::vector<std::pair<Point2D, Point2D>> changes;
    auto c = popup->propertyEvents().addEventListener([&](void*, const tarsel::com::events::PropertyChanged& e) {
        if (e.name != PopupMenu::LOCATION_PROPERTY) return;
        // The start values differ from every point used here, so a value that failed to unpack
        // would not pass for the real (0, 0).
        std::pair<Point2D, Point2D> values{Point2D(-1, -1), Point2D(-1, -1)};
        tarsel::com::getValue(e.value, values);
        changes.push_back(values);
    });
    // The location starts at (0, 0), so setting it again is no change.
    popup->setPopupLocation(Point2D(0, 0));
    EXPECT_TRUE(changes.empty());
    popup->setPopupLocation(Point2D(5, 6));
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].first, Point2D(0, 0));
    EXPECT_EQ(changes[0].second, Point2D(5, 6));
    popup->showPopup(Point2D(40, 30));
    pump.advance(60ms);
    // The bounds are read without pumping: the move takes effect within the call.
    popup->setPopupLocation(Point2D(70, 80));  // a shown window moves along
    EXPECT_EQ(screen->screenBounds(handleOf(popup->getPopupWindow())).x, 70);
    // The three are (5, 6), then (40, 30) from showPopup, which sets the property too, then (70,
    // 80).
    EXPECT_EQ(changes.size(), 3u);
}

TEST_F(PopupMenuTest, ItemsAddedLaterAppearAtTheNextShowing) {
    popup->showPopup(Point2D(300, 200));
    pump.advance(60ms);
    const double before = screen->screenBounds(handleOf(popup->getPopupWindow())).height;
    auto more = MenuItem::create();
    more->setText("Four");
    popup->add(more);
    // Hiding and showing follow each other without a pump between, so the new showing must measure
    // the fourth item even though the first closing has had no time to settle.
    popup->hidePopup();
    popup->showPopup(Point2D(300, 200));
    pump.advance(60ms);
    EXPECT_GT(screen->screenBounds(handleOf(popup->getPopupWindow())).height, before);
}

TEST_F(PopupMenuTest, ClosesWithTheInvokersWindow) {
    popup->showPopup(Point2D(300, 200));
    pump.advance(60ms);
    ASSERT_TRUE(popup->isPopupVisible());
    // Only the owner is closed; the popup is never told to hide, so the close must reach it
    // through the window relation.
    owner->close();
    EXPECT_EQ(log.back(), "close");  // at once, relayed from the popup's window
    pump.advance(60ms);
    EXPECT_FALSE(popup->isPopupVisible());
}

TEST_F(PopupMenuTest, AContextMenuHidesWhenItsPathEntryGoes) {
    MenuSelectionManager& manager = MenuSelectionManager::getInstance();
    // The manager is shared across tests, so the path is emptied to start from a known state.
    manager.clearSelectedPath();
    manager.setSelectedPath({popup});  // as the controller does: the path first, then the showing
    popup->showPopup(Point2D(300, 200));
    pump.advance(60ms);
    ASSERT_TRUE(popup->isPopupVisible());
    manager.clearSelectedPath();
    pump.advance(60ms);
    EXPECT_FALSE(popup->isPopupVisible());
}

TEST_F(PopupMenuTest, APopupDestroyedWhileShownClosesItsWindowFirst) {
    popup->showPopup(Point2D(300, 200));
    pump.advance(60ms);
    ASSERT_TRUE(popup->isPopupVisible());
    // The window and its handle are kept on their own, since the popup can no longer be asked for
    // them once it is gone.
    std::shared_ptr<Window> window = popup->getPopupWindow();
    void* handle = handleOf(window);
    ASSERT_TRUE(screen->isWindow(handle));
    std::weak_ptr<PopupMenu> weak = popup;
    popup.reset();
    // This proves that the fixture held the last strong reference: neither the open window nor a
    // listener keeps the popup alive.
    EXPECT_TRUE(weak.expired());
    pump.advance(200ms);
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(screen->isWindow(handle));
}

}  // namespace
