/*
 * Simulates a screen of windows in memory and reports what happens to them to the window code
 * through `send`. A handle is the address of a window's record, and it is looked up again with
 * `find` because handling a message may have removed the record. Pointer input passes through
 * `sendPointer`, which asks `target` for the one window that gets it. Repaint requests gather in a
 * window's `pending` region; a single call posted to the GUI loop serves all waiting windows, and
 * `paint` then hands each a surface over its image.
 */
#include "tarsel/glint/components/windowImpl/HeadlessBackend.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <stdexcept>

#include "tarsel/glint/CairoSurface.h"
#include "tarsel/glint/components/windowImpl/Win32WindowImpl.h"
#include "tarsel/glint/components/windowImpl/Win32WindowToolkit.h"

namespace tarsel::glint::components {

struct HeadlessBackend::Window {
    Rectangle screen;  // the client area on the screen
    bool nested = false;
    bool host = false;  // a window of another program: it takes no input from here
    bool alwaysOnTop = false;
    void* parent = nullptr;
    std::string title;
    std::shared_ptr<CairoImageSurface> image;  // what the window shows
    // No value means no paint is due. A zero-sized rectangle still means one is due, because
    // `paint` only asks whether a value is there.
    std::optional<Rectangle> pending;          // the region waiting for a repaint
    int paints = 0;
};

namespace {

std::shared_ptr<CairoImageSurface> blankImage(int width, int height) {
    return std::make_shared<CairoImageSurface>(cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height));
}

Rectangle unite(const Rectangle& a, const Rectangle& b) {
    const double left = std::min(a.x, b.x), top = std::min(a.y, b.y);
    const double right = std::max(a.x + a.width, b.x + b.width), bottom = std::max(a.y + a.height, b.y + b.height);
    return Rectangle(left, top, right - left, bottom - top);
}

/// The window's image as the cairo surface of one paint (its own cairo surface over the same
/// pixels: finishing it leaves the window's image alone), clipped to the region to repaint.
class HeadlessSurface : public CairoSurface {
public:
    // cairo does not copy the pixels given to it here, so the image must outlive this surface;
    // `paint` holds a reference to it for that reason. The stride has to come from the image
    // because rows may be padded.
    HeadlessSurface(cairo_surface_t* image, const Rectangle& clip)
        : CairoSurface(cairo_image_surface_create_for_data(
              cairo_image_surface_get_data(image), cairo_image_surface_get_format(image),
              cairo_image_surface_get_width(image), cairo_image_surface_get_height(image),
              cairo_image_surface_get_stride(image))),
          size(0, 0, cairo_image_surface_get_width(image), cairo_image_surface_get_height(image)),
          clip(clip) {}
    Rectangle getSize() override { return size; }
    Rectangle getClipRect() override { return clip; }

private:
    Rectangle size;
    Rectangle clip;
};

}  // namespace

// Holds the backend by shared pointer, so the backend lives at least as long as its window
// objects. It keeps the handle rather than a record pointer, since `destroyWindow` can remove the
// record while this object is still in use.
class HeadlessBackend::Native : public NativeWindow {
public:
    Native(std::shared_ptr<HeadlessBackend> backend, void* handle) : backend(std::move(backend)), id(handle) {}

    void* handle() const override { return id; }

    void applyBounds(const Rectangle& bounds) override {
        Window* window = backend->find(id);
        if (!window) return;
        const Rectangle before = window->screen;
        // A nested window stays at the position it got from its host; only its size follows the
        // request.
        if (!window->nested) {
            window->screen.x = static_cast<int>(bounds.x);
            window->screen.y = static_cast<int>(bounds.y);
        }
        // Fractions are cut off and the size is at least one pixel: 0.5 by 20.9 becomes 1 by 20.
        const int width = std::max(1, static_cast<int>(bounds.width));
        const int height = std::max(1, static_cast<int>(bounds.height));
        if (width != static_cast<int>(before.width) || height != static_cast<int>(before.height)) {
            backend->resize(*window, width, height);
        }
        // Sent only for a real change, so applying the same bounds again reports nothing. It comes
        // last because the receiver may destroy the window, after which `window` would dangle.
        if (!(window->screen == before)) backend->send(id, NativeMessage{NativeMessage::Type::BoundsChanged});
    }

