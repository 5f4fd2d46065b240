// ctest-label: subsystem-21
// The parameter label delegate: the bar for values 0, 0.25 and 1 on a label 200 × 20 (filled,
// then outlined, after the text), the style from "GwlParameterLabel.style" or none, an install
// that leaves the label's own font alone, another component drawn as a plain label, and the look
// and feel handing parameter labels this delegate.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "gui/components/GwlParameterLabel.h"
#include "gui/components/ui/GwlLookAndFeel.h"
#include "gui/components/ui/GwlParameterLabelUI.h"
#include "tarsel/glint/components/Label.h"
#include "tarsel/glint/components/ui/UIManager.h"
#include "tarsel/glint/testing/RecordingDrawContext.h"

namespace {

using gwl::gui::components::GwlParameterLabel;
using gwl::gui::components::ui::GwlParameterLabelUI;
using tarsel::glint::Rectangle;
using tarsel::glint::components::ui::UIManager;
using tarsel::glint::testing::RecordingDrawContext;

struct ParameterLabelUITest : ::testing::Test {
    ParameterLabelUITest() { UIManager::reset(); }
    ~ParameterLabelUITest() override { UIManager::reset(); }

    /// A label 200 × 20 with text and the value, painted by a delegate installed now.
    std::shared_ptr<RecordingDrawContext> painted(double value) {
        auto label = GwlParameterLabel::create();
        label->setText("gain");
        label->setBounds(0, 0, 200, 20);
        label->setValue(value);
        auto delegate = GwlParameterLabelUI::create();
        delegate->installUI(label);
        auto context = std::make_shared<RecordingDrawContext>();
        delegate->paint(context, label);
        return context;
    }
    static std::string rectCall(const Rectangle& r) { return "rect(" + RecordingDrawContext::text(r) + ")"; }
};

TEST_F(ParameterLabelUITest, TheBarIsTheValuesShareOfTheWidth) {
    UIManager::getInstance().putProperty(GwlParameterLabelUI::STYLE_KEY,
                                         tarsel::glint::components::ui::basic::BasicLookAndFeel::createStyle(
                                             "stroke-width: 1; stroke: red; fill: grey; fill-opacity: 0.25"));
    struct Case {
        double value;
        std::vector<std::string> rects;
    } cases[] = {
        {0, {}},
        {0.25, {rectCall(Rectangle(0, 0, 50, 20)), rectCall(Rectangle(0, 0, 50, 20))}},
        {1, {rectCall(Rectangle(0, 0, 200, 20)), rectCall(Rectangle(0, 0, 200, 20))}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        auto context = painted(c.value);
        EXPECT_EQ(context->callsNamed("rect"), c.rects);
        if (c.rects.empty()) continue;
        // Over the text: the bar comes after the label's drawing, filled, then outlined.
        const int text = context->indexOf("textPath(");
        const int first = context->indexOf("rect(");
        ASSERT_GE(first, 0);
        EXPECT_LT(text, first);
        const int fill = context->indexOf("fill()", first);
        const int second = context->indexOf("rect(", first + 1);
        const int stroke = context->indexOf("stroke()", second);
        EXPECT_LT(first, fill);
        EXPECT_LT(fill, second);
        EXPECT_LT(second, stroke);
        EXPECT_DOUBLE_EQ(context->getStrokeWidth(), 1.0) << "the style's outline";
    }
}

TEST_F(ParameterLabelUITest, TheStyleComesFromTheDefaultOrStaysUnset) {
    auto label = GwlParameterLabel::create();
    auto plain = GwlParameterLabelUI::create();
    plain->installUI(label);
    EXPECT_FALSE(plain->getBarStyle().getFillPattern()) << "no default: every property unset";
    // Without a style the bar is still filled and outlined, with whatever the context has.
    label->setBounds(0, 0, 100, 10);
    label->setValue(0.5);
    auto context = std::make_shared<RecordingDrawContext>();
    plain->paint(context, label);
    EXPECT_EQ(context->callsNamed("rect").size(), 2u);
    EXPECT_EQ(context->callsNamed("stroke").size(), 1u);

    UIManager::getInstance().putProperty(
        GwlParameterLabelUI::STYLE_KEY,
        tarsel::glint::components::ui::basic::BasicLookAndFeel::createStyle("stroke: red; fill: grey;"));
    auto styled = GwlParameterLabelUI::create();
    styled->installUI(label);
    EXPECT_TRUE(styled->getBarStyle().getFillPattern());
    EXPECT_TRUE(styled->getBarStyle().getStrokePattern());

    // A value of another type under the key leaves the style as it was.
    UIManager::getInstance().putProperty(GwlParameterLabelUI::STYLE_KEY, std::string("fill: blue"));
    styled->installUI(label);
    EXPECT_TRUE(styled->getBarStyle().getFillPattern());
}

TEST_F(ParameterLabelUITest, InstallingKeepsTheLabelsOwnFont) {
    auto label = GwlParameterLabel::create();
    tarsel::glint::Font font = label->getFont();
    font.size = 31;
    label->setFont(font);
    GwlParameterLabelUI::create()->installUI(label);
    EXPECT_EQ(label->getFont().size, 31);
}

TEST_F(ParameterLabelUITest, AnotherComponentIsDrawnAsAPlainLabel) {
    auto label = tarsel::glint::components::Label::create();
    label->setText("plain");
    label->setBounds(0, 0, 200, 20);
    auto context = std::make_shared<RecordingDrawContext>();
    GwlParameterLabelUI::create()->paint(context, label);
    EXPECT_GE(context->indexOf("textPath("), 0);
    EXPECT_TRUE(context->callsNamed("rect").empty());
}

TEST_F(ParameterLabelUITest, TheLookAndFeelHandsParameterLabelsThisDelegate) {
    auto lookAndFeel = gwl::gui::components::ui::GwlLookAndFeel::create();
    auto first = GwlParameterLabel::create()->createUI(lookAndFeel);
    auto second = GwlParameterLabel::create()->createUI(lookAndFeel);
    EXPECT_TRUE(std::dynamic_pointer_cast<GwlParameterLabelUI>(first));
    EXPECT_NE(first, second) << "one delegate per label";
    // The look and feel's style: a quarter-opaque grey bar with a red outline one unit wide.
    auto label = GwlParameterLabel::create();
    first->installUI(label);
    auto* delegate = dynamic_cast<GwlParameterLabelUI*>(first.get());
    ASSERT_TRUE(delegate);
    EXPECT_TRUE(delegate->getBarStyle().getFillPattern());
    EXPECT_TRUE(delegate->getBarStyle().getStrokePattern());
}

}  // namespace
