/*
 * Puts native windows on an X server and turns what the server reports into messages for
 * Win32WindowImpl::windowProc. The GUI loop watches the connection's descriptor and runs
 * processEvents, which dispatches events by window id through a map that a window enters when it
 * is built. Windows share ownership of the backend, while the map holds raw pointers and posted
 * calls hold weak ones. Calls that wait for a server reply can pull events into Xlib's queue
 * behind the descriptor's back, so drainSoon follows them. Errors arrive late, through
 * process-wide handlers: a trap collects expected ones, others are logged, and a lost connection
 * marks the mapped windows gone.
 */
#include "tarsel/glint/components/windowImpl/X11Backend.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "tarsel/glint/CairoSurface.h"
#include "tarsel/glint/components/windowImpl/ToolkitLog.h"
#include "tarsel/glint/components/windowImpl/Win32WindowImpl.h"
#include "tarsel/glint/components/windowImpl/Win32WindowToolkit.h"

// Xlib last: its macros (None, Status, True, ...) must not reach the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cairo-xlib.h>

namespace tarsel::glint::components {

// Interned once per connection, in `connect`, so that later requests need no round trip for a
// name. The initializer there is positional: a member added or moved here must be added or moved
// there too.
struct X11Backend::Atoms {
    Atom wmProtocols;
    Atom wmDeleteWindow;
    Atom netWmState;
    Atom netWmStateAbove;
    Atom netWmName;
    Atom netFrameExtents;
    Atom utf8String;
    Atom motifWmHints;
};

namespace {

// Throws std::logic_error once the toolkit singleton is destroyed, which is why the backend's
// destructor calls it inside a try block.
GuiLoop& guiLoop() { return static_cast<Win32WindowToolkit&>(getWindowToolkit()).getGuiLoop(); }

// The handle is the X id itself in a pointer's bits, never an address to dereference. Id 0 and the
// null handle stand for each other, so an empty parent becomes window 0.
void* handleOf(::Window window) { return reinterpret_cast<void*>(static_cast<std::uintptr_t>(window)); }

::Window windowOf(void* handle) { return static_cast<::Window>(reinterpret_cast<std::uintptr_t>(handle)); }

// ---- the process-wide error handlers --------------------------------------------------------
// Xlib's handlers are process-wide; ours serve the displays of this backend and pass every other
// display on to the handler that was installed before (the host's, or Xlib's default).

struct HandlerRegistry {
    std::mutex mutex;
    std::unordered_map<Display*, X11Backend*> displays;  // guarded by mutex
    XErrorHandler previousError = nullptr;
    XIOErrorHandler previousIOError = nullptr;
    bool installed = false;
};

HandlerRegistry& registry() {
    // Never destroyed: a connection that outlives the plug-in's other statics (the process ends
    // with the display gone) still finds its handlers when its close meets the dead server.
    static HandlerRegistry* const instance = new HandlerRegistry();
    return *instance;
}

// Null for a display that is not ours. The lock ends with this call, so the handlers work on the
// backend without holding the mutex.
X11Backend* backendOf(Display* display) {
    HandlerRegistry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    auto found = r.displays.find(display);
    return found == r.displays.end() ? nullptr : found->second;
}

// Xlib's default handler would end the process; returning instead lets the program go on after a
// failed request. An error handler must not send requests on its display, and XGetErrorText only
// looks up a text.
int onXError(Display* display, XErrorEvent* event) {
    if (X11Backend* backend = backendOf(display)) {
        char text[256] = {0};
        XGetErrorText(display, event->error_code, text, sizeof text);
        backend->noteError(event->error_code, event->request_code, text);
        return 0;
    }
    XErrorHandler previous = registry().previousError;
    return previous ? previous(display, event) : 0;
}

int onXIOError(Display* display) {
    if (X11Backend* backend = backendOf(display)) {
        backend->noteBroken();
        return 0;  // the exit handler of the display runs next, and it does not exit
    }
    XIOErrorHandler previous = registry().previousIOError;
    return previous ? previous(display) : 0;
}

void onXIOErrorExit(Display* display, void* /*data*/) {
    // Instead of Xlib's exit: the display is dead; Xlib returns to its caller, and the backend
    // stops using the connection.
    if (X11Backend* backend = backendOf(display)) backend->noteBroken();
}

// The handlers are installed for the first display only: a second installation would record
// `onXError` as its own predecessor, and an error of a foreign display would then recurse without
// end. The exit handler belongs to one display, so it is set on each call.
void registerDisplay(Display* display, X11Backend* backend) {
    HandlerRegistry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    if (!r.installed) {
        r.previousError = XSetErrorHandler(onXError);
        r.previousIOError = XSetIOErrorHandler(onXIOError);
        r.installed = true;
    }
    r.displays[display] = backend;
    XSetIOErrorExitHandler(display, onXIOErrorExit, nullptr);
}

void unregisterDisplay(Display* display) {
    HandlerRegistry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.displays.erase(display);
    if (!r.displays.empty() || !r.installed) return;
    // The last display of ours: hand the process back its handlers (the plug-in may be unloaded).
    XErrorHandler current = XSetErrorHandler(r.previousError);
    if (current != onXError) XSetErrorHandler(current);  // someone installed theirs after ours
    XIOErrorHandler currentIO = XSetIOErrorHandler(r.previousIOError);
    if (currentIO != onXIOError) XSetIOErrorHandler(currentIO);
    r.installed = false;
}

// ---- the surface of a paint -------------------------------------------------------------------

/// The X window as cairo surface for one paint: its size is the window's client size, its clip
/// rectangle the region to repaint.
class X11Surface : public CairoSurface {
public:
    X11Surface(cairo_surface_t* surface, const Rectangle& size, const Rectangle& clip)
        : CairoSurface(surface), size(size), clip(clip) {}
    Rectangle getSize() override { return size; }
    Rectangle getClipRect() override { return clip; }

private:
    Rectangle size;
    Rectangle clip;
};

// Motif window manager hints: the decorations and functions of a top-level window.
struct MotifHints {
    // Xlib takes property data of format 32 as an array of C longs, also where a long has 64 bits.
    // The fields must therefore stay long-sized and keep this order; `createWindow` sends them as
    // 5 elements.
    unsigned long flags;
    unsigned long functions;
    unsigned long decorations;
    long inputMode;
    unsigned long status;
};
// Bits of `flags`: they tell the window manager which of the other fields to read.
constexpr unsigned long mwmHintsFunctions = 1, mwmHintsDecorations = 2;
// In Motif's convention bit 1 of either set means "all except those listed". It is not used here,
// so the bits name what the window gets.
constexpr unsigned long mwmFuncResize = 2, mwmFuncMove = 4, mwmFuncMinimize = 8, mwmFuncMaximize = 16,
                        mwmFuncClose = 32;
constexpr unsigned long mwmDecorBorder = 2, mwmDecorResizeH = 4, mwmDecorTitle = 8, mwmDecorMenu = 16,
                        mwmDecorMinimize = 32, mwmDecorMaximize = 64;

// The smallest rectangle around both, including pixels that lie in neither: (0, 0, 10, 10) and
// (20, 5, 10, 10) give (0, 0, 30, 15). An empty rectangle at the origin would still stretch the
// result to 0, 0.
Rectangle joined(const Rectangle& a, const Rectangle& b) {
    const double left = std::min(a.x, b.x), top = std::min(a.y, b.y);
    const double right = std::max(a.x + a.width, b.x + b.width), bottom = std::max(a.y + a.height, b.y + b.height);
    return Rectangle(left, top, right - left, bottom - top);
}

// StructureNotifyMask brings ConfigureNotify and DestroyNotify for the window itself, not for its
// children; it also brings kinds such as MapNotify, which `dispatch` drops.
constexpr long eventMask = ExposureMask | StructureNotifyMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask;

}  // namespace

// ---- a window -----------------------------------------------------------------------------------

class X11Window : public NativeWindow {
public:
    X11Window(std::shared_ptr<X11Backend> backend, ::Window window, Visual* visual, bool nested, ::Window parent,
              int width, int height)
        : backend(std::move(backend)),
          window(window),
          visual(visual),
          nested(nested),
          parent(parent),
          width(width),
          height(height) {
        // Through `this`, because the parameter of the same name has been moved from and is empty
        // here. The map keeps a raw pointer, so the entry must not outlive this object.
        this->backend->windows[window] = this;
    }
    ~X11Window() override { backend->forget(window); }

