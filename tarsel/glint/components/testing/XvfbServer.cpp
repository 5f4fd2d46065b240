// unity-build: off (Xlib's Window and Font would meet the toolkit's under other files' using-directives)
#include "tarsel/glint/components/testing/XvfbServer.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include <X11/Xlib.h>

extern char** environ;

namespace tarsel::glint::components::testing {

namespace {

bool exists(const std::string& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0;
}

using FakeMotion = int (*)(Display*, int, int, int, unsigned long);
using FakeButton = int (*)(Display*, unsigned int, int, unsigned long);

struct XTest {
    FakeMotion motion = nullptr;
    FakeButton button = nullptr;
};

const XTest& xtest() {
    static const XTest loaded = [] {
        XTest result;
        void* library = dlopen("libXtst.so.6", RTLD_NOW | RTLD_LOCAL);
        if (!library) return result;
        result.motion = reinterpret_cast<FakeMotion>(dlsym(library, "XTestFakeMotionEvent"));
        result.button = reinterpret_cast<FakeButton>(dlsym(library, "XTestFakeButtonEvent"));
        return result;
    }();
    return loaded;
}

// The child's side of the start: only calls that are safe between fork and exec in a process
// with threads. The server gets SIGTERM when the thread that started it ends, so a test that
// crashes or is killed outright (and never runs the destructor) leaves no server behind.
[[noreturn]] void startServer(const char* xvfb, char* const argv[], int displayWrite, pid_t parent) {
    if (::prctl(PR_SET_PDEATHSIG, SIGTERM) != 0 || ::getppid() != parent) ::_exit(127);
    // dup2 onto itself would keep close-on-exec: the server must inherit the pipe.
    if (displayWrite == 3 ? ::fcntl(3, F_SETFD, 0) != 0 : ::dup2(displayWrite, 3) != 3) ::_exit(127);
    const int quiet = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (quiet < 0 || ::dup2(quiet, 1) != 1 || ::dup2(quiet, 2) != 2) ::_exit(127);
    // Nor does it keep the test's other descriptors (pipes a parent waits on to close) open.
    ::close_range(4, ~0U, 0);
    ::execve(xvfb, argv, environ);
    ::_exit(127);
}

// X errors of the test's own connection (a window already gone) are expected; they are not fatal.
int ignoreErrors(Display*, XErrorEvent*) { return 0; }

}  // namespace

XvfbServer::XvfbServer() {
    const char* xvfb = "/usr/bin/Xvfb";
    if (!exists(xvfb)) {
        why = "Xvfb is not installed";
        return;
    }
    // The server picks a free display itself and writes its number to our pipe: tests that run
    // side by side never meet on one server, and the desktop's display is never used.
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        why = "no pipe for Xvfb";
        return;
    }
    std::string argv0 = xvfb, displayFd = "-displayfd", fdText = "3", screenArg = "-screen", screen0 = "0",
                geometry = "1280x1024x24", noListen = "-nolisten", tcp = "tcp";
    char* argv[] = {argv0.data(),    displayFd.data(), fdText.data(), screenArg.data(), screen0.data(),
                    geometry.data(), noListen.data(),  tcp.data(),    nullptr};
    const pid_t parent = ::getpid();
    pid = ::fork();
    if (pid == 0) startServer(xvfb, argv, fds[1], parent);
    ::close(fds[1]);
    if (pid < 0) {
        ::close(fds[0]);
        pid = -1;
        why = "Xvfb could not be started";
        return;
    }
    std::string number;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (number.empty() || number.back() != '\n') {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd wait{fds[0], POLLIN, 0};
        char c;
        if (left.count() <= 0 || ::poll(&wait, 1, static_cast<int>(left.count())) <= 0 || ::read(fds[0], &c, 1) != 1) {
            break;
        }
        number += c;
    }
    ::close(fds[0]);
    if (number.empty() || number.back() != '\n') {
        kill();
        why = "Xvfb did not report its display";
        return;
    }
    // Made in place: GCC 12 at -O3 warns falsely (-Wrestrict) when a literal is concatenated or
    // assigned here.
    number.pop_back();
    number.insert(number.begin(), ':');
    displayName = std::move(number);
    client = XOpenDisplay(displayName.c_str());
    if (!client) {
        kill();
        why = "cannot connect to Xvfb on " + displayName;
        return;
    }
    XSetErrorHandler(ignoreErrors);
}

XvfbServer::~XvfbServer() { kill(); }

void XvfbServer::kill() {
    if (client) {
        // Closed first, while the server still answers; a dead server is never closed here (Xlib
        // would end the process from its I/O error path).
        XCloseDisplay(client);
        client = nullptr;
    }
    if (pid <= 0) return;
    ::kill(pid, SIGTERM);
    int status;
    waitpid(pid, &status, 0);
    pid = -1;
}

bool XvfbServer::movePointer(int x, int y) {
    if (!xtest().motion || !client) return false;
    xtest().motion(client, -1, x, y, 0);
    XSync(client, False);
    return true;
}

bool XvfbServer::button(unsigned int button, bool press) {
    if (!xtest().button || !client) return false;
    xtest().button(client, button, press ? True : False, 0);
    XSync(client, False);
    return true;
}

}  // namespace tarsel::glint::components::testing
