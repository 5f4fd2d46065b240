/*
 * Turns mouse presses and timer ticks into bounded size changes of the editor. A press stores the
 * direction that later ticks reuse, and each step reads the current size from the controller, so
 * no size is cached here.
 */
#include "gui/components/ResizeBtnHandler.h"

#include <algorithm>
#include <cmath>

#include "gui/components/SetupCtrl.h"

namespace gwl::gui::components {

ResizeBtnHandler::ResizeBtnHandler(ControllerSource controller) : controllerSource(std::move(controller)) {}

ResizeBtnHandler::~ResizeBtnHandler() {
    // The constructor leaves the timer empty and create fills it in, hence the test.
    if (timer) timer->stop();
}

std::shared_ptr<ResizeBtnHandler> ResizeBtnHandler::create(ControllerSource controller) {
    std::shared_ptr<ResizeBtnHandler> handler(new ResizeBtnHandler(std::move(controller)));
    handler->timer = tarsel::glint::components::ToolkitGenericTimer::create(REPEAT_INTERVAL_MS);
    handler->timer->setInitialDelay(REPEAT_DELAY_MS);
    handler->timer->setRepetitions(-1);
    // The handler owns the timer and the timer owns this listener; a strong pointer in it would
    // close a circle and keep both alive.
    std::weak_ptr<ResizeBtnHandler> weak = handler;
    handler->timer->addTrackedEventListener(
        [weak](void* source, const tarsel::glint::components::TimerEvent& event) {
            if (auto me = weak.lock()) me->onTimer(source, event);
        },
        weak);
    return handler;
}

void ResizeBtnHandler::onMouse(void* /*source*/, const tarsel::glint::components::events::MouseEvent& event,
                               ResizeDirection pressed) {
    using Event = tarsel::glint::components::events::MouseEvent;
    if (event.getType() == Event::GLINT_MOUSE_PRESSED) {
        // Must come before the step, which reads the stored direction.
        direction = pressed;
        step(STEP_PIXELS);
        timer->start();
    } else if (event.getType() == Event::GLINT_MOUSE_RELEASED) {
        timer->stop();
    }
}

void ResizeBtnHandler::onTimer(void* /*source*/, const tarsel::glint::components::TimerEvent& /*event*/) {
    step(STEP_PIXELS);
}

void ResizeBtnHandler::step(int pixels) {
    const std::shared_ptr<SetupCtrl> controller = controllerSource ? controllerSource() : nullptr;
    if (!controller) return;
    tarsel::glint::Dimension size = controller->getEditorSize();
    // std::clamp would let a NaN through, because every comparison with it is false, so sizes that
    // are not finite stop here.
    if (!std::isfinite(size.width) || !std::isfinite(size.height)) return;
    switch (direction) {
        case WIDTH_LARGER: size.width += pixels; break;
        case WIDTH_SMALLER: size.width -= pixels; break;
        case HEIGHT_LARGER: size.height += pixels; break;
        case HEIGHT_SMALLER: size.height -= pixels; break;
    }
    // A width of 102 made smaller by 5 gives 97 and is raised to 100. Both sides are clamped, so a
    // height that was out of range is corrected by a width step too.
    size.width = std::clamp(size.width, MIN_WIDTH, MAX_SIZE);
    size.height = std::clamp(size.height, MIN_HEIGHT, MAX_SIZE);
    controller->setEditorSize(size);
}

}  // namespace gwl::gui::components
