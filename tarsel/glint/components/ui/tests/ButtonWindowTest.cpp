// ctest-label: subsystem-13
// Buttons painted on a headless window with the basic look and feel's button styles: the middle of
// each button's gradient shows the middle stop of its state's style (normal, rollover, pressed),
// and a disabled button its solid light grey. Check boxes show their mark.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "tarsel/glint/components/Button.h"
#include "tarsel/glint/components/CheckBox.h"
#include "tarsel/glint/components/RedrawManager.h"
#include "tarsel/glint/components/Window.h"
#include "tarsel/glint/components/testing/ToolkitAccess.h"
#include "tarsel/glint/components/ui/UIManager.h"
#include "tarsel/glint/components/ui/basic/BasicLookAndFeel.h"
#include "tarsel/glint/components/windowImpl/AWindowImpl.h"
#include "tarsel/glint/components/windowImpl/HeadlessBackend.h"
#include "tarsel/glint/components/windowImpl/ManualGuiPump.h"
#include "tarsel/glint/testing/PixelHelpers.h"

namespace {

using namespace std::chrono_literals;
using namespace tarsel::glint;
using namespace tarsel::glint::components;

struct ButtonWindowTest : ::testing::Test {
    ButtonWindowTest() {
        setNativeBackend(screen);
        ui::UIManager::reset();  // the next look and feel puts the button styles again
        tarsel::glint::components::testing::ToolkitAccess::forgetRedrawManagers();
        window = Window::create();
        window->setWindowBounds(Rectangle(0, 0, 400, 200));
        window->getContentPane()->setLayout(nullptr);
        for (int i = 0; i < 4; ++i) {
            auto button = Button::create();
            button->setBounds(10 + 90.0 * i, 10, 80, 40);
            window->getContentPane()->add(button);
            buttons.push_back(button);
        }
        box = CheckBox::create();
        box->setBounds(10, 100, 100, 30);
        window->getContentPane()->add(box);
        window->open();
        pump.advance(60ms);
        window->validate();
    }
    ~ButtonWindowTest() override {
        window->close();
        pump.advance(100ms);
        setNativeBackend(nullptr);
        ui::UIManager::reset();
    }

    /// Repaints the whole window now and reads a pixel as 0xRRGGBB.
    std::uint32_t at(int x, int y) {
        window->invalidateWindow();
        screen->paintPending();
        const auto image = screen->windowImage(window->getWindowImpl()->getNativeHandle());
        const tarsel::glint::testing::Pixel p = tarsel::glint::testing::Canvas::pixelOf(*image, x, y);
        return static_cast<std::uint32_t>(p.r << 16 | p.g << 8 | p.b);
    }
    static bool near(std::uint32_t a, std::uint32_t b) {
        for (int shift : {16, 8, 0})
            if (std::abs(static_cast<int>(a >> shift & 0xff) - static_cast<int>(b >> shift & 0xff)) > 12) return false;
        return true;
    }

    std::shared_ptr<HeadlessBackend> screen = HeadlessBackend::create();
    ManualGuiPump pump;
    std::shared_ptr<Window> window;
    std::vector<std::shared_ptr<Button>> buttons;
    std::shared_ptr<CheckBox> box;
};

TEST_F(ButtonWindowTest, TheFourStatesShowTheirGradientsMiddle) {
    buttons[1]->setRollover(true);
    buttons[2]->setRollover(true);
    buttons[2]->setPressed(true);
    buttons[3]->setEnabled(false);
    struct Case {
        const char* state;
        std::uint32_t middle;
    };
    const std::vector<Case> cases = {
        {"normal", 0x32749b}, {"rollover", 0xffffff}, {"pressed", 0x0e1519}, {"disabled", 0xd3d3d3}};
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const int x = static_cast<int>(buttons[i]->getX() + 12);  // inside the frame, left of any text
        const int y = static_cast<int>(buttons[i]->getY() + buttons[i]->getHeight() / 2);
        const std::uint32_t seen = at(x, y);
        EXPECT_TRUE(near(seen, cases[i].middle)) << cases[i].state << ": " << std::hex << seen;
    }
}

TEST_F(ButtonWindowTest, ACheckBoxShowsItsMarkWhenSelected) {
    // The box's middle: 5 + 7.5 from the left, the component's middle.
    const int x = static_cast<int>(box->getX() + 5 + 7);
    const int y = static_cast<int>(box->getY() + box->getHeight() / 2);
    const std::uint32_t clear = at(x, y);
    box->setSelected(true);
    pump.advance(100ms);
    const std::uint32_t crossed = at(x, y);
    EXPECT_NE(clear, crossed);
    EXPECT_LT(crossed >> 16 & 0xff, 90u) << std::hex << crossed;  // the cross, in the black stroke
    EXPECT_LT(crossed & 0xff, 90u) << std::hex << crossed;
}

}  // namespace
