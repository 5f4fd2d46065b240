// The flag word of a native window: how a top-level window is styled when it is created, and how a
// window behaves. Bits 0, 1, 4, 5 and 7 take effect when the native window is created; changing them
// later does not restyle a window that exists.
#pragma once

#include <cstdint>

namespace tarsel::glint::components {

class WindowFlags {
public:
    /// A top-level window with a title bar (minimise and maximise, and a window menu unless
    /// NO_SYSMENU); without it a top-level window is an undecorated popup with a border.
    static constexpr int FRAMED = 0;
    /// A framed window that the user can resize.
    static constexpr int RESIZABLE = 1;
    /// A child inside a host's window: `open` does nothing, it exists from its creation on, and a
    /// left press gives it the keyboard focus.
    static constexpr int NESTED = 2;
    /// Paint requests are only acknowledged; nothing is drawn (the window shows another program's
    /// editor).
    static constexpr int NO_PAINT = 3;
    /// A framed window without the window menu and its close entry.
    static constexpr int NO_SYSMENU = 4;
    /// Kept above the other windows.
    static constexpr int ALWAYS_ON_TOP = 5;
    /// The destruction of the native window ends the toolkit's main loop.
    static constexpr int EXIT_ON_CLOSE = 6;
    /// A top-level popup (menus, tooltips): no frame and no border, above its owner, placed
    /// exactly where asked and left alone by the window manager (override-redirect on X11).
    static constexpr int POPUP = 7;

    void setFlag(int bit, bool on) {
        const std::uint32_t mask = std::uint32_t{1} << bit;
        flags = on ? (flags | mask) : (flags & ~mask);
    }
    bool getFlag(int bit) const { return (flags & (std::uint32_t{1} << bit)) != 0; }
    std::uint32_t getFlags() const { return flags; }

private:
    std::uint32_t flags = 0;
};

}  // namespace tarsel::glint::components