    void* handle() const override { return handleOf(window); }

    // The server refuses a width or height of 0 with BadValue, hence the minimum of 1; fractions
    // are cut off. A nested window takes only the size and keeps its place at the host's origin.
    // The new size is recorded at once, so a paint before the ConfigureNotify already uses it.
    void applyBounds(const Rectangle& bounds) override {
        if (!usable()) return;
        const int w = std::max(1, static_cast<int>(bounds.width));
        const int h = std::max(1, static_cast<int>(bounds.height));
        if (nested) {
            XResizeWindow(display(), window, w, h);
        } else {
            XMoveResizeWindow(display(), window, static_cast<int>(bounds.x), static_cast<int>(bounds.y), w, h);
        }
        width = w;
        height = h;
        backend->flush();
    }

    // The position is asked of the server on each call, the size is the last one known here. A
    // nested or unusable window reports the origin 0, 0.
    Rectangle readBounds() override {
        if (nested || !usable()) return Rectangle(0, 0, width, height);
        Point2D origin = outerOrigin(window);
        return Rectangle(origin.x(), origin.y(), width, height);
    }

    // The parent belongs to the host and can vanish at any moment, so its errors are trapped
    // rather than logged. An all-zero rectangle means that there is no answer: not nested, not
    // usable, or the query failed.
    Rectangle hostBounds() override {
        if (!nested || !usable()) return Rectangle(0, 0, 0, 0);
        Rectangle result(0, 0, 0, 0);
        const int error = backend->trapped([&] {
            ::Window root;
            int x, y;
            unsigned int w = 0, h = 0, border, depth;
            if (!XGetGeometry(display(), parent, &root, &x, &y, &w, &h, &border, &depth)) return;
            Point2D origin = outerOrigin(parent);
            result = Rectangle(origin.x(), origin.y(), w, h);
        });
        backend->drainSoon();
        return error ? Rectangle(0, 0, 0, 0) : result;
    }

