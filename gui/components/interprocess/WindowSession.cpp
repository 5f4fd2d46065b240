/*
 * Lets a plug-in's editor window live in one process while the code that uses it runs in another.
 * Each call on the client writes a question into the session's request buffer and waits; the
 * host's worker reads it, has the GUI thread do the work on a GwlPluginEditor and writes the
 * answer back. The other way round, the host reports that its window opened or closed, and the
 * client raises the matching event on its own GUI thread. The host makes window and timer together
 * when first needed, drops them together on close, and uses them on the GUI thread.
 */
#include "gui/components/interprocess/WindowSession.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <iostream>
#include <type_traits>

#include "gui/components/GwlPluginEditor.h"
#include "processing/interprocess/SessionManager.h"
#include "processing/interprocess/MessageLayout.h"
#include "tarsel/com/Exception.h"
#include "tarsel/glint/components/windowImpl/WindowToolkit.h"

namespace gwl::gui::components::interprocess {

namespace ws = windowSession;
using gwl::processing::interprocess::Session;
namespace wire = gwl::processing::interprocess::wire;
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

// Both sizes equal ws::bufferBytes, the limit that questionOf and answer pass to the wire
// functions. They must stay equal, or those would read or write past a smaller buffer.
constexpr Session::Sizes sizes{ws::bufferBytes, ws::bufferBytes};

/// What the other process wrote is checked: geometry that is not a finite number is refused.
template <class Message>
Message checked(Message message) {
    // The visitor is called with fields of different types. The compile-time test lets text and
    // flags through untouched, and a NaN or infinite number throws. Finite values are not limited
    // here: a negative width passes.
    Message::fields(message, [](const char*, auto, const auto& value) {
        if constexpr (std::is_floating_point_v<std::decay_t<decltype(value)>>)
            if (!std::isfinite(value)) TARSEL_THROW(IllegalArgumentException, "window geometry is not a finite number");
    });
    return message;
}

/// The question of request R in the request buffer.
template <std::int32_t R>
typename ws::Exchange<R>::Question questionOf(const std::uint8_t* request) {
    typename ws::Exchange<R>::Question question;
    // Thrown on the worker before the GUI thread is asked for anything, so a request that cannot
    // be read leaves the window as it was.
    if (!wire::read(question, request, ws::bufferBytes)) TARSEL_THROW(IllegalArgumentException, "damaged request");
    return checked(question);
}

/// Writes the answer of request R into the result buffer.
template <std::int32_t R>
void answer(std::uint8_t* result, const typename ws::Exchange<R>::Answer& message) {
    // Reached when the message is larger than the buffer, which a long enough title can cause.
    if (!wire::write(message, result, ws::bufferBytes)) TARSEL_THROW(IllegalStateException, "answer does not fit");
}

ws::Bounds boundsOf(const Rectangle& r) { return {r.x, r.y, r.width, r.height}; }
Rectangle rectangleOf(const ws::Bounds& b) { return Rectangle(b.x, b.y, b.width, b.height); }

}  // namespace

// --- the bridge side ---------------------------------------------------------------------------

std::shared_ptr<WindowSessionHost> WindowSessionHost::create() {
    auto host = std::make_shared<WindowSessionHost>("ws-" + gwl::processing::interprocess::SessionManager::createId());
    // Must be set before the worker starts: onWindow locks this pointer, and a request handled
    // earlier would be refused as if the session were closed.
    host->self = host;
    host->startWorker();
    return host;
}

WindowSessionHost::WindowSessionHost(const std::string& name) : Session(name, sizes, sizes) {}

