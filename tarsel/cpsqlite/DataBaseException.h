// The database wrapper's exceptions. Their texts are fixed when they are made, so what() of one
// object may be read from several threads.
#pragma once

#include <exception>
#include <string>

namespace tarsel::cpsqlite {

struct DataBaseException : std::exception {
    std::string whatText;

    DataBaseException() = default;
    explicit DataBaseException(std::string text) : whatText(std::move(text)) {}
    const char* what() const noexcept override { return whatText.c_str(); }
};

struct DataBaseConnectionFailed : DataBaseException {
    // SQLite's result code of the failure (SQLITE_NOTADB for a file that is no database,
    // SQLITE_BUSY for one that another connection keeps locked), so that callers can tell a damaged
    // file from a busy one.
    int errorCode;

    explicit DataBaseConnectionFailed(int errorCode = 1 /* SQLITE_ERROR */)
        : DataBaseException("data base connection failed"), errorCode(errorCode) {}
};

struct DataBaseLocationIsLink : DataBaseException {
    DataBaseLocationIsLink() : DataBaseException("data base location is link") {}
};

struct DataBaseQueryFailed : DataBaseException {
    std::string message;
    int errorCode;      // the SQLite result code
    std::string query;  // the SQL text that failed

    DataBaseQueryFailed(std::string message, int errorCode, std::string query)
        : DataBaseException(message), message(std::move(message)), errorCode(errorCode), query(std::move(query)) {}
};

}  // namespace tarsel::cpsqlite
