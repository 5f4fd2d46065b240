// The scan of the plug-in folders: the walk, the guard file, the fast and the full look at each
// plug-in, and the clean-up of what is gone. The collection's database and its look-ups are in
// PluginCollection.cpp.
#include "com/PluginCollection.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <boost/algorithm/string/trim.hpp>
#include <boost/filesystem/operations.hpp>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>
#include <ctime>
#include <fstream>
#include <iostream>
#include <thread>

#include "OS_Specific/linux/com/win_one4All.h"
#include "com/PluginStatements.h"
#include "OS_Specific/linux/processing/OS_VSTPlugin2x.h"
#include "com/ScanVisitor.h"
#include "com/kexError/KEXError.h"
#include "processing/ModelFactory.h"
#include "processing/Plugin.h"
#include "processing/interprocess/BridgeSessionManager.h"
#include "processing/interprocess/PluginProbe.h"
#include "processing/pluginTypes/PluginFactory.h"
#include "processing/pluginTypes/VST2xImpl.h"
#include "tarsel/com/Exception.h"
#include "tarsel/com/TimedLock.h"
#include "tarsel/com/TypeName.h"

namespace com {

namespace fs = boost::filesystem;
using tarsel::cpsqlite::DataBase;
using tarsel::cpsqlite::DataBaseException;
using tarsel::cpsqlite::DataBaseQueryFailed;
using tarsel::cpsqlite::ParameterList;
using tarsel::cpsqlite::ResultList;

namespace {

const char* const guardHeader = "plugin init log:";

std::int64_t modificationTime(const fs::path& path) {
    boost::system::error_code error;
    const std::time_t time = fs::last_write_time(path, error);
    return error ? 0 : static_cast<std::int64_t>(time);
}

bool pathExists(const fs::path& path) {
    boost::system::error_code error;
    const fs::file_status status = fs::status(path, error);
    return status.type() != fs::status_error && status.type() != fs::file_not_found;
}

/// Scans of one plug-in folder are one at a time between processes as well: two scans that
/// interleave would remove each other's rows in their clean-ups and share one guard file. The
/// lock is an advisory lock on the plug-in folder itself, released when the process ends.
class FolderScanLock {
public:
    explicit FolderScanLock(const fs::path& folder)
        : descriptor(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {}
    ~FolderScanLock() {
        if (descriptor >= 0) ::close(descriptor);  // closing releases the lock
    }
    FolderScanLock(const FolderScanLock&) = delete;
    FolderScanLock& operator=(const FolderScanLock&) = delete;

    /// False when another process holds the lock and its scan shows no progress for `stall`. A
    /// full scan appends each plug-in to the guard file `progress` before loading it, so a guard
    /// file that grows is a scan at work, however big the folder; one that stops growing is a host
    /// hung in a plug-in. A folder that cannot be opened is not locked: the scan then runs as it
    /// would alone.
    bool acquire(std::chrono::steady_clock::duration stall, const fs::path& progress) {
        if (descriptor < 0) return true;
        auto deadline = std::chrono::steady_clock::now() + stall;
        auto seen = guardSize(progress);
        while (::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
            if (errno != EWOULDBLOCK && errno != EINTR) return true;
            const auto now = std::chrono::steady_clock::now();
            if (const auto size = guardSize(progress); size != seen) {
                seen = size;
                deadline = now + stall;
            }
            if (now >= deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    }

private:
    int descriptor;

    /// The guard file's size; -1 while there is none (between two scans).
    static std::int64_t guardSize(const fs::path& file) {
        struct stat status {};
        return ::stat(file.c_str(), &status) == 0 ? static_cast<std::int64_t>(status.st_size) : -1;
    }
};

/// The event of an interrupted scan names only the kind of failure; the developer sees its text.
void reportScanFailure(const DataBaseException& failure) {
    std::cerr << "Gridwell: the plug-in scan ended on a database error: " << failure.what();
    if (const auto* query = dynamic_cast<const DataBaseQueryFailed*>(&failure))
        std::cerr << " (SQLite code " << query->errorCode << ", statement: " << query->query << ")";
    std::cerr << '\n';
}

/// Reads a plug-in's identity on a thread of its own, so that the scan can give up on a plug-in
/// that never returns (from its entry, from effOpen, from anything) and go on: the stuck thread is
/// left behind with what it needs, and the load lock it may hold goes to the next load.
/// The plug-in read in a process of its own (the bridge executable for its architecture), when
/// one can be started: a plug-in that hangs or crashes there costs that process only. Empty
/// when no such process can be had.
std::optional<std::optional<PluginCollection::PluginInfo>> probeInChild(const PluginCollection::PluginInfo& info,
                                                                        std::chrono::milliseconds limit) {
    namespace probe = gwl::processing::interprocess::pluginProbe;
    using gwl::processing::interprocess::BridgeSessionManager;
    // VST 2.x files only (a shell's sub-plug-in, a script, are read here).
    if (tarsel::com::splitIndexedName(info.location).first != info.location ||
        gwl::processing::PluginFactory::getPluginType(info.location) != ::processing::PluginInfo::Vst2x)
        return std::nullopt;
    auto& manager = BridgeSessionManager::getInstance();
    if (manager.isInsideBridge()) return std::nullopt;
    const std::string executable = manager.getExecutablePath(BridgeSessionManager::bridgeFor(info.location));
    boost::system::error_code error;
    if (!fs::is_regular_file(executable, error)) return std::nullopt;
    const probe::Outcome outcome = probe::probeInChild(executable, info, limit);
    switch (outcome.kind) {
        case probe::Outcome::read:
            if (outcome.shell) throw ::processing::ShellPluginException{info.location, {}};
            return std::optional<PluginCollection::PluginInfo>(outcome.info);
        case probe::Outcome::hung:
            std::cerr << "Gridwell: " << info.location << " did not answer within " << limit.count()
                      << " ms; the scan records it as failed and goes on.\n";
            return std::optional<PluginCollection::PluginInfo>();
        case probe::Outcome::failed: TARSEL_THROW(tarsel::com::exceptions::IllegalStateException, outcome.reason);
        case probe::Outcome::unavailable: break;
    }
    return std::nullopt;
}

/// The answer: the record filled, or empty when the plug-in did not answer in time.
std::optional<PluginCollection::PluginInfo> probeWithDeadline(const PluginCollection::HostInfoPtr& hostInfo,
                                                              const PluginCollection::PluginInfo& info,
                                                              std::chrono::milliseconds limit) {
    if (auto inChild = probeInChild(info, limit)) return *inChild;
    struct Probe {
        std::mutex lock;
        std::condition_variable finished;
        bool done = false;
        PluginCollection::PluginInfo info;
        std::exception_ptr failure;
        bool shell = false;
    };
    auto probe = std::make_shared<Probe>();
    probe->info = info;
    std::thread reader([probe, hostInfo, info] {
        PluginCollection::PluginInfo read = info;
        std::exception_ptr failure;
        bool shell = false;
        try {
            gwl::processing::Plugin::readPluginInfo(hostInfo, read);
        } catch (const ::processing::ShellPluginException&) {
            shell = true;
        } catch (...) {
            failure = std::current_exception();
        }
        std::lock_guard<std::mutex> guard(probe->lock);
        probe->info = read;
        probe->failure = failure;
        probe->shell = shell;
        probe->done = true;
        probe->finished.notify_all();
    });
    const std::thread::id readerId = reader.get_id();
    reader.detach();
    std::unique_lock<std::mutex> guard(probe->lock);
    if (!probe->finished.wait_for(guard, limit, [&] { return probe->done; })) {
        guard.unlock();
        ::processing::OS_VSTPlugNode2x::abandonLoadOf(readerId);
        std::cerr << "Gridwell: " << info.location << " did not answer within " << limit.count()
                  << " ms; the scan records it as failed and goes on.\n";
        return std::nullopt;
    }
    if (probe->failure) std::rethrow_exception(probe->failure);
    if (probe->shell) throw ::processing::ShellPluginException{info.location, {}};
    return probe->info;
}

/// Gathers what the scan will handle: every folder, and every regular file with a plug-in
/// extension (a named pipe or a device of that name would block whoever opens it).
struct ScanCollector : tarsel::com::IWalkerVisitor {
    struct Entry {
        fs::path path;
        bool folder;
    };
    std::vector<Entry>& entries;
    std::size_t& plugins;
    // Gridwell's own folder below a scanned one (its plug-ins, bridges, styles, scripts): left out.
    fs::path own;

    ScanCollector(std::vector<Entry>& entries, std::size_t& plugins, fs::path own)
        : entries(entries), plugins(plugins), own(std::move(own)) {}
    bool isOwn(const fs::path& folder) const {
        boost::system::error_code error;
        return !own.empty() && fs::equivalent(folder, own, error) && !error;
    }
    bool visitDirectory(const fs::path& path) override {
        if (isOwn(path)) return false;
        entries.push_back({path, true});
        return true;
    }
    void visitFile(const fs::path& path) override {
        if (!PluginCollection::hasPluginExtension(path)) return;
        boost::system::error_code error;
        if (!fs::is_regular_file(fs::status(path, error))) return;
        entries.push_back({path, false});
        ++plugins;
    }
};

}  // namespace

/// One scan's copy of the settings and what its walk gathered.
struct PluginCollection::ScanRun {
    std::vector<fs::path> folders;                           // the configured folders, absolute and in normal form
    std::vector<std::vector<ScanCollector::Entry>> entries;  // per configured folder
    std::size_t total = 0;
    bool cancelled = false;
    fs::path ownFolder;  // the plug-in's own folder, which the scan leaves out
};

// ---- the scan -----------------------------------------------------------------------------------

std::chrono::milliseconds PluginCollection::scanStallLimit{30000};
std::chrono::milliseconds PluginCollection::pluginCallLimit{10000};

void PluginCollection::scan(HostInfoPtr hostInfo) {
    std::unique_lock<std::mutex> running(scanMutex, std::try_to_lock);
    if (!running.owns_lock()) return;
    cancelFlag.store(false, std::memory_order_release);

    const fs::path guardFile = settings->getInitLogPath();
    FolderScanLock folderLock(guardFile.parent_path());
    if (!folderLock.acquire(scanStallLimit, guardFile)) {
        std::cerr << "Gridwell: another process scanning " << guardFile.parent_path().string()
                  << " made no progress for " << scanStallLimit.count() << " ms; this scan gave up.\n";
        EventSender<events::ScanInterrupted>::notifyListeners(this, events::ScanInterrupted("Database Exception"));
        return;
    }

    checkInitLog();
    writeInitLog(guardHeader);
    scanHostInfo = hostInfo;

    ScanRun run;
    try {
        for (const auto& text : settings->getScanFolders()) {
            fs::path folder(text);
            if (!folder.has_root_directory()) folder = fs::path(settings->getPluginFolder()) / folder;
            run.folders.emplace_back(statements::folderLocationText(folder));
        }
        run.ownFolder = settings->getPluginFolder();
        scanFast = settings->getBool("fastScan");
        runScan(run);
    } catch (const DataBaseException& failure) {
        scanHostInfo.reset();
        reportScanFailure(failure);
        EventSender<events::ScanInterrupted>::notifyListeners(this, events::ScanInterrupted("Database Exception"));
        return;
    } catch (...) {
        scanHostInfo.reset();
        EventSender<events::ScanInterrupted>::notifyListeners(this, events::ScanInterrupted("Unkown Exception"));
        return;
    }
    scanHostInfo.reset();
    boost::system::error_code ignored;
    fs::remove(guardFile, ignored);
    EventSender<events::ScanComplete>::notifyListeners(this, events::ScanComplete());
}

void PluginCollection::runScan(ScanRun& run) {
    newScanStamp();
    if (run.folders.empty()) {
        removeStaleFolders(true);
        return;
    }
    scanFolders(run);
}

void PluginCollection::newScanStamp() {
    auto executer = dataBase->getExecuter();
    ResultList rows;
    executer->query("SELECT * FROM currentscan;", rows);
    const std::int64_t previous = rows.empty() ? 0 : readInt64(*rows.front(), "scanstamp");

    // A scan in the same second as the last one waits for the next second, so that the clean-up
    // can tell the two scans' rows apart. A clock set back never gives an older stamp.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    std::int64_t now = static_cast<std::int64_t>(std::time(nullptr));
    while (now == previous && now != 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        now = static_cast<std::int64_t>(std::time(nullptr));
    }
    const std::int64_t stamp = now > previous ? now : previous + 1;
    scanStamp.store(stamp, std::memory_order_release);

    const std::string number = std::to_string(stamp);
    // Keyed on the row, not on the stamp's value: an unreadable stamp must not add a second row.
    if (rows.empty())
        executer->query("INSERT INTO currentscan (scanstamp) VALUES(" + number + ");");
    else
        executer->query("UPDATE currentscan SET scanstamp = " + number + ";");
}

void PluginCollection::scanFolders(ScanRun& run) {
    // First the walk, so that every file's event can say how far the scan is; then the rows.
    for (const auto& folder : run.folders) {
        run.entries.emplace_back();
        stopFlag.store(false, std::memory_order_release);
        boost::system::error_code error;
        if (fs::is_directory(fs::status(folder, error))) {
            ScanCollector collector(run.entries.back(), run.total, run.ownFolder);
            tarsel::com::walkDirectory(folder, collector, &stopFlag);
        }
        if (stopFlag.load(std::memory_order_acquire)) run.cancelled = true;
    }

    ScanVisitor visitor(*this);
    visitor.total = run.total;
    auto& executer = *dataBase->getExecuter();
    if (scanFast) executer.query("BEGIN IMMEDIATE TRANSACTION;");
    try {
        for (std::size_t i = 0; i < run.folders.size(); ++i) {
            if (cancelFlag.load(std::memory_order_acquire)) {
                run.cancelled = true;
                break;
            }
            visitor.addScanRoot(run.folders[i]);
            stopFlag.store(false, std::memory_order_release);
            for (const auto& entry : run.entries[i]) {
                if (stopFlag.load(std::memory_order_acquire) || cancelFlag.load(std::memory_order_acquire)) {
                    run.cancelled = true;
                    break;
                }
                if (entry.folder)
                    visitor.visitDirectory(entry.path);
                else
                    visitor.visitFile(entry.path);
            }
        }
        if (scanFast) executer.query("COMMIT TRANSACTION;");
    } catch (...) {
        // An interrupted fast scan leaves the database as it was before the walk.
        if (scanFast) rollbackQuietly(executer);
        throw;
    }

    EventSender<events::CleaningUpDataBase>::notifyListeners(this, events::CleaningUpDataBase());
    // A cancelled scan did not see everything: what it did not visit is not stale.
    if (!run.cancelled) removeStalePlugins();
    removeStaleFolders(!run.cancelled);
}

void PluginCollection::scanFile(const fs::path& path, const FolderInfo& folder, ScanVisitor& visitor) {
    EventSender<events::OnLoadFile>::notifyListeners(this,
                                                     events::OnLoadFile(path.string(), visitor.done, visitor.total));
    // A cancel given in answer to the announcement: the file is left as it was.
    if (cancelFlag.load(std::memory_order_acquire)) return;
    PluginInfo record = findPlugin(path);
    const bool stored = !record.location.empty();
    const bool skipped = std::find(skipList.begin(), skipList.end(), path) != skipList.end();
    if (skipped && stored) {
        record.access = PluginInfo::Failed;
        updatePlugin(record);
    } else if (skipped) {
        record.location = path.string();
        record.timestamp = modificationTime(path);
        record.access = PluginInfo::Failed;
        insertPlugin(folder, record);
    } else if (stored && modificationTime(path) == record.timestamp) {
        updateScanstamp(record);
    } else if (stored) {
        updatePlugin(record);
    } else {
        record = addPlugin(folder, path);
    }
    ++visitor.done;
    EventSender<events::OnFileLoaded>::notifyListeners(
        this, events::OnFileLoaded(path.string(), record, visitor.done, visitor.total));
}

void PluginCollection::peekPlugin(PluginInfo& info, const HostInfoPtr& hostInfo) {
    if (!hostInfo) KEX_THROW(kexError::NullPointer, "null pointer");
    const fs::path path(info.location);
    if (scanFast) {
        info.access = PluginInfo::NotOpened;
        info.name = path.filename().string();
        return;
    }
    // On disk before the plug-in is touched: if loading it takes the host down, the next scan
    // names it.
    writeInitLog(info.location);
    try {
        if (std::optional<PluginInfo> read = probeWithDeadline(hostInfo, info, pluginCallLimit)) {
            info = *read;
        } else {
            writeInitLog("?" + info.location);
            info.access = PluginInfo::Failed;
        }
        if (info.access != PluginInfo::Usable) info.name = path.stem().string();
    } catch (const ::processing::ShellPluginException&) {
        info.access = PluginInfo::Usable;
        info.name = path.stem().string();
    } catch (...) {
        writeInitLog("?" + info.location);
        info.access = PluginInfo::Failed;
        info.name = path.stem().string();
    }
    info.timestamp = modificationTime(path);
}

PluginCollection::PluginInfo PluginCollection::addPlugin(const FolderInfo& folder, const fs::path& path) {
    if (!pathExists(path)) return PluginInfo();
    PluginInfo record;
    record.location = path.string();
    peekPlugin(record, scanHostInfo.lock());
    insertPlugin(folder, record);
    return record;
}

void PluginCollection::updatePlugin(PluginInfo& info) {
    if (info.location.empty()) return;
    if (info.access != PluginInfo::Failed) peekPlugin(info, scanHostInfo.lock());
    ParameterList parameters;
    const std::string sql =
        statements::updatePluginStatement(parameters, info.name, info.access, info.timestamp, currentScanStamp(),
                                          info.uid, info.plugin_type, info.is_synth, info.location);
    dataBase->getExecuter()->query(sql, parameters);
}

void PluginCollection::removeStalePlugins() {
    dataBase->getExecuter()->query("DELETE FROM plugins WHERE scanstamp!=" + std::to_string(currentScanStamp()) +
                                   " AND doNotDelete=0");
}

void PluginCollection::removeStaleFolders(bool deleteStale) {
    auto executer = dataBase->getExecuter();
    if (deleteStale)
        executer->query("DELETE FROM folders WHERE id!=1 AND scanstamp!=" + std::to_string(currentScanStamp()) +
                        " AND doNotDelete=0;");
    executer->query("UPDATE folders SET visible=1;");
    // Level by level from the leaves up, hide the folders that lead to no loadable plug-in.
    for (;;) {
        ResultList rows;
        executer->query(statements::folderVisibilityStatement(), rows);
        if (rows.empty()) break;
        for (const auto& row : rows)
            executer->query("UPDATE folders SET visible = 0 WHERE id = " + std::to_string(readInt64(*row, "id")) + ";");
    }
}

// ---- the guard file -----------------------------------------------------------------------------

void PluginCollection::checkInitLog() {
    if (!pathExists(settings->getInitLogPath())) return;
    const std::string last = readInitLog();
    if (last.empty() || !pathExists(fs::path(last))) return;
    const int answer = showMessageBox(
        "Attention!", "The last try to access on " + last + " failed!\n Do you want to skip this file?", 1);
    if (answer != 1) return;
    writeInitLog("?" + last);
    skipList.emplace_back(last);
}

std::string PluginCollection::readInitLog() {
    std::ifstream in(settings->getInitLogPath());
    std::string line, last;
    while (std::getline(in, line)) {
        boost::algorithm::trim(line);
        if (line.empty()) continue;
        last = line;
        if (line.front() == '?') skipList.emplace_back(line.substr(1));
    }
    return last;
}

void PluginCollection::writeInitLog(const std::string& text) {
    std::ofstream out(settings->getInitLogPath(), std::ios::app);
    out << text << '\n';
    out.flush();
}

}  // namespace com
