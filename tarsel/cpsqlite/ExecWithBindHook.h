// Runs a text of SQL statements like sqlite3_exec, with a hook that binds each statement's
// positional parameters after it is prepared and before it is first stepped.
#pragma once

#include <sqlite3.h>

namespace tarsel::cpsqlite {

/// Called for every result row: (argument, column count, value texts, column names). A value is
/// null for an SQL NULL. Returning non-zero stops the run with SQLITE_ABORT.
using RowCallback = int (*)(void* argument, int columns, char** values, char** names);

/// Called once for every newly prepared statement, before its first step.
using BindHook = void (*)(sqlite3_stmt* statement, void* argument);

/// Runs every statement of `sql` in text order on `connection`, holding the connection's mutex for
/// the whole run (callbacks included). Returns the SQLite result code. When `errorMessage` is given
/// it receives a copy of the error text (free it with sqlite3_free), or null.
int execWithBindHook(sqlite3* connection, const char* sql, RowCallback rowCallback, void* rowArgument,
                     char** errorMessage, BindHook bindHook, void* bindArgument);

}  // namespace tarsel::cpsqlite
