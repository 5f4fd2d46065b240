// ctest-label: subsystem-11
// Buttons, menu items and menus as components: their defaults, text forms, the family rule by
// which each finds its delegate, the menu's popup and its placement on an injected screen size.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tarsel/com/events/PropertyChanged.h"
#include "tarsel/glint/components/Button.h"
#include "tarsel/glint/components/CheckBox.h"
#include "tarsel/glint/components/Label.h"
#include "tarsel/glint/components/Menu.h"
#include "tarsel/glint/components/MenuItem.h"
#include "tarsel/glint/components/PopupMenu.h"
#include "tarsel/glint/components/ui/ALookAndFeel.h"
#include "tarsel/glint/components/ui/UIManager.h"

namespace {

using namespace tarsel::glint;
using namespace tarsel::glint::components;

struct ButtonLikeUI : ui::AComponentUI {
    static std::shared_ptr<ButtonLikeUI> create() { return std::make_shared<ButtonLikeUI>(); }
};

class EmptyLookAndFeel : public ui::ALookAndFeel {
public:
    void install() override {}
};

/// A button class of its own without a createUI: it gets the delegate of Button.
class FancyButton : public Button {
protected:
    friend class tarsel::glint::components::AComponent;
    FancyButton() = default;
};

TEST(ButtonTest, ANewButtonsDefaults) {
    auto button = Button::create();
    EXPECT_EQ(button->getName(), "Button");
    EXPECT_EQ(button->getBackgroundColor(), ColorRGBA(1, 1, 1, 1));
    EXPECT_EQ(button->getForegroundColor(), ColorRGBA(0, 0, 0, 1));
    EXPECT_EQ(button->getText(), "");
    EXPECT_EQ(button->getFont().size, 15);
    EXPECT_EQ(button->getFont().family, Label::create()->getFont().family);  // only the size differs
    EXPECT_FALSE(button->isFontSet());                                       // stored directly: no event, not "set"
    EXPECT_EQ(button->getState(), DefaultButtonModell::ENABLED);
}

TEST(ButtonTest, TextForm) {
    auto button = Button::create();
    button->setText("OK");
    const std::string own = button->AComponent::paramString();
    EXPECT_EQ(button->paramString(), "OK, " + own);
    EXPECT_EQ(button->toString(), "[OK, " + own + "]");
    button->setText("");
    EXPECT_EQ(button->paramString().substr(0, 2), ", ");
}

TEST(ButtonTest, SetTextSendsNothing) {
    auto button = Button::create();
    int changes = 0;
    auto c = button->propertyEvents().addEventListener(
        [&](void*, const tarsel::com::events::PropertyChanged&) { ++changes; });
    button->setText("Apply");
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(button->getText(), "Apply");
}

TEST(ButtonTest, EachClassOfTheFamilyLooksUpExactlyItsOwnClass) {
    auto lookAndFeel = std::make_shared<EmptyLookAndFeel>();
    auto button = Button::create();
    auto fancy = AComponent::create<FancyButton>();
    auto box = CheckBox::create();
    auto item = MenuItem::create();
    auto menu = Menu::create();
    EXPECT_EQ(button->createUI(lookAndFeel), nullptr);
    lookAndFeel->registerComponentUI<AComponent, ButtonLikeUI>();
    EXPECT_EQ(button->createUI(lookAndFeel), nullptr);  // a registration for AComponent is not used
    lookAndFeel->registerComponentUI<Button, ButtonLikeUI>();
    EXPECT_TRUE(button->createUI(lookAndFeel));
    EXPECT_TRUE(fancy->createUI(lookAndFeel));  // the nearest ancestor with a createUI
    EXPECT_EQ(box->createUI(lookAndFeel), nullptr);
    EXPECT_EQ(item->createUI(lookAndFeel), nullptr);
    EXPECT_EQ(menu->createUI(lookAndFeel), nullptr);
    lookAndFeel->registerComponentUI<CheckBox, ButtonLikeUI>();
    lookAndFeel->registerComponentUI<MenuItem, ButtonLikeUI>();
    EXPECT_TRUE(box->createUI(lookAndFeel));
    EXPECT_TRUE(item->createUI(lookAndFeel));
    EXPECT_EQ(menu->createUI(lookAndFeel), nullptr);  // Menu looks up Menu, not MenuItem
    EXPECT_EQ(button->createUI(nullptr), nullptr);
}

TEST(ButtonTest, ANewCheckBox) {
    auto box = CheckBox::create();
    EXPECT_FALSE(box->isSelected());
    EXPECT_EQ(box->getState(), DefaultButtonModell::ENABLED);
    EXPECT_EQ(box->getName(), "CheckBox");
    EXPECT_EQ(box->getText(), "");
    EXPECT_FALSE(box->isBackgroundSet());  // the component's defaults
    EXPECT_FALSE(box->isForegroundSet());
    int changes = 0, actions = 0;
    auto c = box->changeEvents().addEventListener(
        [&](void*, const tarsel::com::events::ChangedEvent<DefaultButtonModell>&) { ++changes; });
    auto a = box->actionEvents().addEventListener([&](void*, const events::ActionEvent&) { ++actions; });
    box->setSelected(true);
    box->setSelected(true);  // from code on a selected box: nothing
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(actions, 0);
}

TEST(MenuTest, NewItemsAndMenus) {
    auto item = MenuItem::create();
    auto menu = Menu::create();
    EXPECT_EQ(item->getDelay(), 0);
    EXPECT_EQ(menu->getDelay(), 500);
    EXPECT_EQ(item->getName(), "MenuItem");
    EXPECT_EQ(menu->getName(), "MenuItem");
    EXPECT_EQ(item->getFont().size, 15);
    EXPECT_EQ(item->getBackgroundColor(), ColorRGBA(1, 1, 1, 1));
    EXPECT_FALSE(item->isTopLevelMenu());
    EXPECT_FALSE(menu->isTopLevelMenu());
    ASSERT_TRUE(menu->getPopupMenu());
    EXPECT_EQ(menu->getPopupMenu()->getInvoker(), std::static_pointer_cast<AComponent>(menu));
    EXPECT_EQ(menu->getPopupMenu()->getName(), "PopupMenu");
    EXPECT_EQ(item->getComponent(), std::static_pointer_cast<AComponent>(item));
    IMenuElement::Path sub;
    menu->getSubElements(sub);
    item->getSubElements(sub);
    EXPECT_TRUE(sub.empty());  // the popup reports the menu's items
    EXPECT_EQ(static_cast<IMenuElement&>(*item).toString(), item->AComponent::toString());
}

TEST(MenuTest, TheDelayIsAnnouncedEveryTime) {
    auto item = MenuItem::create();
    std::vector<std::pair<int, int>> seen;
    auto c = item->propertyEvents().addEventListener([&](void*, const tarsel::com::events::PropertyChanged& e) {
        if (e.name != MenuItem::DELAY_PROPERTY) return;
        std::pair<int, int> values{-1, -1};
        tarsel::com::getValue(e.value, values);
        seen.push_back(values);
    });
    item->setDelay(200);
    item->setDelay(200);
    EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{0, 200}, {200, 200}}));
}

