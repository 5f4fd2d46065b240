#include "gui/components/GridwellEditor.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <future>
#include <iostream>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <utility>

#include <boost/archive/text_iarchive.hpp>
#include <boost/archive/text_oarchive.hpp>
#include <boost/serialization/shared_ptr.hpp>

#include "OS_Specific/linux/com/Dialogs.h"
#include "OS_Specific/linux/com/win_one4All.h"
#include "com/Settings.h"
#include "gui/GwlControl.h"
#include "platform/vst2/EditorRequests.h"
#include "gui/ViewArchiveTypes.h"
#include "gui/ViewStateReader.h"
#include "gui/components/GwlCircuidView.h"
#include "gui/components/GwlIO.h"
#include "gui/components/GwlStatusBar.h"
#include "gui/components/IGwlControl.h"
#include "gui/components/ui/GwlLookAndFeel.h"
#include "processing/GridwellPlug.h"
#include "processing/IScriptCtrl.h"
#include "processing/PlugViewRegistry.h"
#include "processing/ViewModelMap.h"
#include "tarsel/com/ArbitraryType.h"
#include "tarsel/com/Exception.h"
#include "tarsel/com/TimedLock.h"
#include "tarsel/dsp/IHost.h"
#include "tarsel/glint/CairoGlintFactory.h"
#include "tarsel/glint/ISurface.h"
#include "tarsel/glint/components/BorderLayout.h"
#include "tarsel/glint/components/RootPane.h"
#include "tarsel/glint/components/Viewport.h"
#include "tarsel/glint/components/Window.h"
#include "tarsel/glint/components/ui/UIManager.h"
#include "tarsel/glint/components/windowImpl/AWindowImpl.h"
#include "tarsel/glint/components/windowImpl/Win32WindowToolkit.h"
#include "tarsel/glint/components/windowImpl/WindowFlags.h"
#include "tarsel/glint/components/windowImpl/WindowToolkit.h"
#include "tarsel/lua/LuaException.h"

