#include "gui/components/interprocess/WindowSession.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <iostream>

#include "gui/components/GwlPluginEditor.h"
#include "processing/interprocess/SessionManager.h"
#include "processing/interprocess/ShmCom.h"
#include "tarsel/com/Exception.h"
#include "tarsel/glint/components/windowImpl/WindowToolkit.h"

namespace gwl::gui::components::interprocess {

namespace ws = windowSession;
using gwl::processing::interprocess::cpystr;
using gwl::processing::interprocess::readField;
using gwl::processing::interprocess::Session;
using tarsel::com::exceptions::IllegalArgumentException;
using tarsel::com::exceptions::IllegalStateException;
using tarsel::glint::Dimension;
using tarsel::glint::Point2D;
using tarsel::glint::Rectangle;
using tarsel::glint::components::getWindowToolkit;
using tarsel::glint::components::OnCloseEvent;
using tarsel::glint::components::OnOpenEvent;
using tarsel::glint::components::TimerEvent;

namespace {

/// How long the bridge's worker waits for its GUI thread: within the plug-in side's 30 s.
constexpr std::chrono::milliseconds guiWait{20'000};

constexpr Session::Sizes sizes{ws::bufferBytes, ws::bufferBytes};

void writeDoubles(std::uint8_t* buffer, std::initializer_list<double> values) {
    std::size_t offset = 0;
    for (double v : values) {
        std::memcpy(buffer + offset, &v, sizeof v);
        offset += sizeof v;
    }
}

/// `count` doubles from the buffer. What the other process wrote is checked: geometry that is not
/// a finite number is refused.
template <std::size_t count>
std::array<double, count> readDoubles(const std::uint8_t* buffer) {
    std::array<double, count> values{};
    std::memcpy(values.data(), buffer, sizeof(double) * count);
    for (double v : values)
        if (!std::isfinite(v)) TARSEL_THROW(IllegalArgumentException, "window geometry is not a finite number");
    return values;
}

void writeRectangle(std::uint8_t* buffer, const Rectangle& r) { writeDoubles(buffer, {r.x, r.y, r.width, r.height}); }

Rectangle readRectangle(const std::uint8_t* buffer) {
    const auto v = readDoubles<4>(buffer);
    return Rectangle(v[0], v[1], v[2], v[3]);
}

std::string readTitle(const std::uint8_t* buffer) {
    return readField(reinterpret_cast<const char*>(buffer), ws::titleBytes);
}

}  // namespace

// --- the bridge side ---------------------------------------------------------------------------

std::shared_ptr<WindowSessionHost> WindowSessionHost::create() {
    auto host = std::make_shared<WindowSessionHost>("ws-" + gwl::processing::interprocess::SessionManager::createId());
    host->self = host;
    host->startWorker();
    return host;
}

WindowSessionHost::WindowSessionHost(const std::string& name) : Session(name, sizes, sizes) {}

WindowSessionHost::~WindowSessionHost() {
    stopWorker();
    // Nobody else reaches the fields now: the listeners lock the expired self pointer.
    std::shared_ptr<Timer> lastTimer = std::move(timer);
    std::shared_ptr<GwlPluginEditor> lastWindow = std::move(window);
    if (lastTimer) lastTimer->stop();
    if (!lastWindow) return;
    try {
        getWindowToolkit().invokeAndWait(
            [lastWindow] {
                if (lastWindow->isVisible()) lastWindow->close();
            },
            std::chrono::seconds(5));
    } catch (...) {
        std::cerr << "window session: the bridge window could not be closed" << std::endl;
    }
}

template <class F>
auto WindowSessionHost::onWindow(F call) {
    std::shared_ptr<WindowSessionHost> me = self.lock();
    if (!me) TARSEL_THROW(Session::Exception, "window session closed");
    return getWindowToolkit().invokeAndWait([me, call]() mutable { return call(*me, me->windowOnGuiThread()); },
                                            guiWait);
}

std::shared_ptr<GwlPluginEditor> WindowSessionHost::windowOnGuiThread() {
    if (window) return window;
    auto made = GwlPluginEditor::create(nullptr, true);
    // Each listener knows its window: a late event of a window that was dropped changes nothing.
    const void* impl = made->getWindowImpl().get();
    std::weak_ptr<WindowSessionHost> weak = self;
    made->addOnCloseListener(
        [weak, impl](void*, const OnCloseEvent&) {
            if (auto me = weak.lock()) me->onWindowClosed(impl);
        },
        weak);
    made->addOnOpenListener(
        [weak, impl](void*, const OnOpenEvent&) {
            if (auto me = weak.lock()) me->onWindowOpened(impl);
        },
        weak);
    window = made;
    timer = Timer::create(ws::idleIntervalMs);
    timer->setRepetitions(-1);
    timer->start();
    return window;
}

std::shared_ptr<GwlPluginEditor> WindowSessionHost::getWindow() {
    return onWindow([](WindowSessionHost&, const std::shared_ptr<GwlPluginEditor>& w) { return w; });
}

std::shared_ptr<WindowSessionHost::Timer> WindowSessionHost::getTimer() {
    std::shared_ptr<WindowSessionHost> me = self.lock();
    if (!me) return nullptr;
    return getWindowToolkit().invokeAndWait([me] { return me->timer; }, guiWait);
}

std::shared_ptr<gwl::processing::IEditorWindow> WindowSessionHost::getEditorWindow() { return getWindow(); }

void WindowSessionHost::connectIdle(std::function<void()> idle) {
    onWindow([idle](WindowSessionHost& me, const std::shared_ptr<GwlPluginEditor>& w) {
        // Ends with the window: a later window gets its own connection when the editor opens in it.
        me.timer->addTrackedEventListener([idle](void*, const TimerEvent&) { idle(); },
                                          std::weak_ptr<GwlPluginEditor>(w));
    });
}

void WindowSessionHost::handle(std::int32_t opcode, std::uint8_t* request, std::uint8_t* result) {
    using W = const std::shared_ptr<GwlPluginEditor>&;
    // Arguments are read before and answers written after the GUI thread's work, on this worker.
    switch (opcode) {
        case ws::open: onWindow([](WindowSessionHost&, W w) { w->open(); }); break;
        case ws::close: onWindow([](WindowSessionHost&, W w) { w->close(); }); break;
        case ws::setBounds: {
            const Rectangle bounds = readRectangle(request);
            onWindow([bounds](WindowSessionHost&, W w) { w->setWindowBounds(bounds); });
            break;
        }
        case ws::getBounds:
            writeRectangle(result, onWindow([](WindowSessionHost&, W w) { return w->getWindowBounds(); }));
            break;
        case ws::getHostBounds:
            writeRectangle(result,
                           onWindow([](WindowSessionHost&, W w) { return w->getWindowImpl()->getHostBounds(); }));
            break;
        case ws::getSize: {
            const Rectangle b = onWindow([](WindowSessionHost&, W w) { return w->getWindowBounds(); });
            writeDoubles(result, {b.width, b.height});
            break;
        }
        case ws::setSize: {
            const auto v = readDoubles<2>(request);
            onWindow([v](WindowSessionHost&, W w) { w->setWindowSize(Dimension(v[0], v[1])); });
            break;
        }
        case ws::getLocation: {
            const Rectangle b = onWindow([](WindowSessionHost&, W w) { return w->getWindowBounds(); });
            writeDoubles(result, {b.x, b.y});
            break;
        }
        case ws::setLocation: {
            const auto v = readDoubles<2>(request);
            onWindow([v](WindowSessionHost&, W w) { w->setWindowLocation(Point2D(v[0], v[1])); });
            break;
        }
        case ws::isVisible: result[0] = onWindow([](WindowSessionHost&, W w) { return w->isVisible(); }) ? 1 : 0; break;
        case ws::setTitle: {
            const std::string title = readTitle(request);
            onWindow([title](WindowSessionHost&, W w) { w->setTitle(title); });
            break;
        }
        case ws::getTitle: {
            const std::string title = onWindow([](WindowSessionHost&, W w) { return w->getTitle(); });
            cpystr(reinterpret_cast<char*>(result), title, ws::titleBytes);
            break;
        }
        default: TARSEL_THROW(IllegalStateException, "unsupported opc");
    }
}

void WindowSessionHost::report(std::int32_t opcode) {
    try {
        auto guard = getRequestMemory(ws::timeoutMs);
        request(opcode, guard, ws::timeoutMs);
    } catch (const std::exception& e) {
        // Raised inside the toolkit's window events: reported here, not thrown into them.
        std::cerr << getName() << ": the plug-in side did not take the window report: " << e.what() << std::endl;
    }
}

void WindowSessionHost::onWindowOpened(const void* impl) {
    if (!window || window->getWindowImpl().get() != impl) return;
    report(ws::opened);
}

void WindowSessionHost::onWindowClosed(const void* impl) {
    if (!window || window->getWindowImpl().get() != impl) return;
    report(ws::closed);
    // The next request or editor operation makes a new window with a new timer.
    if (timer) timer->stop();
    timer.reset();
    window.reset();
}

// --- the plug-in side --------------------------------------------------------------------------

std::shared_ptr<WindowSessionClient> WindowSessionClient::create(const std::string& name) {
    auto client = std::make_shared<WindowSessionClient>(name);
    client->self = client;
    client->startWorker();
    return client;
}

WindowSessionClient::WindowSessionClient(const std::string& name) : Session(name) {}

WindowSessionClient::~WindowSessionClient() { stopWorker(); }

void WindowSessionClient::handle(std::int32_t opcode, std::uint8_t*, std::uint8_t*) {
    switch (opcode) {
        case ws::opened: onReport(true); break;
        case ws::closed: onReport(false); break;
        default: TARSEL_THROW(IllegalStateException, "unsupported opc");
    }
}

void WindowSessionClient::onReport(bool opened) {
    std::shared_ptr<WindowSessionClient> me = self.lock();
    if (!me) return;
    // Answered at once; the window and its listeners learn of it on the GUI thread, as from a
    // native window. The call is dropped when the client is gone by then.
    WindowSessionClient* raw = me.get();
    getWindowToolkit().invokeLater(
        [raw, opened] {
            if (opened)
                raw->fireOpen();
            else
                raw->fireClose();
        },
        ws::reportDelayMs, me);
}

void WindowSessionClient::forward(std::int32_t opcode, const std::function<void(std::uint8_t*)>& write,
                                  const std::function<void(const std::uint8_t*)>& read) {
    auto guard = getRequestMemory(ws::timeoutMs);
    if (write) write(guard->getRequest());
    request(opcode, guard, ws::timeoutMs);
    if (read) read(guard->getResult());
}

void WindowSessionClient::open() { forward(ws::open, nullptr, nullptr); }

void WindowSessionClient::close() { forward(ws::close, nullptr, nullptr); }

void WindowSessionClient::setBounds(const Rectangle& bounds) {
    forward(
        ws::setBounds, [&](std::uint8_t* b) { writeRectangle(b, bounds); }, nullptr);
}

void WindowSessionClient::setSize(const Dimension& size) {
    forward(
        ws::setSize,
        [&](std::uint8_t* b) {
            writeDoubles(b, {size.width, size.height});
        },
        nullptr);
}

void WindowSessionClient::setLocation(const Point2D& location) {
    forward(
        ws::setLocation,
        [&](std::uint8_t* b) {
            writeDoubles(b, {location.x(), location.y()});
        },
        nullptr);
}

Rectangle WindowSessionClient::getBounds() {
    Rectangle bounds;
    forward(ws::getBounds, nullptr, [&](const std::uint8_t* b) { bounds = readRectangle(b); });
    return bounds;
}

Rectangle WindowSessionClient::getHostBounds() {
    Rectangle bounds;
    forward(ws::getHostBounds, nullptr, [&](const std::uint8_t* b) { bounds = readRectangle(b); });
    return bounds;
}

Dimension WindowSessionClient::getSize() {
    Dimension size;
    forward(ws::getSize, nullptr, [&](const std::uint8_t* b) {
        const auto v = readDoubles<2>(b);
        size = Dimension(v[0], v[1]);
    });
    return size;
}

Point2D WindowSessionClient::getLocation() {
    Point2D location;
    forward(ws::getLocation, nullptr, [&](const std::uint8_t* b) {
        const auto v = readDoubles<2>(b);
        location = Point2D(v[0], v[1]);
    });
    return location;
}

bool WindowSessionClient::isVisible() {
    bool visible = false;
    forward(ws::isVisible, nullptr, [&](const std::uint8_t* b) { visible = b[0] != 0; });
    return visible;
}

void WindowSessionClient::setTitle(const std::string& title) {
    forward(
        ws::setTitle, [&](std::uint8_t* b) { cpystr(reinterpret_cast<char*>(b), title, ws::titleBytes); }, nullptr);
}

std::string WindowSessionClient::getTitle() {
    std::string title;
    forward(ws::getTitle, nullptr, [&](const std::uint8_t* b) { title = readTitle(b); });
    return title;
}

// --- registration --------------------------------------------------------------------------------

void registerWindowSessions() {
    gwl::processing::interprocess::setWindowSessionFactories(
        []() -> std::shared_ptr<gwl::processing::interprocess::IWindowSessionHost> {
            return WindowSessionHost::create();
        },
        [](const std::string& name) -> std::shared_ptr<gwl::processing::IEditorWindow> {
            return WindowSessionClient::create(name);
        });
}

}  // namespace gwl::gui::components::interprocess
