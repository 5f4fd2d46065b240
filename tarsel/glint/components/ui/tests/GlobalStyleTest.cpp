// ctest-label: subsystem-13
#include <gtest/gtest.h>

#include "tarsel/glint/components/AComponent.h"
#include "tarsel/glint/components/ui/AComponentUI.h"
#include "tarsel/glint/components/ui/UIManager.h"
#include "tarsel/glint/svg/graphicElements/Style.h"

namespace {

using namespace tarsel::glint;
using namespace tarsel::glint::components;
using namespace tarsel::glint::components::ui;
using tarsel::glint::svg::graphicElements::Style;

// Checks how a plain delegate fills in a component's font and colours from the style stored under
// "global.style", and what happens when a stored value has another type than the reader asks for.
// Each test puts values into the shared UIManager, installs a base AComponentUI on bare components
// and reads their attributes back. The manager is reset around each test because its values
// outlive a single one.
class StyledWidget : public AComponent {};

class GlobalStyleTest : public ::testing::Test {
protected:
    void SetUp() override { UIManager::reset(); }
    void TearDown() override { UIManager::reset(); }
};

TEST_F(GlobalStyleTest, InstallUIAppliesTheGlobalStyleWhereNothingIsOwn) {
    Style global;
    global.setFontFamily("serif");
    global.setFontSize(13);
    global.setFontSlant(Font::SLANT_ITALIC);
    global.setFontWeight(Font::WEIGHT_BOLD);
    global.setStrokeColor(ColorRGBA(0, 0, 1, 1));
    global.setFillColor(ColorRGBA(1, 1, 0, 1));
    UIManager::getInstance().putProperty("global.style", global);
    auto plain = AComponent::create<StyledWidget>();
    auto own = AComponent::create<StyledWidget>();
    // Only the font and the foreground are set here. The background is left open, so this one
    // component shows that the choice is made for each attribute separately.
    own->setFont(Font("mono", 9, Font::SLANT_NORMAL, Font::WEIGHT_NORMAL));
    own->setForeground(ColorRGBA(0, 1, 0, 1));
    AComponentUI ui;
    ui.installUI(plain);
    ui.installUI(own);
    EXPECT_EQ(plain->getFont(), Font("serif", 13, Font::SLANT_ITALIC, Font::WEIGHT_BOLD));
    // A font taken from the global style counts as set from then on.
    EXPECT_TRUE(plain->isFontSet());
    EXPECT_EQ(plain->getForeground(), global.getStrokePattern());  // shared pattern objects
    EXPECT_EQ(plain->getBackground(), global.getFillPattern());
    EXPECT_EQ(own->getFont(), Font("mono", 9, Font::SLANT_NORMAL, Font::WEIGHT_NORMAL));
    EXPECT_EQ(own->getForegroundColor(), ColorRGBA(0, 1, 0, 1));
    EXPECT_EQ(own->getBackground(), global.getFillPattern());
}

TEST_F(GlobalStyleTest, AStyleReadAsAnotherTypeIsAbsent) {
    UIManager& m = UIManager::getInstance();
    m.putProperty("Box.style", Style());
    m.putProperty("Box.style", true);  // replaces the box, whatever its type
    Style s;
    s.setStrokeWidth(4);
    // The stored value is now a bool, so the read finds no Style and leaves `s` as it was, with
    // its width of 4.
    m.getProperty("Box.style", s);
    EXPECT_EQ(s.getStrokeWidth(), 4);
    auto c = AComponent::create<StyledWidget>();
    // An int cannot be read as a Style, so installation goes on with an unset one, and its
    // undefined font family ends up in the component's font.
    m.putProperty("global.style", 3);  // mistyped: the unset style applies
    AComponentUI ui;
    ui.installUI(c);
    EXPECT_EQ(c->getFont().family, Style::undefinedFontFamily());
}

}  // namespace
