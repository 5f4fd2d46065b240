// ctest-label: subsystem-11
// The menu selection manager: the order in which elements leave and join the path, empty entries
// dropped, the change event, the text form, and the routing of mouse events across the elements
// of open popups in a headless window (exited, entered, moved; hidden sources and crossings with a
// button held ignored).
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tarsel/glint/components/AContainer.h"
#include "tarsel/glint/components/MenuSelectionManager.h"
#include "tarsel/glint/components/Window.h"
#include "tarsel/glint/components/testing/ComponentProbe.h"
#include "tarsel/glint/components/windowImpl/HeadlessBackend.h"
#include "tarsel/glint/components/windowImpl/ManualGuiPump.h"

namespace {

using namespace std::chrono_literals;
using namespace tarsel::glint;
using namespace tarsel::glint::components;
using events::MouseEvent;
using tarsel::glint::components::testing::Log;
using tarsel::glint::components::testing::typeName;

/// A menu element without a component that logs "<name> in" and "<name> out".
class Element : public IMenuElement {
public:
    // The log is a shared pointer, so elements made by one fixture write to the same list and
    // their relative order can be compared.
    Element(std::string name, Log log) : name(std::move(name)), log(std::move(log)) {}
    // The path tests need no window: joining and leaving the path must work for an element that
    // has no component.
    std::shared_ptr<AComponent> getComponent() override { return nullptr; }
    void getSubElements(Path&) override {}
    void selectionChanged(bool included) override { log->push_back(name + (included ? " in" : " out")); }
    void processMouseEvent(const MouseEvent&, const Path&, MenuSelectionManager&) override {}
    std::string toString() const override { return name; }

private:
    std::string name;
    Log log;
};

/// Logs "<name> <type> x,y <path length>" for every event the manager routes to it.
template <class Base>
class Routed : public Base, public IMenuElement {
public:
    // Null until the fixture assigns it. It must be set before an event is routed here, because
    // processMouseEvent writes through it unchecked.
    Log log;
    std::shared_ptr<AComponent> getComponent() override { return AComponent::getPtr(); }
    void getSubElements(Path&) override {}
    void selectionChanged(bool) override {}
    using Base::processMouseEvent;
    // Overloads the component's own processMouseEvent, which the using line above keeps visible;
    // without it this three-argument form would hide the inherited one.
    void processMouseEvent(const MouseEvent& e, const Path& path, MenuSelectionManager&) override {
        std::ostringstream text;
        // The point is logged as the manager delivers it, in an item's coordinates and not the
        // screen's. The this-> is needed because getName comes from a base that depends on the
        // template parameter.
        text << this->getName() << " " << typeName(e.getType()) << " " << e.getLocation().x() << ","
             << e.getLocation().y() << " " << path.size();
        log->push_back(text.str());
    }
    std::string toString() const override { return this->getName(); }

protected:
    // Lets AComponent::create reach the protected constructor.
    friend class tarsel::glint::components::AComponent;
    Routed() = default;
};

using RoutedItem = Routed<AComponent>;

/// A container whose sub-elements are its children that are menu elements.
class RoutedPopup : public AContainer, public IMenuElement {
public:
    using AContainer::getComponent;
    // Meets the interface's getComponent without arguments, beside the container's indexed one
    // that the using line keeps reachable.
    std::shared_ptr<AComponent> getComponent() override { return AComponent::getPtr(); }
    void getSubElements(Path& elements) override {
        // Appends in child order and skips children that are not menu elements; what the caller
        // already has in elements stays.
        for (std::size_t i = 0; i < getComponentCount(); ++i)
            if (auto e = std::dynamic_pointer_cast<IMenuElement>(AContainer::getComponent(i))) elements.push_back(e);
    }
    void selectionChanged(bool) override {}
    using AContainer::processMouseEvent;
    void processMouseEvent(const MouseEvent&, const Path&, MenuSelectionManager&) override {}
    std::string toString() const override { return getName(); }

protected:
    friend class tarsel::glint::components::AComponent;
    RoutedPopup() = default;
};

// The manager is a singleton, so a path left by one test would still be selected in the next.
// Clearing on both sides keeps tests apart; the clearing at the end also runs before the fixture's
// members are destroyed, while the log and the window still exist.
class MenuSelectionManagerTest : public ::testing::Test {
protected:
    void SetUp() override { manager.clearSelectedPath(); }
    void TearDown() override { manager.clearSelectedPath(); }

