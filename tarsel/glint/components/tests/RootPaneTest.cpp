// ctest-label: subsystem-12
// The root pane: what a new one holds, its layout and sizes, content panes, its surface and the
// look and feel the UI manager keeps for it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "tarsel/com/Exception.h"
#include "tarsel/glint/CairoGlintFactory.h"
#include "tarsel/glint/ColorRGBA.h"
#include "tarsel/glint/components/BorderLayout.h"
#include "tarsel/glint/components/Panel.h"
#include "tarsel/glint/components/RootPane.h"
#include "tarsel/glint/components/ui/UIManager.h"
#include "tarsel/glint/components/ui/basic/BasicLookAndFeel.h"
#include "tarsel/glint/components/ui/basic/BasicPanelUI.h"

namespace {

using namespace tarsel::glint;
using namespace tarsel::glint::components;
using tarsel::com::events::PropertyChanged;
using tarsel::com::exceptions::IllegalArgumentException;

/// A content pane of fixed sizes.
class Sized : public Panel {
public:
    // The sizes are public and plain, so a test can change them after the pane is installed; the
    // getters below return whatever they hold at the time of the call.
    Dimension preferred{120, 80}, minimum{10, 20}, maximum{300, 400};
    Dimension getPreferredSize() override { return preferred; }
    Dimension getMinimumSize() override { return minimum; }
    Dimension getMaximumSize() override { return maximum; }

protected:
    friend class AComponent;
    // Being protected, the constructor can't be used by a test body, which gets its pane from
    // AComponent::create<Sized>() instead.
    Sized() = default;
};

TEST(RootPaneTest, ANewRootPaneHoldsItsContentPaneColoursLayoutAndLookAndFeel) {
    auto root = RootPane::create();
    EXPECT_EQ(root->getName(), "RootPane");
    EXPECT_EQ(root->getBackgroundColor(), ColorRGBA("AliceBlue"));
    EXPECT_EQ(root->getForegroundColor(), ColorRGBA(0, 0, 0, 1));
    EXPECT_TRUE(std::dynamic_pointer_cast<RootPane::RootLayout>(root->getLayout()));
    // RootLayout answers with this general text while BorderLayout gives its own name, so the cast
    // above, not the string, tells which layout it is.
    EXPECT_EQ(root->getLayout()->toString(), "ALayoutManager");
    std::shared_ptr<AContainer> content = root->getContentPane();
    ASSERT_TRUE(content);
    EXPECT_EQ(content->getName(), "RootPane conetent pane");
    EXPECT_EQ(root->getComponentCount(), 1u);
    EXPECT_EQ(root->getComponent(0), content);
    auto border = std::dynamic_pointer_cast<BorderLayout>(content->getLayout());
    ASSERT_TRUE(border);
    EXPECT_EQ(border->toString(), "BorderLayout");
    // The basic look and feel is kept for the root pane and gave the content pane its delegate.
    EXPECT_TRUE(std::dynamic_pointer_cast<ui::basic::BasicLookAndFeel>(root->getLookAndFeel()));
    EXPECT_TRUE(std::dynamic_pointer_cast<ui::basic::BasicPanelUI>(content->getUI()));
    EXPECT_FALSE(root->getUI());  // none of its own
    // The pane has been put in no window or parent here, and these three still hold.
    EXPECT_TRUE(root->isShowing());
    EXPECT_TRUE(root->isDisplayable());
    EXPECT_TRUE(root->isValidateRoot());
}

TEST(RootPaneTest, TheContentPaneFillsTheRootPaneAndTheSizesFollowIt) {
    auto root = RootPane::create();
    root->setBounds(Rectangle(0, 0, 400, 300));
    // The content pane's bounds are read only after validate(); setBounds() alone isn't relied on
    // to lay it out.
    root->validate();
    EXPECT_EQ(root->getContentPane()->getBounds(), Rectangle(0, 0, 400, 300));

    auto sized = AComponent::create<Sized>();
    root->setContentPane(sized);
    // The reference stays good because the root pane keeps this layout for the whole test.
    auto& layout = *root->getLayout();
    struct Case {
        Dimension preferred, maximum;
        Dimension wantPreferred, wantMaximum;
    };
    // Only widths go below 0: the second row turns -5 x 80 into 0 x 80, while the heights pass
    // unchanged. Nothing here fixes what a negative height gives.
    const Case cases[] = {
        {{120, 80}, {300, 400}, {120, 80}, {300, 400}},
        {{-5, 80}, {-7, 400}, {0, 80}, {0, 400}},  // widths below 0 count as 0
    };
    for (const Case& c : cases) {
        // No validate() follows the change, so the layout has to ask the pane anew at each query.
        // A preferred size remembered from the first row would give 120 x 80 where 0 x 80 is
        // wanted.
        sized->preferred = c.preferred;
        sized->maximum = c.maximum;
        EXPECT_EQ(layout.preferredLayoutSize(root), c.wantPreferred);
        EXPECT_EQ(layout.maximumLayoutSize(root), c.wantMaximum);
    }
    EXPECT_EQ(layout.minimumLayoutSize(root), Dimension(10, 20));
    EXPECT_EQ(static_cast<double>(layout.getLayoutAlignmentX(root)), 0.0);
    EXPECT_EQ(static_cast<double>(layout.getLayoutAlignmentY(root)), 0.0);
}

TEST(RootPaneTest, ContentPanesAreReplacedButNeverEmpty) {
    auto root = RootPane::create();
    std::shared_ptr<AContainer> first = root->getContentPane();
    // Caught by hand so that the message can be compared too. ADD_FAILURE is reached only if
    // nothing was thrown.
    try {
        root->setContentPane(nullptr);
        ADD_FAILURE();
    } catch (const IllegalArgumentException& e) {
        EXPECT_STREQ(e.what(), "contentPane cannot be set to null.");
    }
    // The refused call must leave the old pane in place, so null has to be rejected before
    // anything is changed.
    EXPECT_EQ(root->getContentPane(), first);
    auto second = Panel::create();
    root->setContentPane(second);
    EXPECT_EQ(root->getContentPane(), second);
    EXPECT_EQ(root->getComponentCount(), 2u);  // the first one stays a child
    root->setBounds(Rectangle(0, 0, 50, 60));
    root->validate();
    // With two children present, the layout must give the full area to the current content pane,
    // not merely to the one that was added first.
    EXPECT_EQ(second->getBounds(), Rectangle(0, 0, 50, 60));
}

TEST(RootPaneTest, EverySurfaceIsAnnouncedAndAContextIsThereWithoutOne) {
    auto root = RootPane::create();
    std::vector<std::string> names;
    auto connection =
        root->propertyEvents().addEventListener([&](void*, const PropertyChanged& e) { names.push_back(e.name); });
    // The listener is already attached, so the two entries expected below also show that making
    // this context announces no property change.
    EXPECT_TRUE(root->getDrawContext());  // on a recording surface
    std::shared_ptr<ISurface> surface = CairoGlintFactory::getInstance().createImageSurface(20, 10);
    root->setSurface(surface);
    root->setSurface(surface);  // the same again: announced again
    EXPECT_EQ(names, (std::vector<std::string>{"surface", "surface"}));
    EXPECT_EQ(root->getSurface(), surface);
    EXPECT_TRUE(root->getDrawContext());
    // The listener writes to names, which is destroyed before root; disconnecting first keeps a
    // late event from reaching a dead vector.
    connection.disconnect();
}

TEST(BasicLookAndFeelTest, DefaultsArePutOnceAndTheDelegatesOfLabelAndPanelRegistered) {
    // The manager's properties outlive a single test, so this one starts from an empty state, and
    // the reset at the end keeps the 7 put below from later tests.
    ui::UIManager::reset();
    auto first = ui::basic::BasicLookAndFeel::create();
    ui::UIManager& m = ui::UIManager::getInstance();
    // Each variable starts at something other than the expected value. getProperty leaves it
    // untouched when it can read nothing, so a match proves that a value was found.
    bool installed = false;
    m.getProperty("BasicLookAndFeel.installed", installed);
    EXPECT_TRUE(installed);
    Coordinate range = 0;
    m.getProperty("Knob.range", range);
    EXPECT_EQ(static_cast<double>(range), 200.0);
    double plain = -1;
    m.getProperty("Knob.range", plain);  // stored as a Coordinate: a double reads nothing
    EXPECT_EQ(plain, -1.0);
    long duration = 0;
    m.getProperty("ColumnBrowser.scrollanimation.duration", duration);
    EXPECT_EQ(duration, 350);
    svg::graphicElements::Style disabled;
    m.getProperty("Button.disabled", disabled);
    EXPECT_EQ(disabled.getFontFamily(), "arial");
    EXPECT_EQ(disabled.getFontSize(), 11.0);
    EXPECT_EQ(disabled.getFontSlant(), Font::SLANT_ITALIC);
    EXPECT_EQ(disabled.getStrokeWidth(), 2.0);
    svg::graphicElements::Style selection;
    m.getProperty("List.selectionStyle", selection);
    // Stops the test here when there is no pattern, since the next line dereferences it.
    ASSERT_TRUE(selection.getFillPattern());
    EXPECT_EQ(selection.getFillPattern()->getColor(), ColorRGBA(0, 0, 1, 0.5));

    // A second one leaves what another look and feel put in between.
    m.putProperty("Knob.range", Coordinate(7));
    // Only the effect on the manager matters, so the result is dropped. Defaults put a second time
    // would bring back 200; range also still holds 200 from the first read, so a read that found
    // nothing would fail as well.
    ui::basic::BasicLookAndFeel::create();
    m.getProperty("Knob.range", range);
    EXPECT_EQ(static_cast<double>(range), 7.0);

    EXPECT_TRUE(first->getUI<Panel>());
    EXPECT_NE(first->getUI<Panel>(), first->getUI<Panel>());  // a new delegate each time
    // A type with no registered delegate gives an empty result, not an exception, which fits the
    // root pane having no UI of its own.
    EXPECT_FALSE(first->getUI<RootPane>());
    ui::UIManager::reset();
}

}  // namespace
