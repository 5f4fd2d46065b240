// What the setup window's four size buttons do: a press changes the editor's size by 5 pixels at
// once, then again after 1000 ms and every 100 ms while the button is held; the release stops it.
// One handler serves all four buttons (the direction of the last press counts). The size changes
// the editor window at once; the settings change only when the setup window applies them. The
// size never goes below a minimum (a native window of no width does not exist) or above what the
// host's editor rectangle can hold.
//
// GUI thread only: mouse events and the toolkit timer's ticks.
#pragma once

#include <functional>
#include <memory>

#include "tarsel/glint/components/ToolkitTimer.h"
#include "tarsel/glint/components/events/MouseEvent.h"

namespace gwl::gui::components {

class SetupCtrl;

class ResizeBtnHandler : public std::enable_shared_from_this<ResizeBtnHandler> {
public:
    enum ResizeDirection { WIDTH_LARGER = 0, WIDTH_SMALLER = 1, HEIGHT_LARGER = 2, HEIGHT_SMALLER = 3 };

    static constexpr int STEP_PIXELS = 5;
    static constexpr int REPEAT_DELAY_MS = 1000;
    static constexpr int REPEAT_INTERVAL_MS = 100;
    static constexpr double MIN_WIDTH = 100.0;
    static constexpr double MIN_HEIGHT = 100.0;
    static constexpr double MAX_SIZE = 32767.0;

    /// Where the handler finds the setup window's controller (called at each step; may give none).
    using ControllerSource = std::function<std::shared_ptr<SetupCtrl>()>;

    /// The handler with its timer (100 ms, first tick after 1000 ms, endless), not started.
    static std::shared_ptr<ResizeBtnHandler> create(ControllerSource controller);
    ~ResizeBtnHandler();
    ResizeBtnHandler(const ResizeBtnHandler&) = delete;
    ResizeBtnHandler& operator=(const ResizeBtnHandler&) = delete;

    /// A press (type 32) stores the direction, steps once and starts the timer; a release (64)
    /// stops the timer; other events do nothing.
    void onMouse(void* source, const tarsel::glint::components::events::MouseEvent& event, ResizeDirection direction);
    /// One step in the stored direction.
    void onTimer(void* source, const tarsel::glint::components::TimerEvent& event);
    /// Changes the editor's width or height by `pixels` in the stored direction, within the
    /// bounds; nothing without a controller or while the editor's size is unknown.
    void step(int pixels);

    ResizeDirection getDirection() const { return direction; }
    std::shared_ptr<tarsel::glint::components::ToolkitGenericTimer> getTimer() const { return timer; }

private:
    explicit ResizeBtnHandler(ControllerSource controller);

    ResizeDirection direction = WIDTH_LARGER;
    ControllerSource controllerSource;
    std::shared_ptr<tarsel::glint::components::ToolkitGenericTimer> timer;
};

}  // namespace gwl::gui::components
