// The plug-in's editor as the host sees it: it answers the host's size question from the settings,
// nests a toolkit window with the plug-in's look and feel into the window the host hands over,
// shows the circuit view there and announces `ViewIsReadyEvent`. The circuit view outlives the
// window: closing turns it into the view state's text (the view-model map's views, the view, its
// components), which the next opening reads back, and which the plug-in object puts into the
// chunk; a text that cannot be read gives a fresh view with the entry and the exit instead (the
// map then starts empty and open), reported once on standard error. Each view shown runs the
// user's start-up script ("scripts/gridwell-init.lua" in the plug-in folder) 50 ms later through
// the instance's script controller, when it has one.
//
// A failing open writes "Could'nt create main view: ..." to standard error, answers false and
// leaves the editor closed, so the next open tries again. A failing close writes "closing main
// view failed: ..." and closes all the same, keeping the previous view text. No host call shows a
// box: the host's thread would wait for the user.
//
// Threads: everything that touches windows or the view runs on the GUI thread. The host's calls
// (open, close) and the plug-in object's view-state calls from the host's chunk thread are handed
// to it and waited for with a deadline; the editor's own lock (`editorLock`, recursive, 30 s,
// then DeadLockException "deadlock exception") is taken there around open, close, the view's
// making and the start-up script, and never by the host's threads. A view and the map it pairs
// are always of one load: `circuitLock` is held while a view is made or written against the
// instance's map and while a load puts its circuit in place, never while a script runs, so a
// load waits for it only briefly. A load made while the GUI thread is busy takes the shown view's
// registration away with the old circuit: until the loaded view is shown, the old one reaches
// nothing. The kept view text is guarded by a mutex of its own, so that the chunk thread reads
// it without waiting for the GUI thread.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "platform/vst2/AEffEditor.h"
#include "processing/IPlugEditor.h"
#include "tarsel/com/events/EventSender.h"

namespace boost::archive {
class text_oarchive;
class text_iarchive;
}  // namespace boost::archive

namespace tarsel::glint::components {
class FramedWindow;
class Window;
}  // namespace tarsel::glint::components

namespace gwl::processing {
class GridwellPlug;
class IScriptCtrl;
class ViewModelMap;
}  // namespace gwl::processing

namespace gwl::gui {
class ViewStateReader;
}