TEST(MenuTest, ComponentsGoIntoThePopup) {
    auto menu = Menu::create();
    auto a = MenuItem::create();
    auto b = MenuItem::create();
    EXPECT_EQ(menu->add(a), std::static_pointer_cast<AComponent>(a));
    menu->add(b, 0);
    std::shared_ptr<PopupMenu> popup = menu->getPopupMenu();
    ASSERT_EQ(popup->getComponentCount(), 2u);
    EXPECT_EQ(popup->getComponent(0), std::static_pointer_cast<AComponent>(b));
    menu->remove(b);
    ASSERT_EQ(popup->getComponentCount(), 1u);
    EXPECT_EQ(popup->getComponent(0), std::static_pointer_cast<AComponent>(a));
    EXPECT_FALSE(menu->isContainer());  // the menu itself never holds children
    menu->removeAll();
    EXPECT_EQ(popup->getComponentCount(), 0u);
}

class MenuOriginTest : public ::testing::Test {
protected:
    void SetUp() override { ui::UIManager::reset(); }
    void TearDown() override { ui::UIManager::reset(); }

    /// A menu of 100 × 20 at `x`, `y` on the screen (pointToScreen answers for it), whose popup is
    /// `popupSize`; inside a popup menu when `submenu`.
    std::shared_ptr<Menu> menuAt(double x, double y, const Dimension& popupSize, bool submenu) {
        auto menu = AComponent::create<ScreenMenu>(Point2D(x, y));
        menu->setSize(100, 20);
        menu->getPopupMenu()->setSize(popupSize);
        if (submenu) {
            owner = PopupMenu::create(nullptr);
            owner->add(menu);
        }
        return menu;
    }

