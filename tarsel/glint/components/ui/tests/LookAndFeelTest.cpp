// ctest-label: subsystem-13
#include <gtest/gtest.h>

#include "tarsel/glint/CairoGlintFactory.h"
#include "tarsel/glint/components/AComponent.h"
#include "tarsel/glint/components/ui/ALookAndFeel.h"
#include "tarsel/glint/components/ui/IButtonUI.h"
#include "tarsel/glint/components/ui/UIManager.h"
#include "tarsel/glint/components/ui/basic/BasicPanelUI.h"
#include "tarsel/glint/testing/RecordingDrawContext.h"

namespace {

using namespace tarsel::glint;
using namespace tarsel::glint::components;
using namespace tarsel::glint::components::ui;
using tarsel::glint::testing::RecordingDrawContext;

/// A component class with a delegate of its own class.
class Widget : public AComponent {
public:
    std::shared_ptr<AComponentUI> createUI(std::shared_ptr<ALookAndFeel> laf) override { return laf->getUI<Widget>(); }
};
/// A subclass without createUI of its own.
class SubWidget : public Widget {};

class WidgetUI : public AComponentUI {
public:
    static std::shared_ptr<WidgetUI> create() { return std::make_shared<WidgetUI>(); }
};
class OtherWidgetUI : public IButtonUI {
public:
    static std::shared_ptr<OtherWidgetUI> create() { return std::make_shared<OtherWidgetUI>(); }
};

class TestLookAndFeel : public ALookAndFeel {
public:
    void install() override { registerComponentUI<Widget, WidgetUI>(); }
};

class LookAndFeelTest : public ::testing::Test {
protected:
    void SetUp() override { UIManager::reset(); }
    void TearDown() override { UIManager::reset(); }
};

TEST_F(LookAndFeelTest, LookupIsByTheExactClass) {
    auto laf = std::make_shared<TestLookAndFeel>();
    laf->install();
    EXPECT_NE(std::dynamic_pointer_cast<WidgetUI>(laf->getUI<Widget>()), nullptr);
    EXPECT_EQ(laf->getUI<SubWidget>(), nullptr);
    // Every call makes a delegate of its own.
    EXPECT_NE(laf->getUI<Widget>(), laf->getUI<Widget>());
    // A subclass without createUI of its own gets its ancestor's delegate.
    auto sub = AComponent::create<SubWidget>();
    sub->installLookAndFeel(laf);
    EXPECT_NE(std::dynamic_pointer_cast<WidgetUI>(sub->getUI()), nullptr);
}

TEST_F(LookAndFeelTest, ALaterRegistrationReplacesTheCreator) {
    auto laf = std::make_shared<TestLookAndFeel>();
    laf->install();
    laf->registerComponentUI<Widget, OtherWidgetUI>();
    EXPECT_NE(std::dynamic_pointer_cast<OtherWidgetUI>(laf->getUI<Widget>()), nullptr);
    EXPECT_EQ(laf->dump(), "(anonymous namespace)::Widget => (anonymous namespace)::OtherWidgetUI\n");
}

TEST_F(LookAndFeelTest, DumpOfAnEmptyTableIsEmpty) {
    TestLookAndFeel laf;
    EXPECT_EQ(laf.dump(), "");
    laf.registerComponentUI<Widget, basic::BasicPanelUI>();
    EXPECT_EQ(laf.dump(), "(anonymous namespace)::Widget => tarsel::glint::components::ui::basic::BasicPanelUI\n");
}

TEST_F(LookAndFeelTest, AUserDelegateIsKeptUntilClearUI) {
    auto laf = std::make_shared<TestLookAndFeel>();
    laf->install();
    auto w = AComponent::create<Widget>();
    auto mine = OtherWidgetUI::create();
    w->setUserUI(mine);
    w->installLookAndFeel(laf);
    EXPECT_EQ(w->getUI(), mine);
    w->clearUI();
    w->installLookAndFeel(laf);
    EXPECT_NE(std::dynamic_pointer_cast<WidgetUI>(w->getUI()), nullptr);
}

TEST_F(LookAndFeelTest, WithoutACreatorTheOldDelegateStays) {
    auto empty = std::make_shared<TestLookAndFeel>();  // install not run: no creators
    auto laf = std::make_shared<TestLookAndFeel>();
    laf->install();
    auto w = AComponent::create<Widget>();
    w->installLookAndFeel(laf);
    auto first = w->getUI();
    ASSERT_NE(first, nullptr);
    w->installLookAndFeel(empty);
    w->installLookAndFeel(nullptr);
    EXPECT_EQ(w->getUI(), first);
}

TEST_F(LookAndFeelTest, TypedReadsFindOnlyTheExactType) {
    UIManager& m = UIManager::getInstance();
    EXPECT_EQ(m.findProperty("never.put"), nullptr);
    double d = 7;
    m.getProperty("never.put", d);
    EXPECT_EQ(d, 7);
    m.putProperty("Box.length", Coordinate(3.5));
    m.getProperty("Box.length", d);  // a Coordinate is not a double
    EXPECT_EQ(d, 7);
    Coordinate c;
    m.getProperty("Box.length", c);
    EXPECT_EQ(static_cast<double>(c), 3.5);
    m.putProperty("Box.text", std::string("x"));
    m.putProperty("Box.text", true);  // replaces the box, whatever its type
    std::string text = "kept";
    m.getProperty("Box.text", text);
    EXPECT_EQ(text, "kept");
    bool b = false;
    m.getProperty("Box.text", b);
    EXPECT_TRUE(b);
}

int cachedWidth(int defaultValue) { return getUIPropertyCached(int, "Test.width", defaultValue); }
int otherSiteWidth(int defaultValue) { return getUIPropertyCached(int, "Test.width", defaultValue); }

TEST_F(LookAndFeelTest, CachedReadsRefreshWhenTheCounterMoves) {
    UIManager& m = UIManager::getInstance();
    EXPECT_EQ(cachedWidth(10), 10);  // first call, key missing: the default
    EXPECT_EQ(cachedWidth(99), 10);  // later defaults are ignored
    m.putProperty("Test.width", 20);
    EXPECT_EQ(cachedWidth(10), 10);     // the counter did not move
    EXPECT_EQ(otherSiteWidth(30), 20);  // another site reads on its first call
    ++UIManager::installationCounter;
    EXPECT_EQ(cachedWidth(10), 20);
    m.putProperty("Test.width", 2.5);  // another type counts as absent
    ++UIManager::installationCounter;
    EXPECT_EQ(cachedWidth(10), 20);
    UIManager::reset();
    EXPECT_EQ(UIManager::installationCounter, 0);
    EXPECT_EQ(m.findProperty("Test.width"), nullptr);
    // A reset starts every site over from the default of its first call, as in a fresh process:
    // the value of the emptied table is not kept.
    EXPECT_EQ(cachedWidth(99), 10);
    UIManager::reset();
    m.putProperty("Test.width", 40);
    EXPECT_EQ(cachedWidth(10), 40);  // a reset makes every site read again
}

TEST_F(LookAndFeelTest, BaseDelegateAnswersNothingAndHitsItsBounds) {
    AComponentUI ui;
    auto c = AComponent::create<Widget>();
    c->setSize(10, 5);
    EXPECT_TRUE(ui.contains(c, Point2D(0, 0)));
    EXPECT_FALSE(ui.contains(c, Point2D(10, 2)));
    EXPECT_FALSE(ui.contains(c, Point2D(2, 5)));
    EXPECT_FALSE(ui.contains(c, Point2D(-0.5, 1)));
    EXPECT_FALSE(ui.contains(c, Point2D(std::nan(""), 1)));
    EXPECT_FALSE(ui.contains(nullptr, Point2D(1, 1)));
    EXPECT_EQ(ui.getBaseline(c, 10, 10), -1);
    EXPECT_EQ(ui.getPreferredSize(c), Dimension::unset());
    EXPECT_EQ(ui.getMinimumSize(c), Dimension::unset());
    EXPECT_EQ(ui.getMaximumSize(c), Dimension::unset());
}

TEST_F(LookAndFeelTest, UpdateFillsOnlyAnOpaqueComponentWithABackground) {
    auto c = AComponent::create<Widget>();
    c->setSize(30, 20);
    basic::BasicPanelUI ui;
    auto context = std::make_shared<RecordingDrawContext>();
    ui.update(context, c);  // not opaque
    EXPECT_TRUE(context->getCalls().empty());
    c->setOpaque(true);
    ui.update(context, c);  // opaque, no background anywhere: nothing to fill
    EXPECT_TRUE(context->getCalls().empty());
    c->setBackground(ColorRGBA(1, 0, 0, 1));
    ui.update(context, c);
    EXPECT_EQ(context->getCalls(),
              (std::vector<std::string>{"setFillPattern(ColorRGBA(1, 0, 0, 1))",
                                        "rect(Rectangle(Point2D(0, 0), Point2D(30, 20)))", "fill()"}));
}

TEST_F(LookAndFeelTest, WithoutAGlobalStyleTheUnsetStyleIsApplied) {
    auto c = AComponent::create<Widget>();
    AComponentUI ui;
    ui.installUI(c);
    EXPECT_TRUE(c->isFontSet());
    EXPECT_EQ(c->getFont().family, "undefined-glint-font");
    EXPECT_EQ(c->getFont().slant, -1);
    EXPECT_FALSE(c->isForegroundSet());
    EXPECT_FALSE(c->isBackgroundSet());
    auto own = AComponent::create<Widget>();
    own->setFont(Font("mono", 9, Font::SLANT_NORMAL, Font::WEIGHT_NORMAL));
    ui.installUI(own);
    EXPECT_EQ(own->getFont(), Font("mono", 9, Font::SLANT_NORMAL, Font::WEIGHT_NORMAL));
}

}  // namespace
