// The headless backend of native windows: the same windows, buffers and events as on a display, kept
// in memory. Each window shows an image of its client area that paints land in; tests (and the
// stand-in host) move the pointer, press buttons, turn the wheel, close and destroy windows, and
// read or save what a window shows. GUI thread only.
//
// The screen: windows are stacked in the order they were made (the last on top); a nested window
// lies on its host window at the host's origin. A press captures the pointer for the window under
// it until the last button is released: meanwhile that window gets every move and release, in its
// own client coordinates, wherever the pointer is.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "tarsel/glint/components/windowImpl/NativeBackend.h"

namespace tarsel::glint {
class IImageSurface;
}

namespace tarsel::glint::components {

class HeadlessBackend : public NativeBackend, public std::enable_shared_from_this<HeadlessBackend> {
public:
    /// The code of a window handle that names no window (Windows' ERROR_INVALID_WINDOW_HANDLE).
    static constexpr int invalidWindowHandle = 1400;

    static std::shared_ptr<HeadlessBackend> create();
    ~HeadlessBackend() override;

    std::unique_ptr<NativeWindow> createWindow(const NativeWindowSpec& spec) override;
    bool isAlive() const override { return true; }
    std::string name() const override { return "headless"; }

    // ---- the screen ---------------------------------------------------------------------------

    /// A window of another program (the host) that nested windows can be put into; its client
    /// area is at `screenBounds`. Returns its handle.
    void* createHostWindow(const Rectangle& screenBounds);
    /// Destroys a window the way its program or the system would: its nested windows first, each
    /// reported destroyed to its owner, then the window itself.
    void destroyWindow(void* handle);
    /// The user presses the window's close button.
    void requestClose(void* handle);

    /// Moves the pointer to a point of the screen.
    void movePointer(double x, double y);
    /// Moves the pointer to a point of a window's client area.
    void movePointerTo(void* handle, double x, double y);
    /// Presses or releases a button (1 left, 2 right, 4 middle) where the pointer is.
    void pressButton(int button);
    void releaseButton(int button);
    /// Turns the wheel by `notches` (negative: away from the user).
    void turnWheel(float notches);

    /// Paints every window that waits for a repaint now (a repaint asked for is otherwise done by
    /// a call posted to the GUI loop).
    void paintPending();
    /// The region of a window was uncovered: it is painted at once.
    void expose(void* handle, const Rectangle& region);
    /// Number of paint messages sent to the window so far.
    int paintCount(void* handle) const;

    /// What the window shows (its client area), or empty for an unknown handle.
    std::shared_ptr<IImageSurface> windowImage(void* handle) const;
    bool isWindow(void* handle) const;
    /// The client area's position on the screen and its size (all zero for an unknown handle).
    Rectangle screenBounds(void* handle) const;
    std::string title(void* handle) const;
    bool hasFocus(void* handle) const { return handle && handle == focused; }
    bool isAlwaysOnTop(void* handle) const;
    /// The windows from the bottom to the top.
    std::vector<void*> windows() const;

private:
    struct Window;
    class Native;
    friend class Native;

    HeadlessBackend() = default;
    Window* find(void* handle) const;
    Window* target() const;
    void send(void* handle, NativeMessage message);
    void sendPointer(NativeMessage::Type type, int button, float rotation);
    void invalidate(Window& window, const Rectangle& region);
    void paint(void* handle);
    void forget(void* handle);
    void resize(Window& window, int width, int height);

    std::unordered_map<void*, std::unique_ptr<Window>> records;
    std::vector<void*> stacking;  // bottom to top
    double pointerX = 0;
    double pointerY = 0;
    int buttonsDown = 0;
    void* capture = nullptr;
    void* focused = nullptr;
    bool paintPosted = false;
};

}  // namespace tarsel::glint::components