    /// A menu that stands at a fixed screen point.
    class ScreenMenu : public Menu {
    public:
        Point2D pointToScreen(const Point2D& p) const override { return Point2D(p.x() + at.x(), p.y() + at.y()); }

    protected:
        friend class tarsel::glint::components::AComponent;
        explicit ScreenMenu(const Point2D& at) : at(at) {}
        Point2D at;
    };

    std::shared_ptr<PopupMenu> owner;
    const Dimension screen{1024, 768};
};

TEST_F(MenuOriginTest, SubmenusFlipToTheLeftOnlyNearTheRightEdge) {
    struct Case {
        double x, y;
        Point2D origin;
    };
    const std::vector<Case> cases = {
        {900, 100, Point2D(-200, 0)},  // 900 + 100 + 200 >= 1024 and more room on the left
        {100, 100, Point2D(100, 0)},   // to the right of the entry
        {724, 100, Point2D(-200, 0)},  // reaching the edge exactly counts (>=)
        {723, 100, Point2D(100, 0)},  {100, 700, Point2D(100, -280)},  // near the bottom: upwards, bottom edges aligned
    };
    for (const Case& c : cases) {
        auto menu = menuAt(c.x, c.y, Dimension(200, 300), true);
        EXPECT_EQ(menu->getPopupMenuOrigin(screen), c.origin) << c.x << "," << c.y;
    }
}

TEST_F(MenuOriginTest, ATopLevelMenuOpensBelowOrAbove) {
    EXPECT_EQ(menuAt(100, 100, Dimension(200, 300), false)->getPopupMenuOrigin(screen), Point2D(0, 20));
    EXPECT_EQ(menuAt(100, 600, Dimension(200, 300), false)->getPopupMenuOrigin(screen), Point2D(0, -300));
    EXPECT_EQ(menuAt(900, 100, Dimension(200, 300), false)->getPopupMenuOrigin(screen), Point2D(-100, 20));
}

TEST_F(MenuOriginTest, OffsetsAreReadAsCoordinatesOnly) {
    ui::UIManager& m = ui::UIManager::getInstance();
    m.putProperty("Menu.menuPopupOffsetX", 15);  // integers, as the menu delegate puts them: not read
    m.putProperty("Menu.menuPopupOffsetY", 15);
    EXPECT_EQ(menuAt(100, 100, Dimension(200, 300), false)->getPopupMenuOrigin(screen), Point2D(0, 20));
    m.putProperty("Menu.submenuPopupOffsetX", Coordinate(3));
    m.putProperty("Menu.submenuPopupOffsetY", Coordinate(4));
    EXPECT_EQ(menuAt(100, 100, Dimension(200, 300), true)->getPopupMenuOrigin(screen), Point2D(103, 4));
    EXPECT_EQ(menuAt(900, 100, Dimension(200, 300), true)->getPopupMenuOrigin(screen), Point2D(-203, 4));
}

TEST_F(MenuOriginTest, APopupNeverLaidOutIsPlacedByItsPreferredSize) {
    auto menu = menuAt(900, 100, Dimension(0, 0), true);
    menu->getPopupMenu()->setPreferredSize(Dimension(20, 40));
    EXPECT_EQ(menu->getPopupMenuOrigin(screen), Point2D(100, 0));  // 900 + 100 + 20 < 1024
    menu->getPopupMenu()->setPreferredSize(Dimension(30, 40));
    EXPECT_EQ(menu->getPopupMenuOrigin(screen), Point2D(-30, 0));
}

}  // namespace