    Rectangle readBounds() override {
        Window* window = backend->find(id);
        if (!window) return Rectangle(0, 0, 1, 1);
        // A nested window is reported at the origin, not at its place on the screen; `hostBounds`
        // gives the host's screen rectangle.
        if (window->nested) return Rectangle(0, 0, window->screen.width, window->screen.height);
        return window->screen;
    }

    Rectangle hostBounds() override {
        Window* window = backend->find(id);
        if (!window || !window->nested) return Rectangle(0, 0, 0, 0);
        Window* host = backend->find(window->parent);
        return host ? host->screen : Rectangle(0, 0, 0, 0);
    }

    void setTitle(const std::string& title) override {
        if (Window* window = backend->find(id)) window->title = title;
    }

    void setEnabled(bool on) override { enabled = on; }
    bool isEnabled() const override { return enabled && backend->find(id); }

    void invalidate() override {
        if (Window* window = backend->find(id)) {
            backend->invalidate(*window, Rectangle(0, 0, window->screen.width, window->screen.height));
        }
    }

    void invalidateArea(const Rectangle& area) override {
        Window* window = backend->find(id);
        if (!window) return;
        // Rounds outwards to whole pixels, then cuts to the client area. In a large enough window,
        // x 10.4 with width 2.2 gives left 10 and right 13, so partly covered pixels are repainted
        // too.
        const double left = std::max(0.0, std::floor(area.x)), top = std::max(0.0, std::floor(area.y));
        const double right = std::min(window->screen.width, std::ceil(area.x + area.width));
        const double bottom = std::min(window->screen.height, std::ceil(area.y + area.height));
        // An area outside the window still paints: what is dirty in the buffer is sent then.
        const Rectangle r =
            right > left && bottom > top ? Rectangle(left, top, right - left, bottom - top) : Rectangle(0, 0, 0, 0);
        backend->invalidate(*window, r);
    }

    void takeFocus() override {
        if (backend->find(id)) backend->focused = id;
    }

    // Removes the record without a `Destroyed` message, unlike `HeadlessBackend::destroyWindow`,
    // which reports the end to the window code.
    void destroy() override { backend->forget(id); }

private:
    std::shared_ptr<HeadlessBackend> backend;
    void* id;
    bool enabled = true;
};

// The constructor is private, so `std::make_shared` cannot reach it. Shared ownership is required
// because `send` and `createWindow` call `shared_from_this`.
std::shared_ptr<HeadlessBackend> HeadlessBackend::create() {
    return std::shared_ptr<HeadlessBackend>(new HeadlessBackend());
}

// Defined here because destroying `records` needs the complete `Window` type, which the header
// only declares.
HeadlessBackend::~HeadlessBackend() = default;

std::unique_ptr<NativeWindow> HeadlessBackend::createWindow(const NativeWindowSpec& spec) {
    auto window = std::make_unique<Window>();
    const int width = std::max(1, static_cast<int>(spec.bounds.width));
    const int height = std::max(1, static_cast<int>(spec.bounds.height));
    if (spec.nested) {
        Window* host = find(spec.parent);
        // Thrown before anything is recorded, so a failed creation leaves no trace. The text reads
        // "GetLastError = 1400".
        if (!host) throw std::runtime_error("GetLastError = " + std::to_string(invalidWindowHandle));
        window->screen = Rectangle(host->screen.x, host->screen.y, width, height);
    } else {
        window->screen = Rectangle(static_cast<int>(spec.bounds.x), static_cast<int>(spec.bounds.y), width, height);
    }
    window->nested = spec.nested;
    window->alwaysOnTop = spec.alwaysOnTop;
    window->parent = spec.parent;
    window->title = spec.title;
    window->image = blankImage(width, height);
    void* handle = window.get();
    // Stays valid after the move below: the map takes over the pointer, while the record itself
    // stays at the same address, which is also its handle.
    Window& made = *window;
    records.emplace(handle, std::move(window));
    stacking.push_back(handle);
    invalidate(made, Rectangle(0, 0, width, height));  // shown: all of it waits for its first paint
    return std::make_unique<Native>(shared_from_this(), handle);
}

// No first paint is requested, and `paint` and `sendPointer` both skip host windows, so a host
// gets neither paint nor pointer messages.
void* HeadlessBackend::createHostWindow(const Rectangle& screenBounds) {
    auto window = std::make_unique<Window>();
    window->screen = screenBounds;
    window->host = true;
    window->image = blankImage(std::max(1, static_cast<int>(screenBounds.width)),
                               std::max(1, static_cast<int>(screenBounds.height)));
    void* handle = window.get();
    records.emplace(handle, std::move(window));
    stacking.push_back(handle);
    return handle;
}

