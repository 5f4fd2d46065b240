// The SQLite database wrapper: one DataBase object per database file (by absolute path), one
// shared connection per database while anybody holds it, SQL texts run with bound parameters, and
// rows returned as maps from lower-cased column names to texts.
#pragma once

#include <sqlite3.h>

#include <boost/filesystem/path.hpp>

#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "tarsel/cpsqlite/DataBaseException.h"
#include "tarsel/cpsqlite/Parameter.h"

namespace tarsel::cpsqlite {

class DataBase {
public:
    /// One result row: lower-cased column name → value as text ("NULL" for an SQL NULL).
    struct Result : std::unordered_map<std::string, std::string> {
        /// The named column's value (the name is compared lower-cased), or "NULL" when the row has
        /// no such column.
        const std::string& getColumnValue(const std::string& column) const;
    };
    using ResultList = std::vector<std::shared_ptr<Result>>;

    /// One open SQLite connection in serialized mode; closed when the last holder releases it.
    class Executer {
    public:
        ~Executer();
        Executer(const Executer&) = delete;
        Executer& operator=(const Executer&) = delete;

        /// Runs `sql` (one or more statements). Every statement gets all `parameters` bound;
        /// `parameters` is empty afterwards, also when the query fails. `results` receives the rows
        /// of all statements in order. Throws DataBaseQueryFailed.
        void query(const std::string& sql, ResultList& results, ParameterList& parameters);
        void query(const std::string& sql);
        void query(const std::string& sql, ParameterList& parameters);
        void query(const std::string& sql, ResultList& results);
        void query(const std::string& sql, ParameterList& parameters, ResultList& results);

        /// The row id of the connection's last successful INSERT.
        sqlite3_int64 getLastInsertRowId() const;

    private:
        friend class DataBase;
        explicit Executer(std::shared_ptr<DataBase> owner);
        void open();

        // Keeps the database (and so this shared connection) the one of its file while anybody
        // holds the connection: a second connection of the same process would wait for this one's
        // transactions.
        std::shared_ptr<DataBase> owner;
        sqlite3* connection = nullptr;
    };

    ~DataBase();
    DataBase(const DataBase&) = delete;
    DataBase& operator=(const DataBase&) = delete;

    /// The one database of the file at `path` (made absolute against the current folder, its
    /// folders resolved through links). Throws DataBaseLocationIsLink when the file itself is a
    /// symbolic link; a missing file is accepted.
    static std::shared_ptr<DataBase> getDataBase(const std::string& path);
    /// The number of live databases.
    static std::size_t getNumberOfDataBases();

    /// The database's open connection, or a newly opened one. Throws DataBaseConnectionFailed.
    std::shared_ptr<Executer> getExecuter();

    const boost::filesystem::path& getPath() const { return path; }

    struct Registry;

private:
    DataBase(boost::filesystem::path path, std::shared_ptr<Registry> registry);

    std::weak_ptr<Executer> executer;
    std::mutex executerMutex;  // guards `executer`; never held while a connection opens
    boost::filesystem::path path;
    std::shared_ptr<Registry> registry;
    std::weak_ptr<DataBase> self;  // tells this database's registry entry from a newer one
};

using ResultList = DataBase::ResultList;

}  // namespace tarsel::cpsqlite
