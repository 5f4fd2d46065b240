/*
 * Puts a headless backend in place of the native one and resets shared toolkit state, so that one
 * test's defaults do not reach the next. Input goes through the backend's pointer, and time passes
 * only through the pump.
 */
#include "gui/components/browser/testing/BrowserScreen.h"

#include "tarsel/glint/components/testing/ToolkitAccess.h"
#include "tarsel/glint/components/ui/UIManager.h"
#include "tarsel/glint/components/windowImpl/NativeBackend.h"

namespace gwl::gui::testkit {

BrowserScreen::BrowserScreen() {
    tarsel::glint::components::setNativeBackend(screen);
    tarsel::glint::components::ui::UIManager::reset();
    tarsel::glint::components::testing::ToolkitAccess::forgetRedrawManagers();
}

BrowserScreen::~BrowserScreen() {
    // Windows that closed go 50 ms later.
    pump.advance(std::chrono::milliseconds(100));
    // The backend is removed only after the pump has run the delayed window work, which may still
    // need it.
    tarsel::glint::components::setNativeBackend(nullptr);
    tarsel::glint::components::ui::UIManager::reset();
}

void BrowserScreen::click(const std::shared_ptr<tarsel::glint::components::AComponent>& component) {
    const tarsel::glint::Dimension size = component->getSize();
    // Half the size is a point in the component's own coordinates, (40, 10) for 80 × 20, which is
    // then converted because the pointer moves in screen coordinates.
    const tarsel::glint::Point2D centre =
        component->pointToScreen(tarsel::glint::Point2D(size.width / 2, size.height / 2));
    screen->movePointer(centre.x(), centre.y());
    screen->pressButton(1);
    screen->releaseButton(1);
    pump.advance(std::chrono::milliseconds(50));
}

}  // namespace gwl::gui::testkit