    std::shared_ptr<IMenuElement> element(const std::string& name) { return std::make_shared<Element>(name, log); }

    MenuSelectionManager& manager = MenuSelectionManager::getInstance();
    Log log = std::make_shared<std::vector<std::string>>();
};

TEST_F(MenuSelectionManagerTest, ElementsLeaveDeepestFirstThenJoinInOrder) {
    auto popup = element("popup");
    auto menu = element("menu");
    auto submenu = element("submenuPopup");
    auto item = element("item");
    int changes = 0;
    // Scoped to the test body, so the listener is gone before TearDown clears the path and cannot
    // touch the local counter afterwards.
    boost::signals2::scoped_connection c = manager.changeEvents().addEventListener(
        [&](void* sender, const tarsel::com::events::ChangedEvent<MenuSelectionManager>& e) {
            EXPECT_EQ(sender, static_cast<void*>(&manager));
            EXPECT_EQ(e.getSource(), &manager);
            ++changes;
        });
    manager.setSelectedPath({popup, menu, submenu});
    EXPECT_EQ(*log, (std::vector<std::string>{"popup in", "menu in", "submenuPopup in"}));
    log->clear();
    // Only popup is common to the start of both paths, so it hears nothing. The old tail leaves
    // from its deep end, submenuPopup before menu, and only then does item join.
    manager.setSelectedPath({popup, item});
    EXPECT_EQ(*log, (std::vector<std::string>{"submenuPopup out", "menu out", "item in"}));
    EXPECT_EQ(manager.getSelectedPath(), (IMenuElement::Path{popup, item}));
    log->clear();
    manager.setSelectedPath(manager.getSelectedPath());  // the same path: the event, nobody told
    EXPECT_TRUE(log->empty());
    // Three calls to setSelectedPath, three events: the event is sent even when the path stays the
    // same, unlike the second clearing below.
    EXPECT_EQ(changes, 3);
    manager.clearSelectedPath();
    EXPECT_EQ(*log, (std::vector<std::string>{"item out", "popup out"}));
    EXPECT_EQ(changes, 4);
    manager.clearSelectedPath();  // empty already: no event
    EXPECT_EQ(changes, 4);
}

TEST_F(MenuSelectionManagerTest, EmptyEntriesAreDroppedAndTheRestStillJoins) {
    auto popup = element("popup");
    auto item = element("item");
    // The null sits in the middle to show that it does not cut the path short: item behind it
    // still joins.
    manager.setSelectedPath({popup, nullptr, item});
    EXPECT_EQ(manager.getSelectedPath(), (IMenuElement::Path{popup, item}));
    EXPECT_EQ(*log, (std::vector<std::string>{"popup in", "item in"}));
}

TEST_F(MenuSelectionManagerTest, TextForm) {
    EXPECT_EQ(MenuSelectionManager::pathToString({}), "{}");
    EXPECT_EQ(MenuSelectionManager::pathToString({element("popup"), element("item")}), "popup>>item");
}

class MenuRoutingTest : public MenuSelectionManagerTest {
protected:
    MenuRoutingTest() {
        // Comes before the window is created, so that it opens on the headless screen; screen
        // itself is already set by its member initialiser.
        setNativeBackend(screen);
        window = Window::create();
        window->setWindowBounds(Rectangle(100, 50, 400, 300));
        // Without a layout the popup keeps the bounds given below, on which the points in the
        // tests depend.
        window->getContentPane()->setLayout(nullptr);
        popup = AComponent::create<RoutedPopup>();
        popup->setName("popup");
        popup->setBounds(10, 10, 100, 60);
        for (const char* name : {"a", "b"}) {
            auto item = AComponent::create<RoutedItem>();
            item->setName(name);
            item->log = log;
            // Reads the child count before the item is added: a gets y 0 and b gets y 20. With the
            // popup at (10, 10), a covers y 30 down from 10 and b covers 30 to 50 in the window.
            item->setBounds(0, static_cast<double>(popup->getComponentCount()) * 20.0, 100, 20);
            popup->add(item);
            items.push_back(item);
        }
        window->getContentPane()->add(popup);
        window->open();
        pump.advance(60ms);
    }
    // Runs after TearDown has cleared the path. The backend is taken away last, so that closing
    // the window and the work it leaves to the pump still find it.
    ~MenuRoutingTest() override {
        window->close();
        pump.advance(100ms);
        setNativeBackend(nullptr);
    }

