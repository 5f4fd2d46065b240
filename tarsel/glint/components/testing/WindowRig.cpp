// unity-build: off (Xlib's Window and Font would meet the toolkit's under other files' using-directives)
#include "tarsel/glint/components/testing/WindowRig.h"

#include <cairo.h>

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <thread>

#include "tarsel/glint/CairoSurface.h"
#include "tarsel/glint/components/RedrawManager.h"
#include "tarsel/glint/components/testing/ToolkitAccess.h"
#include "tarsel/glint/components/testing/XvfbServer.h"
#include "tarsel/glint/components/ui/UIManager.h"
#include "tarsel/glint/components/windowImpl/AWindowImpl.h"
#include "tarsel/glint/components/windowImpl/HeadlessBackend.h"
#include "tarsel/glint/components/windowImpl/NativeBackend.h"
#include "tarsel/glint/components/windowImpl/X11Backend.h"

// Xlib after every header of ours: its macros must not reach them.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace tarsel::glint::components::testing {

using namespace std::chrono_literals;

// Runs one toolkit window on one of two screens and gives tests the same calls for both. The
// constructor ends with either one screen installed as the native backend or a reason in `why`,
// and the later methods choose their path by whether the headless screen is set. A window comes in
// through adopt, is opened by show and is then painted by settle; input and pixel reads need that
// order. Time moves only as the methods here advance the pump, while the X path also waits in real
// time for the server.
WindowRig::WindowRig(Screen screen) {
    if (screen == Screen::Xvfb) {
        xvfb = std::make_unique<XvfbServer>();
        if (!xvfb->available()) {
            why = xvfb->reason();
            return;
        }
        try {
            x11Screen = X11Backend::connect(xvfb->name());
        } catch (const std::exception& e) {
            why = e.what();
            return;
        }
        // Reached only once the connection stands: the early returns above leave the process's
        // backend as it was, which is why the destructor skips its clean-up when `why` is filled.
        setNativeBackend(x11Screen);
    } else {
        headlessScreen = HeadlessBackend::create();
        setNativeBackend(headlessScreen);
    }
    ui::UIManager::reset();
    tarsel::glint::components::testing::ToolkitAccess::forgetRedrawManagers();
}

WindowRig::~WindowRig() {
    if (!why.empty()) return;
    if (shown) {
        shown->close();
        // Closing needs turns of the pump to finish, so time moves on while the window and its
        // backend both still exist.
        guiPump.advance(x11Screen ? 200ms : 100ms);
    }
    // The rig lets go of the window before the backend is taken away in the next step.
    shown.reset();
    setNativeBackend(nullptr);
    ui::UIManager::reset();
}

void WindowRig::adopt(const std::shared_ptr<Window>& made, const Rectangle& bounds) {
    // A test that goes on without checking `unavailable()` stops here with the reason.
    if (!why.empty()) throw std::logic_error("WindowRig: no screen (" + why + ")");
    made->setWindowBounds(bounds);
    made->getContentPane()->setLayout(nullptr);
    // The rig keeps one window: a later makeWindow replaces it, and only the last one is closed by
    // the destructor.
    shown = made;
}

bool WindowRig::show() {
    shown->open();
    guiPump.advance(60ms);
    // If the window is not open after the 60 ms, nothing is laid out or painted and the test gets
    // false.
    if (!shown->isWindowOpen()) return false;
    shown->validate();
    settle();
    return true;
}

void WindowRig::settle() {
    guiPump.advance(100ms);
    if (headlessScreen) {
        // The headless screen paints within this call, so no real waiting is needed.
        headlessScreen->paintPending();
        return;
    }
    // The server answers the window's requests with Expose events: give them a moment to come.
    for (int i = 0; i < 20; ++i) {
        // Each round sends what is buffered, handles what has arrived and then gives the server 2
        // ms; the 20 rounds take at least 40 ms of real time.
        x11Screen->flush();
        guiPump.runPending();
        std::this_thread::sleep_for(2ms);
    }
}

