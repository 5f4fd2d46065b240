/*
 * Keeps one process-wide table from a state's address to a weak reference and the lock provider
 * bound with it. A ScriptStateEntry takes a copy of that pair, so entering a state later never
 * touches the table or its lock. Binding and unbinding move the old pair out, so that its
 * destructors run once the table is unlocked.
 */
#include "scripts/objects/ScriptStateEntry.h"

#include <mutex>
#include <unordered_map>
#include <utility>

#include "tarsel/com/Exception.h"
#include "tarsel/com/TimedLock.h"
#include "tarsel/lua/ALuaObject.h"

namespace gwl::scripts::objects {

namespace {

struct BoundEntry {
    std::weak_ptr<lua_State> state;
    std::function<std::shared_ptr<void>()> lockProvider;
};

struct EntryTable {
    std::timed_mutex lock;
    std::unordered_map<lua_State*, BoundEntry> entries;  // guarded by `lock`
};

EntryTable& entryTable() {
    static EntryTable* table = new EntryTable();  // asked while states close at the end too
    return *table;
}

}  // namespace

void bindScriptStateEntry(const LuaCallContext& context) {
    const std::shared_ptr<lua_State> state = context.state.lock();
    if (!state || !context.lockProvider) return;
    BoundEntry replaced;  // released after the lock
    EntryTable& table = entryTable();
    TARSEL_TIMED_LOCK(guard, table.lock, tarsel::com::lockTimeouts::thirtySeconds, tarsel::com::LockFailure::InHouse);
    // An address seen for the first time gets an empty entry here, so `replaced` then receives
    // nothing of weight.
    BoundEntry& slot = table.entries[state.get()];
    replaced = std::move(slot);
    slot = BoundEntry{state, context.lockProvider};
}

void unbindScriptStateEntry(lua_State* L) noexcept {
    BoundEntry erased;
    EntryTable& table = entryTable();
    // This wait has no time limit, unlike the other two: a timeout exception could not leave a
    // noexcept function.
    std::lock_guard<std::timed_mutex> guard(table.lock);  // a closing state must lose its entry
    const auto it = table.entries.find(L);
    if (it == table.entries.end()) return;
    erased = std::move(it->second);
    table.entries.erase(it);
}

ScriptStateEntry ScriptStateEntry::of(lua_State* L) {
    ScriptStateEntry entry;
    entry.raw = L;
    EntryTable& table = entryTable();
    TARSEL_TIMED_LOCK(guard, table.lock, tarsel::com::lockTimeouts::thirtySeconds, tarsel::com::LockFailure::InHouse);
    const auto it = table.entries.find(L);
    // An entry whose state has gone belongs to an earlier state at the same address.
    if (it != table.entries.end() && !it->second.state.expired()) {
        entry.bound = true;
        entry.weakState = it->second.state;
        entry.lockProvider = it->second.lockProvider;
    }
    return entry;
}

ScriptStateEntry::Held ScriptStateEntry::enter() const {
    Held held;
    if (bound) {
        // The strong reference comes before the lock. Held destroys its members in reverse order,
        // so the lock is released before the reference that might close the state.
        held.state = weakState.lock();
        if (!held.state) return Held{};
        held.lock = lockProvider();
        held.L = raw;
        return held;
    }
    if (!raw) return held;
    using Guard = tarsel::com::TimedLock<std::recursive_timed_mutex>;
    // The shared_ptr<void> hides the guard's type but still runs its destructor, which unlocks.
    // The mutex is recursive, so a thread already inside the state can enter again.
    held.lock = std::make_shared<Guard>(tarsel::lua::getLuaStateMutex(raw), tarsel::com::lockTimeouts::thirtySeconds,
                                        tarsel::com::LockFailure::InHouse, __FILE__, __LINE__);
    held.L = raw;
    return held;
}

}  // namespace gwl::scripts::objects
