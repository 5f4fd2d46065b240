// ctest-label: subsystem-7
// Window sessions. Both sides in this process (the bridge's window on the headless backend; no
// toolkit window over the remote side here, as the two sides would share one GUI thread): the
// remote window's operations reach the bridge's real window, which a question creates unseen;
// titles are cut at 128 characters; what the remote window answers itself; the bridge's open and
// close reports arrive 50 ms later; a window the user closed is replaced by a fresh one with a
// fresh timer; the idle timer ticks while its window lives; unknown requests and geometry that is
// not a number are refused. Across two processes with the real bridge executable: a bridged
// fixture's editor window opens and closes over its remote window, its editor size arrives, a
// plug-in without editor offers no window, and a killed bridge fails the window's calls at once.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "gui/components/GwlPluginEditor.h"
#include "gui/components/interprocess/WindowSession.h"
#include "gui/components/interprocess/testing/BridgedEditorControl.h"
#include "processing/interprocess/BridgeSessionManager.h"
#include "processing/interprocess/BridgedPlugin.h"
#include "processing/interprocess/PluginSession.h"
#include "processing/testing/HostingTestKit.h"
#include "processing/testing/PeerProcess.h"
#include "tarsel/glint/components/windowImpl/HeadlessBackend.h"
#include "tarsel/glint/components/windowImpl/NativeBackend.h"
#include "tarsel/glint/components/windowImpl/WindowToolkit.h"

namespace {

using namespace std::chrono_literals;
using namespace gwl::gui::components;
using namespace gwl::gui::components::interprocess;
using gwl::processing::interprocess::Session;
using ::processing::testkit::eventually;
using tarsel::glint::Dimension;
using tarsel::glint::Point2D;
using tarsel::glint::Rectangle;
using namespace tarsel::glint::components;
namespace ws = windowSession;

/// Counts the events a remote window emits, with the time of the last one.
struct EventLog {
    std::atomic<int> opened{0}, closed{0};
    std::atomic<std::chrono::steady_clock::rep> lastAt{0};
    boost::signals2::scoped_connection open, close;

    explicit EventLog(AWindowImpl& impl) {
        open = impl.AWindowImpl::OpenSender::addEventListener([this](void*, const OnOpenEvent&) {
            ++opened;
            lastAt = std::chrono::steady_clock::now().time_since_epoch().count();
        });
        close = impl.AWindowImpl::CloseSender::addEventListener([this](void*, const OnCloseEvent&) {
            ++closed;
            lastAt = std::chrono::steady_clock::now().time_since_epoch().count();
        });
    }
    std::chrono::steady_clock::time_point last() const {
        return std::chrono::steady_clock::time_point(std::chrono::steady_clock::duration(lastAt.load()));
    }
};

class WindowSessionPair : public ::testing::Test {
protected:
    void SetUp() override {
        setNativeBackend(backend);
        host = WindowSessionHost::create();
        client = WindowSessionClient::create(host->getSessionName());
    }
    void TearDown() override {
        client.reset();
        host.reset();
        setNativeBackend(nullptr);
    }
    template <class F>
    auto gui(F call) {
        return getWindowToolkit().invokeAndWait(call, 5s);
    }
    void* nativeOf(const std::shared_ptr<GwlPluginEditor>& window) {
        return gui([window] { return window->getWindowImpl()->getNativeHandle(); });
    }

