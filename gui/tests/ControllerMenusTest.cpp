// ctest-label: subsystem-18
// The controller's mouse handling and menus on a circuit view in a headless window: the right-click
// table (the scene menu built once, menus of components and inherited ones, "popupcontext", the
// masks that are no right click, other clicks hiding the menu, a view with a menu of its own), the
// scene entries calling the controller while their view lives, and the boxes of failing actions.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "gui/ControllerMenus.h"
#include "gui/GwlControl.h"
#include "gui/components/GwlCircuidView.h"
#include "gui/components/GwlComponent.h"
#include "gui/components/browser/GwlMainBrowser.h"
#include "gui/testing/CircuitViewRig.h"
#include "gui/testing/RecordingControl.h"
#include "tarsel/com/ArbitraryType.h"
#include "tarsel/com/Exception.h"
#include "tarsel/glint/components/MenuItem.h"
#include "tarsel/glint/components/MenuSelectionManager.h"
#include "tarsel/glint/components/PopupMenu.h"
#include "tarsel/glint/components/events/ActionEvent.h"
#include "tarsel/glint/components/events/MouseEvent.h"
#include "tarsel/glint/components/testing/WindowRig.h"

namespace gwl::gui {
namespace menusTest {

using namespace std::chrono_literals;
using components::GwlCircuidView;
using components::GwlComponent;
using tarsel::glint::Point2D;
using tarsel::glint::Rectangle;
using tarsel::glint::components::AComponent;
using tarsel::glint::components::MenuItem;
using tarsel::glint::components::MenuSelectionManager;
using tarsel::glint::components::PopupMenu;
using tarsel::glint::components::events::ActionEvent;
using tarsel::glint::components::events::MouseEvent;
using tarsel::glint::components::testing::WindowRig;

/// A circuit component of these tests.
struct Piece : GwlComponent {};
/// A plain toolkit component inside a circuit component (a node's editor button, say).
struct Button : AComponent {};

/// A controller whose menu operations are the real ones and whose window operations are recorded.
class MenuControl final : public testkit::IdleControl {
public:
    // handleMouseEvent hands this field to the real menu code, which replaces it when a click
    // picks another menu. The tests read it to learn which menu the controller considers current,
    // whether or not it is still on the screen.
    std::shared_ptr<PopupMenu> shown;  // the controller's popup menu field
    // Counts only menus built through the controller's override. A test that calls
    // controllerMenus::createSceneMenu directly leaves it unchanged.
    int scenesBuilt = 0;
    std::vector<std::string> calls;
    // Filled only by record(), so it can be shorter than calls: a registerWindow call adds its
    // text there but no view here.
    std::vector<ViewPtr> callViews;

