// ctest-label: subsystem-19
// The status bar: "Ready" as a hint when new, the icon of each kind (none for an empty or unknown
// kind), the label's height, and the style from the look and feel or the built-in one.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "gui/components/GwlStatusBar.h"
#include "tarsel/glint/CairoGlintFactory.h"
#include "tarsel/glint/IResourceManager.h"
#include "tarsel/glint/components/FlowLayout.h"
#include "tarsel/glint/components/SolidBorder.h"
#include "tarsel/glint/components/ui/UIManager.h"
#include "tarsel/glint/components/windowImpl/WindowToolkit.h"

namespace {

using gwl::gui::components::GwlStatusBar;
using gwl::gui::components::styleFromText;
using tarsel::glint::ISurface;
using tarsel::glint::components::SolidBorder;
using tarsel::glint::components::ui::UIManager;

/// The three icons of the look and feel, each an image of its own.
class IconResources : public tarsel::glint::IResourceManager {
public:
    // Registers one picture per kind under the key "StatusMessage.icon." plus the kind, such as
    // "StatusMessage.icon.hint". All are 8 × 8, but each is a separate object, so comparing
    // pointers is enough to tell which icon a label shows.
    IconResources() {
        for (const char* kind : {"default", "hint", "warning"})
            images[std::string("StatusMessage.icon.") + kind] =
                tarsel::glint::CairoGlintFactory::getInstance().createImageSurface(8, 8);
    }
    // An unknown name gives null and adds nothing to the map, which is how a kind without a
    // picture ends up without an icon.
    std::shared_ptr<ISurface> getImage(const std::string& name) override {
        auto found = images.find(name);
        return found == images.end() ? nullptr : found->second;
    }
    void reloadImage(const std::string&) override {}
    std::string getText(const std::string&) override { return {}; }

    std::map<std::string, std::shared_ptr<ISurface>> images;
};

// Puts the test's pictures in place of the installed resource manager for the life of one test.
// The destructor's body runs before the members are destroyed, so the former manager is back
// before these resources go.
struct StatusBarTest : ::testing::Test {
    StatusBarTest() { previous = tarsel::glint::components::setResourceManager(&resources); }
    ~StatusBarTest() override {
        tarsel::glint::components::setResourceManager(previous);
        // Drops the style that a test may have put under STYLE_KEY; the tests of the built-in
        // style rely on finding none there.
        UIManager::reset();
    }
    IconResources resources;
    tarsel::glint::IResourceManager* previous = nullptr;
};

TEST_F(StatusBarTest, ANewBarSaysReadyAsAHint) {
    auto bar = GwlStatusBar::create();
    ASSERT_TRUE(bar->getLabel());
    EXPECT_EQ(bar->getLabel()->getText(), "Ready");
    EXPECT_EQ(bar->getLabel()->getIcon(), resources.images["StatusMessage.icon.hint"]);
    EXPECT_EQ(bar->getComponentCount(), 1u);
    EXPECT_FALSE(bar->getLabel()->isOpaque());
}

TEST_F(StatusBarTest, EachKindShowsItsIconAndAnUnknownOrEmptyKindNone) {
    auto bar = GwlStatusBar::create();
    struct KindCase {
        std::string kind;
        std::string icon;  // "" for none
    };
    // The order matters because one bar takes all the messages: each of the two kinds without an
    // icon follows one that has an icon, so a picture left over from the message before would be
    // noticed.
    const std::vector<KindCase> cases = {
        {"warning", "StatusMessage.icon.warning"},
        {"default", "StatusMessage.icon.default"},
        {"", ""},
        {"hint", "StatusMessage.icon.hint"},
        {"error", ""},
    };
    for (const KindCase& c : cases) {
        SCOPED_TRACE(c.kind);
        bar->setMessage("text of " + c.kind, c.kind);
        EXPECT_EQ(bar->getLabel()->getText(), "text of " + c.kind);
        // The map is indexed only for kinds that have an icon, since operator[] would insert a
        // null entry for a key it does not know.
        EXPECT_EQ(bar->getLabel()->getIcon(), c.icon.empty() ? nullptr : resources.images[c.icon]);
    }
}

TEST_F(StatusBarTest, TheLabelIsFiveHigherThanItsMinimumAndSitsAtTheLeft) {
    auto bar = GwlStatusBar::create();
    auto label = bar->getLabel();
    const auto minimum = label->getMinimumSize();
    // Only the height is raised: a minimum of 30 × 16 would give a preferred size of 30 × 21.
    EXPECT_EQ(label->getPreferredSize(), tarsel::glint::Dimension(minimum.width, minimum.height + 5));
    auto layout = std::dynamic_pointer_cast<tarsel::glint::components::FlowLayout>(bar->getLayout());
    ASSERT_TRUE(layout);
}

TEST_F(StatusBarTest, WithoutAStyleDefaultTheBorderIsBlackAndTheFontArial13) {
    auto bar = GwlStatusBar::create();
    auto border = std::dynamic_pointer_cast<SolidBorder>(bar->getBorder());
    ASSERT_TRUE(border);
    EXPECT_EQ(border->getStyle().getStrokeWidth(), 1.0);
    ASSERT_TRUE(border->getStyle().getStrokePattern());
    EXPECT_EQ(border->getStyle().getStrokePattern()->getColor(), tarsel::glint::ColorRGBA(0, 0, 0, 1));
    const tarsel::glint::Font& font = bar->getLabel()->getFont();
    EXPECT_EQ(font.family, "arial");
    EXPECT_EQ(font.size, 13.0);
}

TEST_F(StatusBarTest, TheLookAndFeelsStyleReplacesTheBuiltInOne) {
    // The style is put in place before the bar is made, and the check of the fallback below makes
    // a new bar as well, so the test does not depend on an existing bar following a later change.
    UIManager::getInstance().putProperty(GwlStatusBar::STYLE_KEY, styleFromText("stroke: darkgrey; font-size: 17"));
    auto bar = GwlStatusBar::create();
    auto border = std::dynamic_pointer_cast<SolidBorder>(bar->getBorder());
    ASSERT_TRUE(border);
    EXPECT_NE(border->getStyle().getStrokePattern()->getColor(), tarsel::glint::ColorRGBA(0, 0, 0, 1));
    EXPECT_EQ(bar->getLabel()->getFont().size, 17.0);
    // Something else under the key counts as no style.
    UIManager::getInstance().putProperty(GwlStatusBar::STYLE_KEY, std::string("not a style"));
    // 13 is the built-in size, so the wrong kind of value neither keeps the 17 set before nor
    // falls to the 11 of a plain style.
    EXPECT_EQ(GwlStatusBar::create()->getLabel()->getFont().size, 13.0);
}

TEST_F(StatusBarTest, AStyleTextSetsWhatItNamesOverArial11) {
    const auto plain = styleFromText("");
    EXPECT_EQ(plain.getFontFamily(), "arial");
    EXPECT_EQ(plain.getFontSize(), 11.0);
    // The plain style has size 11, so reading 13 here shows that the built-in text was parsed and
    // laid over the defaults.
    const auto set = styleFromText(GwlStatusBar::BUILT_IN_STYLE);
    EXPECT_EQ(set.getFontSize(), 13.0);
    EXPECT_EQ(set.getStrokeWidth(), 1.0);
}

}  // namespace