    std::shared_ptr<WindowToolkit::GuiThreadOwner> owner = getWindowToolkit().startTimerService();
    std::shared_ptr<HeadlessBackend> backend = HeadlessBackend::create();
    std::shared_ptr<WindowSessionHost> host;
    std::shared_ptr<WindowSessionClient> client;
};

TEST_F(WindowSessionPair, AQuestionCreatesTheBridgeWindowUnseen) {
    EXPECT_FALSE(host->getTimer()) << "no window, no timer, before the first request";
    const Rectangle bounds = client->getBounds();
    auto window = host->getWindow();
    ASSERT_TRUE(window);
    EXPECT_TRUE(host->getTimer());
    EXPECT_EQ(bounds, gui([window] { return window->getWindowBounds(); }));
    EXPECT_FALSE(client->isVisible());
    EXPECT_FALSE(gui([window] { return window->isVisible(); }));
    // The same window answers every later request.
    EXPECT_EQ(host->getWindow(), window);
}

TEST_F(WindowSessionPair, GeometryReachesTheBridgeWindowAndComesBack) {
    auto window = host->getWindow();
    client->setBounds(Rectangle(10, 20, 300, 200));
    EXPECT_EQ(gui([window] { return window->getWindowBounds(); }), Rectangle(10, 20, 300, 200));
    EXPECT_EQ(client->getBounds(), Rectangle(10, 20, 300, 200));
    EXPECT_EQ(client->getSize(), Dimension(300, 200));
    EXPECT_TRUE(client->getLocation() == Point2D(10, 20));
    client->setSize(Dimension(640.5, 480.25));
    EXPECT_EQ(client->getBounds(), Rectangle(10, 20, 640.5, 480.25));
    client->setLocation(Point2D(-5, 7));
    EXPECT_EQ(client->getBounds(), Rectangle(-5, 7, 640.5, 480.25));
    // A top-level window has no host window.
    EXPECT_EQ(client->getHostBounds(), Rectangle(0, 0, 0, 0));
    // The toolkit window over the remote side reads its bounds from the bridge too.
    auto editor = GwlPluginEditor::createForRemoteWindow(client, nullptr);
    EXPECT_EQ(editor->getWindowBounds(), Rectangle(-5, 7, 640.5, 480.25));
}

TEST_F(WindowSessionPair, TitlesArriveCutAt128Characters) {
    auto window = host->getWindow();
    struct Case {
        std::string sent;
        std::string arrives;
    } cases[] = {
        {"Gain editor", "Gain editor"},
        {"", ""},
        {std::string(128, 't'), std::string(128, 't')},
        {std::string(200, 'x'), std::string(128, 'x')},
    };
    for (const Case& c : cases) {
        client->setTitle(c.sent);
        EXPECT_EQ(gui([window] { return window->getTitle(); }), c.arrives);
        EXPECT_EQ(client->getTitle(), c.arrives);
    }
}

TEST_F(WindowSessionPair, TheRemoteWindowAnswersItselfWhatHasNoMeaningAcross) {
    EXPECT_EQ(client->getNativeHandle(), nullptr);
    EXPECT_EQ(client->getSystemHandle(), 0u);
    EXPECT_EQ(client->getThreadId(), std::thread::id{});
    EXPECT_EQ(client->getMouseEventSender(), nullptr);
    EXPECT_TRUE(client->isEnabled());
    for (int bit = 0; bit < 32; ++bit) {
        client->setFlag(bit, true);
        EXPECT_FALSE(client->getFlag(bit)) << bit;
    }
    client->setEnabled(false);
    EXPECT_TRUE(client->isEnabled());
    client->invalidate();
    client->setRootPane(nullptr);
    // None of these went to the bridge: it still has no window.
    EXPECT_FALSE(host->getTimer());
}

TEST_F(WindowSessionPair, OpenAndUserCloseAreReportedAndAFreshWindowFollows) {
    EventLog log(*client);
    client->open();
    ASSERT_TRUE(eventually([&] { return log.opened == 1; }));
    EXPECT_TRUE(client->isVisible());
    auto first = host->getWindow();
    auto firstTimer = host->getTimer();
    ASSERT_TRUE(firstTimer);
    EXPECT_TRUE(firstTimer->isRunning());
    client->setBounds(Rectangle(30, 40, 320, 240));

    // The user closes the bridge's window.
    void* native = nativeOf(first);
    ASSERT_NE(native, nullptr);
    const auto closedAt = std::chrono::steady_clock::now();
    gui([this, native] { backend->requestClose(native); });
    ASSERT_TRUE(eventually([&] { return log.closed == 1; }));
    EXPECT_GE(log.last() - closedAt, 45ms) << "the report is emitted 50 ms later";
    EXPECT_FALSE(host->getTimer()) << "the window and its timer are dropped";
    EXPECT_FALSE(firstTimer->isRunning());

    // The next request makes a new window, not visible, with a new timer.
    EXPECT_FALSE(client->isVisible());
    auto second = host->getWindow();
    EXPECT_NE(second, first);
    EXPECT_NE(client->getBounds(), Rectangle(30, 40, 320, 240));
    auto secondTimer = host->getTimer();
    ASSERT_TRUE(secondTimer);
    EXPECT_NE(secondTimer, firstTimer);
    EXPECT_TRUE(secondTimer->isRunning());
    // The old window's native destruction reports nothing more.
    std::this_thread::sleep_for(150ms);
    EXPECT_EQ(log.closed, 1);
    EXPECT_EQ(log.opened, 1);
}

TEST_F(WindowSessionPair, ClosingFromThePluginSideIsReportedOnce) {
    EventLog log(*client);
    client->open();
    ASSERT_TRUE(eventually([&] { return log.opened == 1; }));
    client->close();
    ASSERT_TRUE(eventually([&] { return log.closed == 1; }));
    std::this_thread::sleep_for(150ms);
    EXPECT_EQ(log.closed, 1);
    EXPECT_FALSE(client->isVisible());
}

TEST_F(WindowSessionPair, TheIdleTimerTicksWhileItsWindowLives) {
    std::atomic<int> ticks{0};
    host->connectIdle([&ticks] { ++ticks; });
    ASSERT_TRUE(eventually([&] { return ticks >= 4; }, 3s)) << "25 ms ticks";
    client->open();
    EventLog log(*client);
    ASSERT_TRUE(eventually([&] { return log.opened == 1; }));
    client->close();
    ASSERT_TRUE(eventually([&] { return log.closed == 1; }));
    const int atClose = ticks;
    std::this_thread::sleep_for(150ms);
    EXPECT_LE(ticks - atClose, 1) << "the timer stopped with its window";
    // A new window has its own timer, without the old window's listener.
    client->getBounds();
    std::this_thread::sleep_for(150ms);
    EXPECT_LE(ticks - atClose, 1);
}

TEST_F(WindowSessionPair, RequestsWithoutHandlerAndGeometryThatIsNoNumberAreRefused) {
    std::uint8_t request[ws::bufferBytes] = {}, result[ws::bufferBytes] = {};
    for (std::int32_t opcode : {-1, 12, 99}) {
        EXPECT_THROW(host->handle(opcode, request, result), tarsel::com::exceptions::IllegalStateException) << opcode;
    }
    for (std::int32_t opcode : {2, 5, -3}) {
        EXPECT_THROW(client->handle(opcode, request, result), tarsel::com::exceptions::IllegalStateException) << opcode;
    }
    client->setBounds(Rectangle(1, 2, 3, 4));
    for (double bad : {std::nan(""), std::numeric_limits<double>::infinity()}) {
        const double values[4] = {5, bad, 100, 100};
        std::memcpy(request, values, sizeof values);
        EXPECT_THROW(host->handle(ws::setBounds, request, result), tarsel::com::exceptions::IllegalArgumentException);
        EXPECT_THROW(host->handle(ws::setLocation, request, result), tarsel::com::exceptions::IllegalArgumentException);
    }
    EXPECT_EQ(client->getBounds(), Rectangle(1, 2, 3, 4));
}

TEST(WindowSessionOpening, ANameTheBridgeDidNotCreateFails) {
    for (const char* name : {"", "ws-nobody-made-this"}) {
        EXPECT_ANY_THROW(WindowSessionClient::create(name)) << "'" << name << "'";
    }
}

// --- across two processes ----------------------------------------------------------------------

std::string bridgeProgram() {
    std::string path = GRIDWELL_BINARY_DIR;
    path += "/main/Gridwell.bridge";
    return path;
}

class BridgedEditor : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        registerWindowSessions();
        gwl::processing::interprocess::BridgeSessionManager::getInstance().setExecutablePath(bridgeProgram());
    }
    void SetUp() override {
        host->blockSize = 64;
        host->sampleRate = 44100.0f;
    }
    std::shared_ptr<gwl::processing::BridgedPlugin> bridged(const std::string& kind) {
        auto plugin = std::dynamic_pointer_cast<gwl::processing::BridgedPlugin>(
            gwl::processing::BridgedPlugin::create(host, &parameters, processing::testkit::fixture(kind)));
        if (plugin) plugin->open();
        return plugin;
    }

    std::shared_ptr<WindowToolkit::GuiThreadOwner> owner = getWindowToolkit().startTimerService();
    std::shared_ptr<processing::testkit::TestHost> host = std::make_shared<processing::testkit::TestHost>();
    gwl::processing::APluginImpl::ParameterList parameters;
};