    std::shared_ptr<PopupMenu> createSceneMenu(ViewPtr view) override {
        ++scenesBuilt;
        return controllerMenus::createSceneMenu(view);
    }
    void handleMouseEvent(const MouseEvent& event) override { controllerMenus::handleMouseEvent(event, shown); }
    GuardedAction createGuardedAction(ViewPtr view, ComponentPtr component, ViewAction action) override {
        return controllerMenus::createGuardedAction(view, component, std::move(action));
    }
    void openSceneBrowser(ViewPtr view, const std::string& path) override {
        record("openSceneBrowser(" + path + ")", view);
    }
    void openSetupDialog(ViewPtr view) override { record("openSetupDialog", view); }
    void openAboutDialog(ViewPtr view) override { record("openAboutDialog", view); }
    /// The scene menu opens its browser itself and announces it here.
    void registerWindow(std::shared_ptr<tarsel::glint::components::Window> window, const std::string& key) override {
        calls.push_back("registerWindow(" + key + ")");
        windows.push_back(std::move(window));
    }
    // Owns the announced windows, so a browser opened by the scene menu stays reachable until the
    // test has closed it and clears this list.
    std::vector<std::shared_ptr<tarsel::glint::components::Window>> windows;

private:
    void record(const std::string& call, ViewPtr view) {
        calls.push_back(call);
        callViews.push_back(std::move(view));
    }
};

/// A view filling a headless window at (100, 50), holding: "node", a circuit component with a
/// context menu of its own and an editor button without one; "bare", a circuit component without
/// a menu; "deaf", one that does not inherit menus. The menu controller is installed meanwhile.
struct MenusTest : ::testing::Test {
    MenusTest() {
        // Installed first, so that GwlControl::instance(view) in click() reaches this recording
        // controller. Every test body and the destructor rely on it being in place.
        GwlControl::install(control);
        auto window = screen.makeWindow(Rectangle(100, 50, 800, 600));
        view = viewRig.makeView();
        view->setBounds(Rectangle(0, 0, 800, 600));
        window->getContentPane()->add(view);
        node = piece("node", Rectangle(5100, 5100, 80, 60));
        button = AComponent::create<Button>();
        button->setBounds(Rectangle(10, 10, 20, 20));
        // The button gets no menu of its own. A right click on it has to climb to the node to find
        // one, which is what the inheriting case in the table checks.
        node->add(button);
        nodeMenu = PopupMenu::create(node);
        node->setComponentPopupMenu(nodeMenu);
        bare = piece("bare", Rectangle(5300, 5100, 80, 60));
        deaf = piece("deaf", Rectangle(5500, 5100, 80, 60));
        // Stops the climb at this piece, so that not even a menu set on the view is found from it.
        deaf->setInheritsPopupMenu(false);
        EXPECT_TRUE(screen.show());
    }
    // The selection manager is one instance shared by the whole process, and so is the installed
    // controller. A popup left open or a controller left installed would leak into the next test,
    // so the popup is hidden and the path cleared before the controller is taken out.
    ~MenusTest() override {
        if (control->shown) control->shown->hidePopup();
        MenuSelectionManager::getInstance().clearSelectedPath();
        GwlControl::install(nullptr);
    }

    std::shared_ptr<Piece> piece(const std::string& name, const Rectangle& bounds) {
        auto made = AComponent::create<Piece>();
        made->setName(name);
        made->setBounds(bounds);
        view->getContentPane()->add(made);
        return made;
    }
    /// A click forwarded to the controller, as the listeners do it, and 60 ms of the GUI loop.
    MouseEvent click(const std::shared_ptr<AComponent>& source, int buttons, const Point2D& at = Point2D(5, 5)) {
        // The point is relative to the source. The event is returned because the table later
        // compares its getLocationOnRoot() with the place where the popup appeared.
        MouseEvent event(source, at, buttons, MouseEvent::GLINT_MOUSE_CLICKED);
        GwlControl::instance(view)->handleMouseEvent(event);
        screen.pump().advance(60ms);
        return event;
    }
    // The property holds a weak reference, so reading it keeps no component alive. When the
    // property has been cleared to null, named stays empty and lock() gives null, which the table
    // writes as "".
    std::shared_ptr<GwlComponent> popupContext() const {
        std::weak_ptr<GwlComponent> named;
        tarsel::com::getValue(view->getClientProperty(controllerMenus::POPUP_CONTEXT_PROPERTY), named);
        return named.lock();
    }
    // Collects the texts in menu order and skips any child that is not a MenuItem, so the result
    // may be shorter than the component count.
    static std::vector<std::string> itemTexts(const std::shared_ptr<PopupMenu>& menu) {
        std::vector<std::string> texts;
        for (std::size_t i = 0; i < menu->getComponentCount(); ++i)
            if (auto item = std::dynamic_pointer_cast<MenuItem>(menu->getComponent(i)))
                texts.push_back(item->getText());
        return texts;
    }