    void setTitle(const std::string& title) override {
        if (!usable()) return;
        storeTitle(title);
        backend->flush();
    }

    // X has no disabled state for windows, so this is a flag on our side only; `dispatch` passes
    // input on without looking at it.
    void setEnabled(bool on) override { enabled = on; }
    bool isEnabled() const override { return enabled && !gone; }

    void invalidate() override {
        if (!usable()) return;
        // Width and height 0 reach to the window's far edges. As the background is None, nothing
        // is erased; the request only makes the server send the Expose that leads to `exposed`.
        XClearArea(display(), window, 0, 0, 0, 0, True);  // an Expose of the whole window
        backend->flush();
    }

    /// A repaint of our own making needs no trip to the server: the area is painted from the
    /// GUI loop, the areas asked for meanwhile joined into one paint.
    void invalidateArea(const Rectangle& area) override {
        if (!usable()) return;
        // Rounded outwards, so that partly covered pixels are repainted, then cut to the window: x
        // 10.4 with width 5.2 becomes 10 to 16.
        const double left = std::max(0.0, std::floor(area.x)), top = std::max(0.0, std::floor(area.y));
        const double right = std::min<double>(width, std::ceil(area.x + area.width));
        const double bottom = std::min<double>(height, std::ceil(area.y + area.height));
        // An area outside the window still paints: what is dirty in the buffer is sent then.
        if (right > left && bottom > top) {
            const Rectangle r(left, top, right - left, bottom - top);
            // A request of width 0 is the placeholder set below; joining with it would stretch the
            // area to the window's origin.
            requested = requested && requested->width > 0 ? joined(*requested, r) : r;
        } else if (!requested) {
            requested = Rectangle(0, 0, 0, 0);
        }
        // One posted paint is enough: areas that arrive before it runs are joined into
        // `requested`.
        if (paintPosted) return;
        paintPosted = true;
        std::weak_ptr<X11Backend> weakBackend = backend;
        // The posted call carries the id instead of `this`, since the window may be gone when it
        // runs; the lookup in the map then finds nothing.
        const ::Window id = window;
        guiLoop().post([weakBackend, id] {
            std::shared_ptr<X11Backend> alive = weakBackend.lock();
            if (!alive) return;
            auto found = alive->windows.find(id);
            if (found != alive->windows.end()) found->second->paintRequested();
        });
    }

