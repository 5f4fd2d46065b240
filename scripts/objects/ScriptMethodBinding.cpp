#include "scripts/objects/ScriptMethodBinding.h"

namespace gwl::scripts::objects {

std::timed_mutex& methodTablesLock() {
    static std::timed_mutex* lock = new std::timed_mutex();  // lives as long as the tables
    return *lock;
}

void requireTableOnTop(lua_State* L) {
    if (!lua_istable(L, -1)) TARSEL_THROW(tarsel::com::exceptions::IllegalArgumentException, notATableText);
}

}  // namespace gwl::scripts::objects
