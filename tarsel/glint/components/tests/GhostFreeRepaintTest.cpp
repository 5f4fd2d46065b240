// ctest-label: subsystem-12
// Repaints leave no ghosts: after each repaint of a component that does not cover its area (the
// basic knob turned through 36 positions, an SVG skin without a background whose elements are
// hidden and shown again), the window shows what a full paint of the same tree into a new buffer
// shows; and a repaint sends the window only what changed. Headless and on a private Xvfb.
#include <gtest/gtest.h>

#include <cairo.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tarsel/glint/CairoGlintFactory.h"
#include "tarsel/glint/CairoSurface.h"
#include "tarsel/glint/components/Knob.h"
#include "tarsel/glint/components/RootPane.h"
#include "tarsel/glint/components/SvgComponent.h"
#include "tarsel/glint/components/Window.h"
#include "tarsel/glint/components/testing/SvgSkins.h"
#include "tarsel/glint/components/testing/WindowRig.h"
#include "tarsel/glint/components/windowImpl/Win32BufferedDraw.h"
#include "tarsel/glint/components/windowImpl/Win32WindowImpl.h"
#include "tarsel/glint/components/windowImpl/WindowImpl.h"

namespace {

using namespace std::chrono_literals;
using namespace tarsel::glint;
using namespace tarsel::glint::components;
using tarsel::glint::components::testing::WindowRig;

constexpr int ghostWidth = 220, ghostHeight = 150;

/// The tree of the window painted whole into a new back buffer: what a new window would show.
std::vector<std::uint32_t> freshPaintOf(const std::shared_ptr<Window>& window) {
    const auto buffer = Win32BufferedDraw::createBackBuffer(ghostWidth, ghostHeight);
    window->getRootPane()->draw(CairoGlintFactory::getInstance().createContext(buffer));
    cairo_surface_t* image = dynamic_cast<CairoSurface*>(buffer.get())->getCairoSurface();
    cairo_surface_flush(image);
    std::vector<std::uint32_t> pixels;
    const unsigned char* data = cairo_image_surface_get_data(image);
    const int stride = cairo_image_surface_get_stride(image);
    for (int y = 0; y < ghostHeight; ++y)
        for (int x = 0; x < ghostWidth; ++x)
            pixels.push_back(reinterpret_cast<const std::uint32_t*>(data + std::ptrdiff_t{y} * stride)[x] & 0xffffffu);
    return pixels;
}

class GhostFreeRepaintTest : public ::testing::TestWithParam<WindowRig::Screen> {
protected:
    void SetUp() override {
        if (!rig.unavailable().empty()) GTEST_SKIP() << rig.unavailable();
        window = rig.makeWindow(Rectangle(100, 50, ghostWidth, ghostHeight));
    }

    /// Runs the pump (its clock too, so throttled repaints come) until the window shows a fresh
    /// paint's pixels; the number of pixels that still differ when it never does.
    int ghostPixels() {
        int differing = 0;
        rig.pumpUntil(
            [&] {
                const std::vector<std::uint32_t> shown = rig.pixels(Rectangle(0, 0, ghostWidth, ghostHeight));
                const std::vector<std::uint32_t> fresh = freshPaintOf(window);
                differing = 0;
                for (std::size_t i = 0; i < shown.size(); ++i) differing += shown[i] != fresh[i];
                return differing == 0;
            },
            3s, 10ms);
        return differing;
    }

    WindowRig rig{GetParam()};
    std::shared_ptr<Window> window;
};

TEST_P(GhostFreeRepaintTest, AKnobTurnedThrough36PositionsLeavesNoGhostHandle) {
    auto knob = Knob::create();
    window->getContentPane()->add(knob);
    knob->setBounds(80, 50, 50, 50);
    ASSERT_FALSE(knob->coversItsArea());  // the basic knob draws a round face: its corners show through
    ASSERT_TRUE(rig.show());
    ASSERT_EQ(ghostPixels(), 0);
    const double low = knob->getMinimum(), high = knob->getMaximum();
    for (int i = 1; i <= 36; ++i) {
        knob->setValue(low + (high - low) * (i % 36) / 35.0);
        EXPECT_EQ(ghostPixels(), 0) << "position " << i % 36;
    }
}

TEST_P(GhostFreeRepaintTest, HiddenElementsOfASkinWithoutBackgroundLeaveNothingBehind) {
    auto skin = SvgComponent::create();
    skin->setSvgFile(tarsel::glint::components::testing::skinPath("knob.svg"));
    skin->setBounds(60, 40, 60, 60);
    window->getContentPane()->add(skin);
    ASSERT_TRUE(rig.show());
    ASSERT_EQ(ghostPixels(), 0);
    const auto handle = skin->getDummyById("#handle");
    const auto whole = skin->getDummyById("#knob");
    ASSERT_TRUE(handle);
    ASSERT_TRUE(whole);
    struct Step {
        const char* what;
        std::shared_ptr<AComponent> element;
        bool visible;
    };
    for (const Step& step : {Step{"the handle hidden", handle, false}, Step{"the knob hidden", whole, false},
                             Step{"the knob shown", whole, true}, Step{"the handle shown", handle, true}}) {
        step.element->setVisible(step.visible);
        EXPECT_EQ(ghostPixels(), 0) << step.what;
    }
}

TEST_P(GhostFreeRepaintTest, AKnobsRepaintSendsItsOwnAreaNotTheWindow) {
    auto knob = Knob::create();
    window->getContentPane()->add(knob);
    knob->setBounds(80, 50, 50, 50);
    ASSERT_TRUE(rig.show());
    auto* impl = dynamic_cast<WindowImpl<Win32WindowImpl, Win32BufferedDraw>*>(window->getWindowImpl().get());
    ASSERT_NE(impl, nullptr);
    rig.pump().advance(100ms);  // past the throttle: the next change repaints at once
    knob->setValue(knob->getMaximum());
    rig.pump().runPending();  // the repaint asked for at once
    double sent = 0;
    for (const Rectangle& r : impl->getLastCopiedAreas()) sent += r.width * r.height;
    const Rectangle k = knob->getBounds();
    EXPECT_GT(sent, 0.0);
    EXPECT_LE(sent, (k.width + 2) * (k.height + 2)) << "the knob's area, with the pixel of rounding around it";
    EXPECT_EQ(ghostPixels(), 0);
}

INSTANTIATE_TEST_SUITE_P(Screens, GhostFreeRepaintTest,
                         ::testing::Values(WindowRig::Screen::Headless, WindowRig::Screen::Xvfb),
                         [](const ::testing::TestParamInfo<WindowRig::Screen>& screen) {
                             return screen.param == WindowRig::Screen::Headless ? std::string("Headless")
                                                                                : std::string("Xvfb");
                         });

}  // namespace