namespace gwl::gui::components {

namespace {

using tarsel::com::exceptions::IllegalStateException;
using tarsel::com::lockTimeouts::thirtySeconds;
using tarsel::glint::Dimension;
using tarsel::glint::Point2D;
using tarsel::glint::Rectangle;
using tarsel::glint::components::BorderLayout;
using tarsel::glint::components::FramedWindow;
using tarsel::glint::components::OnCloseEvent;
using tarsel::glint::components::OnOpenEvent;
using tarsel::glint::components::Window;
using tarsel::glint::components::WindowFlags;

#define EDITOR_LOCK(name, mutex) TARSEL_TIMED_LOCK(name, mutex, thirtySeconds, tarsel::com::LockFailure::InHouse)
// The GUI thread's side of `circuitLock`: a load holds it only while it puts its circuit in place.
#define CIRCUIT_LOCK(name, mutex) TARSEL_TIMED_LOCK(name, mutex, thirtySeconds, tarsel::com::LockFailure::InHouse)

/// How long the host's thread waits for the GUI thread to do the editor's work for it.
constexpr std::chrono::milliseconds guiDeadline{30'000};

bool mayUseWindowsHere() { return tarsel::glint::components::getWindowToolkit().mayTouchWindowsHere(); }

/// Runs `call` on the GUI thread and hands back what it returns or throws, at once where this
/// thread may touch the windows itself.
template <class F>
auto onGuiThread(F call) {
    if (mayUseWindowsHere()) return call();
    return tarsel::glint::components::getWindowToolkit().invokeAndWait(std::move(call), guiDeadline);
}

/// Queues `call` on the GUI thread behind the calls handed to it before (a later open too).
void postToGuiThread(std::function<void()> call) {
    auto& toolkit = tarsel::glint::components::getWindowToolkit();
    if (auto* own = dynamic_cast<tarsel::glint::components::Win32WindowToolkit*>(&toolkit)) {
        own->getGuiLoop().post(std::move(call));
    } else {
        toolkit.invokeLater(std::move(call), 0);
    }
}

/// The box titled "Error", for failures of what the user started in the editor (never of a host's
/// call: the host's thread must not wait for the user).
void showErrorBox(const std::string& text) { com::showMessageBox("Error", text, 2); }

/// A failure nobody is shown in a box: one line on standard error.
void reportOnce(const std::string& text) { std::cerr << "Gridwell: " << text << '\n'; }

int editorSide(const char* key) { return std::clamp(com::Settings::instance().getInt(key), 1, 32767); }

}  // namespace

GridwellEditor::GridwellEditor(AudioEffect* effect, processing::GridwellPlug* plug) : AEffEditor(effect), plug(plug) {
    // Room for any failure's text: telling one allocates nothing that stays.
    pendingFailure.reserve(failureTextRoom);
}

GridwellEditor::~GridwellEditor() {
    try {
        onGuiThread([this] {
            closeOnGuiThread();
            // Nothing scheduled or listening may reach this object from now on.
            scriptSchedule.reset();
            listenerOwner.reset();
            if (standaloneWindow) standaloneWindow->close();
            standaloneWindow.reset();
        });
    } catch (const std::exception& e) {
        reportOnce(std::string("closing the editor at its end failed: ") + e.what());
    } catch (...) {
        reportOnce("closing the editor at its end failed.");
    }
    // The wrapper destroys its plug-in object before its editor, so this counts the others. The
    // controller's last popup menu must not outlive the last instance: the host may unload the
    // library then, and the menu's actions point into it.
    GwlControl::onInstanceReleased(processing::GridwellPlug::instanceCount());
}

// ---- the host's calls ------------------------------------------------------------------------------

bool GridwellEditor::getRect(ERect** result) {
    if (!result) return false;
    rect = ERect{0, 0, static_cast<std::int16_t>(editorSide("editorHeight")),
                 static_cast<std::int16_t>(editorSide("editorWidth"))};
    *result = &rect;
    return true;
}

bool GridwellEditor::open(void* parent) {
    // The host's thread never shows a box: the host would wait for the user, and a save or the
    // audio with it. A failure goes to standard error, and the answer tells the host.
    if (!parent) {
        reportOnce("Could'nt create main view: the host gave no window to open the editor in.");
        return false;
    }
    try {
        onGuiThread([this, parent] { openOnGuiThread(parent); });
        return isOpen();
    } catch (const std::exception& e) {
        reportOnce(std::string("Could'nt create main view: ") + e.what());
    } catch (...) {
        reportOnce("Could'nt create main view: unkown error.");
    }
    return false;
}

void GridwellEditor::close() {
    try {
        if (mayUseWindowsHere()) {
            closeOnGuiThread();
            return;
        }
        // The host's close does not wait for a busy GUI thread: the close is queued there and
        // carried out when the thread comes to it (before any later open, which queues behind it).
        auto closed = std::make_shared<std::promise<void>>();
        std::future<void> done = closed->get_future();
        const std::weak_ptr<void> alive = listenerOwner;
        postToGuiThread([this, closed, alive] {
            if (alive.expired()) return;  // the editor went meanwhile, and closed itself
            try {
                closeOnGuiThread();
            } catch (const std::exception& e) {
                reportOnce(std::string("closing main view failed: ") + e.what());
            } catch (...) {
                reportOnce("closing main view failed: unkown error.");
            }
            closed->set_value();
        });
        if (done.wait_for(saveWait) != std::future_status::ready)
            reportOnce("the editor is busy; it closes as soon as it is free.");
    } catch (const std::exception& e) {
        reportOnce(std::string("closing main view failed: ") + e.what());
    } catch (...) {
        reportOnce("closing main view failed: unkown error.");
    }
}

intptr_t GridwellEditor::vendorSpecific(int32_t index, intptr_t /*value*/, void* ptr, float /*opt*/) {
    try {
        if (index == vst2::editorRequests::openOwnWindow) {
            onGuiThread([this] { openStandaloneWindow(); });
            // The window opens on the GUI thread's next turns; a caller that is the GUI thread
            // itself has to let them run first.
            if (tarsel::glint::components::getWindowToolkit().isGuiThread()) return isOpen() ? 1 : 0;
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            while (!isOpen() && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            return isOpen() ? 1 : 0;
        }
        if (index == vst2::editorRequests::writePicture) {
            if (!ptr) return 0;
            const std::string path(static_cast<const char*>(ptr));
            return onGuiThread([this, path] { return writePicture(path); }) ? 1 : 0;
        }
    } catch (const std::exception& e) {
        reportOnce(std::string("an editor request failed: ") + e.what());
    } catch (...) {
        reportOnce("an editor request failed.");
    }
    return 0;
}

bool GridwellEditor::writePicture(const std::string& path) {
    if (!isOpen() || !mainWindow) return false;
    mainWindow->validate();
    const int width = static_cast<int>(mainWindow->getWidth()), height = static_cast<int>(mainWindow->getHeight());
    if (width < 1 || height < 1) return false;
    tarsel::glint::IGlintFactory& drawing = tarsel::glint::CairoGlintFactory::getInstance();
    const std::shared_ptr<tarsel::glint::IImageSurface> image = drawing.createImageSurface(width, height);
    if (!image) return false;
    mainWindow->getRootPane()->draw(drawing.createContext(image));
    return image->writeToPng(path) == 0;
}

void GridwellEditor::openOnGuiThread(void* parent) {
    if (isOpen()) return;
    systemWindow = parent;
    const double width = editorSide("editorWidth"), height = editorSide("editorHeight");
    try {
        EDITOR_LOCK(guard, editorLock);
        createMainWindow(parent, width, height);
        ViewPtr shown;
        {
            // A load from now on finds the editor open, and leaves its view to be shown.
            CIRCUIT_LOCK(circuit, circuitLock);
            shown = getView(mainWindow);
            opened.store(true);
        }
        setView(shown);
        // A load that came in meanwhile: its view, not the one just made.
        if (loadedViewWaits()) showPendingView();
    } catch (...) {
        // Closed again, so that the next open tries anew; the caller reports why.
        abandonOpen();
        throw;
    }
    mainWindow->validate();
    notifyListeners(this, ViewIsReadyEvent{});
    // A first stand-in for saves that find the GUI thread busy (see writeViewState).
    try {
        writeViewNow(viewModelMap());
    } catch (...) {
        // The next save writes the view itself, or says that it could not.
    }
}

void GridwellEditor::abandonOpen() {
    try {
        // A load holds the lock briefly.
        CIRCUIT_LOCK(circuit, circuitLock);
        opened.store(false);
    } catch (...) {
        opened.store(false);  // closed all the same
    }
    systemWindow = nullptr;
    scriptSchedule.reset();
    if (view && processing::getPlugOfView(view) == plug) processing::unregisterPlugView(view);
    view.reset();
    try {
        if (mainWindow) mainWindow->close();
    } catch (...) {
        // The window is dropped below all the same.
    }
    mainWindow.reset();
}

void GridwellEditor::closeOnGuiThread() {
    // An open editor without a view (a chunk loaded while open gave none) still closes its
    // windows, keeping the text it had: it would otherwise stay open for good.
    if (!isOpen()) return;
    systemWindow = nullptr;
    scriptSchedule.reset();
    try {
        EDITOR_LOCK(guard, editorLock);
        // A load from now on keeps its view as the text of the next open.
        CIRCUIT_LOCK(circuit, circuitLock);
        opened.store(false);
        bool loadedNotShown = false;
        {
            std::lock_guard<std::mutex> kept(keptMutex);
            loadedNotShown = std::exchange(viewPending, false);
            pendingMap.reset();
        }
        // A loaded view not shown yet stays the kept text: the shown one is older.
        if (view && !loadedNotShown) {
            std::ostringstream text;
            {
                boost::archive::text_oarchive ar(text);
                saveViewState(ar, view);
            }
            keepViewState(text.str(), viewStateVersion);
        }
    } catch (const std::exception& e) {
        reportOnce(std::string("closing main view failed: ") + e.what());
    } catch (...) {
        reportOnce("closing main view failed: unkown error.");
    }
    opened.store(false);
    if (view && processing::getPlugOfView(view) == plug) processing::unregisterPlugView(view);
    const ViewPtr closing = std::exchange(view, nullptr);
    // The windows opened over the editor (browsers, details, setup, about, plug-in editors) close
    // with it: the next open shows another view object.
    if (closing) closing->notifyDeactivated();
    if (mainWindow) {
        // And the windows that stay when only the view is replaced (setup, about): their owner goes.
        tarsel::glint::components::getWindowToolkit().closeHeldWindowsOf(mainWindow.get());
        if (closing) mainWindow->getContentPane()->remove(closing);
        mainWindow->close();
    }
    mainWindow.reset();
    if (standaloneWindow) standaloneWindow->close();
}

void GridwellEditor::createMainWindow(void* parent, double width, double height) {
    WindowPtr made = tarsel::glint::components::getWindowToolkit().createNestedWindow(tarsel::com::createObject(parent),
                                                                                      Rectangle(0, 0, width, height));
    if (!made || !made->getWindowImpl() || !made->getWindowImpl()->getNativeHandle())
        throw std::runtime_error("no window could be made in the host's window");
    mainWindow = made;
    // The dialogs asked for from its windows (and those over it) are the instance's.
    made->getWindowImpl()->setDialogOwner(plug);
    // Everything in this window is drawn by the plug-in's look and feel, made anew at every open.
    tarsel::glint::components::ui::UIManager::getInstance().installLookAndFeel(made->getRootPane(),
                                                                               ui::GwlLookAndFeel::create());
    made->getContentPane()->setLayout(BorderLayout::create());
}

// ---- the view's lifecycle ---------------------------------------------------------------------------

GridwellEditor::ViewPtr GridwellEditor::getView(const WindowPtr& /*window*/) {
    EDITOR_LOCK(guard, editorLock);
    if (view) return view;
    // The text and the map are of one load, and stay so while the view is made.
    CIRCUIT_LOCK(circuit, circuitLock);
    std::string text;
    int version = viewStateVersion;
    {
        std::lock_guard<std::mutex> kept(keptMutex);
        text = std::exchange(savedViewState, std::string());
        version = savedViewStateVersion;
        viewPending = false;  // a loaded view waiting to be shown is shown now
        pendingMap.reset();
    }
    return viewFromText(text, version);
}

GridwellEditor::ViewPtr GridwellEditor::viewFromText(const std::string& text, int version) {
    return viewReader().read(text, version);
}

GridwellEditor::ViewPtr GridwellEditor::restoreView(boost::archive::text_iarchive& ar, int version) {
    return viewReader().restore(ar, version);
}

ViewStateReader GridwellEditor::viewReader(std::shared_ptr<processing::ViewModelMap> map) {
    if (!map) map = viewModelMap();
    return ViewStateReader(plug, std::move(map), [this](const ViewPtr& fresh) { placeEntryExit(fresh); });
}

GridwellEditor::ViewPtr GridwellEditor::loadViewState(boost::archive::text_iarchive& ar, int version) {
    try {
        CIRCUIT_LOCK(circuit, circuitLock);
        return restoreView(ar, version);
    } catch (...) {
        return nullptr;
    }
}

void GridwellEditor::saveViewState(boost::archive::text_oarchive& ar, const ViewPtr& shown) {
    writeView(ar, shown, viewModelMap());
}

void GridwellEditor::writeView(boost::archive::text_oarchive& ar, const ViewPtr& shown,
                               const std::shared_ptr<processing::ViewModelMap>& map) {
    if (!shown) return;
    try {
        if (!map) throw std::runtime_error("the instance has no view-model map");
        registerViewTypes(ar, viewStateVersion);
        map->lock(ar);
        ar << shown;
        shown->saveComponents(ar);
    } catch (const std::exception& e) {
        TARSEL_THROW(IllegalStateException, std::string("serialization of view failed: ") + e.what());
    } catch (...) {
        TARSEL_THROW(IllegalStateException, "serialization of view failed.");
    }
}

void GridwellEditor::setView(const ViewPtr& next) {
    if (next == view) return;
    const ViewPtr previous = view;
    if (previous) previous->notifyDeactivated();
    view = next;
    if (view) view->notifyActivated();
    // A view that is shown no more is no view of this instance any more.
    if (previous && processing::getPlugOfView(previous) == plug) processing::unregisterPlugView(previous);
    if (mainWindow) {
        const auto pane = mainWindow->getContentPane();
        if (previous) {
            pane->remove(previous);
            if (const auto bar = previous->getStatusBar()) pane->remove(bar);
        }
        if (view) {
            pane->addImpl(view, -1, BorderLayout::constraint(BorderLayout::CENTER));
            // Along the editor's bottom edge: the view's hints, the connector's status and the
            // failures of removals are read there.
            if (const auto bar = view->getStatusBar())
                pane->addImpl(bar, -1, BorderLayout::constraint(BorderLayout::SOUTH));
        }
        pane->validate();
        pane->redraw();
    }
    if (!view) return;
    view->setWindowSizeCallback([this](int width, int height) { onResizeRequest(width, height); });
    showPendingFailure();
    if (!scriptSchedule) scriptSchedule = std::make_shared<char>();
    // A view replaced by a load before its script runs does not run it: the loaded view's does.
    tarsel::glint::components::getWindowToolkit().invokeLater(
        [this] {
            if (!loadedViewWaits()) runEditorScript();
        },
        startupScriptDelayMs, scriptSchedule);
}

void GridwellEditor::placeEntryExit(const ViewPtr& target) {
    if (!target) return;
    const double width = com::Settings::instance().getInt("editorWidth");
    // The status bar takes the editor's bottom edge: the exit stands above it, where it is seen.
    // Measured in the window's look, which it gets only once it is shown.
    const auto bar = target->getStatusBar();
    if (bar && mainWindow)
        bar->installLookAndFeel(
            tarsel::glint::components::ui::UIManager::getInstance().getLookAndFeel(mainWindow->getRootPane()));
    const double height =
        com::Settings::instance().getInt("editorHeight") - (bar ? bar->getPreferredSize().height : 0.0);
    const IGwlControl::EntryAndExit made = GwlControl::instance(target)->createEntryAndExit(target);
    if (!made.first || !made.second) TARSEL_THROW(IllegalStateException, "creating entry/exit failed.");
    double radius = 20.0;  // the plug-in's look and feel says the same
    tarsel::glint::components::ui::UIManager::getInstance().getProperty("Entry.radius", radius);
    const Point2D at = target->getViewport()->getViewPosition();
    made.first->setLocation(at.x() + width * 0.5 - radius, at.y());
    made.second->setLocation(at.x() + width * 0.5 - radius, at.y() + height - 2.0 * radius - 60.0);
}

std::shared_ptr<processing::IScriptCtrl> GridwellEditor::scriptCtrl() {
    if (scriptCtrlSource) return scriptCtrlSource();
    return plug ? plug->getScriptCtrl() : nullptr;
}

void GridwellEditor::runEditorScript() {
    // Runs from the toolkit's timer, which catches nothing: every failure ends here.
    try {
        EDITOR_LOCK(guard, editorLock);
        // A load that came since this run was asked for has replaced the view it was for:
        // the loaded view runs the script itself, on its own circuit.
        if (loadedViewWaits()) return;
        const com::DialogOwnerScope owner(plug);
        const com::Settings& settings = com::Settings::instance();
        const std::string path = std::filesystem::path(settings.getInitScriptPath()).lexically_normal().string();
        std::error_code ignored;
        if (!std::filesystem::is_regular_file(path, ignored)) return;
        const std::shared_ptr<processing::IScriptCtrl> ctrl = scriptCtrl();
        if (!ctrl) return;
        // The host's close stops the run (or the run ends while the instance closes): nothing is
        // left for the musician to acknowledge.
        const auto failed = [this](const std::string& text) {
            if (plug && !plug->isOpened())
                reportOnce("the start-up script ended with its instance's close: " + text);
            else
                showErrorBox(text);
        };
        try {
            // Modules of the plug-in's "scripts" folder come first; the folder reaches Lua as a
            // value, never as Lua text.
            ctrl->addModuleFolder(settings.getPluginFolder() + "/scripts");
            ctrl->executeFile(path);
        } catch (const tarsel::lua::ExecutionFailed& e) {
            failed("executing " + path + " failed: " + e.what());
        } catch (...) {
            failed("executing " + path + " failed: unkown reason");
        }
    } catch (const std::exception& e) {
        reportOnce(std::string("the start-up script did not run: ") + e.what());
    } catch (...) {
        reportOnce("the start-up script did not run.");
    }
}

void GridwellEditor::setStandaloneExitOnClose(bool on) {
    auto set = [this, on] {
        if (standaloneWindow) standaloneWindow->setExitOnClose(on);
    };
    if (mayUseWindowsHere()) return set();
    // A script may hold its lock, which the GUI thread may be waiting for: this thread does not
    // wait in turn. The window is read there, where it is made and dropped.
    tarsel::glint::components::getWindowToolkit().invokeLater(set, 0, listenerOwner);
}

void GridwellEditor::openStandaloneWindow() {
    if (!standaloneWindow) {
        standaloneWindow = FramedWindow::create();
        standaloneWindow->getContentPane()->setOpaque(false);
        // The editor's own window covers the whole area: this one paints nothing under it.
        standaloneWindow->getWindowImpl()->setFlag(WindowFlags::NO_PAINT, true);
        standaloneWindow->getWindowImpl()->setDialogOwner(plug);
        const std::weak_ptr<FramedWindow> weak = standaloneWindow;
        standaloneWindow->addOnOpenListener(
            [this, weak](void*, const OnOpenEvent&) {
                if (auto window = weak.lock()) open(window->getWindowImpl()->getNativeHandle());
            },
            listenerOwner);
        // The editor would otherwise stay "open" in a window that is gone.
        standaloneWindow->addOnCloseListener([this](void*, const OnCloseEvent&) { close(); }, listenerOwner);
    }
    standaloneWindow->setWindowBounds(Rectangle(0, 100, editorSide("editorWidth"), editorSide("editorHeight")));
    standaloneWindow->setTitle("Gridwell " + com::Settings::getVersionString());
    standaloneWindow->open();
}

void GridwellEditor::onResizeRequest(int width, int height) {
    if (plug && plug->getHost() && plug->getHost()->sizeWindow(width, height)) return;
    resizeNestedWindows(mainWindow, width, height);
}

void GridwellEditor::resizeNestedWindows(const WindowPtr& window, int width, int height) {
    if (!window || !window->getWindowImpl() || !window->getWindowImpl()->getNativeHandle()) return;
    window->setWindowSize(Dimension(width, height));
}

// ---- the plug-in object's view state -------------------------------------------------------------------

std::string GridwellEditor::getKeptViewState() {
    std::lock_guard<std::mutex> kept(keptMutex);
    return savedViewState;
}

int GridwellEditor::getKeptViewStateVersion() {
    std::lock_guard<std::mutex> kept(keptMutex);
    return savedViewStateVersion;
}

void GridwellEditor::keepViewState(const std::string& text, int version) {
    std::lock_guard<std::mutex> kept(keptMutex);
    savedViewState = text;
    savedViewStateVersion = version;
}

processing::WrittenView GridwellEditor::writeViewNow(const std::shared_ptr<processing::IViewModelMap>& live) {
    EDITOR_LOCK(guard, editorLock);
    // No load puts its map in place while the shown view is written with a copy of the map.
    CIRCUIT_LOCK(circuit, circuitLock);
    {
        // Closed meanwhile, or a loaded view not shown yet: the kept text, with its load's map.
        std::lock_guard<std::mutex> kept(keptMutex);
        if (!view || viewPending) return {savedViewState, pendingMap ? pendingMap : live, savedViewStateVersion};
    }
    processing::WrittenView written;
    written.map = live ? live->cloneMap() : nullptr;
    std::ostringstream text;
    {
        boost::archive::text_oarchive ar(text);
        writeView(ar, view, std::dynamic_pointer_cast<processing::ViewModelMap>(written.map));
    }
    written.text = text.str();
    std::lock_guard<std::mutex> kept(keptMutex);
    lastWritten = written;
    lastWrittenAt = std::chrono::steady_clock::now();
    return written;
}

processing::WrittenView GridwellEditor::writeViewState(const std::shared_ptr<processing::IViewModelMap>& live) {
    if (mayUseWindowsHere()) return writeViewNow(live);
    auto* own =
        dynamic_cast<tarsel::glint::components::Win32WindowToolkit*>(&tarsel::glint::components::getWindowToolkit());
    if (!own) {
        return tarsel::glint::components::getWindowToolkit().invokeAndWait([this, live] { return writeViewNow(live); },
                                                                           saveWait);
    }
    // The host's save goes ahead of what is queued on the GUI thread (edits, views of loads,
    // repaints): it waits only for the call under way.
    struct Asked {
        std::promise<processing::WrittenView> answer;
        std::atomic<bool> abandoned{false};
    };
    auto asked = std::make_shared<Asked>();
    std::future<processing::WrittenView> answer = asked->answer.get_future();
    const std::weak_ptr<void> alive = listenerOwner;
    own->getGuiLoop().postFirst([this, alive, asked, live] {
        if (alive.expired() || asked->abandoned.load()) return;
        try {
            asked->answer.set_value(writeViewNow(live));
        } catch (...) {
            asked->answer.set_exception(std::current_exception());
        }
    });
    if (answer.wait_for(saveWait) == std::future_status::ready) return answer.get();
    // The GUI thread is busy: the host's save does not wait for it. The view written last stands
    // in; what changed since then is in the circuit but not in that view.
    asked->abandoned = true;
    std::lock_guard<std::mutex> kept(keptMutex);
    if (!isOpen() || viewPending) return {savedViewState, pendingMap ? pendingMap : live, savedViewStateVersion};
    if (lastWritten.map) {
        const auto age =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - lastWrittenAt);
        reportOnce("the editor was busy: the saved view is the one of " + std::to_string(age.count()) +
                   " ms ago; what changed since then is saved in the circuit but not in its view.");
        return lastWritten;
    }
    reportOnce("the editor was busy: the state is saved without its view; the circuit comes back with a new one.");
    return {};
}

namespace {
/// A load's `install`, run once: by the GUI thread when it comes in time, else by the host's.
class InstallOnce {
public:
    explicit InstallOnce(std::function<void()> install) : install(std::move(install)) {}
    /// Runs it unless it ran or runs already (a failure goes to whoever waits).
    void run() {
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (claimed) return;
            claimed = true;
        }
        std::exception_ptr failure;
        try {
            if (install) install();
        } catch (...) {
            failure = std::current_exception();
        }
        std::lock_guard<std::mutex> lock(mutex);
        error = failure;
        finished = true;
        done.notify_all();
    }
    /// Waits `wait` for the GUI thread to take it, else runs it here under `circuit` once that is
    /// free (a view being made or written is done first), and rethrows its failure. A view under
    /// way for longer than `lockWait` leaves it to the GUI thread, which runs it when it is free:
    /// false then.
    bool runHereUnlessTakenWithin(std::chrono::milliseconds wait, std::recursive_timed_mutex& circuit,
                                  std::chrono::milliseconds lockWait) {
        bool taken;
        {
            std::unique_lock<std::mutex> lock(mutex);
            taken = done.wait_for(lock, wait, [this] { return claimed; });
        }
        if (!taken) {
            try {
                // The guarded lock: ThreadSanitizer sees how it is taken. `run` throws nothing.
                const tarsel::com::TimedLock<std::recursive_timed_mutex> held(
                    circuit, lockWait, tarsel::com::LockFailure::InHouse, __FILE__, __LINE__);
                run();
            } catch (const tarsel::com::DeadLockException&) {
                return false;
            }
        }
        std::unique_lock<std::mutex> lock(mutex);
        done.wait(lock, [this] { return finished; });  // taken: it runs now, and briefly
        if (error) std::rethrow_exception(error);
        return true;
    }

private:
    std::mutex mutex;
    std::condition_variable done;
    bool claimed = false, finished = false;  // guarded by mutex
    std::exception_ptr error;                // guarded by mutex
    std::function<void()> install;
};
}  // namespace

void GridwellEditor::readViewState(const std::string& text, int version, const std::function<void()>& install,
                                   std::chrono::steady_clock::time_point began) {
    // Runs under circuitLock, wherever it runs: whether the editor is open does not change
    // meanwhile, and no view is made against the map it replaces.
    const auto installing = std::make_shared<InstallOnce>([this, text, version, install] {
        const bool shown = isOpen();
        // The view shown now is of the circuit that goes: from here on its timers, scripts and
        // mouse reach nothing of the instance (a call under way finishes on the old circuit).
        if (shown) processing::removePlugFromRegistry(plug);
        if (install) install();
        // From here on saves write the loaded view with the loaded circuit, until it is shown.
        std::shared_ptr<processing::ViewModelMap> loadedMap = viewModelMap();
        std::lock_guard<std::mutex> kept(keptMutex);
        savedViewState = text;
        savedViewStateVersion = version;
        viewPending = shown;
        pendingMap = shown ? std::move(loadedMap) : nullptr;
    });
    const auto showLoaded = [this, installing] {
        {
            CIRCUIT_LOCK(circuit, circuitLock);
            installing->run();
        }
        showPendingView();
    };
    if (mayUseWindowsHere()) {
        showLoaded();
        installing->runHereUnlessTakenWithin(std::chrono::milliseconds(0), circuitLock, installWait);  // its failure
        return;
    }
    // The host's thread does not wait for a busy GUI thread: the state is put in place here
    // then, and the view follows when the GUI thread comes to it. A closed editor has nothing to
    // wait for, and the GUI thread nothing to do unless the editor opens meanwhile.
    const std::weak_ptr<void> alive = listenerOwner;
    const auto postShowLoaded = [alive, showLoaded] {
        postToGuiThread([alive, showLoaded] {
            if (alive.expired()) return;
            try {
                showLoaded();
            } catch (const std::exception& e) {
                reportOnce(std::string("the loaded state could not be shown: ") + e.what());
            } catch (...) {
                reportOnce("the loaded state could not be shown.");
            }
        });
    };
    const bool open = isOpen();
    if (open) postShowLoaded();
    // Reading the state used part of the host's call already.
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(began + saveWait - std::chrono::steady_clock::now());
    const auto wait = open ? std::max(left, std::chrono::milliseconds(0)) : std::chrono::milliseconds(0);
    if (!installing->runHereUnlessTakenWithin(wait, circuitLock, installWait)) {
        if (!open) postShowLoaded();
        reportOnce("the editor is busy making a view: the loaded state is put in place when it is done.");
    } else if (!open && loadedViewWaits()) {
        postShowLoaded();  // opened meanwhile
    }
}

void GridwellEditor::showPendingView() {
    ViewPtr made;
    {
        // Made against the map it was loaded with, even when a later load replaced that meanwhile
        // (its own view follows). Shown outside the lock: the views' listeners may run scripts.
        CIRCUIT_LOCK(circuit, circuitLock);
        std::string text;
        int version = viewStateVersion;
        std::shared_ptr<processing::ViewModelMap> map;
        {
            std::lock_guard<std::mutex> kept(keptMutex);
            map = std::exchange(pendingMap, nullptr);
            if (!std::exchange(viewPending, false) || !isOpen()) return;  // closed: the next open reads it
            text = std::exchange(savedViewState, std::string());
            version = savedViewStateVersion;
        }
        made = viewOf(text, version, map);
    }
    setView(made);
    // The stand-in for saves that find the GUI thread busy is of this view from now on.
    try {
        if (view) writeViewNow(viewModelMap());
    } catch (...) {
        // The next save writes the view itself, or says that it could not.
    }
}

bool GridwellEditor::loadedViewWaits() const {
    std::lock_guard<std::mutex> kept(keptMutex);
    return viewPending;
}

GridwellEditor::ViewPtr GridwellEditor::viewOf(const std::string& text, int version,
                                               const std::shared_ptr<processing::ViewModelMap>& map) {
    try {
        return viewReader(map).read(text, version);
    } catch (const std::exception& e) {
        // Not even a fresh view: the editor shows none until it is opened again.
        reportOnce(std::string("Could'nt create main view: ") + e.what());
    } catch (...) {
        reportOnce("Could'nt create main view: unkown error.");
    }
    return nullptr;
}

void GridwellEditor::showHostCallFailure(const std::string& text) {
    {
        std::lock_guard<std::mutex> kept(keptMutex);
        pendingFailure.assign(text, 0, std::min(text.size(), failureTextRoom));
    }
    if (!isOpen()) return;  // the next open shows it
    const std::weak_ptr<void> alive = listenerOwner;
    try {
        postToGuiThread([this, alive] {
            if (!alive.expired()) showPendingFailure();
        });
    } catch (...) {
        // Shown at the next open.
    }
}

void GridwellEditor::showPendingFailure() {
    if (!view) return;
    std::string text;
    {
        std::lock_guard<std::mutex> kept(keptMutex);
        text = pendingFailure;
        pendingFailure.clear();  // its room stays
    }
    if (!text.empty()) view->showWarning(text);
}

std::shared_ptr<processing::ViewModelMap> GridwellEditor::viewModelMap() const {
    return plug ? std::dynamic_pointer_cast<processing::ViewModelMap>(plug->getViewModelMap()) : nullptr;
}

#undef EDITOR_LOCK

}  // namespace gwl::gui::components