using BridgedController = gwl::gui::testkit::BridgedEditorControl;

TEST_F(BridgedEditor, TheEditorOpensInTheBridgesWindowAndItsSizeArrives) {
    auto plugin = bridged("callbacks");
    ASSERT_TRUE(plugin);
    std::mutex sizesLock;
    std::vector<std::pair<int, int>> sizes;
    auto connection =
        plugin->PropertySender::addEventListener([&](void*, const tarsel::com::events::PropertyChanged& event) {
            if (event.name != gwl::processing::editorSizeEvent) return;
            using Size = std::pair<int, int>;
            std::lock_guard guard(sizesLock);
            std::pair<Size, Size> change{{0, 0}, {0, 0}};
            tarsel::com::getValue(event.value, change);
            sizes.push_back(change.second);
        });

    auto remote = plugin->getRemoteWindow();
    ASSERT_TRUE(remote);
    EXPECT_EQ(plugin->getRemoteWindow(), remote) << "kept: asked once";
    auto impl = std::dynamic_pointer_cast<AWindowImpl>(remote);
    ASSERT_TRUE(impl);
    EXPECT_EQ(remote->getSystemHandle(), 0u);

    auto controller = std::make_shared<BridgedController>();
    controller->plugin = plugin;
    auto editor = GwlPluginEditor::createForRemoteWindow(impl, nullptr);
    editor->setController(controller);
    editor->setTitle(std::string(200, 'e'));
    EXPECT_EQ(editor->getTitle(), std::string(128, 'e'));
    editor->setWindowBounds(Rectangle(50, 60, 400, 300));
    EXPECT_EQ(editor->getWindowBounds(), Rectangle(50, 60, 400, 300));
    EXPECT_FALSE(editor->isVisible());

    editor->open();
    ASSERT_TRUE(eventually([&] { return controller->opened == 1; }));
    EXPECT_TRUE(editor->isVisible());
    // The editor's rectangle when it opens (300 x 200), then the size it asks for (640 x 480);
    // each arrives 50 ms after the bridge sent it.
    auto seen = [&](std::pair<int, int> size) {
        std::lock_guard guard(sizesLock);
        return std::find(sizes.begin(), sizes.end(), size) != sizes.end();
    };
    EXPECT_TRUE(eventually([&] { return seen({300, 200}); }));
    EXPECT_TRUE(eventually([&] { return seen({640, 480}); }));
    EventLog log(*impl);
    editor->close();
    ASSERT_TRUE(eventually([&] { return controller->closed == 1; }));
    EXPECT_FALSE(editor->isVisible());
    // The window's own close event, then the bridge's report of its window's close 50 ms later.
    ASSERT_TRUE(eventually([&] { return log.closed == 2; }));

    // A second window over the same remote side opens a fresh bridge window.
    auto again = GwlPluginEditor::createForRemoteWindow(impl, nullptr);
    auto controller2 = std::make_shared<BridgedController>();
    controller2->plugin = plugin;
    again->setController(controller2);
    EXPECT_NE(again->getWindowBounds(), Rectangle(50, 60, 400, 300));
    again->open();
    ASSERT_TRUE(eventually([&] { return controller2->opened == 1; }));
    again->close();
    ASSERT_TRUE(eventually([&] { return controller2->closed == 1; }));
}

