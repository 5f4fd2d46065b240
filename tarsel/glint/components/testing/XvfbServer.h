// A private X server for a test: Xvfb started on a free display number (never the desktop's
// $DISPLAY), and XTest's fake input loaded at run time. Tests skip when either is missing. The
// server ends with the object, and also with the thread that made it when the test crashes or is
// killed before the destructor runs: make it on the test's own thread.
#pragma once

#include <sys/types.h>

#include <string>

struct _XDisplay;

namespace tarsel::glint::components::testing {

class XvfbServer {
public:
    /// Starts Xvfb on a free display and connects to it. `available` says whether that worked
    /// (and why not, in `reason`).
    XvfbServer();
    /// Ends the server (if it still runs) and reaps it.
    ~XvfbServer();
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    bool available() const { return pid > 0 && client; }
    const std::string& reason() const { return why; }
    /// The server's process id while it runs (-1 when it does not).
    pid_t processId() const { return pid; }
    /// ":N", the display of the server.
    const std::string& name() const { return displayName; }
    /// A connection of the test's own (the "host" side, and the fake input).
    _XDisplay* display() const { return client; }
    /// Ends the server now (the display goes away under its clients).
    void kill();

    /// Fake input through XTest on the test's connection: moves the pointer to a screen point,
    /// presses or releases an X button. Returns false when XTest is not there.
    bool movePointer(int x, int y);
    bool button(unsigned int button, bool press);

private:
    pid_t pid = -1;
    std::string displayName;
    std::string why;
    _XDisplay* client = nullptr;
};

}  // namespace tarsel::glint::components::testing