WindowSessionHost::~WindowSessionHost() {
    // Comes first, because the worker's handle uses the fields that are taken away below.
    stopWorker();
    // Nobody else reaches the fields now: the listeners lock the expired self pointer.
    std::shared_ptr<Timer> lastTimer = std::move(timer);
    std::shared_ptr<GwlPluginEditor> lastWindow = std::move(window);
    if (lastTimer) lastTimer->stop();
    if (!lastWindow) return;
    // The close has to run on the GUI thread, but a stuck one may hold up the destructor for five
    // seconds at most. Everything is caught, since an exception leaving a destructor ends the
    // process.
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

// Runs the call on the GUI thread with the host and its window, making the window if there is
// none, and returns the call's result. The lambda owns the host, so the host stays alive while the
// work is queued or running. The return type is deduced, so this definition must stand before its
// first use.
template <class F>
auto WindowSessionHost::onWindow(F call) {
    std::shared_ptr<WindowSessionHost> me = self.lock();
    if (!me) TARSEL_THROW(Session::Exception, "window session closed");
    return getWindowToolkit().invokeAndWait([me, call]() mutable { return call(*me, me->windowOnGuiThread()); },
                                            guiWait);
}

// To be called on the GUI thread only: there is no lock, and that single thread keeps two callers
// from making two windows.
std::shared_ptr<GwlPluginEditor> WindowSessionHost::windowOnGuiThread() {
    if (window) return window;
    auto made = GwlPluginEditor::create(nullptr, true);
    // Each listener knows its window: a late event of a window that was dropped changes nothing.
    const void* impl = made->getWindowImpl().get();
    // A strong pointer in the listeners would close a circle, host to window to listener to host,
    // and the host would never be destroyed.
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
    // The timer begins with the window, whether or not an idle call is connected yet. Code inside
    // onWindow can therefore use it without a null check.
    timer = Timer::create(ws::idleIntervalMs);
    timer->setRepetitions(-1);
    timer->start();
    return window;
}

// Asking for the window creates it when there is none, also after an earlier one was closed.
std::shared_ptr<GwlPluginEditor> WindowSessionHost::getWindow() {
    return onWindow([](WindowSessionHost&, const std::shared_ptr<GwlPluginEditor>& w) { return w; });
}

// Unlike getWindow this creates nothing: the result is null before the first window, after a
// close, and once the host is going away. The field is read on the GUI thread because that is
// where it is replaced.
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
            // The question is copied out of the request buffer and captured by value, so the work
            // on the GUI thread does not refer to shared memory that a later request may
            // overwrite.
            const Rectangle bounds = rectangleOf(questionOf<ws::setBounds>(request));
            onWindow([bounds](WindowSessionHost&, W w) { w->setWindowBounds(bounds); });
            break;
        }
        case ws::getBounds:
            answer<ws::getBounds>(result,
                                  boundsOf(onWindow([](WindowSessionHost&, W w) { return w->getWindowBounds(); })));
            break;
        case ws::getHostBounds:
            answer<ws::getHostBounds>(
                result,
                boundsOf(onWindow([](WindowSessionHost&, W w) { return w->getWindowImpl()->getHostBounds(); })));
            break;
        // Size and location are both cut from the window's bounds: bounds of 10, 20, 300, 200
        // answer 300 by 200 here and 10, 20 for the location.
        case ws::getSize: {
            const Rectangle b = onWindow([](WindowSessionHost&, W w) { return w->getWindowBounds(); });
            answer<ws::getSize>(result, {b.width, b.height});
            break;
        }
        case ws::setSize: {
            const ws::Size size = questionOf<ws::setSize>(request);
            onWindow([size](WindowSessionHost&, W w) { w->setWindowSize(Dimension(size.width, size.height)); });
            break;
        }
        case ws::getLocation: {
            const Rectangle b = onWindow([](WindowSessionHost&, W w) { return w->getWindowBounds(); });
            answer<ws::getLocation>(result, {b.x, b.y});
            break;
        }
        case ws::setLocation: {
            const ws::Location at = questionOf<ws::setLocation>(request);
            onWindow([at](WindowSessionHost&, W w) { w->setWindowLocation(Point2D(at.x, at.y)); });
            break;
        }
        case ws::isVisible:
            answer<ws::isVisible>(result, {onWindow([](WindowSessionHost&, W w) { return w->isVisible(); })});
            break;
        case ws::setTitle: {
            const std::string title = questionOf<ws::setTitle>(request).text;
            onWindow([title](WindowSessionHost&, W w) { w->setTitle(title); });
            break;
        }
        case ws::getTitle:
            answer<ws::getTitle>(result, {onWindow([](WindowSessionHost&, W w) { return w->getTitle(); })});
            break;
        default: TARSEL_THROW(IllegalStateException, "unsupported opc");
    }
}

// Blocks the GUI thread until the other side has answered or the timeout is over. This can happen
// in the middle of an open or close request, while the worker waits for this same thread, so the
// plug-in side has to answer without waiting for its own window calls to end.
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
    // The address is only compared, never followed. If window A was dropped and B made since, a
    // late event of A carries A's address, differs from B's and is ignored.
    if (!window || window->getWindowImpl().get() != impl) return;
    report(ws::opened);
}

