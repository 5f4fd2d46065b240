#include "tarsel/cpsqlite/DataBase.h"

#include <boost/filesystem/operations.hpp>

#include <climits>
#include <exception>
#include <locale>
#include <map>

#include "tarsel/cpsqlite/ExecWithBindHook.h"

namespace tarsel::cpsqlite {

namespace fs = boost::filesystem;

/// The process-wide map from absolute path to the live database of that file. Every database
/// keeps it alive, so it outlives the static holder when databases survive static destruction.
struct DataBase::Registry {
    // Held only for a look-up, an insertion or an erasure: never across I/O or a caller's code, so
    // a wait for it is short. Recursive, since a database made under it may also die under it.
    std::recursive_mutex mutex;
    std::map<fs::path, std::weak_ptr<DataBase>> databases;
};

namespace {

constexpr std::size_t largestQuery = 1'000'000'000;
// A database that another connection (the other build of the plug-in, a scan) holds locked is
// waited for this long before a statement gives up with SQLITE_BUSY.
constexpr int busyTimeoutMs = 10'000;

std::shared_ptr<DataBase::Registry> theRegistry() {
    static const std::shared_ptr<DataBase::Registry> holder = std::make_shared<DataBase::Registry>();
    return holder;
}

const std::string& nullText() {
    static const std::string text = "NULL";
    return text;
}

/// Lower-cases with the process's global locale, as the row keys are made.
std::string lowerCase(std::string text) {
    const auto& ctype = std::use_facet<std::ctype<char>>(std::locale());
    for (char& c : text) c = ctype.tolower(c);
    return text;
}

struct RowCollector {
    std::vector<std::shared_ptr<DataBase::Result>> rows;
    std::exception_ptr error;  // an exception may not unwind through SQLite's C frames
};

int collectRow(void* argument, int columns, char** values, char** names) {
    auto* collector = static_cast<RowCollector*>(argument);
    try {
        const auto& ctype = std::use_facet<std::ctype<char>>(std::locale());
        auto row = std::make_shared<DataBase::Result>();
        for (int i = 0; i < columns; ++i) {
            std::string key = names[i] != nullptr ? names[i] : "";
            for (char& c : key) c = ctype.tolower(c);
            // Of two columns whose names differ only in case, the row keeps the first one's value.
            row->emplace(std::move(key), values[i] != nullptr ? std::string(values[i]) : nullText());
        }
        collector->rows.push_back(std::move(row));
        return 0;
    } catch (...) {
        collector->error = std::current_exception();
        return 1;
    }
}

struct Binder {
    ParameterList* parameters;
    std::exception_ptr error;
};

void bindAll(sqlite3_stmt* statement, void* argument) {
    auto* binder = static_cast<Binder*>(argument);
    if (binder == nullptr || statement == nullptr || binder->parameters == nullptr) return;
    try {
        for (const auto& parameter : *binder->parameters)
            if (parameter) parameter->bind(statement);  // an index the statement lacks is refused; ignored
    } catch (...) {
        if (!binder->error) binder->error = std::current_exception();
    }
}

}  // namespace

// ---- DataBase -------------------------------------------------------------------------------

DataBase::DataBase(fs::path path, std::shared_ptr<Registry> registry)
    : path(std::move(path)), registry(std::move(registry)) {}

DataBase::~DataBase() {
    std::lock_guard<std::recursive_mutex> lock(registry->mutex);
    auto entry = registry->databases.find(path);
    // Only this database's own entry: another thread may already have made a newer database for
    // the same file after this one's last holder let go.
    if (entry != registry->databases.end() && !entry->second.owner_before(self) && !self.owner_before(entry->second))
        registry->databases.erase(entry);
}

std::shared_ptr<DataBase> DataBase::getDataBase(const std::string& path) {
    // The folders on the way are resolved (a linked ~/.vst is common, and SQLite refuses any link
    // on a path opened without following links); only the file itself must not be a link, and the
    // open refuses one that is put in its place after this check.
    fs::path absolute = fs::absolute(fs::path(path)).lexically_normal();
    if (absolute.has_parent_path() && absolute.filename() != "." && absolute.filename() != "..")
        absolute = fs::weakly_canonical(absolute.parent_path()) / absolute.filename();
    // Throws filesystem_error for anything but a missing file.
    if (fs::symlink_status(absolute).type() == fs::symlink_file) throw DataBaseLocationIsLink();

    auto shared = theRegistry();
    std::lock_guard<std::recursive_mutex> lock(shared->mutex);
    auto entry = shared->databases.find(absolute);
    if (entry != shared->databases.end())
        if (auto live = entry->second.lock()) return live;

    std::shared_ptr<DataBase> created(new DataBase(absolute, shared));
    created->self = created;
    shared->databases[absolute] = created;
    return created;
}

std::size_t DataBase::getNumberOfDataBases() {
    auto shared = theRegistry();
    std::lock_guard<std::recursive_mutex> lock(shared->mutex);
    std::size_t live = 0;
    for (const auto& entry : shared->databases)
        if (!entry.second.expired()) ++live;
    return live;
}

std::shared_ptr<DataBase::Executer> DataBase::getExecuter() {
    {
        std::lock_guard<std::mutex> lock(executerMutex);
        if (auto live = executer.lock()) return live;
    }
    // Opened without the lock: opening may wait for a busy file, and no other caller of this
    // database should wait for that with it.
    std::shared_ptr<Executer> opened(new Executer(self.lock()));
    opened->open();
    std::lock_guard<std::mutex> lock(executerMutex);
    // Of two connections opened at once, the first one kept is the one everybody shares; the
    // other closes when `opened` goes.
    if (auto live = executer.lock()) return live;
    executer = opened;
    return opened;
}

// ---- Executer -------------------------------------------------------------------------------

DataBase::Executer::Executer(std::shared_ptr<DataBase> owner) : owner(std::move(owner)) {}

DataBase::Executer::~Executer() {
    if (connection != nullptr) sqlite3_close_v2(connection);
}

void DataBase::Executer::open() {
    // Serialized mode for this connection whatever the library's default; a symbolic link put in
    // place of the file after the check is refused as well.
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX | SQLITE_OPEN_NOFOLLOW;
    const int opened = sqlite3_open_v2(owner->path.string().c_str(), &connection, flags, nullptr);
    if (opened != SQLITE_OK) {
        sqlite3_close_v2(connection);
        connection = nullptr;
        throw DataBaseConnectionFailed(opened);
    }
    sqlite3_busy_timeout(connection, busyTimeoutMs);
    try {
        query("PRAGMA foreign_keys=ON;");
        query("PRAGMA synchronous = 1");
    } catch (const DataBaseQueryFailed& failure) {
        sqlite3_close_v2(connection);
        connection = nullptr;
        throw DataBaseConnectionFailed(failure.errorCode);
    }
}

void DataBase::Executer::query(const std::string& sql, ResultList& results, ParameterList& parameters) {
    if (sql.size() > largestQuery) throw DataBaseQueryFailed("query size overflow.", INT_MAX, sql);

    results.clear();
    RowCollector collector;
    Binder binder{&parameters, nullptr};
    char* error = nullptr;
    int rc = execWithBindHook(connection, sql.c_str(), collectRow, &collector, &error,
                              parameters.empty() ? nullptr : bindAll, parameters.empty() ? nullptr : &binder);
    parameters.clear();

    if (binder.error) {
        sqlite3_free(error);
        std::rethrow_exception(binder.error);
    }
    if (collector.error) {
        sqlite3_free(error);
        std::rethrow_exception(collector.error);
    }
    if (rc != SQLITE_OK) {
        std::string message = "unknown reaon.";
        if (error != nullptr) {
            message = std::string("SQLite3 query failed: ") + error;
            sqlite3_free(error);
        }
        throw DataBaseQueryFailed(message, rc, sql);
    }
    results.reserve(collector.rows.size());
    for (auto& row : collector.rows) results.push_back(std::move(row));
}

void DataBase::Executer::query(const std::string& sql) {
    ResultList results;
    ParameterList parameters;
    query(sql, results, parameters);
}

void DataBase::Executer::query(const std::string& sql, ParameterList& parameters) {
    ResultList results;
    query(sql, results, parameters);
}

void DataBase::Executer::query(const std::string& sql, ResultList& results) {
    ParameterList parameters;
    query(sql, results, parameters);
}

void DataBase::Executer::query(const std::string& sql, ParameterList& parameters, ResultList& results) {
    query(sql, results, parameters);
}

sqlite3_int64 DataBase::Executer::getLastInsertRowId() const { return sqlite3_last_insert_rowid(connection); }

// ---- Result ---------------------------------------------------------------------------------

const std::string& DataBase::Result::getColumnValue(const std::string& column) const {
    if (empty()) return nullText();
    auto found = find(lowerCase(column));
    return found != end() ? found->second : nullText();
}

}  // namespace tarsel::cpsqlite
