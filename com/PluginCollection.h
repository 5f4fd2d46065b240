// The plug-in collection: the SQLite database of the scanned plug-in folders, the plug-ins found
// in them and the history of plug-ins added to circuits, shared by every instance of both
// plug-ins installed in one folder, and the scan that fills it.
//
// Threads: the browser and the plug-in nodes read on the GUI thread, a scan runs on a thread of
// its own and sends its events there, scripts run their own statements; all of them share one
// connection in SQLite's serialised mode and hold no lock of the collection's own. Scans are one
// at a time in a process (a second returns at once) and between processes (a second waits).
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <boost/filesystem/path.hpp>

#include "com/FolderInfo.h"
#include "com/Settings.h"
#include "com/events/EventSender.h"
#include "com/events/ScanEvents.h"
#include "processing/pluginTypes/PluginInfo.h"
#include "tarsel/cpsqlite/DataBase.h"

namespace gwl::processing {
class IHostInfo;
class Plugin;
}  // namespace gwl::processing

namespace com {

class ScanVisitor;

class PluginCollection : public events::EventSender<events::OnLoadFile>,
                         public events::EventSender<events::OnFileLoaded>,
                         public events::EventSender<events::CleaningUpDataBase>,
                         public events::EventSender<events::ScanComplete>,
                         public events::EventSender<events::ScanInterrupted> {
public:
    using PluginInfo = ::processing::PluginInfo;
    using HostInfoPtr = std::shared_ptr<gwl::processing::IHostInfo>;

    /// The collection of the process, opened on first use and kept while anybody holds it.
    /// Throws DeadLockException when its lock is not had within 30 s, and what opening threw.
    static std::shared_ptr<PluginCollection> instance();

    /// Lets the plug-in nodes of the process find a saved plug-in that moved since through the
    /// collection (opened then, as by `instance`). Opening a collection installs it too; the
    /// plug-in object installs it at its start, so that a state restored before anybody opened
    /// the collection is resolved as well.
    static void installRecordResolver() noexcept;

    virtual ~PluginCollection();
    PluginCollection(const PluginCollection&) = delete;
    PluginCollection& operator=(const PluginCollection&) = delete;

    /// The sender of events of type E, to connect listeners to.
    template <class E>
    events::EventSender<E>& on() {
        return *this;
    }

    /// The database, for scripts that run statements of their own.
    std::shared_ptr<tarsel::cpsqlite::DataBase> getDataBase() const { return dataBase; }

    /// ".so" (this system's plug-in files) or ".lua", compared byte for byte.
    static bool hasPluginExtension(const boost::filesystem::path& path);
    /// A column read as a number; 0 when it holds none (a damaged or foreign row).
    static std::int64_t readInt64(const tarsel::cpsqlite::DataBase::Result& row, const std::string& column);

    // ---- the scan ----------------------------------------------------------------------------

    /// Scans the configured folders on the calling thread, loading plug-ins with `hostInfo` in a
    /// full scan, and sends the scan events on it. Returns at once, sending nothing, while
    /// another scan of this process runs.
    void scan(HostInfoPtr hostInfo);

    /// Set (from any thread) to end the walk of the configured folder in progress.
    std::atomic<bool> stopFlag{false};
    /// Set (from any thread, or by a listener of `OnLoadFile`, which then leaves that file unread)
    /// to end the whole scan: the folder in progress and every one after it. What was scanned is
    /// kept and what was not visited stays as it was; the scan completes. Cleared when a scan
    /// starts.
    std::atomic<bool> cancelFlag{false};

    /// How long another process's scan of the same plug-in folder may go without progress before
    /// a scan waiting for it gives up (30 s; tests shorten it). Set it before scanning.
    static std::chrono::milliseconds scanStallLimit;
    /// How long a full scan waits for one plug-in to be loaded, opened, asked and closed before it
    /// records the plug-in as failed and goes on without it (10 s; tests shorten it).
    static std::chrono::milliseconds pluginCallLimit;

    // ---- reading and recording ---------------------------------------------------------------

    /// Records one use of the plug-in whose row is `info.id`.
    void addToHistory(const PluginInfo& info);
    /// One record and one label "[yyyy-Mon-dd hh:mm:ss]" per use, newest first. Does nothing when
    /// the two lists differ in length.
    void getHistory(std::list<PluginInfo>& plugins, std::vector<std::string>& labels);
    /// One record and one label "[count]" per used plug-in, most used first.
    void getFavourites(std::list<PluginInfo>& plugins, std::vector<std::string>& labels);
    std::uint64_t countSucceeded();
    std::uint64_t countFailed();
    std::uint64_t countSkipped();
    /// The plug-ins of a folder; those of access 2 only with `withFailed`.
    void getPluginsOfFolder(std::int64_t folderId, std::list<PluginInfo>& plugins, bool withFailed);
    void getPluginsOfFolder(const FolderInfo& folder, std::list<PluginInfo>& plugins, bool withFailed);
    /// The visible child folders of a folder.
    void getSubFolders(std::int64_t folderId, std::list<FolderInfo>& folders);
    /// True when every configured folder has its row (with none configured: when the root has no
    /// child), so that no scan is needed.
    bool foldersUpToDate();
    /// The stored record of a plug-in file, or a default record (empty location, id -1).
    PluginInfo findPlugin(const boost::filesystem::path& path);
    /// Replaces `info` by a stored plug-in of the same identity (uid, kind, synth flag), found by
    /// name or by uid; a uid of 0 (never opened) is not looked up alone. False: `info` unchanged.
    bool findPluginByIdentity(PluginInfo& info);
    /// Finds the stored record of a saved record (by location, else by identity), rewrites `info`
    /// with it, keeping a shell sub-plug-in's "@n", and returns a copy; a default record when
    /// nothing is found (then `info` is unchanged).
    PluginInfo resolvePlugin(PluginInfo& info);
    /// The row of a folder path (trailing "/" or not), or the empty name and id 0.
    FolderInfo findFolder(const boost::filesystem::path& folder);
    /// The folder row of an id, or the empty name and id 0.
    FolderInfo getFolder(std::int64_t id);
    /// A new plug-in row in `folder` with the current scan stamp; nothing for an empty location.
    void insertPlugin(const FolderInfo& folder, const PluginInfo& info);
    /// Gives the row of `info.location` the current scan stamp; nothing for an empty location.
    void updateScanstamp(const PluginInfo& info);
    /// A plug-in node for a (saved) record, resolved first; empty when the record is not found.
    std::shared_ptr<gwl::processing::Plugin> createPluginNode(const HostInfoPtr& hostInfo, PluginInfo& info);

private:
    friend class ScanVisitor;
    struct ScanRun;

    /// Opens, checks and sets up the database; rebuilds it when it is damaged.
    PluginCollection();

    static void readPluginRows(const tarsel::cpsqlite::ResultList& rows, std::list<PluginInfo>& plugins);

    // opening
    void openDataBase();
    void checkDataBase();
    /// Whether the file holds every table, column and row that `initDataBase` makes: opening it
    /// then only reads, and never waits for another process's write transaction (its scan).
    bool isSetUp();
    void initDataBase();
    static void migrateFolders(std::shared_ptr<tarsel::cpsqlite::DataBase::Executer> executer);
    static void migratePlugins(std::shared_ptr<tarsel::cpsqlite::DataBase::Executer> executer);
    void rebuildDataBase();
    static void showDataBaseError();
    /// Ends the open transaction, if SQLite has not ended it already.
    static void rollbackQuietly(tarsel::cpsqlite::DataBase::Executer& executer);

    // the scan
    void runScan(ScanRun& run);
    void newScanStamp();
    void scanFolders(ScanRun& run);
    void scanFile(const boost::filesystem::path& path, const FolderInfo& folder, ScanVisitor& visitor);
    void peekPlugin(PluginInfo& info, const HostInfoPtr& hostInfo);
    PluginInfo addPlugin(const FolderInfo& folder, const boost::filesystem::path& path);
    void updatePlugin(PluginInfo& info);
    void removeStalePlugins();
    void removeStaleFolders(bool deleteStale);
    void checkInitLog();
    std::string readInitLog();
    void writeInitLog(const std::string& text);
    std::int64_t currentScanStamp() const { return scanStamp.load(std::memory_order_acquire); }

    std::atomic<std::int64_t> scanStamp{0};
    std::weak_ptr<gwl::processing::IHostInfo> scanHostInfo;  // only the running scan touches it
    bool scanFast = true;                                    // the running scan's copy of "fastScan"
    std::shared_ptr<tarsel::cpsqlite::DataBase> dataBase;
    std::mutex scanMutex;                           // one scan at a time; only ever try-locked
    std::vector<boost::filesystem::path> skipList;  // only the running scan touches it
    Settings* settings = nullptr;                   // the settings of the process, taken at construction
};

}  // namespace com