    void paintRequested() {
        // Cleared before painting, as `requested` is, so that an `invalidateArea` made during the
        // paint posts a new one instead of being lost.
        paintPosted = false;
        if (!requested || !usable()) return;
        const Rectangle clip = *requested;
        requested.reset();
        paint(clip);
    }

    // The server answers BadMatch for a window that is not viewable yet; `noteError` logs that and
    // the focus stays where it was.
    void takeFocus() override {
        if (!usable()) return;
        XSetInputFocus(display(), window, RevertToParent, CurrentTime);
        backend->flush();
    }

    // A second call does nothing. The window is forgotten before the request goes out, so the
    // DestroyNotify that answers it finds no entry in `dispatch` and sends no Destroyed message.
    void destroy() override {
        if (gone) return;
        gone = true;
        backend->forget(window);
        if (!backend->broken) {
            XDestroyWindow(display(), window);
            backend->flush();
        }
    }

    // ---- for the backend ----
    void storeTitle(const std::string& title) {
        // Written twice: WM_NAME for older window managers, and _NET_WM_NAME marked as UTF-8, with
        // its length in bytes. Nothing is flushed here; that is left to the callers.
        XStoreName(display(), window, title.c_str());
        XChangeProperty(display(), window, backend->atoms().netWmName, backend->atoms().utf8String, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(title.data()), static_cast<int>(title.size()));
    }

    // The server has the last word on the size: a window manager may grant another one than
    // `applyBounds` asked for.
    void configured(int w, int h) {
        width = w;
        height = h;
    }

    // One exposure can come as several events, with `count` telling how many follow. Areas (0, 0,
    // 10, 10) with count 1 and (0, 20, 10, 5) with count 0 lead to a single paint of (0, 0, 10,
    // 25).
    void exposed(const XExposeEvent& event) {
        Rectangle area(event.x, event.y, event.width, event.height);
        if (!damage) {
            damage = area;
        } else {
            const double left = std::min(damage->x, area.x), top = std::min(damage->y, area.y);
            const double right = std::max(damage->x + damage->width, area.x + area.width);
            const double bottom = std::max(damage->y + damage->height, area.y + area.height);
            damage = Rectangle(left, top, right - left, bottom - top);
        }
        if (event.count > 0) return;  // more of the same exposure follows
        Rectangle clip = *damage;
        damage.reset();
        paint(clip);
    }

    void paint(const Rectangle& clip) {
        // A cairo Xlib surface does not follow its window's size. Making one per paint gives it
        // the current width and height, with no resizing of an older surface.
        cairo_surface_t* target = cairo_xlib_surface_create(display(), window, visual, width, height);
        NativeMessage message{NativeMessage::Type::Paint};
        message.surface = std::make_shared<X11Surface>(target, Rectangle(0, 0, width, height), clip);
        const ::Window id = window;
        Win32WindowImpl::windowProc(handleOf(id), message);
        message.surface.reset();  // flushed and finished here, while the connection is known good
        backend->flush();
    }

    // For a window that the server has already destroyed or that went with its connection: a later
    // `destroy` then returns at once and sends no request for a dead id.
    void markGone() { gone = true; }

private:
    Display* display() const { return backend->display; }
    bool usable() const { return !gone && !backend->broken; }

    /// The outer top-left of a window in screen coordinates: its client origin less the frame
    /// that a window manager put around it.
    Point2D outerOrigin(::Window of) {
        int x = 0, y = 0;
        ::Window child;
        XTranslateCoordinates(display(), of, DefaultRootWindow(display()), 0, 0, &x, &y, &child);
        Atom type;
        int format;
        unsigned long count = 0, after;
        unsigned char* data = nullptr;
        // Without the property the call still succeeds but yields no data, and the client origin
        // is returned as it is.
        if (XGetWindowProperty(display(), of, backend->atoms().netFrameExtents, 0, 4, False, XA_CARDINAL, &type,
                               &format, &count, &after, &data) == Success &&
            data) {
            if (count == 4 && format == 32) {
                // The order is left, right, top, bottom, as longs. A client origin of (105, 130)
                // with extents 5, 5, 30, 5 gives the outer corner (100, 100).
                const long* extents = reinterpret_cast<const long*>(data);
                x -= static_cast<int>(extents[0]);
                y -= static_cast<int>(extents[2]);
            }
            XFree(data);
        }
        backend->drainSoon();
        return Point2D(x, y);
    }

