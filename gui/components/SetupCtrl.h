// The controller behind the setup window and the scanning dialog: the user settings (a thin facade
// over the settings of the process), the plug-in folders with a folder chooser, the size of the
// editor window, the look-and-feel style, and the plug-in scan, which runs on a thread of its own
// and reports file by file through callbacks.
//
// Scans: one at a time in the process. A scan thread try-locks the process-wide scan lock for its
// whole run; a second scan that finds it taken ends at once without calling anything back. Each
// controller owns the thread it started last and joins it (`joinScan`, and at its end); the thread
// keeps its own copies of the callbacks and of the host information, never the controller. The
// scan's words go to standard output: each file's path and "...", then "SUCCEED", "FAILED" or
// "SKIPPED", without line breaks.
//
// Threads: every operation runs on the GUI thread; the callbacks run on the scan thread.
#pragma once

#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tarsel/glint/Geometry.h"

namespace com {
class Settings;
}

namespace gwl::processing {
class IHostInfo;
}

namespace tarsel::glint::components {
class Window;
}

namespace gwl::gui::components {

class GwlCircuidView;

class SetupCtrl {
public:
    /// What a scan reports for one file.
    enum FileStatus {
        Loading = 0,  // about to be loaded
        Succeeded = 1,
        Failed = 2,
        Skipped = 3,
    };

    using FileCallback = std::function<void(const std::string& path, FileStatus status)>;
    using CompleteCallback = std::function<void(int succeeded, int failed, int skipped)>;
    using FailureCallback = std::function<void(std::string message)>;

    /// The failure texts of a scan.
    static constexpr const char* ACCESS_FAILED = "database access failed.";
    static constexpr const char* UPDATE_FAILED = "database update failed.";

    /// A controller over the settings of the process.
    SetupCtrl();
    /// A controller over other settings (the settings of the process are what scans walk).
    explicit SetupCtrl(::com::Settings& settings);
    /// Stops and joins the scan this controller started (when it still runs); from the scan thread
    /// itself the thread is let go instead.
    ~SetupCtrl();
    SetupCtrl(const SetupCtrl&) = delete;
    SetupCtrl& operator=(const SetupCtrl&) = delete;

    void setHostInfo(std::shared_ptr<processing::IHostInfo> info) { hostInfo = std::move(info); }
    void setView(std::shared_ptr<GwlCircuidView> circuitView) { view = std::move(circuitView); }
    std::shared_ptr<processing::IHostInfo> getHostInfo() const { return hostInfo; }
    std::shared_ptr<GwlCircuidView> getView() const { return view; }

    // ---- the settings facade; an unknown key throws the settings' IllegalStateException ----
    bool getBool(const std::string& key) const;
    void setBool(const std::string& key, bool value);
    int getInt(const std::string& key) const;
    void setInt(const std::string& key, int value);
    std::string getString(const std::string& key) const;
    void setString(const std::string& key, const std::string& value);
    /// Writes the settings file; its IllegalStateException reaches the caller.
    void save();

    // ---- plug-in folders ----
    /// Appends every configured folder, in the settings' order; the list is not cleared first.
    void getFolders(std::list<std::string>& folders) const;
    std::size_t getNumFolders() const;
    /// False for an empty path or one already there. A folder the settings refuse (it nests with
    /// a configured one) shows the warning box "Error" with "adding folder failed: " and the
    /// reason, and gives false.
    bool addFolder(const std::string& path);
    /// True when exactly that path was configured and is gone now.
    bool removeFolder(const std::string& path);
    /// The folder chooser titled "select directory", opening at `initialFolder` and owned by the
    /// top-level window above `window` (none without one); the chosen folder, or "" on cancel.
    std::string selectFolder(const std::string& initialFolder,
                             const std::shared_ptr<tarsel::glint::components::Window>& window);
    /// Whether a folder chooser can be shown now (zenity and a display are there).
    bool canSelectFolders() const;
    /// The settings file, where folders can be added by hand.
    std::string getSettingsPath() const;

    // ---- the editor window and the style ----
    /// The size of the window that holds the view; infinite width and height without a view or
    /// without a window around it.
    tarsel::glint::Dimension getEditorSize() const;
    /// Asks the view for a new window size; nothing without a view.
    void setEditorSize(const tarsel::glint::Dimension& size);
    /// Stores the style name and, when the view's root pane shows the plug-in's look and feel,
    /// reloads its styles. Not saved here.
    void setStyle(const std::string& style);

    // ---- the scan ----
    /// Starts a scan on a new thread and returns at once. IllegalStateException "tried to start
    /// scan with hostInfo == NULL" without host information (then no thread starts). Scans of
    /// this controller that have ended are joined first; one that still runs goes on beside it.
    void startScan(FileCallback onFile, CompleteCallback onComplete, FailureCallback onFailure);
    /// Asks the running scan to stop, the whole scan and not only the folder in progress; returns
    /// at once and never throws.
    void stopScan();
    /// Waits for the scan thread this controller started; false when there is none.
    bool joinScan();
    /// Whether the plug-in database holds exactly the configured folders; false on any failure.
    bool foldersUpToDate();

    /// What the controller shares with one of its scan threads.
    struct ScanControl;

private:
    using Scan = std::pair<std::thread, std::shared_ptr<ScanControl>>;

    ::com::Settings* settings;
    std::shared_ptr<processing::IHostInfo> hostInfo;
    std::shared_ptr<GwlCircuidView> view;
    // The threads this controller started and has not joined yet, the last one last. Started and
    // joined on the GUI thread; a scan's own callback may stop the scans, so the list has a lock.
    std::mutex scansLock;
    std::vector<Scan> scans;
};

namespace setupDetail {
/// The status of a scanned record's access value (1 succeeded, 2 failed, 0 skipped; any other
/// value counts as failed) and the word written to standard output for it ("" for any other).
SetupCtrl::FileStatus statusOfAccess(int access);
const char* wordOfStatus(int access);
}  // namespace setupDetail

}  // namespace gwl::gui::components
