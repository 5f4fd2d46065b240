// ctest-label: subsystem-21
// The flag's delegate on a circuit view: its size from the target's texts (measured the way the
// delegate measures them, since fonts differ between machines), its place on the target's centre
// and how it follows a resize, new texts, a new target and the target's removal; clicks passing
// through it; the pole kept out of a node's core and reaching the centre of any other target
// (pixel probes); a text that is not valid UTF-8.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "gui/components/GwlCircuidView.h"
#include "gui/components/GwlConcreteConnection.h"
#include "gui/components/GwlConcreteProcessor.h"
#include "gui/components/GwlFlag.h"
#include "gui/components/ui/GwlFlagUI.h"
#include "gui/components/ui/GwlLookAndFeel.h"
#include "gui/components/ui/GwlNodeUI.h"
#include "gui/testing/CircuitViewRig.h"
#include "gui/testing/RecordingControl.h"
#include "tarsel/com/ArbitraryType.h"
#include "tarsel/glint/CairoGlintFactory.h"
#include "tarsel/glint/components/ui/UIManager.h"
#include "tarsel/glint/testing/PixelHelpers.h"

// Named, not anonymous: the folder's tests are compiled as one unit.
namespace flagUiTest {

using gwl::gui::components::GwlCircuidView;
using gwl::gui::components::GwlComponent;
using gwl::gui::components::GwlConcreteConnection;
using gwl::gui::components::GwlConcreteProcessor;
using gwl::gui::components::GwlFlag;
using gwl::gui::components::ui::GwlFlagUI;
using gwl::gui::components::ui::GwlLookAndFeel;
using gwl::gui::components::ui::GwlNodeUI;
using gwl::gui::testkit::CircuitViewRig;
using tarsel::glint::Point2D;
using tarsel::glint::Rectangle;
using tarsel::glint::components::AComponent;
using tarsel::glint::components::ui::UIManager;
using tarsel::glint::testing::Canvas;
using tarsel::glint::testing::paintLikeAWalk;
using tarsel::glint::testing::worstStep;
using Node = GwlConcreteProcessor<gwl::gui::components::processorTypes::Volume>;

class FlagUITest : public ::testing::Test {
protected:
    FlagUITest() {
        UIManager::reset();
        lookAndFeel = GwlLookAndFeel::create();
        view = rig.makeView();
    }

    /// A drawn node (core 25, 75 × 75) at the location, on the view.
    std::shared_ptr<Node> nodeAt(const Point2D& at, const std::string& upper) {
        auto node = Node::create();
        auto delegate = std::make_shared<GwlNodeUI>();
        delegate->setSelf(delegate);
        node->setUI(delegate);
        view->addComponent(node, 4.0f, false);
        node->setLocation(at);
        node->setUpperFlagText(upper);
        node->setLowerFlagText("");
        return node;
    }

    /// A flag on the target, added to the view as the creators do: target first, then the view.
    std::shared_ptr<GwlFlag> flagOn(const std::shared_ptr<GwlComponent>& target) {
        auto flag = GwlFlag::create();
        flag->setTarget(target);
        view->addComponent(flag, 1.0f, false);
        flag->setUI(GwlFlagUI::create());
        return flag;
    }

    static std::shared_ptr<GwlFlagUI> delegateOf(const std::shared_ptr<GwlFlag>& flag) {
        return std::dynamic_pointer_cast<GwlFlagUI>(flag->getUI());
    }

    /// A text measured as the flag measures it, in "GwlFlag.style".
    static Rectangle measured(const std::string& text) {
        tarsel::glint::IGlintFactory& factory = tarsel::glint::CairoGlintFactory::getInstance();
        auto context = factory.createContext(factory.createRecordingSurface());
        tarsel::glint::svg::graphicElements::Style style;
        UIManager::getInstance().getProperty("GwlFlag.style", style);
        style.intoContext(context);
        context->setStrokeWidth(0);
        Rectangle box = GwlFlagUI::measureText(context, text);
        // A text takes a whole line of the font, descenders included.
        if (box.width > 0) box.height = std::max(box.height, GwlFlagUI::lineHeight(context));
        return box;
    }

