// ctest-label: subsystem-11
#include <gtest/gtest.h>

#include "tarsel/glint/components/Label.h"
#include "tarsel/glint/components/ToString.h"
#include "tarsel/glint/components/ui/ALookAndFeel.h"
#include "tarsel/glint/components/ui/basic/BasicLabelUI.h"
#include "tarsel/glint/components/ui/basic/BasicPanelUI.h"

namespace {

using namespace tarsel::glint;
using namespace tarsel::glint::components;
using tarsel::com::events::PropertyChanged;

// Checks a Label's initial state, the event sent by setText, the choice of its UI delegate and the
// number format of toString. FancyLabel adds nothing to Label, and LabelLookAndFeel registers a
// different delegate for each of the two, so the delegate a FancyLabel receives shows which
// registration was used. install() has to run before the look and feel is handed to a component.
class FancyLabel : public Label {};

struct LabelLookAndFeel : ui::ALookAndFeel {
    void install() override {
        registerComponentUI<Label, ui::basic::BasicLabelUI>();
        registerComponentUI<FancyLabel, ui::basic::BasicPanelUI>();
    }
};

TEST(LabelTest, NewLabelIsAnEmptyBlackOpaqueLabel) {
    auto label = Label::create();
    EXPECT_EQ(label->getText(), "");
    EXPECT_EQ(label->getName(), "Label");
    EXPECT_EQ(label->getForegroundColor(), ColorRGBA(0, 0, 0, 1));
    EXPECT_TRUE(label->isOpaque());
    EXPECT_EQ(label->getPtr(), label);
}

TEST(LabelTest, SetTextAnnouncesEveryTimeWithTheOldText) {
    auto label = Label::create();
    label->setText("x");
    // Makes the label valid first, so that the isValid() check further down can only fail through
    // setText.
    label->validate();
    std::vector<std::pair<std::string, std::string>> texts;
    auto connection = label->propertyEvents().addEventListener([&](void*, const PropertyChanged& e) {
        // ASSERT_EQ returns from this lambda alone; the test body carries on, and the missing
        // entry then shows in the comparison of texts.
        ASSERT_EQ(e.name, "labeltext");
        std::string oldText = "?", newText = "?";
        e.getValues(oldText, newText);
        texts.emplace_back(oldText, newText);
    });
    label->setText("abc");
    EXPECT_FALSE(label->isValid());
    // An equal text is announced as well, which yields the pair {"abc", "abc"}.
    label->setText("abc");
    EXPECT_EQ(texts, (std::vector<std::pair<std::string, std::string>>{{"x", "abc"}, {"abc", "abc"}}));
}

TEST(LabelTest, ASubclassWithoutCreateUIGetsTheLabelDelegate) {
    auto laf = std::make_shared<LabelLookAndFeel>();
    laf->install();
    auto fancy = AComponent::create<FancyLabel>();
    fancy->installLookAndFeel(laf);
    // The BasicPanelUI registered for FancyLabel is passed over.
    EXPECT_NE(std::dynamic_pointer_cast<ui::basic::BasicLabelUI>(fancy->getUI()), nullptr);
    EXPECT_EQ(Label::create()->createUI(nullptr), nullptr);
}

TEST(LabelTest, NumbersInTextFormsUseTheDefaultStreamFormat) {
    struct Case {
        double value;
        const char* text;
    };
    // The default format keeps six significant digits, so 0.1234567 is rounded to 0.123457, and
    // 1e7 switches to exponent form.
    for (const Case& c : {Case{1.5, "1.5"}, Case{100, "100"}, Case{0.1234567, "0.123457"}, Case{-0.0, "-0"},
                          Case{1e7, "1e+07"}, Case{UNSET_VALUE, "inf"}})
        EXPECT_EQ(toString(c.value), c.text) << c.value;
}

}  // namespace
