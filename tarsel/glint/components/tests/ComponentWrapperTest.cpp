// ctest-label: subsystem-19
// A component that shows one SVG element: its making, bounds from the element's box in the
// parent's coordinates (also for a rectangle drawn up and to the left), painting in place with
// its own style, and no layout work.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "tarsel/glint/ColorRGBA.h"
#include "tarsel/glint/components/ComponentWrapper.h"
#include "tarsel/glint/components/Panel.h"
#include "tarsel/glint/svg/Units.h"
#include "tarsel/glint/svg/graphicElements/Shapes.h"
#include "tarsel/glint/svg/graphicElements/Style.h"
#include "tarsel/glint/testing/PixelHelpers.h"

namespace ComponentWrapperTest {

using tarsel::glint::ColorRGBA;
using tarsel::glint::Point2D;
using tarsel::glint::Rectangle;
using tarsel::glint::components::ComponentWrapper;
using tarsel::glint::components::Panel;
using tarsel::glint::svg::graphicElements::Rect;
using tarsel::glint::svg::graphicElements::Style;
using tarsel::glint::svg::units::Unit;
using tarsel::glint::testing::Canvas;
using tarsel::glint::testing::Pixel;

using Band = ComponentWrapper<Rect>;

void place(const std::shared_ptr<Band>& band, double x, double y, double width, double height) {
    const std::shared_ptr<Rect> r = band->getElement();
    r->x = Unit(x, Unit::PIXEL);
    r->y = Unit(y, Unit::PIXEL);
    r->width = Unit(width, Unit::PIXEL);
    r->height = Unit(height, Unit::PIXEL);
    band->updateBounds();
}

TEST(ComponentWrapperTest, CreateGivesANamedWrapperWithItsOwnElementAndAnEmptyStyle) {
    auto band = Band::create();
    EXPECT_EQ(band->getName(), "Unnamed ComponentWrapper");
    ASSERT_TRUE(band->getElement());
    EXPECT_EQ(band->getElement(), band->getElement());
    EXPECT_NE(band->getElement(), Band::create()->getElement());
    EXPECT_EQ(band->getPtr(), band);
    EXPECT_FALSE(band->getParent());
    EXPECT_TRUE(std::isinf(band->getStyle().getStrokeWidth())) << "every property unset";
    EXPECT_FALSE(band->getStyle().getStrokePattern());
    EXPECT_FALSE(band->getStyle().getFillPattern());
}

TEST(ComponentWrapperTest, BoundsAreTheElementsBoxWhicheverWayItIsDrawn) {
    auto band = Band::create();
    place(band, 10, 20, 30, 40);
    const Rectangle forward = band->getBounds();
    // The box holds the outline with its stroke, the same margin on every side.
    const double margin = 10 - forward.x;
    EXPECT_GT(margin, 0);
    EXPECT_LE(margin, 2);
    EXPECT_DOUBLE_EQ(20 - forward.y, margin);
    EXPECT_DOUBLE_EQ(forward.width, 30 + 2 * margin);
    EXPECT_DOUBLE_EQ(forward.height, 40 + 2 * margin);

    // Dragged up and to the left of (40, 60): negative sizes, the same box.
    place(band, 40, 60, -30, -40);
    EXPECT_EQ(band->getBounds(), forward);

    // Just pressed: an empty rectangle draws nothing, so its box is empty too.
    place(band, 100, 50, 0, 0);
    EXPECT_EQ(band->getBounds().width, 0);
    EXPECT_EQ(band->getBounds().height, 0);
}

TEST(ComponentWrapperTest, TheStyleIsCopied) {
    auto band = Band::create();
    Style style;
    style.setStrokeWidth(3);
    band->setStyle(style);
    style.setStrokeWidth(7);
    EXPECT_EQ(band->getStyle().getStrokeWidth(), 3);
}

TEST(ComponentWrapperTest, PaintsTheElementInPlaceWithItsStyle) {
    auto band = Band::create();
    place(band, 20, 10, 30, 20);
    Style style;
    style.setStrokeColor(ColorRGBA(1, 0, 0, 1));
    style.setStrokeWidth(2);
    style.setFillColor(ColorRGBA(0, 0, 1, 1));
    band->setStyle(style);

    // The parent hands its context moved to the component's location.
    Canvas canvas(80, 60);
    canvas.ctx->translate(band->getLocation());
    canvas.ctx->setStrokeWidth(5);
    band->paintComponent(canvas.ctx);

    EXPECT_EQ(canvas.at(20, 20), tarsel::glint::testing::RED) << "left edge where the parent has it";
    EXPECT_EQ(canvas.at(35, 10), tarsel::glint::testing::RED) << "top edge";
    EXPECT_EQ(canvas.at(35, 20), tarsel::glint::testing::BLUE) << "inside, filled";
    EXPECT_EQ(canvas.at(60, 20), tarsel::glint::testing::TRANSPARENT) << "outside";
    EXPECT_EQ(canvas.at(5, 5), tarsel::glint::testing::TRANSPARENT);
    // The style and the shift stay inside the paint.
    EXPECT_EQ(canvas.ctx->getStrokeWidth(), 5);
}

TEST(ComponentWrapperTest, InvalidationDoesNotReachTheParent) {
    auto parent = Panel::create();
    auto band = Band::create();
    parent->add(band);
    parent->validate();
    ASSERT_TRUE(parent->isValid());
    band->invalidate();
    EXPECT_TRUE(parent->isValid());
}

}  // namespace ComponentWrapperTest
