// ctest-label: subsystem-13
// The menu delegates on headless windows with the fake clock: painting by state, the selection
// path of entered entries, a click that runs the action once, sends one ActionEvent, closes every
// popup and leaves the window enabled (also when the action or a listener throws), disabled items
// and two-button releases ignored, and submenus opening after their delay with one one-shot timer
// per menu.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "tarsel/glint/CairoGlintFactory.h"
#include "tarsel/glint/IDrawContext.h"
#include "tarsel/glint/components/Label.h"
#include "tarsel/glint/components/Menu.h"
#include "tarsel/glint/components/MenuItem.h"
#include "tarsel/glint/components/MenuSelectionManager.h"
#include "tarsel/glint/components/PopupMenu.h"
#include "tarsel/glint/components/Window.h"
#include "tarsel/glint/components/ui/UIManager.h"
#include "tarsel/glint/components/ui/basic/BasicLookAndFeel.h"
#include "tarsel/glint/components/ui/basic/BasicMenuItemUI.h"
#include "tarsel/glint/components/windowImpl/AWindowImpl.h"
#include "tarsel/glint/components/windowImpl/HeadlessBackend.h"
#include "tarsel/glint/components/windowImpl/ManualGuiPump.h"
#include "tarsel/glint/testing/RecordingDrawContext.h"

namespace {

using namespace std::chrono_literals;
using namespace tarsel::glint;
using namespace tarsel::glint::components;
using events::MouseEvent;
using tarsel::glint::testing::RecordingDrawContext;
using ItemUI = ui::basic::BasicMenuItemUI<DefaultButtonModell>;

std::shared_ptr<MenuItem> item(const std::string& text) {
    auto made = MenuItem::create();
    made->setText(text);
    return made;
}

void send(const std::shared_ptr<AComponent>& target, int type, int buttons = 0, const Point2D& at = Point2D(5, 5)) {
    MouseEvent event(target, at, buttons, type);
    target->processMouseEvent(event);
}

void click(const std::shared_ptr<AComponent>& target, int buttons = 1) {
    send(target, MouseEvent::GLINT_MOUSE_ENTERED);
    send(target, MouseEvent::GLINT_MOUSE_PRESSED, buttons);
    send(target, MouseEvent::GLINT_MOUSE_RELEASED, buttons);
}

class MenuUITest : public ::testing::Test {
protected:
    MenuUITest() {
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
        for (const char* text : {"Open", "Rename"}) {
            items.push_back(item(text));
            popup->add(items.back());
        }
        submenu = Menu::create();
        submenu->setText("More");
        popup->add(submenu);
        inner = item("Inner");
        submenu->add(inner);
    }
    ~MenuUITest() override {
        manager.clearSelectedPath();
        popup.reset();
        submenu.reset();
        owner->close();
        pump.advance(200ms);
        setNativeBackend(nullptr);
    }

    /// Opens the popup as a context menu: the path first, then the showing.
    void openContextMenu() {
        manager.clearSelectedPath();
        manager.setSelectedPath({popup});
        popup->showPopup(Point2D(200, 150));
        pump.advance(60ms);
        ASSERT_TRUE(popup->isPopupVisible());
    }