namespace gwl::gui::components {

class GwlCircuidView;

/// Sent when an open has shown its view; the sender is the editor.
struct ViewIsReadyEvent {};

class GridwellEditor : public AEffEditor,
                       public tarsel::com::events::EventSender<ViewIsReadyEvent>,
                       public processing::IPlugEditor {
public:
    using ScriptCtrlSource = std::function<std::shared_ptr<processing::IScriptCtrl>()>;
    using WindowPtr = std::shared_ptr<tarsel::glint::components::Window>;
    using ViewPtr = std::shared_ptr<GwlCircuidView>;

    /// The archive version the editor writes its view state with.
    static constexpr int viewStateVersion = 2;
    /// How long after a view is shown the start-up script runs.
    static constexpr int startupScriptDelayMs = 50;

    /// `plug` may be null (an editor without a plug-in object opens nothing useful).
    GridwellEditor(AudioEffect* effect, processing::GridwellPlug* plug);
    /// Closes an open editor first (its view text is kept until the object goes).
    ~GridwellEditor() override;

    // ---- the host's calls ------------------------------------------------------------------------
    /// top 0, left 0, bottom the editor height, right the editor width of the settings, each held
    /// to 1 .. 32767 (the fields are 16 bits).
    bool getRect(ERect** rect) override;
    /// Opens the editor in the host's window; true when it is open (also when it was open already),
    /// false when no window could be made in the host's window or there is none.
    bool open(void* parent) override;
    /// Writes the view state (when there is a view), drops the view and closes the editor's windows;
    /// nothing when closed.
    void close() override;
    bool isOpen() override { return opened.load(); }
    /// Nothing: the GUI thread runs the toolkit's windows and timers.
    void idle() override {}
    /// The editor requests of platform/vst2/EditorRequests.h: opening in a window of its own, and
    /// a PNG of what the open editor shows. 1 when done, 0 otherwise (also for unknown requests).
    intptr_t vendorSpecific(int32_t index, intptr_t value, void* ptr, float opt) override;

    // ---- the view's lifecycle (GUI thread) ----------------------------------------------------------
    /// The shown view; empty while closed.
    ViewPtr getCurrentView() const { return view; }
    /// The view to show: the current one, else the one restored from the kept text (which is
    /// dropped either way), else a new one with the entry and the exit. Never empty; throws when no
    /// new view could be made.
    ViewPtr getView(const WindowPtr& window);
    /// Writes the map's views (closing the map), the view and its components. Nothing for an empty
    /// view. Throws IllegalStateException "serialization of view failed: ..." (or "serialization of
    /// view failed.").
    void saveViewState(boost::archive::text_oarchive& ar, const ViewPtr& shown);
    /// Reads what saveViewState wrote (in the classes of `version`): reopens the map and returns the
    /// view, registered with the plug-in object and holding its components; empty on any failure.
    ViewPtr loadViewState(boost::archive::text_iarchive& ar, int version);
    /// Shows `next` (may be empty) in the main window instead of the current view, and schedules
    /// the start-up script for a view that is not empty. Nothing when `next` is shown already.
    void setView(const ViewPtr& next);
    /// Places the entry at the top centre and the exit 60 units above the bottom of the configured
    /// editor area, from the view position. Throws IllegalStateException "creating entry/exit
    /// failed." when the controller makes none.
    void placeEntryExit(const ViewPtr& target);
    /// Runs the start-up script when the file and a script controller exist; its failure is shown
    /// in the box "Error", anything else (the lock's time-out too) goes to standard error.
    void runEditorScript();
    /// Opens the editor in a framed window of its own at (0, 100) with the configured size, made
    /// once and reused; closing that window closes the editor.
    void openStandaloneWindow();
    /// The circuit view asks for a window size: the host's "sizeWindow" first, else the editor's
    /// own window.
    void onResizeRequest(int width, int height);
    /// Resizes the editor's native window. On Windows this walked up the host's frames as well; the
    /// dialog-frame metric that started that walk is 0 here, so only the editor's window changes.
    static void resizeNestedWindows(const WindowPtr& window, int width, int height);

    /// Draws the open editor's window afresh into a PNG file; false while closed or when the file
    /// cannot be written. GUI thread.
    bool writePicture(const std::string& path);

    // ---- the plug-in object's view state --------------------------------------------------------------
    bool isEditorOpen() override { return isOpen(); }
    std::string getKeptViewState() override;
    int getKeptViewStateVersion() override;
    void keepViewState(const std::string& text, int version) override;
    /// While open: the view state of the shown view and a copy of `live`, both made in one call on
    /// the GUI thread. The caller waits for it at most `saveWait`; when the GUI thread is busy for
    /// longer, the view and copy of the last such call stand in (said on standard error), so that
    /// a save never waits on the GUI thread and never comes without a view.
    processing::WrittenView writeViewState(const std::shared_ptr<processing::IViewModelMap>& live) override;
    /// How long a save and the host's close wait for the GUI thread.
    static constexpr std::chrono::milliseconds saveWait{700};
    /// How long a load waits for a view under way to be made or written, after `saveWait`.
    static constexpr std::chrono::milliseconds installWait{200};
    /// While open: shows the view of the text (or a fresh one when it cannot be read) on the GUI
    /// thread; closed, the text is kept for the next open. The caller waits for a busy GUI thread
    /// until `saveWait` after `began` at most (not at all while closed), then runs `install` itself, after the view
    /// being made or written, if any, is done (at most `installWait`; longer, and the GUI thread
    /// runs it when it is free). The view shown until the loaded one is reaches nothing of the
    /// instance; meanwhile the text stands as the kept one.
    void readViewState(const std::string& text, int version, const std::function<void()>& install,
                       std::chrono::steady_clock::time_point began) override;
    /// Shown as a warning in the view's status bar on the GUI thread, or from the next open on.
    void showHostCallFailure(const std::string& text) override;

    // ---- the rest ---------------------------------------------------------------------------------------
    /// Keeps the GUI thread running while this editor lives.
    void keepGuiThread(std::shared_ptr<void> owner) { guiThread = std::move(owner); }
    std::shared_ptr<void> getGuiThreadOwner() const { return guiThread; }
    /// Where the start-up script's controller comes from (the plug-in object's by default).
    void setScriptCtrlSource(ScriptCtrlSource source) { scriptCtrlSource = std::move(source); }
    processing::GridwellPlug* getPlug() const { return plug; }
    WindowPtr getMainWindow() const { return mainWindow; }
    std::shared_ptr<tarsel::glint::components::FramedWindow> getStandaloneWindow() const { return standaloneWindow; }
    /// Sets or clears whether closing the stand-alone window ends the toolkit's main loop; nothing
    /// when the editor has made no such window yet. Any thread: off the GUI thread it is set there
    /// on the loop's next turn, without waiting for it.
    void setStandaloneExitOnClose(bool on);

private:
    void openOnGuiThread(void* parent);
    void closeOnGuiThread();
    /// Undoes a failed open: the editor is closed again.
    void abandonOpen();
    void createMainWindow(void* parent, double width, double height);
    /// The view of a text, or one rebuilt from the circuit when the text is empty or cannot be read.
    ViewPtr viewFromText(const std::string& text, int version);
    ViewPtr restoreView(boost::archive::text_iarchive& ar, int version);
    /// The reader of view texts against `map` (the instance's map when none is given).
    ViewStateReader viewReader(std::shared_ptr<processing::ViewModelMap> map = nullptr);
    void writeView(boost::archive::text_oarchive& ar, const ViewPtr& shown,
                   const std::shared_ptr<processing::ViewModelMap>& map);
    /// GUI thread: the shown view and a copy of `live` written together; remembered as the
    /// stand-in for saves that find the GUI thread busy.
    processing::WrittenView writeViewNow(const std::shared_ptr<processing::IViewModelMap>& live);
    std::shared_ptr<processing::ViewModelMap> viewModelMap() const;
    /// GUI thread: the failure not shown yet goes to the shown view's status bar.
    void showPendingFailure();
    /// GUI thread, under `circuitLock`: the view of a text read against `map` (a fresh one when it
    /// cannot be read, none when not even that can be made).
    ViewPtr viewOf(const std::string& text, int version, const std::shared_ptr<processing::ViewModelMap>& map);
    /// Any thread: whether a loaded view waits to be shown.
    bool loadedViewWaits() const;
    /// GUI thread: shows the loaded view that waits as the kept text, if one does.
    void showPendingView();
    std::shared_ptr<processing::IScriptCtrl> scriptCtrl();

    processing::GridwellPlug* plug;
    std::atomic<bool> opened{false};
    ViewPtr view;  // GUI thread
    WindowPtr mainWindow;
    std::shared_ptr<tarsel::glint::components::FramedWindow> standaloneWindow;
    // The kept view text: written by close and by the plug-in object, read by the next open.
    mutable std::mutex keptMutex;
    std::string savedViewState;     // guarded by keptMutex
    int savedViewStateVersion = 2;  // guarded by keptMutex
    // The last view written for a save, with its map copy and when it was written.
    processing::WrittenView lastWritten;                  // guarded by keptMutex
    std::chrono::steady_clock::time_point lastWrittenAt;  // guarded by keptMutex
    std::string pendingFailure;                           // guarded by keptMutex
    // The kept text is a loaded view that the open editor has yet to show, with the map it was
    // loaded with.
    bool viewPending = false;                              // guarded by keptMutex
    std::shared_ptr<processing::ViewModelMap> pendingMap;  // guarded by keptMutex
    static constexpr std::size_t failureTextRoom = 1024;   // the longest text shown
    std::recursive_timed_mutex editorLock;
    // Held while a view is made or written against the instance's map, and while a load puts its
    // circuit and map in place (and `opened` changes): never while a script or a timer runs.
    std::recursive_timed_mutex circuitLock;
    ERect rect{0, 0, 600, 800};
    ScriptCtrlSource scriptCtrlSource;
    // Owns the scheduled start-up scripts: let go at close, so that none runs for a closed editor.
    std::shared_ptr<void> scriptSchedule;
    // Owns the stand-alone window's listeners: let go when the editor goes.
    std::shared_ptr<void> listenerOwner = std::make_shared<char>();
    std::shared_ptr<void> guiThread;
};

/// Makes the editor of a wrapper and gives it the plug-in object.
struct CreateGridwellEditor {
    template <class Wrapper>
    AEffEditor* operator()(Wrapper& wrapper, processing::GridwellPlug& plug) const {
        return new GridwellEditor(&wrapper, &plug);
    }
};

}  // namespace gwl::gui::components

namespace gwl::gui {
using components::CreateGridwellEditor;
using components::GridwellEditor;
}  // namespace gwl::gui