    // Shared, so the connection stays open while a window object exists; releasing the last window
    // can destroy the backend.
    std::shared_ptr<X11Backend> backend;
    ::Window window;
    Visual* visual;
    bool nested;
    ::Window parent;
    // The client size without the frame, always at least 1 when set here.
    int width;
    int height;
    bool enabled = true;
    // Never reset once set; with the backend's `broken` it keeps requests for a dead window from
    // being sent.
    bool gone = false;
    // The joined area of an Expose series whose last event has not come yet.
    std::optional<Rectangle> damage;
    std::optional<Rectangle> requested;  // asked for by invalidateArea, not yet painted
    bool paintPosted = false;
};

// ---- the connection -------------------------------------------------------------------------------

std::shared_ptr<X11Backend> X11Backend::connect(const std::string& displayName) {
    // With a null name Xlib takes the display from the DISPLAY environment variable.
    Display* display = XOpenDisplay(displayName.empty() ? nullptr : displayName.c_str());
    if (!display) throw std::runtime_error("cannot connect to the X server \"" + displayName + "\"");
    std::shared_ptr<X11Backend> backend(new X11Backend());
    backend->display = display;
    backend->fd = ConnectionNumber(display);
    // Registered before the first requests, so that an error while interning the atoms already
    // reaches this backend.
    registerDisplay(display, backend.get());
    backend->atomTable = std::make_unique<Atoms>(Atoms{
        XInternAtom(display, "WM_PROTOCOLS", False),
        XInternAtom(display, "WM_DELETE_WINDOW", False),
        XInternAtom(display, "_NET_WM_STATE", False),
        XInternAtom(display, "_NET_WM_STATE_ABOVE", False),
        XInternAtom(display, "_NET_WM_NAME", False),
        XInternAtom(display, "_NET_FRAME_EXTENTS", False),
        XInternAtom(display, "UTF8_STRING", False),
        XInternAtom(display, "_MOTIF_WM_HINTS", False),
    });
    // Weak, so that the loop's callback does not keep the connection open after its last owner.
    std::weak_ptr<X11Backend> weak = backend;
    guiLoop().watchDescriptor(backend->fd, [weak] {
        if (std::shared_ptr<X11Backend> alive = weak.lock()) alive->processEvents();
    });
    return backend;
}

X11Backend::~X11Backend() {
    try {
        // Unwatched before the close, because the system may give the same descriptor number to
        // something else afterwards. When `handleBroken` has run, it has done this already.
        if (!brokenHandled && fd >= 0) guiLoop().unwatchDescriptor(fd);
    } catch (...) {
        logCaughtFailureOnce("closing the X connection");
    }
    // A broken connection is left as it is: Xlib must not touch its dead descriptor again.
    if (!broken) XCloseDisplay(display);
    // Last, so that an error raised by XCloseDisplay still finds this backend through the
    // handlers.
    unregisterDisplay(display);
}

void X11Backend::flush() {
    if (broken) return;
    XFlush(display);
    // A flush also reads what the server has sent: those events wait in Xlib's queue, and the
    // descriptor, drained, wakes the loop for them no more.
    if (XQLength(display) > 0) drainSoon();
}

// Posted rather than run here, so that the caller, often in the middle of a window operation, is
// not re-entered by event handling. At most one call is pending; its flag is cleared before the
// events are processed, so that a handler can ask for another.
void X11Backend::drainSoon() {
    if (drainPosted || broken) return;
    drainPosted = true;
    std::weak_ptr<X11Backend> weak = weak_from_this();
    guiLoop().post([weak] {
        if (std::shared_ptr<X11Backend> alive = weak.lock()) {
            alive->drainPosted = false;
            alive->processEvents();
        }
    });
}

void X11Backend::processEvents() {
    std::shared_ptr<X11Backend> keep = shared_from_this();  // a handled event may drop the last window
    // XPending also sends buffered requests and can itself meet the dead server, so `broken` is
    // checked again on each round.
    while (!broken && XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        dispatch(event);
    }
    if (broken) handleBroken();
}

void X11Backend::dispatch(XEvent& event) {
    // Events still queued for a window that has left the map are dropped here.
    auto found = windows.find(event.xany.window);
    if (found == windows.end()) return;
    X11Window* window = found->second;
    void* handle = handleOf(event.xany.window);
    // The initial type serves MotionNotify, which fills in only the position; other cases that
    // reach the end set their own.
    NativeMessage message{NativeMessage::Type::MouseMoved};
    switch (event.type) {
        case Expose: window->exposed(event.xexpose); return;
        case ConfigureNotify:
            // `xany.window` is the window the event was reported to, `xconfigure.window` the one
            // that changed; only a window's own change counts. DestroyNotify below makes the same
            // distinction.
            if (event.xconfigure.window != event.xany.window) return;
            window->configured(event.xconfigure.width, event.xconfigure.height);
            message.type = NativeMessage::Type::BoundsChanged;
            break;
        case DestroyNotify:
            if (event.xdestroywindow.window != event.xdestroywindow.event) return;
            // Reached when someone else destroyed the window, such as a host closing the parent of
            // a nested one. The state is settled before windowProc hears of it.
            window->markGone();
            forget(event.xdestroywindow.window);
            message.type = NativeMessage::Type::Destroyed;
            break;
        case ClientMessage:
            // The window manager only asks: the X window stays until `destroy` is called.
            if (event.xclient.message_type != atomTable->wmProtocols ||
                static_cast<Atom>(event.xclient.data.l[0]) != atomTable->wmDeleteWindow) {
                return;
            }
            message.type = NativeMessage::Type::CloseRequest;
            break;
        case MotionNotify:
            message.x = event.xmotion.x;
            message.y = event.xmotion.y;
            break;
        case ButtonPress:
        case ButtonRelease: {
            const unsigned int button = event.xbutton.button;
            const bool press = event.type == ButtonPress;
            message.x = event.xbutton.x;
            message.y = event.xbutton.y;
            if (button == Button4 || button == Button5) {
                // X reports a wheel notch as a press and a release of button 4 or 5; counting only
                // the press gives one step per notch.
                if (!press) return;
                // Up is away from the user: -1 per notch.
                message.type = NativeMessage::Type::Wheel;
                message.rotation = button == Button4 ? -1.f : 1.f;
                break;
            }
            // X numbers left, middle, right as 1, 2, 3; the message wants 1, 4, 2. Further buttons
            // are ignored.
            if (button == Button1) {
                message.button = 1;
            } else if (button == Button2) {
                message.button = 4;
            } else if (button == Button3) {
                message.button = 2;
            } else {
                return;
            }
            message.type = press ? NativeMessage::Type::ButtonPressed : NativeMessage::Type::ButtonReleased;
            break;
        }
        default: return;
    }
    // The last step on purpose: the handler may destroy the window, so `window` must not be used
    // after it.
    Win32WindowImpl::windowProc(handle, message);
}

int X11Backend::beginTrap() {
    // Traps can nest; only the outermost one clears the error, so an inner trap does not wipe what
    // was already caught.
    if (trapDepth++ == 0) trappedError = 0;
    return 0;
}

int X11Backend::endTrap() {
    // Errors arrive asynchronously. The round trip brings in those of the requests made so far
    // while the trap still counts; without it they would come later and be logged instead.
    if (!broken) XSync(display, False);
    --trapDepth;
    const int error = trappedError;
    // On a dead connection the result is never 0, so callers cannot take silence for success.
    return broken && !error ? BadImplementation : error;
}

void X11Backend::noteError(int code, int requestCode, const std::string& text) {
    ++errors;
    if (trapDepth > 0) {
        // The first error is kept because later ones are often its consequences: after a failed
        // creation, requests on that id fail with BadWindow.
        if (!trappedError) trappedError = code;
        return;  // expected by the code that trapped it
    }
    // Each pair of error and request code is logged once, so a request that fails on every repaint
    // or focus change does not flood the log.
    if (loggedErrors.insert({code, requestCode}).second) {
        logToolkitMessage("X error " + std::to_string(code) + " (" + text + ") of request " +
                          std::to_string(requestCode) + "; ignored");
    }
}

void X11Backend::noteBroken() {
    // Both the I/O error handler and the exit handler come here for one failure; the second call
    // ends at this test.
    if (broken) return;
    logToolkitMessage("the connection to the X server broke; its windows are closed");
    broken = true;
    // Not here: this runs inside an Xlib call, maybe of a window that the handling destroys.
    std::weak_ptr<X11Backend> weak = weak_from_this();
    guiLoop().post([weak] {
        if (std::shared_ptr<X11Backend> alive = weak.lock()) alive->handleBroken();
    });
}

void X11Backend::handleBroken() {
    // Reached from the posted call and from `processEvents`, whichever comes first; the other
    // finds the work done.
    if (brokenHandled) return;
    brokenHandled = true;
    std::shared_ptr<X11Backend> keep = shared_from_this();  // its windows may hold the last references
    try {
        guiLoop().unwatchDescriptor(fd);
    } catch (...) {
        logCaughtFailureOnce("unwatching a broken X connection");
    }
    // Every window of the connection is gone with it.
    std::vector<::Window> ours;
    // The ids are copied and the map is emptied before any message goes out, because a handler may
    // destroy windows and change the map during the walk. The messages carry only ids, so a window
    // object deleted by an earlier one is not touched.
    for (auto& [id, window] : windows) {
        window->markGone();
        ours.push_back(id);
    }
    windows.clear();
    NativeMessage message{NativeMessage::Type::Destroyed};
    for (::Window id : ours) Win32WindowImpl::windowProc(handleOf(id), message);
}

std::unique_ptr<NativeWindow> X11Backend::createWindow(const NativeWindowSpec& spec) {
    if (broken) {
        // Nested windows report failure in the "GetLastError = <code>" form that
        // `createNestedWindow` promises; top-level windows have their own text.
        throw std::runtime_error(spec.nested ? "GetLastError = " + std::to_string(BadImplementation)
                                             : "window creation failed: " + std::to_string(BadImplementation));
    }
    const int width = std::max(1, static_cast<int>(spec.bounds.width));
    const int height = std::max(1, static_cast<int>(spec.bounds.height));
    const int screen = DefaultScreen(display);
    XSetWindowAttributes attributes{};
    attributes.background_pixmap = None;  // painted from the back buffer only: no flicker
    attributes.event_mask = eventMask;
    // Keeps the old contents at the top left when the size changes; by default the server would
    // discard them.
    attributes.bit_gravity = NorthWestGravity;
    // The server reads only the attributes whose bit is set here, so each attribute filled in
    // later must add its bit.
    unsigned long valueMask = CWBackPixmap | CWEventMask | CWBitGravity;

    ::Window window = 0;
    Visual* visual = DefaultVisual(display, screen);
    if (spec.nested) {
        const ::Window host = windowOf(spec.parent);
        XWindowAttributes hostAttributes{};
        // The host's handle comes from outside and may name no window, so the whole creation runs
        // in a trap.
        int error = trapped([&] {
            if (!XGetWindowAttributes(display, host, &hostAttributes)) return;
            int depth = hostAttributes.depth;
            visual = hostAttributes.visual;
            if (visual != DefaultVisual(display, screen)) {
                // A host window of another visual: the child needs its own colormap and border.
                attributes.colormap = XCreateColormap(display, host, visual, AllocNone);
                attributes.border_pixel = 0;
                valueMask |= CWColormap | CWBorderPixel;
            }
            window = XCreateWindow(display, host, 0, 0, width, height, 0, depth, InputOutput, visual, valueMask,
                                   &attributes);
            XMapWindow(display, window);
        });
        // The host's attributes could not be read, though no error was recorded.
        if (!error && !window) error = BadWindow;
        // Xlib picks the id on the client side, so a nonzero `window` does not prove that the
        // server made it; the trapped error decides.
        if (error) {
            if (window && !broken) {
                XDestroyWindow(display, window);
                flush();
            }
            throw std::runtime_error("GetLastError = " + std::to_string(error));
        }
        drainSoon();
        return std::make_unique<X11Window>(shared_from_this(), window, visual, true, host, width, height);
    }

    // 0 when the window has no owner; the transient hint is then left out.
    const ::Window owner = windowOf(spec.parent);
    if (spec.popup) {
        // Menus and tooltips: placed and stacked by us, above everything mapped before them.
        attributes.override_redirect = True;
        attributes.save_under = True;
        valueMask |= CWOverrideRedirect | CWSaveUnder;
    }
    std::unique_ptr<X11Window> made;
    int error = trapped([&] {
        window = XCreateWindow(display, RootWindow(display, screen), static_cast<int>(spec.bounds.x),
                               static_cast<int>(spec.bounds.y), width, height, 0, CopyFromParent, InputOutput,
                               CopyFromParent, valueMask, &attributes);
        // Built with the default visual, which is the root window's and so the one that
        // CopyFromParent gives; cairo needs the visual that the window really has.
        made = std::make_unique<X11Window>(shared_from_this(), window, visual, false, 0, width, height);
        Atom deleteWindow = atomTable->wmDeleteWindow;
        // Without this protocol a window manager closes the window by cutting the client's
        // connection, which would take its other windows along.
        XSetWMProtocols(display, window, &deleteWindow, 1);
        made->storeTitle(spec.title);

        XSizeHints* sizeHints = XAllocSizeHints();
        // Marks position and size as chosen by the user, which window managers respect more than a
        // program's wish.
        sizeHints->flags = USPosition | USSize;
        sizeHints->x = static_cast<int>(spec.bounds.x);
        sizeHints->y = static_cast<int>(spec.bounds.y);
        sizeHints->width = width;
        sizeHints->height = height;
        // Equal minimum and maximum fix the size: a window of 400 by 300 gets 400 by 300 for both.
        if (!(spec.framed && spec.resizable)) {
            sizeHints->flags |= PMinSize | PMaxSize;
            sizeHints->min_width = sizeHints->max_width = width;
            sizeHints->min_height = sizeHints->max_height = height;
        }
        XSetWMNormalHints(display, window, sizeHints);
        XFree(sizeHints);

        MotifHints hints{mwmHintsFunctions | mwmHintsDecorations, 0, 0, 0, 0};
        if (spec.framed) {
            hints.decorations = mwmDecorBorder | mwmDecorTitle | mwmDecorMinimize | mwmDecorMaximize;
            hints.functions = mwmFuncMove | mwmFuncMinimize | mwmFuncMaximize;
            if (!spec.noSysMenu) {
                hints.decorations |= mwmDecorMenu;
                hints.functions |= mwmFuncClose;
            }
            if (spec.resizable) {
                hints.decorations |= mwmDecorResizeH;
                hints.functions |= mwmFuncResize;
            }
        } else {
            hints.decorations = mwmDecorBorder;
            hints.functions = mwmFuncMove | mwmFuncClose;
        }
        XChangeProperty(display, window, atomTable->motifWmHints, atomTable->motifWmHints, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(&hints), 5);
        // Writing the state directly works only before the window is mapped; afterwards it would
        // have to be requested through a message to the root window.
        if (spec.alwaysOnTop) {
            Atom above = atomTable->netWmStateAbove;
            XChangeProperty(display, window, atomTable->netWmState, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<unsigned char*>(&above), 1);
        }
        if (owner) XSetTransientForHint(display, window, owner);
        // Mapped last, since a window manager reads the hints and properties when it takes the
        // window over.
        XMapWindow(display, window);
    });
    if (error || !window) {
        if (made) made->destroy();
        throw std::runtime_error("window creation failed: " + std::to_string(error ? error : BadAlloc));
    }
    // The trap's round trip may already have put the first Expose into Xlib's queue; without this
    // the window could stay unpainted until other data arrives.
    drainSoon();
    return made;
}

}  // namespace tarsel::glint::components