    /// Moves the pointer to a point of the window's client area, as the manager receives it.
    void route(double x, double y, int type = MouseEvent::GLINT_MOUSE_MOVED, int buttons = 0) {
        // The event has no source, so its point counts as a screen point; the window's origin
        // (100, 50) is added, and (15, 15) becomes (115, 65).
        manager.processMouseEvent(MouseEvent(Point2D(100 + x, 50 + y), buttons, type));
    }

    std::shared_ptr<HeadlessBackend> screen = HeadlessBackend::create();
    ManualGuiPump pump;
    std::shared_ptr<Window> window;
    std::shared_ptr<RoutedPopup> popup;
    std::vector<std::shared_ptr<RoutedItem>> items;
};

TEST_F(MenuRoutingTest, MovingToTheNextItemExitsTheOldEntersTheNewThenMoves) {
    manager.setSelectedPath({popup, items[0]});
    route(15, 15);  // inside a, the path's last element: the move alone
    EXPECT_EQ(*log, (std::vector<std::string>{"a moved 5,5 2"}));
    log->clear();
    // In b's coordinates this is (20 - 10, 35 - 10 - 20), or 10,5. The exited event for a carries
    // that same point, not a's own 10,25. The length 2 is that of the path, popup and item.
    route(20, 35);  // inside b
    EXPECT_EQ(*log, (std::vector<std::string>{"a exited 10,5 2", "b entered 10,5 2", "b moved 10,5 2"}));
    log->clear();
    route(20, 90);  // below the popup: nobody
    EXPECT_TRUE(log->empty());
    // With no source the point is on the screen: (120, 85) is (20, 35) in the window, inside b.
    // The next one is (20, 90), below the popup, whose lower edge is at 70.
    EXPECT_EQ(manager.findMenuComponentAt(nullptr, Point2D(120, 85)), std::static_pointer_cast<AComponent>(items[1]));
    EXPECT_EQ(manager.findMenuComponentAt(nullptr, Point2D(120, 140)), nullptr);
    EXPECT_TRUE(log->empty());  // finding delivers nothing
}

TEST_F(MenuRoutingTest, HiddenSourcesAndCrossingsWithAButtonHeldAreIgnored) {
    manager.setSelectedPath({popup, items[0]});
    // The pointer is over b while the path ends in a, so a crossing is there to report; the held
    // button alone keeps it quiet.
    route(20, 35, MouseEvent::GLINT_MOUSE_ENTERED, 1);
    route(20, 35, MouseEvent::GLINT_MOUSE_EXITED, 4);
    EXPECT_TRUE(log->empty());
    items[1]->setVisible(false);  // a hidden source
    // Here the point is local to the source, b, and not a screen point.
    manager.processMouseEvent(MouseEvent(items[1], Point2D(5, 5), 0, MouseEvent::GLINT_MOUSE_MOVED));
    EXPECT_TRUE(log->empty());
    route(20, 35);  // a hidden item is no target either
    EXPECT_TRUE(log->empty());
    items[1]->setVisible(true);
    // A source converts its point to the screen first.
    manager.processMouseEvent(MouseEvent(items[1], Point2D(5, 5), 0, MouseEvent::GLINT_MOUSE_MOVED));
    // Only the last entry is compared, since leaving a and entering b are logged ahead of the
    // move. The point goes from b's (5, 5) to (115, 85) on the screen and back to 5,5.
    EXPECT_EQ(log->back(), "b moved 5,5 2");
}

TEST_F(MenuRoutingTest, PartOfTheSelectedMenu) {
    EXPECT_FALSE(manager.isPartOfSelectedMenu(items[1]));
    manager.setSelectedPath({popup});
    EXPECT_TRUE(manager.isPartOfSelectedMenu(popup));
    // The item is not in the path itself; it counts because it belongs to the popup that is. This
    // does not work upwards: the window that holds the popup is no part of the menu.
    EXPECT_TRUE(manager.isPartOfSelectedMenu(items[1]));
    EXPECT_FALSE(manager.isPartOfSelectedMenu(window));
}

}  // namespace
