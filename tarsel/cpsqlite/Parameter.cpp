#include "tarsel/cpsqlite/Parameter.h"

#include <climits>

namespace tarsel::cpsqlite {

namespace {
/// SQLite takes the index as an int; an index beyond it can name no placeholder.
int placeholder(std::uint64_t index) {
    return index > static_cast<std::uint64_t>(INT_MAX) ? 0 : static_cast<int>(index);
}
}  // namespace

int IntParameter::bind(sqlite3_stmt* statement) { return sqlite3_bind_int(statement, placeholder(index), value); }

int Int64Parameter::bind(sqlite3_stmt* statement) {
    return sqlite3_bind_int64(statement, placeholder(index), static_cast<sqlite3_int64>(value));
}

int TextParameter::bind(sqlite3_stmt* statement) {
    // sqlite3_bind_text64 takes the length without narrowing it to 32 bits.
    return sqlite3_bind_text64(statement, placeholder(index), value.data(), value.size(), SQLITE_TRANSIENT,
                               SQLITE_UTF8);
}

}  // namespace tarsel::cpsqlite
