// unity-build: off (Xlib's Window and Font would meet the toolkit's under other files' using-directives)
#include "gui/testing/XvfbWindows.h"

#include <cairo.h>

#include <cstddef>

#include "tarsel/glint/CairoGlintFactory.h"
#include "tarsel/glint/CairoSurface.h"
#include "tarsel/glint/ISurface.h"
#include "tarsel/glint/components/testing/XvfbServer.h"

// Xlib after every header of ours: its macros must not reach them.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace gwl::gui::testkit::xvfb {

namespace {

::Window idOf(void* window) { return static_cast<::Window>(reinterpret_cast<std::uintptr_t>(window)); }

}  // namespace

// Makes a plain child of the root window, without a border, and returns its X id carried in a
// pointer. The pointer is a number to hand back to these functions, never an address to
// dereference.
void* createHostWindow(XvfbServer& server, const tarsel::glint::Rectangle& bounds) {
    Display* x = server.display();
    const ::Window made =
        XCreateSimpleWindow(x, DefaultRootWindow(x), static_cast<int>(bounds.x), static_cast<int>(bounds.y),
                            static_cast<unsigned int>(bounds.width), static_cast<unsigned int>(bounds.height), 0, 0, 0);
    XMapWindow(x, made);
    // Xlib buffers requests. Waiting here until the server has handled them lets another
    // connection use the window as soon as the id is returned.
    XSync(x, False);
    return reinterpret_cast<void*>(static_cast<std::uintptr_t>(made));
}

void destroyHostWindow(XvfbServer& server, void* window) {
    if (!window) return;
    XDestroyWindow(server.display(), idOf(window));
    XSync(server.display(), False);
}

unsigned int childWindowCount(XvfbServer& server, void* window) {
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    // Flushes this connection's pending requests and waits for them, so that the tree read next
    // reflects them.
    XSync(server.display(), False);
    if (!XQueryTree(server.display(), idOf(window), &root, &parent, &children, &count)) return 0;
    // Xlib allocates the child list even though only its length is wanted here; it is null for a
    // window without children.
    if (children) XFree(children);
    return count;
}

// Direct children only, in the order XQueryTree reports them, which is bottom to top in the
// stacking. A failed query gives an empty list, the same as a window with no children.
std::vector<void*> childWindows(XvfbServer& server, void* window) {
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    XSync(server.display(), False);
    std::vector<void*> found;
    if (!XQueryTree(server.display(), idOf(window), &root, &parent, &children, &count)) return found;
    for (unsigned int i = 0; i < count; ++i)
        found.push_back(reinterpret_cast<void*>(static_cast<std::uintptr_t>(children[i])));
    if (children) XFree(children);
    return found;
}

// Searches the root window's direct children for an exact title and returns the first match, the
// lowest in the stacking when several share it. Under a window manager that reparents windows, a
// client's window would not be among them.
void* topLevelWindowCalled(XvfbServer& server, const std::string& title) {
    Display* x = server.display();
    for (void* child :
         childWindows(server, reinterpret_cast<void*>(static_cast<std::uintptr_t>(DefaultRootWindow(x))))) {
        char* name = nullptr;
        // Windows without a name are passed over; a null name must not reach the comparison.
        if (!XFetchName(x, idOf(child), &name) || !name) continue;
        // Compared before the name is freed, as the result is needed afterwards.
        const bool match = title == name;
        XFree(name);
        if (match) return child;
    }
    return nullptr;
}

tarsel::glint::Rectangle shownBounds(XvfbServer& server, void* window) {
    Display* x = server.display();
    XSync(x, False);
    XWindowAttributes attributes;
    // IsViewable requires the window and all its ancestors to be mapped, so a mapped window in a
    // hidden parent also gives the empty rectangle.
    if (!XGetWindowAttributes(x, idOf(window), &attributes) || attributes.map_state != IsViewable) return {};
    int left = 0, top = 0;
    ::Window child = 0;
    // The position in the attributes is relative to the parent. Translating the window's own (0,
    // 0) to the root gives screen coordinates however deeply it is nested.
    if (!XTranslateCoordinates(x, idOf(window), DefaultRootWindow(x), 0, 0, &left, &top, &child)) return {};
    return tarsel::glint::Rectangle(left, top, attributes.width, attributes.height);
}

std::uint32_t screenPixel(XvfbServer& server, const tarsel::glint::Point2D& at) {
    Display* x = server.display();
    XSync(x, False);
    XImage* image = XGetImage(x, DefaultRootWindow(x), static_cast<int>(at.x()), static_cast<int>(at.y()), 1, 1,
                              AllPlanes, ZPixmap);
    // The failure value cannot be mistaken for a colour, because real pixels are masked to 24 bits
    // and reach at most 0x00ffffff.
    if (!image) return 0xffffffffu;
    const auto value = static_cast<std::uint32_t>(XGetPixel(image, 0, 0)) & 0xffffffu;
    XDestroyImage(image);
    return value;
}

// Copies the window's pixels into a new image surface of the same size. Null stands for a failed
// attribute query, an empty window, a failed capture or a surface that is not Cairo's.
std::shared_ptr<tarsel::glint::IImageSurface> windowImage(XvfbServer& server, void* window) {
    Display* x = server.display();
    XSync(x, False);
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(x, idOf(window), &attributes) || attributes.width < 1 || attributes.height < 1)
        return nullptr;
    XImage* image = XGetImage(x, idOf(window), 0, 0, static_cast<unsigned int>(attributes.width),
                              static_cast<unsigned int>(attributes.height), AllPlanes, ZPixmap);
    if (!image) return nullptr;
    auto made = tarsel::glint::CairoGlintFactory::getInstance().createImageSurface(attributes.width, attributes.height);
    auto* cairoImage = dynamic_cast<tarsel::glint::CairoSurface*>(made.get());
    if (!cairoImage) {
        // The captured image belongs to this function, so each way out after the capture has to
        // destroy it.
        XDestroyImage(image);
        return nullptr;
    }
    cairo_surface_t* surface = cairoImage->getCairoSurface();
    // Cairo must finish pending drawing before the pixels are written directly, and must be told
    // afterwards through mark_dirty that they changed.
    cairo_surface_flush(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int row = 0; row < attributes.height; ++row) {
        // Rows are found by the stride in bytes, which may exceed width * 4. Each pixel is then
        // written as 32 bits with alpha forced to opaque: 0x00336699 becomes 0xff336699.
        auto* line = reinterpret_cast<std::uint32_t*>(data + std::ptrdiff_t{row} * stride);
        for (int column = 0; column < attributes.width; ++column)
            line[column] = 0xff000000u | (static_cast<std::uint32_t>(XGetPixel(image, column, row)) & 0xffffffu);
    }
    cairo_surface_mark_dirty(surface);
    XDestroyImage(image);
    return made;
}

}  // namespace gwl::gui::testkit::xvfb
