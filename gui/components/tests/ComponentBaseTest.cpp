// ctest-label: subsystem-19
// The circuit component base: flag texts and their events, renaming, the completion step, the
// local centre, the delegate chosen by exactly the component's class, and the controller that is
// there before one is installed.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "gui/GwlControl.h"
#include "gui/components/GwlComponent.h"
#include "gui/components/IGwlControl.h"
#include "gui/testing/RecordingControl.h"
#include "tarsel/glint/components/ui/AComponentUI.h"
#include "tarsel/glint/components/ui/ALookAndFeel.h"

namespace {

using gwl::gui::components::GwlComponent;
using tarsel::com::events::PropertyChanged;
using tarsel::glint::Point2D;
using tarsel::glint::Rectangle;
using tarsel::glint::components::AComponent;

// BasePiece adds nothing of its own, so whatever the tests observe through it is the behaviour of
// GwlComponent.
struct BasePiece : GwlComponent {};
struct DerivedBasePiece : BasePiece {};

/// The property changes a component sends: name, old text, new text.
struct TextChange {
    std::string name, oldText, newText;
    bool operator==(const TextChange&) const = default;
};

// The listener and the caller share ownership of the list, so events that arrive after this
// function has returned still have a place to go. Only changes from this call on are recorded; a
// test therefore does its setup first and listens afterwards.
std::shared_ptr<std::vector<TextChange>> listen(const std::shared_ptr<GwlComponent>& c) {
    auto seen = std::make_shared<std::vector<TextChange>>();
    c->propertyEvents().addEventListener([seen](void*, const PropertyChanged& e) {
        TextChange change{e.name, "", ""};
        e.getValues(change.oldText, change.newText);
        seen->push_back(change);
    });
    return seen;
}

TEST(ComponentBaseTest, FlagTextsAreAnnouncedAlsoWhenUnchanged) {
    auto c = AComponent::create<BasePiece>();
    auto seen = listen(c);
    c->setUpperFlagText("up");
    c->setUpperFlagText("up");
    c->setLowerFlagText("low");
    // Three calls give three events. The second has the same text on both sides because the setter
    // announces without comparing, so a listener has to tell a repeat from a real change itself.
    const std::vector<TextChange> expected = {
        {"upper_flag_text", "", "up"}, {"upper_flag_text", "up", "up"}, {"lower_flag_text", "", "low"}};
    EXPECT_EQ(*seen, expected);
    EXPECT_EQ(c->getUpperFlagText(), "up");
    EXPECT_EQ(c->getLowerFlagText(), "low");
}

TEST(ComponentBaseTest, RenamingReplacesTheUpperFlagTextAfterTheNameEvent) {
    auto c = AComponent::create<BasePiece>();
    c->setUpperFlagText("other");
    auto seen = listen(c);
    c->setName("Volume");
    ASSERT_EQ(seen->size(), 2u);
    EXPECT_EQ(seen->at(0).name, "name");
    // The old text "other" had been set by hand: a rename overwrites such a text and does not just
    // fill an empty one.
    EXPECT_EQ((*seen)[1], (TextChange{"upper_flag_text", "other", "Volume"}));
    EXPECT_EQ(c->getUpperFlagText(), "Volume");
    // The cast selects the getName of ViewObject, which has to agree with the name set through the
    // component.
    EXPECT_EQ(static_cast<gwl::gui::ViewObject&>(*c).getName(), "Volume");
}

TEST(ComponentBaseTest, CompletionFillsOnlyAnEmptyUpperFlagTextAndDropsTheLayout) {
    auto c = AComponent::create<BasePiece>();
    EXPECT_EQ(c->getUpperFlagText(), "");
    EXPECT_FALSE(c->getLayout());
    c->AContainer::setName("plain");  // the toolkit's own: the flag text stays
    c->postConstructor();
    EXPECT_EQ(c->getUpperFlagText(), "plain");
    c->setUpperFlagText("kept");
    // The name is still "plain" here. A second completion leaves "kept" alone because the flag
    // text is no longer empty.
    c->postConstructor();
    EXPECT_EQ(c->getUpperFlagText(), "kept");
}

TEST(ComponentBaseTest, TheLocalCentreIsHalfTheSize) {
    auto c = AComponent::create<BasePiece>();
    c->setBounds(Rectangle(300, 400, 50, 30));
    // The position 300, 400 plays no part: 50 / 2 = 25 and 30 / 2 = 15, measured from the
    // component's own corner.
    EXPECT_EQ(c->getLocalCenter(), Point2D(25, 15));
    c->setTypeId("gwl.gui.io.Output");
    EXPECT_EQ(c->getTypeId(), "gwl.gui.io.Output");
}

class BaseRecordUI : public tarsel::glint::components::ui::AComponentUI {
public:
    static std::shared_ptr<BaseRecordUI> create() { return std::make_shared<BaseRecordUI>(); }
};

class BaseLookAndFeel : public tarsel::glint::components::ui::ALookAndFeel {
public:
    // The registration happens here and not on construction, so an instance whose install was
    // never called knows no delegates.
    void install() override { registerComponentUI<GwlComponent, BaseRecordUI>(); }
};

TEST(ComponentBaseTest, TheDelegateIsTheOneOfExactlyTheClass) {
    auto lookAndFeel = std::make_shared<BaseLookAndFeel>();
    lookAndFeel->install();
    auto c = AComponent::create<BasePiece>();
    EXPECT_TRUE(std::dynamic_pointer_cast<BaseRecordUI>(c->createUI(lookAndFeel)));
    // Without a look and feel the result is an empty pointer, not a failure.
    EXPECT_FALSE(c->createUI(nullptr));
    auto empty = std::make_shared<BaseLookAndFeel>();  // nothing registered
    EXPECT_FALSE(c->createUI(empty));
}

TEST(ComponentBaseTest, TheControllerIsThereBeforeOneIsInstalledAndTheInstalledOneAfter) {
    auto idle = gwl::gui::GwlControl::instance();
    ASSERT_TRUE(idle);
    idle->removeComponents(nullptr, nullptr);  // does nothing
    {
        // The recording controller is the installed one only while this object lives; the end of
        // the block brings the idle one back, which the last check relies on.
        gwl::gui::testkit::RecordedControl recorded;
        EXPECT_EQ(gwl::gui::GwlControl::instance(), recorded.control);
        gwl::gui::GwlControl::instance()->removeComponents(nullptr, AComponent::create<BasePiece>());
        EXPECT_EQ(recorded.control->removals.size(), 1u);
    }
    EXPECT_EQ(gwl::gui::GwlControl::instance(), idle);
}

}  // namespace