    MenuSelectionManager& manager = MenuSelectionManager::getInstance();
    std::shared_ptr<HeadlessBackend> screen = HeadlessBackend::create();
    ManualGuiPump pump;
    std::shared_ptr<Window> owner;
    std::shared_ptr<Label> invoker;
    std::shared_ptr<PopupMenu> popup;
    std::vector<std::shared_ptr<MenuItem>> items;
    std::shared_ptr<Menu> submenu;
    std::shared_ptr<MenuItem> inner;
};

TEST_F(MenuUITest, AnItemIsPaintedByItsState) {
    openContextMenu();
    std::shared_ptr<MenuItem> entry = items[0];
    struct Case {
        bool rollover, pressed;
        const char* colour;
    };
    for (const Case& c : {Case{false, false, "aliceblue"}, Case{true, false, "lightblue"},
                          Case{true, true, "slategrey"}, Case{false, true, "aliceblue"}}) {
        entry->setRollover(c.rollover);
        entry->setPressed(c.pressed);
        auto context = std::make_shared<RecordingDrawContext>();
        entry->getUI()->paint(context, entry);
        const std::vector<std::string> fills = context->callsNamed("setFillColor");
        ASSERT_FALSE(fills.empty());
        EXPECT_EQ(fills[0], "setFillColor(" + RecordingDrawContext::text(ColorRGBA(c.colour)) + ")") << c.colour;
        EXPECT_EQ(fills[1], "setFillColor(" + RecordingDrawContext::text(ColorRGBA(0, 0, 0, 1)) + ")");
    }
    // A menu adds the grey ">" at the right.
    auto context = std::make_shared<RecordingDrawContext>();
    submenu->getUI()->paint(context, submenu);
    EXPECT_EQ(context->callsNamed("setFillColor").back(),
              "setFillColor(" + RecordingDrawContext::text(ColorRGBA("grey")) + ")");
    EXPECT_EQ(context->callsNamed("textPath").back(), "textPath(>)");
}

TEST_F(MenuUITest, PreferredSizeMeasuresTheText) {
    openContextMenu();
    auto measure = CairoGlintFactory::getInstance().createContext();
    measure->setFont(items[1]->getFont());
    const Rectangle t = measure->textBounds("Rename");
    EXPECT_EQ(items[1]->getUI()->getPreferredSize(items[1]), Dimension(t.width + 35, t.height + 15));
}

TEST_F(MenuUITest, EnteringAnItemSelectsThePathDownToIt) {
    openContextMenu();
    send(items[1], MouseEvent::GLINT_MOUSE_ENTERED);
    EXPECT_TRUE(items[1]->isRollover());
    EXPECT_EQ(manager.getSelectedPath(), (IMenuElement::Path{popup, items[1]}));
    send(items[0], MouseEvent::GLINT_MOUSE_ENTERED);
    EXPECT_EQ(manager.getSelectedPath(), (IMenuElement::Path{popup, items[0]}));
    // With nothing selected, entering gives the manager the empty path.
    manager.clearSelectedPath();
    EXPECT_TRUE(ItemUI::buildMenuPath(items[0]).empty());
}

struct ClickCase {
    const char* name;
    bool actionThrows;
    bool listenerThrows;
};

TEST_F(MenuUITest, AClickActsOnceClosesEveryPopupAndLeavesTheWindowEnabled) {
    for (const ClickCase& c : {ClickCase{"plain", false, false}, ClickCase{"action throws", true, false},
                               ClickCase{"listener throws", false, true}}) {
        SCOPED_TRACE(c.name);
        openContextMenu();
        std::shared_ptr<Window> window = popup->getPopupWindow();
        int actions = 0, events = 0;
        bool windowEnabledDuringEvent = true;
        items[0]->setActionFunction([&](int) {
            ++actions;
            if (c.actionThrows) throw std::runtime_error("action failed");
        });
        auto listener = items[0]->actionEvents().addEventListener([&](void*, const events::ActionEvent& e) {
            ++events;
            EXPECT_EQ(e.getSource(), std::static_pointer_cast<AComponent>(items[0]));
            windowEnabledDuringEvent = window->isEnabled();
            if (c.listenerThrows) throw std::runtime_error("listener failed");
        });
        if (c.actionThrows || c.listenerThrows)
            EXPECT_THROW(click(items[0]), std::runtime_error);
        else
            click(items[0]);
        listener.disconnect();
        EXPECT_EQ(actions, 1);
        EXPECT_EQ(events, c.actionThrows ? 0 : 1);
        if (!c.actionThrows) {
            EXPECT_FALSE(windowEnabledDuringEvent);
        }
        EXPECT_TRUE(window->isEnabled());
        EXPECT_TRUE(manager.getSelectedPath().empty());
        pump.advance(60ms);
        EXPECT_FALSE(popup->isPopupVisible());
    }
}

TEST_F(MenuUITest, DisabledItemsAndTwoButtonReleasesDoNothing) {
    openContextMenu();
    int actions = 0;
    items[0]->setActionFunction([&](int) { ++actions; });
    items[0]->setEnabled(false);
    click(items[0]);
    items[0]->setEnabled(true);
    click(items[0], 3);
    send(items[0], MouseEvent::GLINT_MOUSE_PRESSED, 1);  // left press, then a release with two buttons
    send(items[0], MouseEvent::GLINT_MOUSE_RELEASED, 3);
    EXPECT_EQ(actions, 0);
    EXPECT_FALSE(manager.getSelectedPath().empty());
    // Pressed, left, released outside: rollover was already cleared by leaving.
    send(items[0], MouseEvent::GLINT_MOUSE_EXITED);
    send(items[0], MouseEvent::GLINT_MOUSE_RELEASED, 1, Point2D(500, 5));
    EXPECT_EQ(actions, 0);
    EXPECT_FALSE(items[0]->isRollover());
}

TEST_F(MenuUITest, ASecondInstallationHandlesEveryEventOnce) {
    openContextMenu();
    items[0]->getUI()->installUI(items[0]);
    int pathChanges = 0;
    boost::signals2::scoped_connection c = manager.changeEvents().addEventListener(
        [&](void*, const tarsel::com::events::ChangedEvent<MenuSelectionManager>&) { ++pathChanges; });
    int actions = 0;
    items[0]->setActionFunction([&](int) { ++actions; });
    send(items[0], MouseEvent::GLINT_MOUSE_ENTERED);
    EXPECT_EQ(pathChanges, 1);  // one handler selected the path, not two
    send(items[0], MouseEvent::GLINT_MOUSE_PRESSED, 1);
    send(items[0], MouseEvent::GLINT_MOUSE_RELEASED, 1);
    EXPECT_EQ(actions, 1);
    EXPECT_EQ(pathChanges, 2);  // and one cleared it
}

TEST_F(MenuUITest, InstallingTheMenuDelegatePutsItsOffsetsAsIntegers) {
    openContextMenu();
    ui::UIManager::getInstance().putProperty("Menu.submenuPopupOffsetX", Coordinate(4));
    submenu->getUI()->installUI(submenu);
    int x = 0;
    ui::UIManager::getInstance().getProperty("Menu.submenuPopupOffsetX", x);
    EXPECT_EQ(x, 150);
}

TEST_F(MenuUITest, ASubmenuOpensAfterItsDelay) {
    openContextMenu();
    std::shared_ptr<PopupMenu> sub = submenu->getPopupMenu();
    send(submenu, MouseEvent::GLINT_MOUSE_ENTERED);
    EXPECT_EQ(manager.getSelectedPath(), (IMenuElement::Path{popup, submenu}));
    pump.advance(490ms);
    EXPECT_EQ(manager.getSelectedPath().size(), 2u);
    pump.advance(30ms);  // 500 ms, and one service tick for the timer's start
    ASSERT_EQ(manager.getSelectedPath(), (IMenuElement::Path{popup, submenu, sub}));
    pump.advance(60ms);
    ASSERT_TRUE(sub->isPopupVisible());
    // Beside the entry: the offsets the delegate put are integers, so the popup opens at offset 0.
    const Point2D entry = submenu->pointToScreen(Point2D(0, 0));
    EXPECT_EQ(sub->getPopupLocation(), Point2D(entry.x() + submenu->getWidth(), entry.y()));

    // Into the submenu, then back to a sibling of the menu: the path shortens and the submenu hides.
    send(inner, MouseEvent::GLINT_MOUSE_ENTERED);
    EXPECT_EQ(manager.getSelectedPath(), (IMenuElement::Path{popup, submenu, sub, inner}));
    send(items[0], MouseEvent::GLINT_MOUSE_ENTERED);
    EXPECT_EQ(manager.getSelectedPath(), (IMenuElement::Path{popup, items[0]}));
    pump.advance(60ms);
    EXPECT_FALSE(sub->isPopupVisible());
}

TEST_F(MenuUITest, WithDelayZeroTheSubmenuOpensInTheSameDispatch) {
    openContextMenu();
    submenu->setDelay(0);
    send(submenu, MouseEvent::GLINT_MOUSE_ENTERED);
    EXPECT_EQ(manager.getSelectedPath(), (IMenuElement::Path{popup, submenu, submenu->getPopupMenu()}));
    EXPECT_EQ(submenu->getSubmenuTimer(), nullptr);
}

TEST_F(MenuUITest, AHundredEntriesLeaveNoTimerRunning) {
    openContextMenu();
    const std::size_t runningBefore = pump.toolkit().runningTimerCount();
    std::shared_ptr<ToolkitGenericTimer> first;
    for (int i = 0; i < 100; ++i) {
        send(submenu, MouseEvent::GLINT_MOUSE_ENTERED);
        if (!first) first = submenu->getSubmenuTimer();
        EXPECT_EQ(submenu->getSubmenuTimer(), first);  // one timer per menu
        pump.advance(100ms);
        send(submenu, MouseEvent::GLINT_MOUSE_EXITED);
        send(items[0], MouseEvent::GLINT_MOUSE_ENTERED);
        EXPECT_LE(pump.toolkit().runningTimerCount(), runningBefore + 1);  // the menu's one timer at most
    }
    pump.advance(1s);
    EXPECT_EQ(manager.getSelectedPath(), (IMenuElement::Path{popup, items[0]}));  // the path moved on
    EXPECT_FALSE(first->isRunning());
    EXPECT_LE(pump.toolkit().runningTimerCount(), runningBefore);
}

}  // namespace
