// ctest-label: subsystem-19
// The words of circuit components: the help texts by exact class, the context menu's title label
// (its style, once, and its height) and the parameter label's range.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "gui/components/GwlCircuidView.h"
#include "gui/components/GwlConcreteProcessor.h"
#include "gui/components/GwlFlag.h"
#include "gui/components/GwlIO.h"
#include "gui/components/GwlMenuLabel.h"
#include "gui/components/GwlParameterLabel.h"
#include "gui/components/HelpTexts.h"
#include "tarsel/glint/ColorRGBA.h"
#include "tarsel/glint/IPattern.h"
#include "tarsel/glint/components/ui/AComponentUI.h"
#include "tarsel/glint/components/ui/UIManager.h"
#include "tarsel/glint/components/ui/basic/BasicLookAndFeel.h"
#include "tarsel/glint/svg/graphicElements/Style.h"

namespace LabelsAndHelpTest {

using gwl::gui::components::getComponentHelpText;
using gwl::gui::components::GwlCircuidView;
using gwl::gui::components::GwlConcreteIO;
using gwl::gui::components::GwlConcreteProcessor;
using gwl::gui::components::GwlFlag;
using gwl::gui::components::GwlMenuLabel;
using gwl::gui::components::GwlParameterLabel;
using tarsel::glint::ColorRGBA;
using tarsel::glint::Dimension;
using tarsel::glint::Font;
using tarsel::glint::components::ui::UIManager;
using tarsel::glint::svg::graphicElements::Style;
namespace ioTypes = gwl::gui::components::ioTypes;
namespace processorTypes = gwl::gui::components::processorTypes;

/// A volume view of a class of its own: derived classes have no help text.
class DerivedVolumeView : public GwlConcreteProcessor<processorTypes::Volume> {};

TEST(LabelsAndHelpTest, HelpTextsBelongToExactlyTheListedClasses) {
    struct HelpCase {
        // Held by reference because std::type_info cannot be copied. The objects that typeid
        // yields live until the program ends, so the references stay valid for the whole loop.
        const std::type_info& type;
        std::string text;
    };
    const std::vector<HelpCase> cases = {
        {typeid(GwlConcreteIO<ioTypes::Input>), ""},
        {typeid(GwlConcreteIO<ioTypes::Output>), ""},
        {typeid(GwlConcreteIO<ioTypes::Entry>), "Main signal entry."},
        {typeid(GwlConcreteIO<ioTypes::Exit>), "Main signal exit."},
        {typeid(GwlCircuidView), "Use the contextmenu."},
        {typeid(GwlConcreteProcessor<processorTypes::Plugin>), "Plugin"},
        {typeid(GwlConcreteProcessor<processorTypes::Volume>), "Volume"},
        {typeid(GwlConcreteProcessor<processorTypes::Pan>), "Pan"},
        {typeid(GwlConcreteProcessor<processorTypes::InStep>), "InStep"},
        {typeid(GwlConcreteProcessor<processorTypes::OutStep>), "OutStep"},
        {typeid(GwlConcreteProcessor<processorTypes::InSwitch>), "InSwitch"},
        {typeid(GwlConcreteProcessor<processorTypes::OutSwitch>), "OutSwitch"},
        {typeid(GwlConcreteProcessor<processorTypes::ADSR>), "ADSRNode"},
        {typeid(GwlConcreteProcessor<processorTypes::PeakTracker>), "PeakTracker"},
        // Without an entry: other kinds, other components, derived classes.
        {typeid(GwlConcreteProcessor<processorTypes::MIDIReceiver>), ""},
        {typeid(GwlConcreteProcessor<processorTypes::DCTester>), ""},
        {typeid(GwlConcreteProcessor<processorTypes::RemoteChReceiver>), ""},
        {typeid(GwlFlag), ""},
        {typeid(DerivedVolumeView), ""},
        {typeid(int), ""},
    };
    // A mismatch does not stop the loop, and the printed type name tells which row it came from.
    for (const HelpCase& c : cases) EXPECT_EQ(getComponentHelpText(c.type), c.text) << c.type.name();
    // Every class without an entry shares one empty answer, which lives as long as the program.
    EXPECT_EQ(&getComponentHelpText(typeid(GwlFlag)), &getComponentHelpText(typeid(DerivedVolumeView)));
    // Equal addresses show that a class with an entry is answered with a stored string too, not
    // with one built for each call.
    EXPECT_EQ(&getComponentHelpText(typeid(GwlCircuidView)), &getComponentHelpText(typeid(GwlCircuidView)));
}

/// Puts a value under the menu label style's key for the life of a test, then the one before.
struct MenuLabelDefault {
    static constexpr const char* KEY = "GwlComponent.menu.label.style";
    // The member initializer reads the old property before the body overwrites it. The other way
    // round, the destructor would put the test's own value back.
    template <class T>
    explicit MenuLabelDefault(const T& value) : saved(UIManager::getInstance().findProperty(KEY)) {
        UIManager::getInstance().putProperty(KEY, value);
    }
    // UIManager is one instance for the whole process, so without this step a test's style would
    // still be in force for the tests that run after it.
    ~MenuLabelDefault() { UIManager::getInstance().putProperty(KEY, saved); }
    // A copy would put the saved value back a second time, at the end of its own life, possibly
    // over the value of a newer guard.
    MenuLabelDefault(const MenuLabelDefault&) = delete;
    MenuLabelDefault& operator=(const MenuLabelDefault&) = delete;
    tarsel::com::ArbitraryPtr saved;
};

// A missing paint becomes a colour that no expectation here is built from, so it shows up as a
// failed comparison and not as a null dereference. Two missing paints compare equal, though.
ColorRGBA colourOf(const std::shared_ptr<tarsel::glint::IPattern>& paint) {
    return paint ? paint->getColor() : ColorRGBA(-2, -2, -2, -2);
}

TEST(LabelsAndHelpTest, MenuLabelWithoutItsStyleTakesTheDefaultStyle) {
    // A value of another type counts as no style.
    MenuLabelDefault notAStyle(std::string("not a style"));
    // Created after the guard, because the label takes its style on creation. The property is
    // filled, but with a string, so finding some value under the key is not enough: its type
    // decides.
    auto label = GwlMenuLabel::create();
    const Style& basic = Style::DEFAULT_STYLE();
    EXPECT_EQ(label->getName(), "GwlMenuLabel");
    EXPECT_FALSE(label->isOpaque());
    EXPECT_EQ(colourOf(label->getBackground()), colourOf(basic.getFillPattern()));
    EXPECT_EQ(colourOf(label->getBackground()), ColorRGBA(0, 0, 0, 1));
    EXPECT_EQ(colourOf(label->getForeground()), colourOf(basic.getStrokePattern()));
    EXPECT_EQ(label->getFont(), Font("arial", 11, Font::SLANT_NORMAL, Font::WEIGHT_NORMAL));
}

TEST(LabelsAndHelpTest, MenuLabelIsStyledOnceFromItsDefault) {
    // The font values all differ from the default that the test above expects (arial, 11, normal,
    // normal), and so does the fill, so a label that ignored the property would fail here.
    Style style;
    style.setStrokeColor(ColorRGBA(1, 0, 0, 1));
    style.setFillColor(ColorRGBA(0, 0, 1, 0.5));
    style.setFontFamily("serif");
    style.setFontSize(15);
    style.setFontSlant(Font::SLANT_ITALIC);
    style.setFontWeight(Font::WEIGHT_BOLD);
    // Declared outside the block so that the label outlives the guard and can be looked at again
    // once its style is no longer installed.
    std::shared_ptr<GwlMenuLabel> label;
    {
        MenuLabelDefault installed(style);
        label = GwlMenuLabel::create();
        // The stroke colour becomes the foreground and the fill colour the background; swapping
        // them would give blue text on red.
        EXPECT_EQ(colourOf(label->getForeground()), ColorRGBA(1, 0, 0, 1));
        EXPECT_EQ(colourOf(label->getBackground()), ColorRGBA(0, 0, 1, 0.5));
        EXPECT_EQ(label->getFont(), Font("serif", 15, Font::SLANT_ITALIC, Font::WEIGHT_BOLD));
        EXPECT_FALSE(label->isOpaque());
    }
    // Another default now; the label keeps what it took.
    style.setFontFamily("monospace");
    style.setStrokeColor(ColorRGBA(0, 1, 0, 1));
    // From here the property holds the green monospace style, while the existing label must still
    // answer red and serif: its getters do not go back to the property.
    MenuLabelDefault changed(style);
    EXPECT_EQ(colourOf(label->getForeground()), ColorRGBA(1, 0, 0, 1));
    EXPECT_EQ(label->getFont().family, "serif");
    // A label made now does take the new style, which proves that the property really changed and
    // that the older label kept its own values.
    EXPECT_EQ(GwlMenuLabel::create()->getFont().family, "monospace");
}

TEST(LabelsAndHelpTest, MenuLabelIsTenTallerThanItsMinimum) {
    auto label = GwlMenuLabel::create();
    label->setMinimumSize(Dimension(80, 14));
    // Only the height grows: 14 + 10 = 24, while the width stays at 80.
    EXPECT_EQ(label->getPreferredSize(), Dimension(80, 24));
    label->setMinimumSize(Dimension(0, 0));
    // An empty minimum is no special case, so the ten are added to zero as well.
    EXPECT_EQ(label->getPreferredSize(), Dimension(0, 10));
}

/// A delegate registered for parameter labels in the test's look and feel.
struct ParameterLabelTestUI : tarsel::glint::components::ui::AComponentUI {
    // The registrations below name only this type and pass no instance, so a delegate has to be
    // obtainable from the type alone.
    static std::shared_ptr<ParameterLabelTestUI> create() { return std::make_shared<ParameterLabelTestUI>(); }
};

struct BareLookAndFeel : tarsel::glint::components::ui::basic::BasicLookAndFeel {};

TEST(LabelsAndHelpTest, ParameterLabelStartsWithTheFullEmptyRange) {
    auto label = GwlParameterLabel::create();
    EXPECT_EQ(label->getName(), "GwlParameterLabel");
    EXPECT_TRUE(label->isOpaque());
    EXPECT_EQ(label->getValue(), 0);
    EXPECT_EQ(label->getExtent(), 0);
    EXPECT_EQ(label->getMinimum(), 0);
    EXPECT_EQ(label->getMaximum(), 100);
    EXPECT_FALSE(label->getValueIsAdjusting());
    // The text does not mirror the value: it is empty although the value is 0.
    EXPECT_EQ(label->getText(), "");
    // Still a range model: the value is kept within it.
    label->setValue(250);
    // With an extent of 0 the value may go right up to the maximum, so 250 is cut to 100.
    EXPECT_EQ(label->getValue(), 100);
}

// The steps build on one another: the same look and feel first has no delegate, then one for the
// base class, then one for the class itself. Registering the label's own class earlier would leave
// the base class check without meaning.
TEST(LabelsAndHelpTest, ParameterLabelAsksForItsOwnDelegate) {
    auto label = GwlParameterLabel::create();
    auto lookAndFeel = std::make_shared<BareLookAndFeel>();
    EXPECT_FALSE(label->createUI(lookAndFeel)) << "nothing registered for the class";
    // An empty look and feel is a permitted argument and yields an empty delegate.
    EXPECT_FALSE(label->createUI(nullptr));
    lookAndFeel->registerComponentUI<tarsel::glint::components::Label, ParameterLabelTestUI>();
    EXPECT_FALSE(label->createUI(lookAndFeel)) << "the base class's delegate is not taken";
    lookAndFeel->registerComponentUI<GwlParameterLabel, ParameterLabelTestUI>();
    // The cast checks that the result is the registered delegate type, not just some non-null
    // delegate.
    EXPECT_TRUE(std::dynamic_pointer_cast<ParameterLabelTestUI>(label->createUI(lookAndFeel)));
}

}  // namespace LabelsAndHelpTest
