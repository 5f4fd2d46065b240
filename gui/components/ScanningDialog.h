// The window that follows a plug-in scan while it runs and sums it up: one line per file (its path,
// then "->" and its outcome once that is known), then the report of the whole database's counts.
// The setup window opens it and hands it the setup controller; `start` runs a scan through it.
//
// The scan thread never touches the list: file results go into a queue under the dialog's timed
// lock (30 s), and a 100 ms toolkit timer moves them into the list on the GUI thread; the report
// follows 50 ms after the scan completed, below every queued line, and not at all once the dialog
// closed. Every road that closes the dialog (OK, Cancel, its parent closing) first stops and joins
// a scan that still runs, so that no scan outlives the window it reports to; the scan reaches the
// dialog through a weak link all the same.
//
// At most one scanning dialog is open in the process: `currentScanningDialog`.
#pragma once

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>

#include "gui/components/SetupCtrl.h"
#include "tarsel/glint/components/List.h"
#include "tarsel/glint/components/ToolkitTimer.h"
#include "tarsel/glint/components/Window.h"

namespace tarsel::glint::components {
class Button;
class ScrollPane;
}  // namespace tarsel::glint::components

namespace gwl::gui::components {

class ScanningDialog : public tarsel::glint::components::FramedWindow {
public:
    using LineList = tarsel::glint::components::List<std::string>;

    static constexpr const char* TITLE = "Scan results:";
    static constexpr int FLUSH_INTERVAL_MS = 100;
    static constexpr int REPORT_DELAY_MS = 50;

    /// The dialog on `parent` (it closes with it), built and initialised, not open.
    static std::shared_ptr<ScanningDialog> create(const std::shared_ptr<tarsel::glint::components::Window>& parent);
    ~ScanningDialog() override;

    /// The plug-in's look and feel, the list in a pane of 730 × 300, "OK" and "Cancel" below, the
    /// title, no close box, always on top.
    void postConstructor() override;

    /// Starts a scan through `ctrl` that reports here (nothing for an empty controller: OK stays
    /// enabled). A second start in the same dialog adds its lines to the earlier ones. What
    /// SetupCtrl::startScan throws passes.
    void start(std::shared_ptr<SetupCtrl> ctrl);

    // ---- the scan thread ----
    /// Queues one file result; DeadLockException "deadlock exception" when the queue lock is not
    /// had within 30 s.
    void onFileStatus(const std::string& path, SetupCtrl::FileStatus status);
    /// Stops the flush timer and shows the report 50 ms later on the GUI thread.
    void onScanComplete(int succeeded, int failed, int skipped);
    /// Drops the queued results and shows "Scan Failed:" and the message; no report follows.
    void onScanFailed(std::string message);

    // ---- the GUI thread ----
    /// Moves the queued results into the list: a path's first result appends a line with the path
    /// alone, a later one rewrites its line as the path, "->" and the status text.
    void flush();
    /// OK on, Cancel off, the queue flushed, then the seven lines of the report.
    void showReport(int succeeded, int failed, int skipped);
    /// Stops the scan (all of it) and waits for it, unless it failed; then closes.
    void onCancel();
    /// Stops and joins a scan that still runs, then closes the window.
    void close() override;

    std::shared_ptr<LineList> getList() const { return list; }
    std::shared_ptr<tarsel::glint::components::ScrollPane> getListPane() const { return listPane; }
    std::shared_ptr<tarsel::glint::components::Button> getOkButton() const { return okButton; }
    std::shared_ptr<tarsel::glint::components::Button> getCancelButton() const { return cancelButton; }
    std::shared_ptr<SetupCtrl> getController() const { return controller; }
    bool hasFailed() const { return failed.load(); }

    /// The text a status shows after "->": "SUCCEED", "FAILED", "SKIPPED", or "" (loading, or any
    /// other value).
    static std::string statusText(int status);

protected:
    friend class tarsel::glint::components::AComponent;
    explicit ScanningDialog(const std::shared_ptr<tarsel::glint::components::Window>& parent);

private:
    using QueueLock = std::recursive_timed_mutex;

    /// Appends a line to the list (GUI thread).
    void appendLine(const std::string& line);
    /// Shows the end of the list after a change (GUI thread).
    void showLastLine();
    /// Stops the flush timer; the caller holds the queue lock.
    void stopFlushTimer();

    QueueLock queueLock;
    std::deque<std::pair<std::string, std::string>> pending;                     // guarded by queueLock
    std::unordered_map<std::string, int> lineIndex;                              // guarded by queueLock
    std::shared_ptr<tarsel::glint::components::ToolkitGenericTimer> flushTimer;  // guarded by queueLock
    bool flushing = false;                                                       // guarded by queueLock

    std::shared_ptr<tarsel::glint::components::Button> okButton;
    std::shared_ptr<tarsel::glint::components::Button> cancelButton;
    std::shared_ptr<LineList> list;
    std::shared_ptr<tarsel::glint::components::ScrollPane> listPane;
    std::shared_ptr<SetupCtrl> controller;  // GUI thread
    std::atomic<bool> failed{false};
    std::atomic<bool> scanRunning{false};  // from start until the scan reported its end
    bool closing = false;                  // GUI thread
};

/// The scanning dialog that is open in the process, empty when none is. GUI thread only.
std::shared_ptr<ScanningDialog>& currentScanningDialog();

/// The close listener of the current dialog: empties `currentScanningDialog`.
void onScanningDialogClosed();

}  // namespace gwl::gui::components