TEST_F(BridgedEditor, APluginWithoutEditorOffersNoWindowAndIsAskedAgain) {
    auto plugin = bridged("synth");
    ASSERT_TRUE(plugin);
    EXPECT_FALSE(plugin->hasEditor());
    EXPECT_ANY_THROW(plugin->getRemoteWindow());
    EXPECT_ANY_THROW(plugin->getRemoteWindow());
    // Audio still runs.
    EXPECT_TRUE(plugin->isValid());
}

TEST_F(BridgedEditor, AKilledBridgeFailsTheWindowsCallsAtOnce) {
    auto plugin = bridged("gain");
    ASSERT_TRUE(plugin);
    auto impl = std::dynamic_pointer_cast<AWindowImpl>(plugin->getRemoteWindow());
    ASSERT_TRUE(impl);
    impl->setBounds(Rectangle(1, 1, 100, 100));
    const auto pid = static_cast<pid_t>(plugin->getSession()->peerProcess());
    ASSERT_GT(pid, 0);
    ASSERT_EQ(kill(pid, SIGKILL), 0);
    ASSERT_TRUE(eventually([&] { return !plugin->isValid(); }));
    const auto before = std::chrono::steady_clock::now();
    EXPECT_ANY_THROW(impl->getBounds());
    EXPECT_LT(std::chrono::steady_clock::now() - before, 5s) << "no 30 s wait for a dead bridge";
}

}  // namespace