void HeadlessBackend::destroyWindow(void* handle) {
    if (!find(handle)) return;
    // Collected first because each recursive call erases from `records`, which would invalidate
    // the iteration. A child already removed by an earlier message is skipped by the check at the
    // top.
    std::vector<void*> children;
    for (auto& [child, window] : records) {
        if (window->nested && window->parent == handle) children.push_back(child);
    }
    for (void* child : children) destroyWindow(child);
    // The record goes before the message, so while `Destroyed` is handled `isWindow` is already
    // false for this handle.
    forget(handle);
    send(handle, NativeMessage{NativeMessage::Type::Destroyed});
}

void HeadlessBackend::requestClose(void* handle) {
    if (find(handle)) send(handle, NativeMessage{NativeMessage::Type::CloseRequest});
}

void HeadlessBackend::movePointer(double x, double y) {
    pointerX = x;
    pointerY = y;
    sendPointer(NativeMessage::Type::MouseMoved, 0, 0.f);
}

void HeadlessBackend::movePointerTo(void* handle, double x, double y) {
    Window* window = find(handle);
    if (!window) return;
    movePointer(window->screen.x + x, window->screen.y + y);
}

void HeadlessBackend::pressButton(int button) {
    // Only the first button down chooses the capturing window; further buttons leave it alone. A
    // press over a host or over no window captures nothing.
    if (buttonsDown == 0) {
        Window* under = target();
        capture = under && !under->host ? static_cast<void*>(under) : nullptr;
    }
    buttonsDown |= button;
    sendPointer(NativeMessage::Type::ButtonPressed, button, 0.f);
}

void HeadlessBackend::releaseButton(int button) {
    // Sent while the capture still holds, so the pressed window gets the release even with the
    // pointer elsewhere. With left and right down (1 | 2 = 3), releasing left leaves 2 and the
    // capture stays; releasing right leaves 0 and ends it.
    sendPointer(NativeMessage::Type::ButtonReleased, button, 0.f);
    buttonsDown &= ~button;
    if (buttonsDown == 0) capture = nullptr;
}

void HeadlessBackend::turnWheel(float notches) { sendPointer(NativeMessage::Type::Wheel, 0, notches); }

void HeadlessBackend::paintPending() {
    // Cleared before painting, so a repaint requested during a paint posts a new call instead of
    // being taken for one already on its way.
    paintPosted = false;
    // A copy, because a paint message may create or destroy windows and so change `stacking`.
    // `paint` ignores handles that have gone meanwhile.
    const std::vector<void*> order = stacking;
    for (void* handle : order) paint(handle);
}

void HeadlessBackend::expose(void* handle, const Rectangle& region) {
    Window* window = find(handle);
    if (!window) return;
    // Anything already waiting is painted along with the region, so a call posted earlier finds
    // nothing left to do for this window unless more is requested.
    window->pending = window->pending ? unite(*window->pending, region) : region;
    paint(handle);
}

int HeadlessBackend::paintCount(void* handle) const {
    Window* window = find(handle);
    return window ? window->paints : 0;
}

std::shared_ptr<IImageSurface> HeadlessBackend::windowImage(void* handle) const {
    Window* window = find(handle);
    return window ? window->image : nullptr;
}

bool HeadlessBackend::isWindow(void* handle) const { return find(handle) != nullptr; }

Rectangle HeadlessBackend::screenBounds(void* handle) const {
    Window* window = find(handle);
    return window ? window->screen : Rectangle(0, 0, 0, 0);
}

std::string HeadlessBackend::title(void* handle) const {
    Window* window = find(handle);
    return window ? window->title : std::string();
}

bool HeadlessBackend::isAlwaysOnTop(void* handle) const {
    Window* window = find(handle);
    return window && window->alwaysOnTop;
}

std::vector<void*> HeadlessBackend::windows() const { return stacking; }

HeadlessBackend::Window* HeadlessBackend::find(void* handle) const {
    auto found = records.find(handle);
    return found == records.end() ? nullptr : found->second.get();
}

