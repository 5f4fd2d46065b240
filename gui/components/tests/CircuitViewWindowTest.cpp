// ctest-label: subsystem-19
// The circuit view in a headless window of 1280 × 800: our background's pattern where the pattern
// and the parallax put it, before and after a scroll, and the built-in background when the style
// has none. Both pictures are written next to the build as circuit-view-*.png.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "gui/components/GwlCircuidView.h"
#include "gui/testing/CircuitViewRig.h"
#include "tarsel/glint/ISurface.h"
#include "tarsel/glint/components/Viewport.h"
#include "tarsel/glint/components/testing/WindowRig.h"
#include "tarsel/glint/components/windowImpl/AWindowImpl.h"
#include "tarsel/glint/components/windowImpl/HeadlessBackend.h"

namespace {

using gwl::gui::testkit::CircuitViewRig;
using tarsel::glint::Point2D;
using tarsel::glint::Rectangle;
using tarsel::glint::components::testing::WindowRig;

// The colours of our background's tiles of 120 (styles/default/bg.svg): the square of 12 in the
// corner, the quarter that holds it and the quarter opposite (lighter), the other two quarters.
constexpr std::uint32_t tileSquare = 0x3a5a74, tileLight = 0x1b2733, tileDark = 0x17212b;
// The built-in background's tile colour.
constexpr std::uint32_t builtInTile = 0x002050;

struct CircuitViewWindowTest : ::testing::Test {
    /// Shows a view filling a window of 1280 × 800.
    std::shared_ptr<gwl::gui::components::GwlCircuidView> show(CircuitViewRig& viewRig) {
        auto window = rig.makeWindow(Rectangle(0, 0, 1280, 800));
        auto view = viewRig.makeView();
        view->setBounds(Rectangle(0, 0, 1280, 800));
        window->getContentPane()->add(view);
        EXPECT_TRUE(rig.show());
        return view;
    }
    void save(const std::string& name) {
        void* handle = rig.window()->getWindowImpl()->getNativeHandle();
        const std::string path = std::string(GRIDWELL_BINARY_DIR) + "/" + name;
        EXPECT_EQ(rig.headless()->windowImage(handle)->writeToPng(path), 0) << path;
    }

    WindowRig rig{WindowRig::Screen::Headless};
};

TEST_F(CircuitViewWindowTest, OurPatternScrollsOneAndAHalfTimesAsFastAsTheCircuit) {
    CircuitViewRig viewRig;
    auto view = show(viewRig);
    // At the view position 5000 the pattern is shifted by 7500: 60 into a tile of 120, so the
    // corner squares lie at 60 .. 72 in each tile of the window.
    EXPECT_EQ(rig.pixel(426, 426), tileSquare);
    EXPECT_EQ(rig.pixel(366, 426), tileDark);
    EXPECT_EQ(rig.pixel(366, 366), tileLight);
    save("circuit-view-ours.png");
    // 40 to the right moves the pattern by 60 along x: the squares now lie at 0 .. 12 across and
    // still at 60 .. 72 down.
    view->getViewport()->setViewPosition(Point2D(5040, 5000));
    rig.settle();
    EXPECT_EQ(rig.pixel(366, 426), tileSquare);
    EXPECT_EQ(rig.pixel(426, 426), tileDark);
    EXPECT_EQ(rig.pixel(426, 366), tileLight);
    save("circuit-view-ours-scrolled.png");
}

TEST_F(CircuitViewWindowTest, WithoutBgSvgTheBuiltInBackgroundShows) {
    CircuitViewRig viewRig(CircuitViewRig::Background::Missing);
    show(viewRig);
    EXPECT_EQ(viewRig.dialogs().shown.size(), 1u);
    EXPECT_EQ(rig.pixel(225, 225), builtInTile);
    save("circuit-view-built-in.png");
}

}  // namespace
