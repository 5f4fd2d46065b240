// ctest-label: subsystem-17
// unity-build: off (Xlib's Window would meet the toolkit's under other files' using-directives)
// A bridged plug-in's editor on a private Xvfb, the bridge executable showing its window on the
// display: the window is no visible X window until it is opened, then a top-level X window with
// the title and the size the plug-in side gave it. When the user closes it (the window manager's
// delete request), the plug-in side hears of it and closes the editor; a new editor window opens
// a fresh X window, and closing from the plug-in side takes it away. A program of its own: the
// bridge it starts must see the display from its start. Skips without Xvfb.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "gui/components/GwlPluginEditor.h"
#include "gui/components/interprocess/WindowSession.h"
#include "gui/components/interprocess/testing/BridgedEditorControl.h"
#include "gui/testing/DisplayVariable.h"
#include "processing/interprocess/BridgeSessionManager.h"
#include "processing/interprocess/BridgedPlugin.h"
#include "processing/testing/HostingTestKit.h"
#include "tarsel/glint/components/testing/XvfbServer.h"
#include "tarsel/glint/components/windowImpl/AWindowImpl.h"
#include "tarsel/glint/components/windowImpl/HeadlessBackend.h"
#include "tarsel/glint/components/windowImpl/NativeBackend.h"
#include "tarsel/glint/components/windowImpl/WindowToolkit.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

using namespace std::chrono_literals;
using gwl::gui::components::GwlPluginEditor;
namespace gtk = tarsel::glint::components;

/// The top-level X window called `title` that is mapped, or 0.
::Window shownTopLevel(Display* display, const std::string& title) {
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    XSync(display, False);
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) return 0;
    ::Window found = 0;
    for (unsigned int i = 0; i < count && !found; ++i) {
        char* name = nullptr;
        XWindowAttributes attributes{};
        if (!XFetchName(display, children[i], &name) || !name) continue;
        if (title == name && XGetWindowAttributes(display, children[i], &attributes) &&
            attributes.map_state == IsViewable)
            found = children[i];
        XFree(name);
    }
    if (children) XFree(children);
    return found;
}

bool within(std::chrono::milliseconds timeout, const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

/// What a window manager sends when the user closes a window.
void userCloses(Display* display, ::Window window) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
}

TEST(BridgeWindowOnXvfb, TheBridgesWindowShowsOnTheDisplayAndReportsTheUsersClose) {
    tarsel::glint::components::testing::XvfbServer server;
    if (!server.available()) GTEST_SKIP() << server.reason();
    Display* x = server.display();
    gwl::gui::testkit::DisplayVariable display(server.name());  // the bridge finds it there
    // This side never draws the window: it stays off the display.
    struct InMemory {
        InMemory() { gtk::setNativeBackend(gtk::HeadlessBackend::create()); }
        ~InMemory() { gtk::setNativeBackend(nullptr); }
    } inMemory;
    auto gui = gtk::getWindowToolkit().startTimerService();
    gwl::gui::components::interprocess::registerWindowSessions();
    // Appended piece by piece: GCC 12 sees a false out-of-bounds copy in the chained form.
    std::string bridge = GRIDWELL_BINARY_DIR;
    bridge += "/main/Gridwell.bridge";
    gwl::processing::interprocess::BridgeSessionManager::getInstance().setExecutablePath(bridge);
    auto host = std::make_shared<processing::testkit::TestHost>();
    host->blockSize = 64;
    host->sampleRate = 44100.0f;
    gwl::processing::APluginImpl::ParameterList parameters;
    auto plugin = std::dynamic_pointer_cast<gwl::processing::BridgedPlugin>(
        gwl::processing::BridgedPlugin::create(host, &parameters, processing::testkit::fixture("callbacks")));
    ASSERT_TRUE(plugin);
    plugin->open();
    auto remote = std::dynamic_pointer_cast<gtk::AWindowImpl>(plugin->getRemoteWindow());
    ASSERT_TRUE(remote);

    const std::string title = "callbacks editor";
    auto window = GwlPluginEditor::createForRemoteWindow(remote, nullptr);
    auto controller = std::make_shared<gwl::gui::testkit::BridgedEditorControl>();
    controller->plugin = plugin;
    window->setController(controller);
    window->setTitle(title);
    window->setWindowBounds(tarsel::glint::Rectangle(40, 30, 300, 200));
    EXPECT_EQ(shownTopLevel(x, title), 0u) << "asked about, the bridge's window is not shown yet";

    window->open();
    ::Window shown = 0;
    ASSERT_TRUE(within(10s, [&] { return (shown = shownTopLevel(x, title)) != 0; })) << "no window " << title;
    ASSERT_TRUE(within(5s, [&] { return controller->opened == 1; })) << "the open was not reported";
    XWindowAttributes attributes{};
    EXPECT_TRUE(within(5s,
                       [&] {
                           XSync(x, False);
                           return XGetWindowAttributes(x, shown, &attributes) && attributes.width == 300 &&
                                  attributes.height == 200;
                       }))
        << "the window is " << attributes.width << " x " << attributes.height;

    // The user closes it on the display.
    userCloses(x, shown);
    ASSERT_TRUE(within(5s, [&] { return controller->closed == 1; })) << "the close was not reported";
    EXPECT_TRUE(within(5s, [&] { return shownTopLevel(x, title) == 0; }));
    EXPECT_FALSE(window->getController()) << "the window let go of its controller";

    // A new editor window over the same remote side: a fresh window on the display.
    const std::string again = "callbacks editor again";
    auto second = GwlPluginEditor::createForRemoteWindow(remote, nullptr);
    auto secondController = std::make_shared<gwl::gui::testkit::BridgedEditorControl>();
    secondController->plugin = plugin;
    second->setController(secondController);
    second->setTitle(again);
    second->open();
    ASSERT_TRUE(within(10s, [&] { return shownTopLevel(x, again) != 0; }));
    ASSERT_TRUE(within(5s, [&] { return secondController->opened == 1; }));
    second->close();
    ASSERT_TRUE(within(5s, [&] { return secondController->closed == 1; }));
    EXPECT_TRUE(within(5s, [&] { return shownTopLevel(x, again) == 0; }));
}

}  // namespace