HeadlessBackend::Window* HeadlessBackend::target() const {
    if (Window* captured = find(capture)) return captured;
    // Searches from the top down. Right and bottom edges are exclusive, so a point on the border
    // of two adjoining windows belongs to just one of them. The result of `find` is used unchecked
    // because `stacking` and `records` hold the same handles.
    for (auto it = stacking.rbegin(); it != stacking.rend(); ++it) {
        Window* window = find(*it);
        const Rectangle& r = window->screen;
        if (pointerX >= r.x && pointerX < r.x + r.width && pointerY >= r.y && pointerY < r.y + r.height) return window;
    }
    return nullptr;
}

void HeadlessBackend::send(void* handle, NativeMessage message) {
    std::shared_ptr<HeadlessBackend> keep = shared_from_this();  // a message may drop the last window
    Win32WindowImpl::windowProc(handle, message);
}

void HeadlessBackend::sendPointer(NativeMessage::Type type, int button, float rotation) {
    Window* window = target();
    if (!window || window->host) return;
    NativeMessage message{type};
    // Rounded down, not towards zero: with the window at x 100 and a captured pointer at 99.5, the
    // result is -1, outside the window, where a plain cast would give 0.
    message.x = static_cast<int>(std::floor(pointerX - window->screen.x));
    message.y = static_cast<int>(std::floor(pointerY - window->screen.y));
    message.button = button;
    message.rotation = rotation;
    send(window, message);
}

void HeadlessBackend::invalidate(Window& window, const Rectangle& region) {
    const bool empty = !(region.width > 0) || !(region.height > 0);
    // A zero-sized pending region is replaced, not united. Uniting (0, 0, 0, 0) with (50, 40, 10,
    // 10) would give (0, 0, 60, 50) and repaint far too much. An empty request never shrinks or
    // replaces a region already waiting.
    if (!window.pending || (!empty && window.pending->width <= 0))
        window.pending = region;
    else if (!empty)
        window.pending = unite(*window.pending, region);
    if (paintPosted) return;
    paintPosted = true;
    // Weak, so a queued call does not keep the backend alive after its last owner has gone.
    std::weak_ptr<HeadlessBackend> weak = weak_from_this();
    static_cast<Win32WindowToolkit&>(getWindowToolkit()).getGuiLoop().post([weak] {
        if (std::shared_ptr<HeadlessBackend> alive = weak.lock()) alive->paintPending();
    });
}

void HeadlessBackend::paint(void* handle) {
    Window* window = find(handle);
    if (!window || !window->pending || window->host) return;
    const Rectangle clip = *window->pending;
    // Cleared before the message is sent, so what the window code invalidates while painting waits
    // for the next paint instead of being lost.
    window->pending.reset();
    ++window->paints;
    std::shared_ptr<CairoImageSurface> image = window->image;  // kept: the paint may resize the window
    // The paint writes to the same pixels through another cairo surface. cairo requires a flush
    // before such outside access and `cairo_surface_mark_dirty` after it, or the image's own
    // surface could work with stale contents.
    cairo_surface_flush(image->getCairoSurface());
    NativeMessage message{NativeMessage::Type::Paint};
    message.surface = std::make_shared<HeadlessSurface>(image->getCairoSurface(), clip);
    send(handle, message);
    message.surface.reset();
    cairo_surface_mark_dirty(image->getCairoSurface());
}

// Frees the record, so `Window` pointers to it end here. Records, stacking, capture and focus must
// be cleared together, as `target` relies on them agreeing.
void HeadlessBackend::forget(void* handle) {
    records.erase(handle);
    stacking.erase(std::remove(stacking.begin(), stacking.end(), handle), stacking.end());
    if (capture == handle) capture = nullptr;
    if (focused == handle) focused = nullptr;
}

void HeadlessBackend::resize(Window& window, int width, int height) {
    // Makes a new image instead of changing the old one, which a paint under way may still be
    // using. Newly gained area is black until the repaint requested below.
    std::shared_ptr<CairoImageSurface> image = blankImage(width, height);
    cairo_t* cr = cairo_create(image->getCairoSurface());
    cairo_set_source_surface(cr, window.image->getCairoSurface(), 0, 0);
    cairo_paint(cr);  // what was shown stays where it was
    cairo_destroy(cr);
    window.image = image;
    window.screen.width = width;
    window.screen.height = height;
    invalidate(window, Rectangle(0, 0, width, height));
}

}  // namespace tarsel::glint::components
