// ctest-label: subsystem-13
// Arrow buttons painted on a headless window by the basic look and feel: each direction darkens
// the pixels of its own triangle (probed near a corner of its base), which lie outside the
// triangles of the three other directions.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "tarsel/glint/components/RedrawManager.h"
#include "tarsel/glint/components/Window.h"
#include "tarsel/glint/components/testing/ToolkitAccess.h"
#include "tarsel/glint/components/ui/UIManager.h"
#include "tarsel/glint/components/ui/basic/BasicArrowButton.h"
#include "tarsel/glint/components/windowImpl/AWindowImpl.h"
#include "tarsel/glint/components/windowImpl/HeadlessBackend.h"
#include "tarsel/glint/components/windowImpl/ManualGuiPump.h"
#include "tarsel/glint/testing/PixelHelpers.h"

namespace {

using namespace std::chrono_literals;
using namespace tarsel::glint;
using namespace tarsel::glint::components;
using tarsel::glint::components::ui::basic::BasicArrowButton;

TEST(ArrowButtonWindow, EachDirectionDrawsItsOwnTriangle) {
    auto screen = HeadlessBackend::create();
    setNativeBackend(screen);
    ui::UIManager::reset();
    tarsel::glint::components::testing::ToolkitAccess::forgetRedrawManagers();
    {
        ManualGuiPump pump;
        auto window = Window::create();
        window->setWindowBounds(Rectangle(0, 0, 250, 80));
        window->getContentPane()->setLayout(nullptr);
        std::vector<std::shared_ptr<BasicArrowButton>> buttons;
        for (int direction = 0; direction < 4; ++direction) {
            buttons.push_back(BasicArrowButton::create(direction));
            buttons.back()->setBounds(10 + 50.0 * direction, 10, 40, 40);
            window->getContentPane()->add(buttons.back());
        }
        window->open();
        pump.advance(60ms);
        window->validate();
        window->invalidateWindow();
        screen->paintPending();
        const auto image = screen->windowImage(window->getWindowImpl()->getNativeHandle());
        // Inside each direction's triangle near its base: up, left, down, right.
        const std::array<Point2D, 4> probes = {Point2D(12, 32.5), Point2D(32.5, 28), Point2D(28, 7.5),
                                               Point2D(7.5, 12)};
        auto brightness = [&](int button, const Point2D& probe) {
            const tarsel::glint::testing::Pixel p = tarsel::glint::testing::Canvas::pixelOf(
                *image, static_cast<int>(10 + 50 * button + probe.x()), static_cast<int>(10 + probe.y()));
            return p.r + p.g + p.b;
        };
        for (int probe = 0; probe < 4; ++probe) {
            for (int other = 0; other < 4; ++other) {
                if (other == probe) continue;
                EXPECT_LT(brightness(probe, probes[probe]) * 10, brightness(other, probes[probe]) * 7)
                    << "direction " << probe << " against " << other;
            }
        }
        EXPECT_EQ(buttons[2]->getPreferredSize(), Dimension(20, 20));
        window->close();
        pump.advance(100ms);
    }
    setNativeBackend(nullptr);
    ui::UIManager::reset();
}

}  // namespace
