// A toolkit window for a test, on the headless screen or on a private Xvfb, with the test's GUI
// pump, pointer input and reads of the pixels the window shows. It sets the native backend when
// made and takes it away when destroyed (after closing the window), so each test starts on a fresh
// screen. On Xvfb the rig may be unavailable (no Xvfb, no XTest): `unavailable()` says why, and the
// test skips with it. GUI thread only: the thread that makes the rig is the GUI thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tarsel/glint/Geometry.h"
#include "tarsel/glint/components/Window.h"
#include "tarsel/glint/components/windowImpl/ManualGuiPump.h"

namespace tarsel::glint::components {
class HeadlessBackend;
class X11Backend;
}  // namespace tarsel::glint::components

namespace tarsel::glint::components::testing {

class XvfbServer;

class WindowRig {
public:
    enum class Screen { Headless, Xvfb };

    /// Starts the screen (Xvfb: the server and a backend connected to it), makes it the native
    /// backend and resets the look and feel and the redraw managers.
    explicit WindowRig(Screen screen);
    /// Closes the window, lets the close run, and takes the backend away again.
    ~WindowRig();
    WindowRig(const WindowRig&) = delete;
    WindowRig& operator=(const WindowRig&) = delete;

    /// Empty when the screen is there; otherwise why it is not.
    const std::string& unavailable() const { return why; }

    /// The rig's window, made now with these bounds (screen coordinates) and a content pane without
    /// layout manager: a plain window, or a framed one for `makeWindow<FramedWindow>`.
    template <class W = Window>
    std::shared_ptr<W> makeWindow(const Rectangle& bounds) {
        std::shared_ptr<W> made = W::create();
        adopt(made, bounds);
        return made;
    }
    /// Opens the window, runs 60 ms of the pump, validates it and lets it paint (`settle`).
    /// Returns whether the window is open.
    bool show();
    /// Runs 100 ms of the pump and the paints that are due; on Xvfb also what the server sent back
    /// meanwhile (its Expose events).
    void settle();
    /// Runs the pump (in real time, 1 ms apart) until `done` answers true or `timeout` passed;
    /// returns whether `done` answered true. With a `step`, each turn also moves the pump's time on
    /// by it, so that what waits for the toolkit's time runs too (the throttled window repaints,
    /// timers); without, the pump's time stands still.
    bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::seconds(5),
                   std::chrono::milliseconds step = std::chrono::milliseconds(0));

    /// The colour (0xRRGGBB) the window shows at a point of its client area.
    std::uint32_t pixel(int x, int y);
    /// The colours of an area of the client area, row by row.
    std::vector<std::uint32_t> pixels(const Rectangle& area);
    /// Waits (running the pump, as `pumpUntil` with steps of 10 ms, so throttled repaints come)
    /// until the window shows `colour` at the point; returns whether it did.
    bool waitForPixel(int x, int y, std::uint32_t colour, std::chrono::milliseconds timeout = std::chrono::seconds(5));

    /// Moves the pointer to a point of the screen.
    void movePointer(const Point2D& onScreen);
    /// Presses or releases the left button where the pointer is.
    void pressLeft();
    void releaseLeft();
    /// Turns the wheel by whole notches where the pointer is; positive turns towards the user.
    void turnWheel(int notches);

    ManualGuiPump& pump() { return guiPump; }
    std::shared_ptr<Window> window() const { return shown; }
    /// The screens; empty for the other kind.
    std::shared_ptr<HeadlessBackend> headless() const { return headlessScreen; }
    std::shared_ptr<X11Backend> x11() const { return x11Screen; }
    XvfbServer* server() const { return xvfb.get(); }

private:
    void adopt(const std::shared_ptr<Window>& made, const Rectangle& bounds);

    std::unique_ptr<XvfbServer> xvfb;
    std::string why;
    ManualGuiPump guiPump;
    std::shared_ptr<HeadlessBackend> headlessScreen;
    std::shared_ptr<X11Backend> x11Screen;
    std::shared_ptr<Window> shown;
};

}  // namespace tarsel::glint::components::testing
