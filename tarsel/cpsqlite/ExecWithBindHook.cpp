#include "tarsel/cpsqlite/ExecWithBindHook.h"

#include <cctype>
#include <vector>

namespace tarsel::cpsqlite {

namespace {

/// Holds the connection's (recursive) mutex for the lifetime of the object.
class ConnectionMutex {
public:
    explicit ConnectionMutex(sqlite3* connection) : mutex(sqlite3_db_mutex(connection)) {
        sqlite3_mutex_enter(mutex);  // a null mutex (single-threaded build) is a no-op
    }
    ~ConnectionMutex() { sqlite3_mutex_leave(mutex); }
    ConnectionMutex(const ConnectionMutex&) = delete;
    ConnectionMutex& operator=(const ConnectionMutex&) = delete;

private:
    sqlite3_mutex* mutex;
};

const char* skipWhiteSpace(const char* text) {
    while (*text != '\0' && std::isspace(static_cast<unsigned char>(*text))) ++text;
    return text;
}

/// Copies `text` into memory of SQLite's allocator; null when that fails.
char* copyForCaller(const char* text) { return sqlite3_mprintf("%s", text != nullptr ? text : ""); }

}  // namespace

int execWithBindHook(sqlite3* connection, const char* sql, RowCallback rowCallback, void* rowArgument,
                     char** errorMessage, BindHook bindHook, void* bindArgument) {
    if (errorMessage != nullptr) *errorMessage = nullptr;
    if (connection == nullptr) return SQLITE_MISUSE;
    if (sql == nullptr) sql = "";

    ConnectionMutex held(connection);

    int rc = SQLITE_OK;
    int retries = 0;
    bool abortedByCallback = false;
    sqlite3_stmt* statement = nullptr;
    const char* rest = sql;
    std::vector<char*> names;
    std::vector<char*> values;

    while (*rest != '\0' && (rc == SQLITE_OK || (rc == SQLITE_SCHEMA && ++retries < 2))) {
        const char* tail = nullptr;
        statement = nullptr;
        rc = sqlite3_prepare_v2(connection, rest, -1, &statement, &tail);
        if (rc != SQLITE_OK) continue;  // only SQLITE_SCHEMA may lead to another attempt
        if (statement == nullptr) {     // white space or a comment only
            rest = tail;
            continue;
        }
        if (bindHook != nullptr) bindHook(statement, bindArgument);

        const int columns = sqlite3_column_count(statement);
        bool namesBuilt = false;
        for (;;) {
            int step = sqlite3_step(statement);
            if (step == SQLITE_ROW) {
                if (rowCallback == nullptr) continue;
                if (!namesBuilt) {
                    names.assign(static_cast<std::size_t>(columns), nullptr);
                    for (int i = 0; i < columns; ++i)
                        names[static_cast<std::size_t>(i)] = const_cast<char*>(sqlite3_column_name(statement, i));
                    namesBuilt = true;
                }
                values.assign(static_cast<std::size_t>(columns), nullptr);
                for (int i = 0; i < columns; ++i) {
                    auto text = reinterpret_cast<const char*>(sqlite3_column_text(statement, i));
                    if (text == nullptr && sqlite3_column_type(statement, i) != SQLITE_NULL) {
                        rc = SQLITE_NOMEM;
                        goto finished;
                    }
                    values[static_cast<std::size_t>(i)] = const_cast<char*>(text);
                }
                if (rowCallback(rowArgument, columns, values.data(), names.data()) != 0) {
                    sqlite3_finalize(statement);
                    statement = nullptr;
                    rc = SQLITE_ABORT;
                    abortedByCallback = true;
                    goto finished;
                }
                continue;
            }
            rc = sqlite3_finalize(statement);
            statement = nullptr;
            if (rc != SQLITE_SCHEMA) {
                retries = 0;
                rest = skipWhiteSpace(tail);
            }
            break;
        }
    }

finished:
    if (statement != nullptr) sqlite3_finalize(statement);
    if (sqlite3_errcode(connection) == SQLITE_NOMEM) rc = SQLITE_NOMEM;

    if (rc != SQLITE_OK && errorMessage != nullptr) {
        // The public interface cannot record an abort as the connection's error, so its text is
        // taken from SQLite's table of result texts.
        const char* text = nullptr;
        if (abortedByCallback && rc == SQLITE_ABORT)
            text = sqlite3_errstr(SQLITE_ABORT);
        else if (rc == sqlite3_errcode(connection))
            text = sqlite3_errmsg(connection);
        if (text != nullptr) {
            *errorMessage = copyForCaller(text);
            if (*errorMessage == nullptr) rc = SQLITE_NOMEM;
        }
    }
    return rc;
}

}  // namespace tarsel::cpsqlite
