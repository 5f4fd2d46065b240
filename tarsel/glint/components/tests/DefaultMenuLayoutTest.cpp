// ctest-label: subsystem-12
// The menu layout: a box layout whose preferred size is measured afresh on every query, while the
// minimum and maximum sizes keep the requirements of the last measurement.
#include <gtest/gtest.h>

#include <memory>

#include "tarsel/com/Exception.h"
#include "tarsel/glint/components/AContainer.h"
#include "tarsel/glint/components/BoxLayout.h"
#include "tarsel/glint/components/ui/DefaultMenuLayout.h"

namespace {

using namespace tarsel::glint;
using namespace tarsel::glint::components;

class Item : public AComponent {
protected:
    friend class tarsel::glint::components::AComponent;
    Item() = default;
};

class Holder : public AContainer {
protected:
    friend class tarsel::glint::components::AComponent;
    Holder() = default;
};

struct DefaultMenuLayoutTest : ::testing::Test {
    DefaultMenuLayoutTest() {
        for (auto* c : {&menu, &plain}) {
            *c = AComponent::create<Holder>();
            for (int i = 0; i < 2; ++i) {
                auto item = AComponent::create<Item>();
                item->setPreferredSize(Dimension(50, 20));
                item->setMinimumSize(Dimension(10, 20));
                item->setMaximumSize(Dimension(100, 20));
                (*c)->add(item);
            }
        }
        menuLayout = std::make_shared<ui::DefaultMenuLayout>(menu, BoxLayout::Y_AXIS);
        plainLayout = std::make_shared<BoxLayout>(plain, BoxLayout::Y_AXIS);
    }

    std::shared_ptr<AContainer> menu, plain;
    std::shared_ptr<ui::DefaultMenuLayout> menuLayout;
    std::shared_ptr<BoxLayout> plainLayout;
};

TEST_F(DefaultMenuLayoutTest, PreferredSizeFollowsAnItemWithoutInvalidation) {
    EXPECT_EQ(menuLayout->preferredLayoutSize(menu), Dimension(50, 40));
    EXPECT_EQ(plainLayout->preferredLayoutSize(plain), Dimension(50, 40));
    menu->getComponent(1)->setPreferredSize(Dimension(80, 25));
    plain->getComponent(1)->setPreferredSize(Dimension(80, 25));
    // Minimum and maximum still come from the cached requirements.
    EXPECT_EQ(menuLayout->minimumLayoutSize(menu), Dimension(10, 40));
    EXPECT_EQ(menuLayout->preferredLayoutSize(menu), Dimension(80, 45));
    EXPECT_EQ(plainLayout->preferredLayoutSize(plain), Dimension(50, 40));  // a plain box layout keeps its cache
    menu->getComponent(1)->setMinimumSize(Dimension(30, 25));
    EXPECT_EQ(menuLayout->minimumLayoutSize(menu), Dimension(10, 40));  // the requirements of that query
}

TEST_F(DefaultMenuLayoutTest, AnEmptyMenuHasTheSizeOfItsInsetsAlone) {
    menu->removeAll();
    EXPECT_EQ(menuLayout->preferredLayoutSize(menu), Dimension(0, 0));
}

TEST_F(DefaultMenuLayoutTest, AnotherContainerIsRefusedBeforeAnythingIsForgotten) {
    EXPECT_EQ(menuLayout->preferredLayoutSize(menu), Dimension(50, 40));
    menu->getComponent(0)->setMinimumSize(Dimension(40, 20));
    EXPECT_THROW(menuLayout->preferredLayoutSize(plain), tarsel::com::exceptions::IllegalArgumentException);
    EXPECT_EQ(menuLayout->minimumLayoutSize(menu), Dimension(10, 40));  // still the cached requirements
    EXPECT_THROW(ui::DefaultMenuLayout(menu, 4), tarsel::com::exceptions::IllegalArgumentException);
}

}  // namespace
