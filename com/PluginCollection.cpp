/*
 * Keeps the folders, plug-ins, scan stamp and history of the plug-in database in an SQLite file,
 * behind one shared instance. Opening it checks the file, then creates or migrates the tables;
 * only a damaged or foreign file is deleted and made anew, and other failures go to the caller.
 * The lookups take their SQL mostly from `statements`, run it through an executer and turn the
 * rows into PluginInfo or FolderInfo records. Plug-in nodes reach the same lookups through a
 * resolver that the constructor registers.
 */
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
#include "processing/pluginTypes/VST2xImpl.h"
#include "tarsel/com/Exception.h"
#include "tarsel/com/TimedLock.h"
#include "tarsel/com/TypeName.h"

namespace com {

namespace fs = boost::filesystem;
using tarsel::cpsqlite::DataBase;
using tarsel::cpsqlite::DataBaseConnectionFailed;
using tarsel::cpsqlite::DataBaseException;
using tarsel::cpsqlite::DataBaseQueryFailed;
using tarsel::cpsqlite::ParameterList;
using tarsel::cpsqlite::ResultList;

namespace {

const char* const databaseErrorText =
    "Could not create/access the databasefile in your Gridwell folder. Please check write protection or try to run "
    "host as administrator.";

/// A database file that is damaged or not this program's: the one kind of failure that rebuilds it.
struct DamagedDataBase {};

// SQLite keeps the primary code in the low byte of an extended one: SQLITE_CORRUPT_VTAB is 267,
// and 267 & 0xff is 11, SQLITE_CORRUPT.
bool isDamageCode(int code) {
    code &= 0xff;  // the primary result code of an extended one
    return code == SQLITE_NOTADB || code == SQLITE_CORRUPT;
}

/// Whether the exception in flight says that the file is damaged (and nothing else, such as a
/// busy or write-protected file, which is never deleted).
bool isDamage(const std::exception_ptr& failure) {
    // Throwing the stored exception again is how its type is found. The caller still holds the
    // pointer, so catching it here loses nothing.
    try {
        std::rethrow_exception(failure);
    } catch (const DamagedDataBase&) {
        return true;
    } catch (const DataBaseConnectionFailed& e) {
        return isDamageCode(e.errorCode);
    } catch (const DataBaseQueryFailed& e) {
        return isDamageCode(e.errorCode);
    } catch (...) {
        return false;
    }
}

/// "[2026-Dec-17 03:04:05]" of a time in seconds since 1970, in UTC.
std::string historyLabel(std::int64_t seconds) {
    // The month names are fixed here, so the label does not change with the process's locale as
    // strftime's would.
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const std::time_t time = static_cast<std::time_t>(seconds);
    std::tm utc{};
    // gmtime_r fails when the year does not fit an int. The label is then "[]" rather than
    // missing, so getHistory still adds one label for each row.
    if (gmtime_r(&time, &utc) == nullptr) return "[]";
    char text[64];
    std::snprintf(text, sizeof text, "[%04d-%s-%02d %02d:%02d:%02d]", utc.tm_year + 1900, months[utc.tm_mon % 12],
                  utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec);
    return text;
}

}  // namespace

// ---- the shared instance -----------------------------------------------------------------------

namespace {
// A static inside a function is made at its first use, so instance() can be called even while
// other statics are still being initialised.
std::timed_mutex& instanceMutex() {
    static std::timed_mutex mutex;
    return mutex;
}
// The weak pointer does not keep the collection alive: once the last user lets go it is destroyed,
// and the next instance() opens the database again.
std::weak_ptr<PluginCollection>& instanceHolder() {
    static std::weak_ptr<PluginCollection> holder;
    return holder;
}
}  // namespace

// The constructor runs while the lock is held, so two threads cannot open the database at once.
// The mutex is not recursive: nothing the constructor runs may call instance(). If the constructor
// throws, the holder stays as it was and the next call tries again.
std::shared_ptr<PluginCollection> PluginCollection::instance() {
    TARSEL_TIMED_LOCK(lock, instanceMutex(), tarsel::com::lockTimeouts::thirtySeconds,
                      tarsel::com::LockFailure::InHouse);
    if (auto live = instanceHolder().lock()) return live;
    std::shared_ptr<PluginCollection> created(new PluginCollection());
    instanceHolder() = created;
    return created;
}

// The lambda holds no pointer to a collection but asks for instance() at each call, so it stays
// valid after this collection is gone; such a call may then open the database anew.
void PluginCollection::installRecordResolver() noexcept {
    gwl::processing::Plugin::setRecordResolver([](PluginInfo& record) { instance()->resolvePlugin(record); });
}

PluginCollection::PluginCollection() {
    // Registered before the database is opened, so the resolver stays in place even when opening
    // throws; a later lookup then tries to open it again.
    installRecordResolver();
    openDataBase();
}

PluginCollection::~PluginCollection() = default;

// Compares the last extension, with case: "a.so" and "a.lua" pass, "a.SO" and "a.so.1" (extension
// ".1") do not.
bool PluginCollection::hasPluginExtension(const fs::path& path) {
    const std::string extension = path.extension().string();
    return extension == ".so" || extension == ".lua";
}

// The whole text has to be a number in range: "12" gives 12, while "", "12a" and an overflowing
// value give 0. Callers cannot tell these from a stored 0.
std::int64_t PluginCollection::readInt64(const DataBase::Result& row, const std::string& column) {
    const std::string& text = row.getColumnValue(column);
    std::int64_t value = 0;
    const char* begin = text.data();
    // from_chars takes a minus sign but no plus sign, so a leading plus is stepped over.
    if (!text.empty() && *begin == '+') ++begin;
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(begin, end, value);
    return result.ec == std::errc() && result.ptr == end ? value : 0;
}

// ---- opening the database -----------------------------------------------------------------------

void PluginCollection::rollbackQuietly(DataBase::Executer& executer) {
    // Called while another exception is being handled. A failing rollback is swallowed so that the
    // caller can still pass on the first error, which tells the real cause.
    try {
        executer.query("ROLLBACK TRANSACTION;");
    } catch (const DataBaseException&) {
        // No transaction was open any more (SQLite ends one itself on some errors).
    }
}

// The order matters: the damage check comes first, then the question whose file it is, and the
// tables are touched last. A failure ends either in a rebuild or in an error message and an
// exception, which also makes instance() fail.
void PluginCollection::openDataBase() {
    settings = &Settings::instance();
    // Settings that were never pointed at a plug-in folder would put the database in the root
    // folder: there is nothing to open yet.
    if (settings->getPluginFolder().empty())
        TARSEL_THROW(tarsel::com::exceptions::IllegalStateException, "the settings name no plug-in folder.");
    try {
        dataBase = DataBase::getDataBase(settings->getDatabasePath());
        checkDataBase();
        {
            auto executer = dataBase->getExecuter();
            try {
                // The rows are not used; the query only shows whether the table is there. When it
                // is, the file counts as this program's and the search for foreign tables is
                // skipped.
                executer->query("SELECT * FROM currentscan;");
            } catch (const DataBaseQueryFailed& failure) {
                if (isDamageCode(failure.errorCode)) throw;
                // A new, empty file is set up in place; a database holding tables of its own but
                // not this program's is not ours and is rebuilt. Another process may have set the
                // file up since the query above failed: its tables, "currentscan" among them, are
                // ours, and the file it is using must not be deleted under it.
                ResultList tables;
                // A file with a table "songs" gives one row and is rebuilt; an empty file gives
                // none and goes on to the set-up. sqlite_sequence is in the list because SQLite
                // makes it itself for AUTOINCREMENT columns.
                executer->query(
                    "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT IN ( 'folders', 'plugins', "
                    "'currentscan', 'history', 'sqlite_sequence' );",
                    tables);
                if (!tables.empty()) throw DamagedDataBase{};
            }
        }
        // isSetUp only reads. initDataBase takes the write lock at once, so a start on a finished
        // database avoids waiting for, or blocking, another process that writes.
        if (!isSetUp()) initDataBase();
    } catch (...) {
        // Kept as a pointer so that isDamage can look into it; the `throw;` further down still
        // passes on this same exception.
        const std::exception_ptr failure = std::current_exception();
        if (!isDamage(failure)) {
            // Busy, locked, write-protected or unreadable: the file may be in use or hold data
            // that a later start can read, so it stays.
            dataBase.reset();
            showDataBaseError();
            throw;
        }
        try {
            rebuildDataBase();
        } catch (...) {
            // What goes to the caller from here is the rebuild's own failure, not the damage that
            // led to it. dataBase is emptied so that no half-made database stays in use.
            dataBase.reset();
            showDataBaseError();
            throw;
        }
    }
}

// Both failures are thrown as SQLITE_CORRUPT, which isDamage recognises, so openDataBase answers
// them with a rebuild. The argument 1 ends the check at the first problem, as one is enough to
// decide.
void PluginCollection::checkDataBase() {
    auto executer = dataBase->getExecuter();
    ResultList rows;
    executer->query("PRAGMA quick_check(1);", rows);
    if (rows.empty()) throw DataBaseConnectionFailed(SQLITE_CORRUPT);
    // The result has one column, whose name differs between SQLite versions: read it by position.
    const DataBase::Result& row = *rows.front();
    const std::string result = row.size() == 1 ? row.begin()->second : std::string();
    if (result != "ok") throw DataBaseConnectionFailed(SQLITE_CORRUPT);
}

// True needs all four tables, a doNotDelete column in both folders and plugins, and a root folder.
// An older file with the column in folders alone counts 1 + 0 = 1 instead of 2, so the answer is
// false and initDataBase adds the other.
bool PluginCollection::isSetUp() {
    ResultList rows;
    try {
        dataBase->getExecuter()->query(
            "SELECT ( SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name IN ( 'folders', 'plugins', "
            "'currentscan', 'history' ) ) AS tables, ( SELECT COUNT(*) FROM pragma_table_info('folders') WHERE name = "
            "'doNotDelete' ) + ( SELECT COUNT(*) FROM pragma_table_info('plugins') WHERE name = 'doNotDelete' ) AS "
            "migrated, ( SELECT COUNT(*) FROM folders WHERE name = 'root' ) AS roots;",
            rows);
    } catch (const DataBaseQueryFailed& failure) {
        // Damage must not pass as "not set up": the set-up would then write into a broken file
        // instead of having it rebuilt.
        if (isDamageCode(failure.errorCode)) throw;
        return false;  // a table is missing: the set-up makes it
    }
    return !rows.empty() && readInt64(*rows.front(), "tables") == 4 && readInt64(*rows.front(), "migrated") == 2 &&
           readInt64(*rows.front(), "roots") > 0;
}

void PluginCollection::initDataBase() {
    auto executer = dataBase->getExecuter();
    // One transaction: another process that opens the file meanwhile sees no tables or all of
    // them, never a half-made database that it would take for a foreign one.
    executer->query("BEGIN IMMEDIATE TRANSACTION;");
    // Each step leaves alone what is already there, so this serves an empty file, a partly filled
    // one and an older one alike. On failure the rollback undoes the new tables and columns
    // together, as SQLite's transactions cover schema changes too.
    try {
        executer->query(
            "CREATE TABLE IF NOT EXISTS folders ( id INTEGER PRIMARY KEY AUTOINCREMENT, parentFolderID INTEGER "
            "UNSIGNED NULL,name VARCHAR(45) NOT NULL, location TEXT NOT NULL, scanstamp INTEGER UNSIGNED NULL, "
            "visible BOOLEAN NOT NULL DEFAULT 1, doNotDelete BOOLEAN NOT NULL DEFAULT 0,FOREIGN KEY(parentFolderID) "
            "REFERENCES folders(id) ON UPDATE CASCADE  ON DELETE CASCADE, UNIQUE ( location ) );");
        executer->query(
            "CREATE TABLE IF NOT EXISTS plugins ( id INTEGER PRIMARY KEY AUTOINCREMENT, location TEXT NOT NULL, uid "
            "INTEGER NOT NULL, plugin_type INTEGER NOT NULL DEFAULT 0, is_synth INTEGER NOT NULL DEFAULT 0, folderID "
            "INTEGER UNSIGNED NULL,name VARCHAR(50) NOT NULL, access INTEGER DEFAULT 0, timestamp INTEGER NOT NULL "
            "DEFAULT 0, scanstamp INTEGER NOT NULL DEFAULT 0, doNotDelete BOOLEAN NOT NULL DEFAULT 0,FOREIGN "
            "KEY(folderID) REFERENCES folders(id) ON UPDATE CASCADE  ON DELETE CASCADE,UNIQUE ( location ) );");
        executer->query("CREATE TABLE IF NOT EXISTS currentscan ( scanstamp INTEGER UNSIGNED NULL);");
        executer->query(
            "CREATE TABLE IF NOT EXISTS history ( id INTEGER PRIMARY KEY AUTOINCREMENT, plugId INTEGER NOT NULL, "
            "timestamp INTEGER NOT NULL, FOREIGN KEY(plugId) REFERENCES plugins(id) ON UPDATE CASCADE  ON DELETE "
            "CASCADE);");
        // The search for the root folder runs under the write lock, so two processes starting
        // together cannot both insert one. foldersUpToDate counts on its id being 1.
        ParameterList parameters;
        ResultList rows;
        executer->query(statements::selectFolderByNameStatement(parameters, "root"), rows, parameters);
        if (rows.empty()) executer->query(statements::insertRootFolderStatement());
        // CREATE TABLE IF NOT EXISTS does not change an older table, so missing columns are added
        // separately. Passing on the same executer keeps these steps inside the transaction.
        migrateFolders(executer);
        migratePlugins(executer);
        executer->query("COMMIT TRANSACTION;");
    } catch (...) {
        rollbackQuietly(*executer);
        throw;
    }
}

void PluginCollection::migrateFolders(std::shared_ptr<DataBase::Executer> executer) {
    try {
        // The SELECT fails when the column is missing, which is the sign to add it; the second
        // SELECT then confirms that it can be read. SQLite needs the default to add a NOT NULL
        // column, and existing rows read as 0.
        executer->query("SELECT doNotDelete FROM folders;");
    } catch (const DataBaseQueryFailed&) {
        executer->query("ALTER TABLE folders ADD COLUMN doNotDelete BOOLEAN NOT NULL DEFAULT 0;");
        executer->query("SELECT doNotDelete FROM folders;");
    }
}

void PluginCollection::migratePlugins(std::shared_ptr<DataBase::Executer> executer) {
    // Works as migrateFolders does. A failure of the ALTER or of the second SELECT goes up to
    // initDataBase, which rolls everything back.
    try {
        executer->query("SELECT doNotDelete FROM plugins;");
    } catch (const DataBaseQueryFailed&) {
        executer->query("ALTER TABLE plugins ADD COLUMN doNotDelete BOOLEAN NOT NULL DEFAULT 0;");
        executer->query("SELECT doNotDelete FROM plugins;");
    }
}

void PluginCollection::rebuildDataBase() {
    dataBase.reset();  // our connections of the check are closed by now
    const fs::path path = settings->getDatabasePath();
    std::cerr << "Gridwell: the plug-in database " << path.string() << " is damaged or not ours; it is made anew.\n";
    // The journal of a damaged file must not be played into the new one.
    for (const char* suffix : {"", "-journal", "-wal", "-shm"}) {
        // `+=` appends without a separator, giving for example "x.db-wal" beside "x.db". The
        // database itself goes first: if it cannot be deleted, the exception comes before its
        // journals are touched.
        fs::path file = path;
        file += suffix;
        boost::system::error_code error;
        fs::remove(file, error);
        if (error && error != boost::system::errc::no_such_file_or_directory)
            throw fs::filesystem_error("could not delete the plug-in database", file, error);
    }
    dataBase = DataBase::getDataBase(path.string());
    // The new file is known to be empty, so the checks of openDataBase are not repeated.
    initDataBase();
}

void PluginCollection::showDataBaseError() { showMessageBox("Error.", databaseErrorText, 2); }

// ---- reading and recording ----------------------------------------------------------------------

void PluginCollection::readPluginRows(const ResultList& rows, std::list<PluginInfo>& plugins) {
    // Appends to the list and does not clear it; findPluginByIdentity uses this to gather the
    // results of two queries.
    for (const auto& row : rows) {
        PluginInfo info;
        info.location = row->getColumnValue("location");
        info.id = static_cast<std::int32_t>(readInt64(*row, "id"));
        info.name = row->getColumnValue("name");
        info.timestamp = readInt64(*row, "timestamp");
        info.access = static_cast<std::int32_t>(readInt64(*row, "access"));
        // The cast keeps the low 32 bits, so a uid stored as 4294967295 reads as -1, the same bits
        // as a signed number.
        info.uid = static_cast<std::int32_t>(readInt64(*row, "uid"));
        info.is_synth = readInt64(*row, "is_synth") != 0 ? 1 : 0;
        info.plugin_type = static_cast<std::int32_t>(readInt64(*row, "plugin_type"));
        plugins.push_back(std::move(info));
    }
}

void PluginCollection::addToHistory(const PluginInfo& info) {
    ParameterList parameters;
    // Stored in seconds since 1970, the form that historyLabel takes. The entry names its plug-in
    // by row id, so info.id has to be that of a stored plug-in.
    const std::string sql =
        statements::insertHistoryStatement(parameters, info.id, static_cast<std::int64_t>(std::time(nullptr)));
    dataBase->getExecuter()->query(sql, parameters);
}

void PluginCollection::getHistory(std::list<PluginInfo>& plugins, std::vector<std::string>& labels) {
    // The lists run in parallel: label i belongs to plug-in i. With 2 plug-ins and 1 label on
    // entry, every new label would sit one place off, so nothing is added at all.
    if (plugins.size() != labels.size()) return;
    ResultList rows;
    dataBase->getExecuter()->query(statements::selectHistoryStatement(), rows);
    readPluginRows(rows, plugins);
    // Goes over the same rows in the same order as readPluginRows, which keeps both lists equally
    // long.
    for (const auto& row : rows) labels.push_back(historyLabel(readInt64(*row, "historytime")));
}

void PluginCollection::getFavourites(std::list<PluginInfo>& plugins, std::vector<std::string>& labels) {
    if (plugins.size() != labels.size()) return;
    ResultList rows;
    dataBase->getExecuter()->query(statements::selectFavouritesStatement(), rows);
    readPluginRows(rows, plugins);
    // The label shows the row's count, such as "[7]", in place of a time.
    for (const auto& row : rows) labels.push_back("[" + std::to_string(readInt64(*row, "count")) + "]");
}

namespace {
std::uint64_t countOf(DataBase& dataBase, std::int32_t access) {
    ResultList rows;
    dataBase.getExecuter()->query(statements::countPluginsStatement(access), rows);
    if (rows.empty()) return 0;
    // The column is looked up by the text of the expression, so the statement has to select
    // exactly COUNT(id), without another name; both have to change together.
    const std::int64_t count = PluginCollection::readInt64(*rows.front(), "COUNT(id)");
    return count > 0 ? static_cast<std::uint64_t>(count) : 0;
}
}  // namespace

std::uint64_t PluginCollection::countSucceeded() { return countOf(*dataBase, PluginInfo::Usable); }
std::uint64_t PluginCollection::countFailed() { return countOf(*dataBase, PluginInfo::Failed); }
std::uint64_t PluginCollection::countSkipped() { return countOf(*dataBase, PluginInfo::NotOpened); }

void PluginCollection::getPluginsOfFolder(std::int64_t folderId, std::list<PluginInfo>& plugins, bool withFailed) {
    ResultList rows;
    dataBase->getExecuter()->query(statements::selectPluginsOfFolderStatement(folderId, withFailed), rows);
    readPluginRows(rows, plugins);
}

void PluginCollection::getPluginsOfFolder(const FolderInfo& folder, std::list<PluginInfo>& plugins, bool withFailed) {
    getPluginsOfFolder(folder.id, plugins, withFailed);
}

void PluginCollection::getSubFolders(std::int64_t folderId, std::list<FolderInfo>& folders) {
    ResultList rows;
    dataBase->getExecuter()->query(statements::selectSubFoldersStatement(folderId, false), rows);
    for (const auto& row : rows) folders.push_back(FolderInfo{row->getColumnValue("name"), readInt64(*row, "id")});
}

bool PluginCollection::foldersUpToDate() {
    const std::set<std::string> configured = settings->getScanFolders();
    ResultList rows;
    // With no folder configured there are no locations to compare. The database is then up to date
    // when the root folder, id 1, has no folders below it.
    if (configured.empty()) {
        dataBase->getExecuter()->query(statements::selectSubFoldersStatement(1, true), rows);
        return rows.empty();
    }
    // Compared in the form the scan stores: absolute, normal, without trailing "/".
    std::set<std::string> locations;
    for (const auto& text : configured) {
        fs::path folder(text);
        // A relative entry is meant from the plug-in folder: "vst" with the plug-in folder /opt/gw
        // becomes /opt/gw/vst.
        if (!folder.has_root_directory()) folder = fs::path(settings->getPluginFolder()) / folder;
        locations.insert(statements::folderLocationText(folder));
    }
    ParameterList parameters;
    const std::string sql = statements::selectFoldersByLocationsStatement(parameters, locations);
    dataBase->getExecuter()->query(sql, rows, parameters);
    // The set has already merged entries that differ in spelling alone, such as "/a" and "/a/".
    // Locations are unique in the table, so equal counts mean that each configured folder has its
    // row. Comparing with configured.size() would report a difference for such a pair.
    return rows.size() == locations.size();
}

PluginCollection::PluginInfo PluginCollection::findPlugin(const fs::path& path) {
    ParameterList parameters;
    ResultList rows;
    const std::string sql = statements::selectPluginByLocationStatement(parameters, path.string());
    dataBase->getExecuter()->query(sql, rows, parameters);
    std::list<PluginInfo> plugins;
    readPluginRows(rows, plugins);
    // An unknown path gives a default record; callers tell it by its empty location, as
    // resolvePlugin does.
    return plugins.empty() ? PluginInfo() : plugins.front();
}

// Finds a plug-in whose file has moved: name and uid gather candidates, and PluginInfo's
// comparison decides. On a match the whole record is replaced by the stored one; otherwise info
// stays unchanged.
bool PluginCollection::findPluginByIdentity(PluginInfo& info) {
    auto executer = dataBase->getExecuter();
    std::list<PluginInfo> candidates;
    ParameterList parameters;
    ResultList rows;
    std::string sql = statements::selectPluginByNameStatement(parameters, info.name);
    executer->query(sql, rows, parameters);
    readPluginRows(rows, candidates);
    // A uid of 0 is what every unopened plug-in has: it names none of them.
    if (info.uid != 0) {
        sql = statements::selectPluginByUidStatement(parameters, info.uid);
        executer->query(sql, rows, parameters);
        readPluginRows(rows, candidates);
    }
    // Matches by name stand first in the list and so win over those by uid. A plug-in found both
    // ways is listed twice, which does not matter since the first match ends the search.
    for (const auto& candidate : candidates) {
        if (candidate == info) {
            info = candidate;
            return true;
        }
    }
    return false;
}

// The index in a location is split off for the lookup, as rows are searched by file, and put back
// at the end. A match by file changes only info.location; a match by identity replaces the whole
// record. Without a match the result has an empty location and info is left as it came.
PluginCollection::PluginInfo PluginCollection::resolvePlugin(PluginInfo& info) {
    const auto [file, index] = tarsel::com::splitIndexedName(info.location);
    std::string location;
    const PluginInfo stored = findPlugin(file);
    if (!stored.location.empty()) {
        location = stored.location;
    } else {
        // Works on a copy, so that a failed search does not leave info with its index cut off.
        PluginInfo probe = info;
        probe.location = file;
        if (!findPluginByIdentity(probe)) return PluginInfo();
        info = probe;
        location = probe.location;
    }
    info.location = tarsel::com::makeIndexedName(location, index);
    return info;
}

// An unknown folder gives id 0, which stands for no row.
FolderInfo PluginCollection::findFolder(const fs::path& folder) {
    ParameterList parameters;
    ResultList rows;
    const std::string sql = statements::selectFolderByLocationStatement(parameters, folder);
    dataBase->getExecuter()->query(sql, rows, parameters);
    if (rows.empty()) return FolderInfo();
    return FolderInfo{rows.front()->getColumnValue("name"), readInt64(*rows.front(), "id")};
}

FolderInfo PluginCollection::getFolder(std::int64_t id) {
    ResultList rows;
    dataBase->getExecuter()->query("SELECT * FROM folders WHERE id = " + std::to_string(id) + ";", rows);
    if (rows.empty()) return FolderInfo();
    return FolderInfo{rows.front()->getColumnValue("name"), id};
}

void PluginCollection::insertPlugin(const FolderInfo& folder, const PluginInfo& info) {
    // An empty location is the mark of a plug-in that was not found, so such a record is never
    // stored.
    if (info.location.empty()) return;
    ParameterList parameters;
    const std::string sql =
        statements::insertPluginStatement(parameters, info.location, info.name, folder.id, info.access, info.timestamp,
                                          currentScanStamp(), info.uid, info.plugin_type, info.is_synth);
    dataBase->getExecuter()->query(sql, parameters);
}

// Marks a stored plug-in as seen by the current scan. The statement gets just the stamp and the
// location, so the plug-in's other data need not be read again.
void PluginCollection::updateScanstamp(const PluginInfo& info) {
    if (info.location.empty()) return;
    ParameterList parameters;
    const std::string sql = statements::updateScanstampStatement(parameters, currentScanStamp(), info.location);
    dataBase->getExecuter()->query(sql, parameters);
}

std::shared_ptr<gwl::processing::Plugin> PluginCollection::createPluginNode(const HostInfoPtr& hostInfo,
                                                                            PluginInfo& info) {
    // Resolved before the type name is asked for, because a match by identity replaces the record
    // that getTypeName reads. The caller's info changes with it. A plug-in that the database does
    // not know gives nullptr, not an exception.
    if (resolvePlugin(info).location.empty()) return nullptr;
    return gwl::processing::ModelFactory::instance().createPlugin<gwl::processing::Plugin>(info.getTypeName(),
                                                                                           hostInfo);
}

}  // namespace com
