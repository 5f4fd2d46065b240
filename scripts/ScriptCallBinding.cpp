#include "scripts/ScriptCallBinding.h"

#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "tarsel/com/TimedLock.h"
#include "tarsel/lua/LuaState.h"

namespace gwl::scripts {

namespace {

/// Every map of the process, for eraseCalls. Kept for the life of the process, like the maps.
struct CallMapRegistry {
    std::mutex mutex;
    std::vector<BoundCallMap*> maps;
};

CallMapRegistry& callMapRegistry() {
    static CallMapRegistry* registry = new CallMapRegistry();
    return *registry;
}

/// Takes `lock` (a shared or unique lock not yet owning its mutex) by the in-house rule: at once
/// when free, else by polling until 30 s from now. Holders keep a map's lock only for one change
/// or look-up of the map, so a wait here is short; the calls of a Lua plug-in come from audio
/// threads, which may not wait without an end. Polling also keeps ThreadSanitizer able to follow
/// the lock (it cannot follow clock-based waits on these mutexes).
template <class Lock>
void takeCallMapLock(Lock& lock, int line) {
    if (lock.try_lock()) return;
    const auto deadline = std::chrono::steady_clock::now() +
                          tarsel::com::lockTimeouts::Effective::of(tarsel::com::lockTimeouts::thirtySeconds);
    for (int attempt = 0; !lock.try_lock(); ++attempt) {
        if (std::chrono::steady_clock::now() >= deadline) tarsel::com::InHouseDeadlock::fail(__FILE__, line);
        if (attempt < 64)
            std::this_thread::yield();
        else
            std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
}

}  // namespace

BoundCallMap::BoundCallMap() {
    CallMapRegistry& registry = callMapRegistry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    registry.maps.push_back(this);
}

void BoundCallMap::store(lua_State* L, std::shared_ptr<const void> call) {
    std::shared_ptr<const void> replaced;  // released after the lock
    std::unique_lock<std::shared_mutex> lock(mutex, std::defer_lock);
    takeCallMapLock(lock, __LINE__);
    auto& slot = calls[L];
    replaced = std::move(slot);
    slot = std::move(call);
}

std::shared_ptr<const void> BoundCallMap::find(lua_State* L) const {
    std::shared_lock<std::shared_mutex> lock(mutex, std::defer_lock);
    takeCallMapLock(lock, __LINE__);
    const auto it = calls.find(L);
    return it == calls.end() ? nullptr : it->second;
}

void BoundCallMap::erase(lua_State* L) noexcept {
    std::shared_ptr<const void> erased;  // released after the lock
    // Blocking: a closing state must lose its calls, and every holder of this lock lets go of it
    // after one change or look-up of the map.
    std::unique_lock<std::shared_mutex> lock(mutex);
    const auto it = calls.find(L);
    if (it == calls.end()) return;
    erased = std::move(it->second);
    calls.erase(it);
}

std::size_t BoundCallMap::size() const {
    std::shared_lock<std::shared_mutex> lock(mutex, std::defer_lock);
    takeCallMapLock(lock, __LINE__);
    return calls.size();
}

void enterScriptCall(lua_State* L, const char* name) {
    if (!tarsel::lua::inRealTime(L)) {
        tarsel::lua::checkDeadline(L);
        return;
    }
    // Raised before the call has read or made anything of its own; the text is made in the
    // script's memory.
    lua_pushfstring(L, "%s%s", name ? name : "?", notInAudioCallbackSuffix);
    lua_error(L);
}

void eraseCalls(lua_State* L) noexcept {
    CallMapRegistry& registry = callMapRegistry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    for (BoundCallMap* map : registry.maps) map->erase(L);
}

}  // namespace gwl::scripts
