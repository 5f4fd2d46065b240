// The X11 backend of native windows: one connection to an X server, watched by the GUI loop's
// descriptor wait, and the windows made on it. Top-level windows are children of the root window
// (styled through the window manager's hints); a nested window is a child of the host's X window,
// whose id the host passes. Painting goes through a cairo surface over the X window.
//
// The connection never takes the plug-in down: X errors of this connection (a host window destroyed
// before ours, for one) are logged once and otherwise ignored, errors of other connections in the
// process go to the handler installed before ours, and a connection that breaks (the server went
// away) is dropped without the exit that Xlib's I/O error path would make; its windows are reported
// destroyed. GUI thread only.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>

#include "tarsel/glint/components/windowImpl/NativeBackend.h"

struct _XDisplay;
union _XEvent;

namespace tarsel::glint::components {

class X11Window;

class X11Backend : public NativeBackend, public std::enable_shared_from_this<X11Backend> {
public:
    /// Connects to the X server `displayName` (empty: $DISPLAY) and watches the connection on the
    /// GUI loop. GUI thread. Throws std::runtime_error when no connection can be made.
    static std::shared_ptr<X11Backend> connect(const std::string& displayName);
    /// Stops watching and closes the connection (a broken one is left alone).
    ~X11Backend() override;

    std::unique_ptr<NativeWindow> createWindow(const NativeWindowSpec& spec) override;
    bool isAlive() const override { return !broken; }
    std::string name() const override { return "x11"; }

    _XDisplay* getDisplay() const { return display; }
    /// Reads and handles every event that has arrived on the connection.
    void processEvents();
    /// Sends what is buffered to the server; events it reads on the way are handled soon.
    void flush();
    /// Number of X errors reported for this connection so far.
    int errorCount() const { return errors; }

    // ---- inside the backend (the windows and the error handlers) ----------------------------
    struct Atoms;
    const Atoms& atoms() const { return *atomTable; }
    /// Runs `request` with errors trapped and returns the code of the first error it caused
    /// (0 for none); waits for the server's answer.
    template <class F>
    int trapped(F request);
    void noteError(int code, int requestCode, const std::string& text);
    void noteBroken();
    void forget(unsigned long window) { windows.erase(window); }
    /// Events read during a round trip wait in Xlib's queue, where the descriptor wait cannot
    /// see them: a call posted to the loop handles them.
    void drainSoon();

private:
    X11Backend() = default;
    void dispatch(_XEvent& event);
    void handleBroken();
    int beginTrap();
    int endTrap();

    _XDisplay* display = nullptr;
    int fd = -1;
    bool broken = false;
    bool brokenHandled = false;
    bool drainPosted = false;
    int errors = 0;
    int trapDepth = 0;
    int trappedError = 0;
    std::set<std::pair<int, int>> loggedErrors;  // (error code, request code) already written
    std::unique_ptr<Atoms> atomTable;
    std::unordered_map<unsigned long, X11Window*> windows;  // our windows by X id

    friend class X11Window;
};

template <class F>
int X11Backend::trapped(F request) {
    beginTrap();
    request();
    return endTrap();
}

}  // namespace tarsel::glint::components