    // Members are built in this order before the constructor body runs and destroyed in reverse.
    // The screen therefore exists before the view rig and the components, and outlives them all.
    WindowRig screen{WindowRig::Screen::Headless};
    testkit::CircuitViewRig viewRig;
    std::shared_ptr<MenuControl> control = std::make_shared<MenuControl>();
    std::shared_ptr<GwlCircuidView> view;
    std::shared_ptr<Piece> node, bare, deaf;
    std::shared_ptr<Button> button;
    std::shared_ptr<PopupMenu> nodeMenu;
};

// Button masks combine as bits. The case names below give 3 for L | R, 6 for R | M and 7 for all
// three, which puts L at 1, R at 2 and M at 4. Only the plain value R counts as a right click.
constexpr int L = MouseEvent::BUTTON_LEFT, R = MouseEvent::BUTTON_RIGHT, M = MouseEvent::BUTTON_MIDDLE;

enum class Target { Background, Node, Button, Bare, Deaf, Outside, NoSource };
// Script is the menu a case sets on the view itself before the first click. Scene is the one the
// controller builds when the view has none.
enum class Menu { None, Scene, Node, Script };

struct Click {
    Target target;
    int buttons;
    Point2D at{5, 5};
};

struct RightClickCase {
    std::string name;
    bool scriptMenu;  // the view has a menu of its own before the first click
    std::vector<Click> clicks;
    // Hiding a menu does not empty the field. After a right click on the node and a left click on
    // "bare", it still holds the node's menu while visible is false.
    Menu shown;           // what the controller's field holds afterwards
    bool visible;         // whether it is on the screen
    // An index into clicks, counted from 0. It is ignored when visible is false, so the cases put
    // 0 there.
    int openedBy;         // the click whose pointer position it shows at (when visible)
    std::string context;  // the component "popupcontext" names ("": none)
    int scenesBuilt;
};

// Each row is a sequence of clicks and the state they must leave. For the second scene menu, click
// 0 builds and shows it, click 1 (left) hides it, and click 2 at (40, 30) shows it again. That
// gives openedBy 2 but scenesBuilt 1, because the built menu was kept on the view.
TEST_F(MenusTest, RightClickTable) {
    const std::vector<RightClickCase> cases = {
        {"the background builds the scene menu", false, {{Target::Background, R}}, Menu::Scene, true, 0, "", 1},
        {"a second right click shows the same scene menu",
         false,
         {{Target::Background, R}, {Target::Background, L}, {Target::Background, R, {40, 30}}},
         Menu::Scene,
         true,
         2,
         "",
         1},
        {"a component's own menu", false, {{Target::Node, R}}, Menu::Node, true, 0, "node", 0},
        {"the background leaves the context as it was",
         false,
         {{Target::Node, R}, {Target::Background, R}},
         Menu::Scene,
         true,
         1,
         "node",
         1},
        {"a button inherits its node's menu", false, {{Target::Button, R}}, Menu::Node, true, 0, "node", 0},
        {"a menu already shown is not moved",
         false,
         {{Target::Node, R, {5, 5}}, {Target::Node, R, {50, 40}}},
         Menu::Node,
         true,
         0,
         "node",
         0},
        {"mask 3 is no right click",
         false,
         {{Target::Node, R}, {Target::Node, L | R}},
         Menu::Node,
         false,
         0,
         "node",
         0},
        {"mask 6 is no right click",
         false,
         {{Target::Node, R}, {Target::Node, R | M}},
         Menu::Node,
         false,
         0,
         "node",
         0},
        {"mask 7 is no right click",
         false,
         {{Target::Background, R}, {Target::Node, L | R | M}},
         Menu::Scene,
         false,
         0,
         "",
         1},
        {"a left click hides the menu", false, {{Target::Node, R}, {Target::Bare, L}}, Menu::Node, false, 0, "node", 0},
        {"a middle click hides the menu",
         false,
         {{Target::Background, R}, {Target::Background, M}},
         Menu::Scene,
         false,
         0,
         "",
         1},
        {"a left click with nothing shown", false, {{Target::Background, L}}, Menu::None, false, 0, "", 0},
        {"a component without a menu gets the scene menu on the second click",
         false,
         {{Target::Bare, R}, {Target::Bare, R}},
         Menu::Scene,
         true,
         0,
         "bare",
         1},
        {"a view's own menu: never a scene menu", true, {{Target::Background, R}}, Menu::Script, true, 0, "", 0},
        {"a view's own menu reaches its components", true, {{Target::Bare, R}}, Menu::Script, true, 0, "bare", 0},
        {"a component that inherits nothing in a view with a menu",
         true,
         {{Target::Deaf, R}},
         Menu::None,
         false,
         0,
         "",
         0},
        {"outside any circuit view", false, {{Target::Outside, R}}, Menu::None, false, 0, "", 0},
        {"an event without a source", false, {{Target::NoSource, R}}, Menu::None, false, 0, "", 0},
    };

    for (const RightClickCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case on a fresh view and controller state.
        control->shown.reset();
        control->scenesBuilt = 0;
        // A scene menu stays on the view once built. Without this reset the next case would find
        // it there, and scenesBuilt would be 0 where the row expects 1.
        view->setComponentPopupMenu(nullptr);
        // A right click on the background leaves this property alone, so a name from an earlier
        // case would survive into rows that expect "".
        view->putClientProperty(controllerMenus::POPUP_CONTEXT_PROPERTY, nullptr);
        // A menu still in the selection path or on the screen would count as already shown, and an
        // already shown menu is not moved by a new right click.
        MenuSelectionManager::getInstance().clearSelectedPath();
        nodeMenu->hidePopup();
        std::shared_ptr<PopupMenu> scriptMenu;
        if (c.scriptMenu) {
            scriptMenu = PopupMenu::create(view);
            view->setComponentPopupMenu(scriptMenu);
        }
        // Placed in the window's pane next to the view, so climbing its parents meets no circuit
        // view. It is a new component for each case and is removed again at the end of the case.
        auto outside = AComponent::create<Button>();
        screen.window()->getContentPane()->add(outside);

        std::vector<MouseEvent> events;
        std::vector<std::shared_ptr<AComponent>> sources;
        for (const Click& k : c.clicks) {
            std::shared_ptr<AComponent> source;
            switch (k.target) {
                case Target::Background: source = view->getContentPane(); break;
                case Target::Node: source = node; break;
                case Target::Button: source = button; break;
                case Target::Bare: source = bare; break;
                case Target::Deaf: source = deaf; break;
                case Target::Outside: source = outside; break;
                case Target::NoSource: break;
            }
            // This event is built with the constructor that takes no component, which click()
            // cannot do. It goes to the same controller, and the row expects that nothing is shown
            // and nothing is built.
            if (k.target == Target::NoSource) {
                MouseEvent event(k.at, k.buttons, MouseEvent::GLINT_MOUSE_CLICKED);
                GwlControl::instance(view)->handleMouseEvent(event);
                events.push_back(event);
            } else {
                events.push_back(click(source, k.buttons, k.at));
            }
            // Pushed for every click, even with a null source, so that events and sources keep the
            // same indexes as clicks and openedBy fits both.
            sources.push_back(source);
        }

        std::shared_ptr<PopupMenu> expected;
        switch (c.shown) {
            case Menu::None: break;
            // The controller builds this menu itself, so the test has no pointer of its own and
            // reads it back from the view. This also checks that the menu was stored there,
            // because the controller's field must hold the same object.
            case Menu::Scene: expected = view->getComponentPopupMenu(); break;
            case Menu::Node: expected = nodeMenu; break;
            case Menu::Script: expected = scriptMenu; break;
        }
        // For Menu::None expected stays null, so this line then demands that the controller's
        // field is still empty.
        EXPECT_EQ(control->shown, expected);
        EXPECT_EQ(control->scenesBuilt, c.scenesBuilt);
        if (c.shown == Menu::Scene) {
            ASSERT_TRUE(expected);
            EXPECT_NE(expected, nodeMenu);
            EXPECT_EQ(itemTexts(expected),
                      (std::vector<std::string>{"Modify Scene...", "Open Setup Dialog...", "About..."}));
        }
        if (c.scriptMenu) {
            EXPECT_EQ(view->getComponentPopupMenu(), scriptMenu) << "the view keeps its own menu";
        }
        if (expected) {
            EXPECT_EQ(expected->isPopupVisible(), c.visible);
        }
        if (c.visible) {
            ASSERT_TRUE(expected);
            // Tells a menu that stayed put from one that moved. In the row where the node is
            // clicked at (5, 5) and then at (50, 40), openedBy is 0, so the location must still be
            // that of the first click.
            EXPECT_EQ(expected->getPopupLocation(), events[c.openedBy].getLocationOnRoot());
            EXPECT_EQ(expected->getInvoker(), sources[c.openedBy]);
            // An open popup is the whole selection path by itself, with no parent menu in front of
            // it and no item selected behind it.
            EXPECT_EQ(MenuSelectionManager::getInstance().getSelectedPath(),
                      tarsel::glint::components::IMenuElement::Path{expected});
        }
        const auto context = popupContext();
        EXPECT_EQ(context ? context->getName() : std::string(), c.context);

        // Hidden while its invoker is still in the window; only then is the outside component
        // removed. The pump after that lets the GUI loop settle before the next case.
        if (control->shown) control->shown->hidePopup();
        if (scriptMenu) scriptMenu->hidePopup();
        screen.window()->getContentPane()->remove(outside);
        screen.pump().advance(60ms);
    }
    EXPECT_TRUE(viewRig.dialogs().shown.empty());
}

TEST_F(MenusTest, TheSceneEntriesCallTheControllerWhileTheirViewLives) {
    auto menu = controllerMenus::createSceneMenu(view);
    ASSERT_TRUE(menu);
    // A freshly built menu is tied to no component yet. The invoker is known only once a click
    // shows the menu.
    EXPECT_FALSE(menu->getInvoker());
    ASSERT_EQ(menu->getComponentCount(), 3u);
    // Fires the items directly, without showing the menu, in the order in which they stand. The
    // recorded calls below must therefore come in that same order.
    for (std::size_t i = 0; i < 3; ++i) {
        auto item = std::dynamic_pointer_cast<MenuItem>(menu->getComponent(i));
        ASSERT_TRUE(item);
        item->fireActionPerformed(ActionEvent(item));
    }
    // "Modify Scene..." opens a scene browser of its own, which remembers no selection: it does not
    // go through openSceneBrowser.
    EXPECT_EQ(control->calls, (std::vector<std::string>{"registerWindow(GwlControl.extraWindow)", "openSetupDialog",
                                                        "openAboutDialog"}));
    // Three calls but two views: the dialogs get the view the menu was made for, while the
    // announced browser window is recorded without one.
    EXPECT_EQ(control->callViews, (std::vector<IGwlControl::ViewPtr>{view, view}));
    ASSERT_EQ(control->windows.size(), 1u);
    auto browser = std::dynamic_pointer_cast<components::GwlMainBrowser>(control->windows[0]);
    ASSERT_TRUE(browser);
    EXPECT_EQ(browser->getTitle(), "Scene Browser:");
    browser->close();
    control->windows.clear();

    // A menu that outlives its view: its items no longer act.
    auto orphanView = viewRig.makeView();
    auto orphanMenu = controllerMenus::createSceneMenu(orphanView);
    // Drops the only strong reference to the view, as the menu holds none. The items can still be
    // fired but find no view.
    orphanView.reset();
    control->calls.clear();
    for (std::size_t i = 0; i < 3; ++i) {
        auto item = std::dynamic_pointer_cast<MenuItem>(orphanMenu->getComponent(i));
        item->fireActionPerformed(ActionEvent(item));
    }
    // Covers the browser entry as well, because opening one would have been recorded through
    // registerWindow. Doing nothing is no failure here, so no box may appear either.
    EXPECT_TRUE(control->calls.empty());
    EXPECT_TRUE(viewRig.dialogs().shown.empty());
}

TEST_F(MenusTest, AFailingActionShowsOneBoxWithItsText) {
    struct NotStandard {};
    // Pairs an action with the exact text of its box. A standard or toolkit exception contributes
    // its message, anything else the fixed text. The last action is an empty function: calling it
    // throws std::bad_function_call, whose wording depends on the standard library and is
    // therefore asked for here.
    const std::vector<std::pair<ViewAction, std::string>> cases = {
        {[](auto, auto) { throw std::runtime_error("no such node"); }, "operation failed: no such node"},
        {[](auto, auto) { throw tarsel::com::exceptions::IllegalStateException("map closed", "here", "1"); },
         "operation failed: map closed"},
        {[](auto, auto) { throw NotStandard{}; }, "operation failed: unkown error."},
        {[](auto, auto) { throw 42; }, "operation failed: unkown error."},
        {ViewAction(), std::string("operation failed: ") + std::bad_function_call().what()},
    };
    for (const auto& [action, text] : cases) {
        SCOPED_TRACE(text);
        // The rig collects boxes over the whole test, so this makes the count of 1 and the index 0
        // below refer to the current case.
        viewRig.dialogs().shown.clear();
        GuardedAction guarded = controllerMenus::createGuardedAction(view, node, action);
        auto item = MenuItem::create();
        // Attached as a real listener, so the test covers the path of a menu click: the exception
        // has to end inside the guarded action and must not reach fireActionPerformed.
        item->actionEvents().addEventListener(guarded);
        EXPECT_NO_THROW(item->fireActionPerformed(ActionEvent(item)));
        ASSERT_EQ(viewRig.dialogs().shown.size(), 1u);
        EXPECT_EQ(viewRig.dialogs().shown[0].title, "Error:");
        EXPECT_EQ(viewRig.dialogs().shown[0].text, text);
        EXPECT_EQ(viewRig.dialogs().shown[0].kind, com::DialogKind::Warning);
    }
}

TEST_F(MenusTest, AGuardedActionHoldsItsViewAndComponentWeakly) {
    std::vector<std::pair<bool, bool>> seen;  // (view given, component given)
    // Notes whether each pointer was given and keeps neither of them, since a stored copy would
    // keep the objects alive and spoil the expiry checks below.
    const ViewAction record = [&](IGwlControl::ViewPtr v, IGwlControl::ComponentPtr c) {
        seen.emplace_back(v != nullptr, c != nullptr);
    };
    auto otherView = viewRig.makeView();
    auto component = AComponent::create<Piece>();
    std::weak_ptr<GwlCircuidView> viewGone = otherView;
    std::weak_ptr<Piece> componentGone = component;
    GuardedAction guarded = GwlControl::instance(view)->createGuardedAction(otherView, component, record);
    // Made for no view and no component from the start. It has to run exactly like one whose
    // objects have died since.
    GuardedAction without = GwlControl::instance(view)->createGuardedAction(nullptr, nullptr, record);
    ActionEvent event(nullptr);
    guarded(nullptr, event);
    otherView.reset();
    component.reset();
    EXPECT_TRUE(viewGone.expired()) << "the action keeps no view alive";
    EXPECT_TRUE(componentGone.expired()) << "the action keeps no component alive";
    // The action is still called after both objects are gone, with two null pointers, and is not
    // skipped. An action that needs its view or component therefore has to check for null itself.
    guarded(nullptr, event);
    without(nullptr, event);
    EXPECT_EQ(seen, (std::vector<std::pair<bool, bool>>{{true, true}, {false, false}, {false, false}}));
    EXPECT_TRUE(viewRig.dialogs().shown.empty());
}

}  // namespace menusTest
}  // namespace gwl::gui
