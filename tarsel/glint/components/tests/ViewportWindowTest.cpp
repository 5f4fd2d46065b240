// ctest-label: subsystem-11
// A viewport in scroll mode 2 on a headless window: a scroll by less than the extent copies what
// stays visible and paints only the uncovered strip, and afterwards the viewport shows exactly what
// a full repaint of the view at the new position shows.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "tarsel/glint/IDrawContext.h"
#include "tarsel/glint/components/Viewport.h"
#include "tarsel/glint/components/testing/WindowRig.h"

namespace {

using namespace tarsel::glint;
using namespace tarsel::glint::components;

/// Bands of 5 pixels in colours of their own, each with a black mark at a place of its own;
/// remembers the clip of its last paint.
class Stripes : public AComponent {
public:
    Rectangle lastClip;
    int paints = 0;

    void draw(std::shared_ptr<IDrawContext> context) override {
        ++paints;
        lastClip = context->clipExtents();
        const int first = std::max(0, static_cast<int>(lastClip.y / 5));
        const int last =
            std::min(static_cast<int>(getHeight() / 5), static_cast<int>((lastClip.y + lastClip.height) / 5) + 1);
        for (int i = first; i < last; ++i) {
            context->setFillColor(ColorRGBA((i * 37 % 256) / 255.0, (i * 91 % 256) / 255.0, (i * 53 % 256) / 255.0, 1));
            context->rect(Rectangle(0, i * 5, getWidth(), 5));
            context->fill();
            context->setFillColor(ColorRGBA(0, 0, 0, 1));
            context->rect(Rectangle(i * 13 % 180, i * 5, 20, 3));
            context->fill();
        }
    }

protected:
    friend class AComponent;
    Stripes() = default;
};

struct ViewportWindowTest : ::testing::Test {
    ViewportWindowTest() {
        auto window = rig.makeWindow(Rectangle(0, 0, 300, 200));
        viewport = Viewport::create();
        viewport->setScrollMode(Viewport::BACKING_STORE_MODE);
        viewport->setBounds(10, 10, 200, 100);
        view = AComponent::create<Stripes>();
        view->setPreferredSize(Dimension(200, 2000));
        viewport->setView(view);
        window->getContentPane()->add(viewport);
        rig.show();
    }

    /// The viewport's pixels as the window shows them.
    std::vector<std::uint32_t> shown() { return rig.pixels(Rectangle(10, 10, 200, 100)); }
    void scrollTo(double y) {
        viewport->setViewPosition(Point2D(0, y));
        rig.settle();
    }

    tarsel::glint::components::testing::WindowRig rig{tarsel::glint::components::testing::WindowRig::Screen::Headless};
    std::shared_ptr<Viewport> viewport;
    std::shared_ptr<Stripes> view;
};

TEST_F(ViewportWindowTest, AScrollPaintsOnlyTheUncoveredStrip) {
    ASSERT_TRUE(viewport->getBackingStoreImage());
    ASSERT_EQ(view->getSize(), Dimension(200, 2000));
    scrollTo(7);
    EXPECT_EQ(view->lastClip.height, 7);
    EXPECT_EQ(view->lastClip.y, 100);  // below the 93 rows that moved up
    scrollTo(4);
    EXPECT_EQ(view->lastClip.height, 3);
    EXPECT_EQ(view->lastClip.y, 4);
    scrollTo(400);  // the whole extent and more: painted whole
    EXPECT_EQ(view->lastClip.height, 100);
}

TEST_F(ViewportWindowTest, AfterBlitsTheViewportShowsWhatAFullRepaintShows) {
    for (double y : {7.0, 19.0, 4.0, 60.0, 150.0, 149.0, 99.0}) scrollTo(y);
    const std::vector<std::uint32_t> blitted = shown();
    viewport->setScrollMode(Viewport::BLIT_MODE);
    viewport->redraw();
    rig.settle();
    EXPECT_EQ(view->lastClip.height, 100);
    const std::vector<std::uint32_t> repainted = shown();
    ASSERT_EQ(blitted.size(), repainted.size());
    std::size_t differing = 0;
    for (std::size_t i = 0; i < blitted.size(); ++i) differing += blitted[i] != repainted[i];
    EXPECT_EQ(differing, 0u);
    // The first band shown is band 19 (99 / 5), its colour at the top-left corner.
    const std::uint32_t top = repainted[0];
    EXPECT_EQ(top, static_cast<std::uint32_t>((19 * 37 % 256) << 16 | (19 * 91 % 256) << 8 | (19 * 53 % 256)));
}

}  // namespace