    /// Paints the flag as the toolkit does: at its location, inside a saved state.
    static void paintOn(Canvas& canvas, const std::shared_ptr<GwlFlag>& flag) {
        canvas.ctx->save();
        canvas.ctx->translate(Point2D(flag->getX(), flag->getY()));
        flag->getUI()->paint(canvas.ctx, flag);
        canvas.ctx->restore();
    }

    CircuitViewRig rig;
    std::shared_ptr<GwlLookAndFeel> lookAndFeel;
    std::shared_ptr<GwlCircuidView> view;
};

TEST_F(FlagUITest, TheFlagIsAsLargeAsItsTexts) {
    auto node = nodeAt({100, 100}, "Volume");
    auto flag = flagOn(node);
    const Rectangle upper = measured("Volume");
    ASSERT_GT(upper.width, 0);
    ASSERT_GT(upper.height, 0);
    EXPECT_EQ(measured(""), Rectangle(0, 0, 0, 0));
    // With an upper text of 60 wide and no lower text: 75 wide, a line and the pole high.
    EXPECT_DOUBLE_EQ(flag->getWidth(), 15 + upper.width);
    EXPECT_DOUBLE_EQ(flag->getHeight(), upper.height + 33);
    EXPECT_EQ(delegateOf(flag)->getPoleOffset(), Point2D(15, -30));
    EXPECT_EQ(delegateOf(flag)->getLineGap(), 3.0);

    const std::string longer = "a lower text longer than Volume";
    const Rectangle lower = measured(longer);
    ASSERT_GT(lower.width, upper.width);
    node->setLowerFlagText(longer);
    EXPECT_DOUBLE_EQ(flag->getWidth(), 15 + lower.width) << "the wider text sets the width";
    EXPECT_DOUBLE_EQ(flag->getHeight(), upper.height + lower.height + 33);

    int sizeEvents = 0;
    auto counting = flag->propertyEvents().addEventListener([&](void*, const tarsel::com::events::PropertyChanged& e) {
        if (e.name == AComponent::SIZE_PROPERTY) ++sizeEvents;
    });
    node->setLowerFlagText(longer);
    node->setUpperFlagText("Volume");
    EXPECT_EQ(sizeEvents, 0) << "a text set to its value is not measured again";
    counting.disconnect();
}

// A flag redrawn whole comes from its kept image while its texts and its target's place stay, and
// looks as drawn directly within one step of a channel; a new text draws anew.
TEST_F(FlagUITest, AFlagRedrawnWholeIsDrawnFromItsKeptImage) {
    auto node = nodeAt({100, 100}, "Volume");
    auto flag = flagOn(node);
    node->setLowerFlagText("0.500");
    Canvas scratch(8, 8);
    flag->getUI()->paint(scratch.ctx, flag);  // places it
    const auto paint = [&](const std::shared_ptr<tarsel::glint::IDrawContext>& on) { flag->getUI()->paint(on, flag); };
    const Point2D at(3.5, 2.25);
    const tarsel::glint::Dimension wider(flag->getWidth() + 1, flag->getHeight() + 1);
    Canvas direct(200, 100), first(200, 100), again(200, 100);
    paintLikeAWalk(direct, at, wider, paint);  // a clip wider than the flag: drawn directly
    paintLikeAWalk(first, at, flag->getSize(), paint);
    paintLikeAWalk(again, at, flag->getSize(), paint);
    EXPECT_EQ(delegateOf(flag)->getKeptDrawing().renderCount(), 1);
    // The pole's foot reaches beyond the flag: the wider clip shows more of it there.
    const Rectangle inside(5, 4, flag->getWidth() - 3, flag->getHeight() - 3);
    EXPECT_LE(worstStep(first, direct, inside), 1);
    EXPECT_LE(worstStep(again, direct, inside), 1);
    EXPECT_GT(direct.inkedPixels(), 100) << "the pole, the underline and the texts";

    node->setLowerFlagText("0.750");
    paintLikeAWalk(again, at, flag->getSize(), paint);
    EXPECT_EQ(delegateOf(flag)->getKeptDrawing().renderCount(), 2) << "a new lower text";
    node->setLocation(node->getX() + 5, node->getY());
    paintLikeAWalk(again, at, flag->getSize(), paint);
    EXPECT_EQ(delegateOf(flag)->getKeptDrawing().renderCount(), 2) << "the flag moves with its target";
    node->setUpperFlagText("Pan");
    paintLikeAWalk(again, at, flag->getSize(), paint);
    EXPECT_EQ(delegateOf(flag)->getKeptDrawing().renderCount(), 3) << "a new upper text";
}

TEST_F(FlagUITest, TheFlagStandsOnItsTargetsCentreAndFollowsAResize) {
    auto node = nodeAt({100, 100}, "Volume");
    auto flag = flagOn(node);
    EXPECT_TRUE(delegateOf(flag)->isPlacementPending());
    Canvas scratch(8, 8);
    flag->getUI()->paint(scratch.ctx, flag);
    EXPECT_FALSE(delegateOf(flag)->isPlacementPending());
    EXPECT_DOUBLE_EQ(flag->getX(), 137.5);
    EXPECT_DOUBLE_EQ(flag->getY() + flag->getHeight(), 137.5) << "the bottom-left corner on the centre";

    node->setBounds(Rectangle(300, 200, 100, 60));
    EXPECT_DOUBLE_EQ(flag->getX(), 350);
    EXPECT_DOUBLE_EQ(flag->getY() + flag->getHeight(), 230);
}

TEST_F(FlagUITest, ClicksPassThroughTheFlagToTheNodeBelow) {
    auto node = nodeAt({100, 100}, "Volume");
    auto flag = flagOn(node);
    Canvas scratch(8, 8);
    flag->getUI()->paint(scratch.ctx, flag);
    bool inactive = false;
    tarsel::com::getValue(flag->getClientProperty(GwlCircuidView::INACTIVE_PROPERTY), inactive);
    EXPECT_TRUE(inactive);
    const Point2D inBoth(140, 130);  // in the node's core and in the flag's rectangle
    ASSERT_TRUE(flag->getBounds().x < inBoth.x() && flag->getBounds().y < inBoth.y());
    EXPECT_EQ(view->getContentPane()->findComponentAt(inBoth, true), node);
}

TEST_F(FlagUITest, ThePoleStartsAtTheRimOfANodesCoreAndAtTheCentreOfAnythingElse) {
    auto node = nodeAt({100, 100}, "Volume");
    auto other = nodeAt({400, 100}, "Pan");
    auto connection = GwlConcreteConnection<gwl::gui::components::connectionTypes::IO>::create();
    connection->setSource(node);
    connection->setTarget(other);
    view->addComponent(connection, 5.0f, false);
    connection->setUpperFlagText("Volume");
    connection->setLowerFlagText("");
    struct Case {
        const char* what;
        std::shared_ptr<GwlComponent> target;
        bool inkNearTheCentre;
    };
    for (const Case& c : {Case{"a node", node, false}, Case{"no node", connection, true}}) {
        SCOPED_TRACE(c.what);
        auto flag = flagOn(c.target);
        Canvas scratch(8, 8);
        flag->getUI()->paint(scratch.ctx, flag);  // places it
        Canvas canvas(700, 300);
        paintOn(canvas, flag);
        const Rectangle target = c.target->getBounds();
        const Point2D centre(target.x + target.width / 2, target.y + target.height / 2);
        const Point2D corner(flag->getX(), flag->getY() + flag->getHeight());
        ASSERT_NEAR(corner.x(), centre.x(), 1e-9);
        ASSERT_NEAR(corner.y(), centre.y(), 1e-9);
        // The pole's first pixels above the centre, and farther up, outside any core.
        int nearCentre = 0;
        for (int y = static_cast<int>(corner.y()) - 6; y < static_cast<int>(corner.y()); ++y)
            for (int x = static_cast<int>(corner.x()); x < static_cast<int>(corner.x()) + 4; ++x)
                nearCentre += canvas.at(x, y).a;
        EXPECT_EQ(nearCentre > 0, c.inkNearTheCentre);
        int pole = 0;  // where the pole meets the underline, outside the core
        for (int y = static_cast<int>(flag->getY()) + 14; y < static_cast<int>(flag->getY()) + 19; ++y)
            for (int x = static_cast<int>(corner.x()) + 13; x < static_cast<int>(corner.x()) + 18; ++x)
                pole += canvas.at(x, y).a;
        EXPECT_GT(pole, 0);
        if (std::dynamic_pointer_cast<Node>(c.target)) {
            for (int y = 0; y < 300; ++y) {
                for (int x = 0; x < 700; ++x) {
                    if (std::hypot(x + 0.5 - centre.x(), y + 0.5 - centre.y()) < 24.2) {
                        ASSERT_EQ(canvas.at(x, y).a, 0) << "ink in the core at " << x << "," << y;
                    }
                }
            }
        }
        view->remove(flag);
    }
}

TEST_F(FlagUITest, ThePoleStartsAtTheCoresRimAndNoTextComesNearTheCoreSoNoClipIsSet) {
    // The texts stand above the underline's pole, 28 and more above the foot: only the pole
    // comes near a core of 25, and it starts at the rim without a clip, also without an upper text.
    struct Case {
        const char* upper;
        const char* lower;
        bool clipped;
    };
    for (const Case& c : {Case{"Volume", "", false}, Case{"Volume", "0.500", false}, Case{"", "0.500", false}}) {
        SCOPED_TRACE(::testing::Message() << c.upper << "/" << c.lower);
        auto node = nodeAt({100, 100}, c.upper);
        node->setLowerFlagText(c.lower);
        auto flag = flagOn(node);
        Canvas scratch(8, 8);
        flag->getUI()->paint(scratch.ctx, flag);  // places it
        // Painted as the toolkit does, but without the saved state around it: the clip it left
        // behind is what it set.
        Canvas canvas(400, 300);
        flag->getUI()->paint(canvas.ctx, flag);
        const Rectangle extents = canvas.ctx->clipExtents();
        if (c.clipped) {
            EXPECT_EQ(extents, Rectangle(0, 0, flag->getWidth(), flag->getHeight()));
        } else {
            EXPECT_EQ(extents, Rectangle(0, 0, 400, 300));
        }
        // Either way no ink in the core, and the pole's ink just outside it.
        const double h = flag->getHeight();
        const auto flagUi = std::dynamic_pointer_cast<gwl::gui::components::ui::GwlFlagUI>(flag->getUI());
        ASSERT_TRUE(flagUi);
        const double bendY = flagUi->getUnderlineY(), length = std::hypot(15, h - bendY);
        const Point2D nearRim(15 / length * 27, h - (h - bendY) / length * 27);
        int inCore = 0, atRim = 0;
        for (int y = 0; y < 300; ++y)
            for (int x = 0; x < 400; ++x) {
                if (std::hypot(x + 0.5, y + 0.5 - h) < 24.2) inCore += canvas.at(x, y).a;
                if (std::hypot(x + 0.5 - nearRim.x(), y + 0.5 - nearRim.y()) < 1.5) atRim += canvas.at(x, y).a;
            }
        EXPECT_EQ(inCore, 0);
        EXPECT_GT(atRim, 0);
        view->remove(flag);
        view->remove(node);
    }
}

TEST_F(FlagUITest, ANewTargetIsFollowedInsteadOfTheOld) {
    auto first = nodeAt({100, 100}, "Volume");
    auto second = nodeAt({400, 100}, "a much longer name of a node");
    auto flag = flagOn(first);
    const double firstWidth = flag->getWidth();
    flag->setTarget(second);
    EXPECT_DOUBLE_EQ(flag->getWidth(), 15 + measured("a much longer name of a node").width);
    const double secondWidth = flag->getWidth();
    ASSERT_GT(secondWidth, firstWidth);
    first->setLowerFlagText("a text that would widen the flag a lot if it were still followed");
    EXPECT_DOUBLE_EQ(flag->getWidth(), secondWidth);
    first->setBounds(Rectangle(0, 0, 75, 75));
    const Rectangle before = flag->getBounds();
    first->setBounds(Rectangle(10, 10, 75, 75));
    EXPECT_EQ(flag->getBounds(), before) << "the old target's moves are not followed";
    second->setBounds(Rectangle(500, 150, 75, 75));
    EXPECT_DOUBLE_EQ(flag->getX(), 537.5);
}

TEST_F(FlagUITest, TheTargetsRemovalTakesTheFlagAway) {
    const auto flagsOnPane = [&] {
        int flags = 0;
        for (const auto& reference : view->getContentPane()->getComponents())
            flags += std::dynamic_pointer_cast<GwlFlag>(reference.lock()) ? 1 : 0;
        return flags;
    };
    auto node = nodeAt({100, 100}, "Volume");
    std::weak_ptr<GwlFlag> watched = flagOn(node);
    ASSERT_EQ(flagsOnPane(), 1);
    view->remove(node);
    EXPECT_EQ(flagsOnPane(), 0);
    EXPECT_TRUE(watched.expired()) << "nothing else holds it";

    // The delegate's own handler, on a flag still on the view.
    auto other = nodeAt({300, 100}, "Pan");
    auto flag = flagOn(other);
    ASSERT_EQ(flagsOnPane(), 1);
    delegateOf(flag)->onTargetRemoving();
    EXPECT_EQ(flagsOnPane(), 0);
    EXPECT_FALSE(flag->getParentComponent());
    EXPECT_NO_THROW(delegateOf(flag)->onTargetRemoving()) << "a flag on no view: nothing";
}

TEST_F(FlagUITest, ATextThatIsNotUtf8IsMeasuredAndDrawn) {
    auto node = nodeAt({100, 100}, "Pl\xffug \xc3\xa9t\xc3");
    auto flag = flagOn(node);
    EXPECT_GT(flag->getWidth(), 15);
    Canvas scratch(8, 8);
    flag->getUI()->paint(scratch.ctx, flag);
    Canvas canvas(400, 300);
    paintOn(canvas, flag);
    int text = 0;
    for (int y = static_cast<int>(flag->getY()); y < static_cast<int>(flag->getY()) + 14; ++y)
        for (int x = static_cast<int>(flag->getX()) + 15; x < static_cast<int>(flag->getX() + flag->getWidth()); ++x)
            text += canvas.at(x, y).a > 0 ? 1 : 0;
    EXPECT_GT(text, 10) << "the upper text has ink";
}

TEST_F(FlagUITest, TheLookAndFeelGivesFlagsTheirDelegate) {
    auto made = lookAndFeel->getUI<GwlFlag>();
    auto delegate = std::dynamic_pointer_cast<GwlFlagUI>(made);
    ASSERT_TRUE(delegate);
    EXPECT_EQ(delegate->getPtr(), delegate);
    auto flag = GwlFlag::create();
    flag->setUI(made);
    EXPECT_EQ(delegate->getPoleOffset(), Point2D(0, 0)) << "no target: no offsets";
    EXPECT_EQ(delegate->getLineGap(), 0.0);
    EXPECT_EQ(delegate->getStyle().getFontSize(), 13);
}

}  // namespace flagUiTest