void WindowSessionHost::onWindowClosed(const void* impl) {
    if (!window || window->getWindowImpl().get() != impl) return;
    // A report that fails with a standard exception is logged inside report, so the window and
    // timer below are dropped even when the plug-in side does not answer.
    report(ws::closed);
    // The next request or editor operation makes a new window with a new timer.
    if (timer) timer->stop();
    timer.reset();
    // During a close request the pointer that windowOnGuiThread returned by value still holds the
    // window, so this reset does not destroy it inside its own close().
    window.reset();
}

// --- the plug-in side --------------------------------------------------------------------------

std::shared_ptr<WindowSessionClient> WindowSessionClient::create(const std::string& name) {
    auto client = std::make_shared<WindowSessionClient>(name);
    // Set before the worker starts, because onReport drops a report when it cannot lock this
    // pointer.
    client->self = client;
    client->startWorker();
    return client;
}

WindowSessionClient::WindowSessionClient(const std::string& name) : Session(name) {}

// The worker calls handle on this object, so it must have ended before the client's part of the
// object is destroyed.
WindowSessionClient::~WindowSessionClient() { stopWorker(); }

// The opcode says everything a report has to say, so neither buffer is read or written.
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
    // Waiting here instead could lock up both processes: this GUI thread may be blocked in ask for
    // an open, whose answer depends on the host's report being answered first. The lambda takes
    // the raw pointer because a shared one would keep the client alive just for the queued event.
    getWindowToolkit().invokeLater(
        [raw, opened] {
            if (opened)
                raw->fireOpen();
            else
                raw->fireClose();
        },
        ws::reportDelayMs, me);
}

// One complete round trip on the calling thread. The guard gives access to both buffers, so it
// must live until the answer has been read out of them. Answers pass through the same check for
// finite numbers as questions do on the host.
template <std::int32_t R>
typename ws::Exchange<R>::Answer WindowSessionClient::ask(const typename ws::Exchange<R>::Question& question) {
    auto guard = getRequestMemory(ws::timeoutMs);
    if (!wire::write(question, guard->getRequest(), guard->getRequestSize()))
        TARSEL_THROW(IllegalStateException, "request does not fit");
    request(R, guard, ws::timeoutMs);
    typename ws::Exchange<R>::Answer answer;
    if (!wire::read(answer, guard->getResult(), guard->getResultSize()))
        TARSEL_THROW(IllegalStateException, "damaged answer");
    return checked(answer);
}

// This and the methods below each cost one blocking exchange through ask. A damaged answer reaches
// the caller as an exception, not as an empty or default value.
void WindowSessionClient::open() { ask<ws::open>(); }

void WindowSessionClient::close() { ask<ws::close>(); }

void WindowSessionClient::setBounds(const Rectangle& bounds) { ask<ws::setBounds>(boundsOf(bounds)); }

void WindowSessionClient::setSize(const Dimension& size) { ask<ws::setSize>({size.width, size.height}); }

void WindowSessionClient::setLocation(const Point2D& location) { ask<ws::setLocation>({location.x(), location.y()}); }

Rectangle WindowSessionClient::getBounds() { return rectangleOf(ask<ws::getBounds>()); }

Rectangle WindowSessionClient::getHostBounds() { return rectangleOf(ask<ws::getHostBounds>()); }

// Only the two numbers cross the process border. The toolkit's own type is rebuilt from them here,
// as for the location below.
Dimension WindowSessionClient::getSize() {
    const ws::Size size = ask<ws::getSize>();
    return Dimension(size.width, size.height);
}

Point2D WindowSessionClient::getLocation() {
    const ws::Location at = ask<ws::getLocation>();
    return Point2D(at.x, at.y);
}

bool WindowSessionClient::isVisible() { return ask<ws::isVisible>().visible; }

void WindowSessionClient::setTitle(const std::string& title) { ask<ws::setTitle>({title}); }

std::string WindowSessionClient::getTitle() { return ask<ws::getTitle>().text; }

// --- registration --------------------------------------------------------------------------------

void registerWindowSessions() {
    // Hands the processing code two factories that return its own interfaces, so it can make
    // either end of a session without naming these classes. The first makes the bridge side under
    // a fresh name, the second the plug-in side for a name it is given.
    gwl::processing::interprocess::setWindowSessionFactories(
        []() -> std::shared_ptr<gwl::processing::interprocess::IWindowSessionHost> {
            return WindowSessionHost::create();
        },
        [](const std::string& name) -> std::shared_ptr<gwl::processing::IEditorWindow> {
            return WindowSessionClient::create(name);
        });
}

}  // namespace gwl::gui::components::interprocess