bool WindowRig::pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout,
                          std::chrono::milliseconds step) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // `done` is asked before the clock is read, so a condition that already holds succeeds even
    // with a timeout of 0.
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        if (step.count() > 0) {
            guiPump.advance(step);
        } else {
            guiPump.runPending();
        }
        if (headlessScreen) headlessScreen->paintPending();
        // Real time and pump time differ: with a step of 10 ms the pump gains 10 ms a turn while
        // the thread sleeps about 1 ms.
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

std::vector<std::uint32_t> WindowRig::pixels(const Rectangle& area) {
    // Fractions are cut off, so an area starting at 1.9 is read from 1. The area must lie inside
    // the client area.
    const int left = static_cast<int>(area.x), top = static_cast<int>(area.y);
    const int width = static_cast<int>(area.width), height = static_cast<int>(area.height);
    std::vector<std::uint32_t> result;
    if (width <= 0 || height <= 0) return result;
    result.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    void* handle = shown->getWindowImpl()->getNativeHandle();
    if (headlessScreen) {
        const auto image = headlessScreen->windowImage(handle);
        auto* cairoImage = dynamic_cast<CairoSurface*>(image.get());
        if (!cairoImage) throw std::logic_error("WindowRig: the window shows no cairo image");
        cairo_surface_t* surface = cairoImage->getCairoSurface();
        cairo_surface_flush(surface);
        const unsigned char* data = cairo_image_surface_get_data(surface);
        const int stride = cairo_image_surface_get_stride(surface);
        // Row by row: the point (x, y) lands at index (y - top) * width + (x - left).
        for (int y = top; y < top + height; ++y)
            for (int x = left; x < left + width; ++x)
                result.push_back(
                    *reinterpret_cast<const std::uint32_t*>(data + std::ptrdiff_t{y} * stride + std::ptrdiff_t{4} * x) &
                    0xffffffu);
        return result;
    }
    // The window draws over the backend's connection and the image is read over the server
    // object's own, so buffered drawing has to leave the first before the second asks.
    x11Screen->flush();
    Display* display = xvfb->display();
    XSync(display, False);
    // The handle carries the X window id as a pointer value; it is not an address to follow.
    const auto window = static_cast<::Window>(reinterpret_cast<std::uintptr_t>(handle));
    XImage* image = XGetImage(display, window, left, top, static_cast<unsigned int>(width),
                              static_cast<unsigned int>(height), AllPlanes, ZPixmap);
    if (!image) throw std::runtime_error("WindowRig: the X server gave no image of the window");
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            result.push_back(static_cast<std::uint32_t>(XGetPixel(image, x, y)) & 0xffffffu);
    XDestroyImage(image);
    return result;
}

// An area of 1 by 1 gives exactly one element, so front() has something to return.
std::uint32_t WindowRig::pixel(int x, int y) { return pixels(Rectangle(x, y, 1, 1)).front(); }

bool WindowRig::waitForPixel(int x, int y, std::uint32_t colour, std::chrono::milliseconds timeout) {
    return pumpUntil([&] { return pixel(x, y) == colour; }, timeout, 10ms);
}

void WindowRig::movePointer(const Point2D& onScreen) {
    if (headlessScreen) {
        headlessScreen->movePointer(onScreen.x(), onScreen.y());
    } else {
        // X takes whole pixels, so 10.7 becomes 10, while the headless screen gets the coordinates
        // uncut.
        xvfb->movePointer(static_cast<int>(onScreen.x()), static_cast<int>(onScreen.y()));
    }
}

void WindowRig::pressLeft() {
    if (headlessScreen) {
        headlessScreen->pressButton(1);
    } else {
        xvfb->button(1, true);
    }
}

void WindowRig::releaseLeft() {
    if (headlessScreen) {
        headlessScreen->releaseButton(1);
    } else {
        xvfb->button(1, false);
    }
}

void WindowRig::turnWheel(int notches) {
    if (headlessScreen) {
        headlessScreen->turnWheel(static_cast<float>(notches));
        return;
    }
    // X buttons 5 (towards the user) and 4 (away), one press and release a notch.
    const unsigned int button = notches > 0 ? 5 : 4;
    // Two notches away, -2, become two press and release pairs of button 4; 0 sends nothing.
    for (int i = 0; i < (notches > 0 ? notches : -notches); ++i) {
        xvfb->button(button, true);
        xvfb->button(button, false);
    }
}

}  // namespace tarsel::glint::components::testing
