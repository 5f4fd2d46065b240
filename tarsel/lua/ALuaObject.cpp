/*
 * Gives a C++ object a Lua table to stand for it and routes that table's metamethods back to the
 * object. A push records the object under a fresh identity in three maps, then builds the table
 * that carries the identity text. The callbacks read that text from their first argument, copy the
 * matching binding out under the binding lock, and call the object's virtual methods only after
 * letting go of it. The state mutexes share the registries but are not locked here: callers fetch
 * them once a push has registered the state.
 */
#include "tarsel/lua/ALuaObject.h"

#include <cstdio>
#include <random>
#include <stdexcept>
#include <unordered_map>

#include "tarsel/com/Exception.h"
#include "tarsel/com/TimedLock.h"
#include "tarsel/lua/LuaRegisterFunction.h"

namespace tarsel::lua {

namespace {

constexpr const char* uidKey = "__tarsel_UID";

// The pointer is weak so that this entry does not own the object: ownership stays with
// `liveObjects`, and a collection that finds the object gone has nothing to do.
struct GcBinding {
    lua_State* state;
    std::weak_ptr<ALuaObject> object;
};

// `liveObjects` holds the owning pointer that keeps the plain `this` in the tostring and equals
// entries usable, so the three must be erased together.
struct Registries {
    std::unordered_map<const ALuaObject*, std::shared_ptr<ALuaObject>> liveObjects;
    std::unordered_map<lua_State*, std::unique_ptr<std::recursive_timed_mutex>> stateMutexes;
    UidMap<GcBinding> gcTable;
    UidMap<Bound<ALuaObject>> toStringTable;
    UidMap<Bound<ALuaObject>> equalsTable;
};

Registries& registries() {
    // Never deleted, so a state closed during static destruction can still run its "__gc" against
    // these maps.
    static Registries* instance = new Registries();  // lives until the library is unloaded
    return *instance;
}

#define LUA_BINDING_LOCK(name)                                                         \
    TARSEL_TIMED_LOCK(name, bindingLock(), ::tarsel::com::lockTimeouts::thirtySeconds, \
                      ::tarsel::com::LockFailure::InHouse)

/// Steps 1 to 3 of every native function: the identity of argument 1 looked up in `table`.
/// Returns the failure text, or nullptr with `found` filled.
template <class Binding>
const char* lookUp(lua_State* L, const UidMap<Binding>& table, Binding& found) {
    // An absent key gives nil, which fails the string test. Both ways out pop the value, so the
    // callbacks see their arguments where Lua put them.
    lua_getfield(L, 1, uidKey);
    if (!lua_isstring(L, -1)) {
        lua_pop(L, 1);
        return invalidTableText;
    }
    std::size_t length = 0;
    const char* text = lua_tolstring(L, -1, &length);
    bool present = false;
    {
        LUA_BINDING_LOCK(lock);
        auto it = table.find(std::string_view(text, length));
        if (it != table.end()) {
            // Copied while locked, because another thread may erase the entry as soon as the lock
            // is released.
            found = it->second;
            present = true;
        }
    }
    // Popped only after the search: `text` points into Lua's string, which is guaranteed to stay
    // valid only while it is on the stack.
    lua_pop(L, 1);
    return present ? nullptr : uuidNotFoundText;
}

int gcCallback(lua_State* L) {
    GcBinding binding;
    const char* failure = lookUp(L, registries().gcTable, binding);
    if (failure) return raiseLuaError(L, failure);
    std::shared_ptr<ALuaObject> self = binding.object.lock();
    if (!self) return 0;
    try {
        // Runs before the lock is taken, since an override may need the binding lock itself and
        // that mutex is not recursive. It gets the state recorded by push, as a collection can run
        // on a coroutine.
        self->unregisterFunctions(binding.state);
        LUA_BINDING_LOCK(lock);
        Registries& r = registries();
        auto live = r.liveObjects.find(self.get());
        if (live != r.liveObjects.end()) {
            // `self` still owns the object here, so this erase cannot run its destructor while the
            // lock is held.
            r.liveObjects.erase(live);
            r.gcTable.erase(self->getUID());
            r.toStringTable.erase(self->getUID());
            r.equalsTable.erase(self->getUID());
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "lua: releasing an object failed: %s\n", e.what());
    }
    return 0;  // the object may be destroyed here, with `self`
}

int toStringCallback(lua_State* L) {
    Bound<ALuaObject> binding{};
    if (const char* failure = lookUp(L, registries().toStringTable, binding)) return raiseLuaError(L, failure);
    if (!belongsTo(L, binding.state)) return raiseLuaError(L, foreignStateText);
    std::string text;
    const char* failure = nullptr;
    try {
        text = binding.object->toString(L);
    } catch (void*) {
        throw;
    } catch (...) {
        failure = "unknown error";
    }
    // Raised after the handler has ended, because a Lua error does not return and would leave the
    // caught exception unfinished.
    if (failure) return raiseLuaError(L, failure);
    lua_pushlstring(L, text.data(), text.size());
    return 1;
}

int equalsCallback(lua_State* L) {
    Bound<ALuaObject> binding{};
    if (const char* failure = lookUp(L, registries().equalsTable, binding)) return raiseLuaError(L, failure);
    if (!belongsTo(L, binding.state)) return raiseLuaError(L, foreignStateText);
    bool equal = false;
    const char* failure = nullptr;
    try {
        equal = binding.object->equals(L);
    } catch (void*) {
        throw;
    } catch (...) {
        failure = "unknown error";
    }
    if (failure) return raiseLuaError(L, failure);
    lua_pushboolean(L, equal);
    return 1;
}

const luaL_Reg metamethods[] = {
    {"__gc", gcCallback},
    {"__tostring", toStringCallback},
    {"__eq", equalsCallback},
    {nullptr, nullptr},
};

}  // namespace

std::timed_mutex& bindingLock() {
    // Not recursive: code that holds this lock must not call a function that takes it, such as
    // `registerLuaStateMutex`.
    static std::timed_mutex* lock = new std::timed_mutex();
    return *lock;
}

std::string newUuidText() {
    thread_local std::random_device entropy;  // opened once per thread: opening it is most of the cost
    unsigned char bytes[16];
    for (int i = 0; i < 16; i += 4) {
        const unsigned int word = entropy();
        // Splits each 32-bit word from its low end: 0x11223344 fills the bytes 44, 33, 22, 11.
        for (int k = 0; k < 4; ++k) bytes[i + k] = static_cast<unsigned char>(word >> (8 * k));
    }
    // For example, 0xAB becomes 0x0B and then 0x4B, so the third group of the text starts with 4.
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);  // version 4
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);  // variant 10
    static const char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(36);
    for (int i = 0; i < 16; ++i) {
        // Hyphens before these bytes give groups of 8, 4, 4, 4 and 12 digits: 32 digits and 4
        // hyphens fill the 36 reserved characters.
        if (i == 4 || i == 6 || i == 8 || i == 10) text.push_back('-');
        text.push_back(digits[bytes[i] >> 4]);
        text.push_back(digits[bytes[i] & 0x0F]);
    }
    return text;
}

bool belongsTo(lua_State* L, lua_State* owner) {
    if (L == owner) return true;
    // Lua keeps the main thread in the registry that all its coroutines share, so a coroutine
    // passes when `owner` is that main thread.
    lua_rawgeti(L, LUA_REGISTRYINDEX, LUA_RIDX_MAINTHREAD);
    lua_State* main = lua_tothread(L, -1);
    lua_pop(L, 1);
    return main == owner;
}

std::string ALuaObject::getName() { return name; }

// Called from "__eq", the top two values are the operands, and the raw comparison keeps "__eq"
// from calling itself.
bool ALuaObject::equals(lua_State* L) const { return lua_rawequal(L, -1, -2) != 0; }

void ALuaObject::unregisterFunctions(lua_State*) {}

std::string ALuaObject::toString(lua_State*) { return getName(); }

void ALuaObject::registerFunctions(lua_State*, int) {}

ALuaObject::~ALuaObject() = default;

void ALuaObject::push(lua_State* L, const std::string& metatableName) {
    registerLuaStateMutex(L);
    std::shared_ptr<ALuaObject> self = shared_from_this();  // bad_weak_ptr for an unowned object
    {
        LUA_BINDING_LOCK(lock);
        // Pushing a live object again keeps its single entry, while each push adds a new identity
        // below.
        registries().liveObjects.try_emplace(this, self);
    }
    name = metatableName;
    const std::string uid = newUuidText();
    {
        LUA_BINDING_LOCK(lock);
        Registries& r = registries();
        r.gcTable[uid] = GcBinding{L, self};
        r.toStringTable[uid] = Bound<ALuaObject>{this, L};
        r.equalsTable[uid] = Bound<ALuaObject>{this, L};
    }
    lua_createtable(L, 0, 0);
    const int table = lua_absindex(L, -1);
    // Leaves the metatable on the stack whether it is new or already registered under this name;
    // the fields are then set again.
    luaL_newmetatable(L, metatableName.c_str());
    luaL_setfuncs(L, metamethods, 0);
    lua_newtable(L);
    lua_setfield(L, -2, "__index");
    // Scripts calling getmetatable receive this separate table, and setmetatable refuses to
    // replace the real one.
    lua_createtable(L, 0, 3);
    luaL_setfuncs(L, metamethods, 0);
    lua_setfield(L, -2, "__metatable");
    // The metatable holds "__gc" when it is set: only then does Lua finalise the table.
    lua_setmetatable(L, table);
    lua_pushlstring(L, uid.data(), uid.size());
    lua_setfield(L, table, uidKey);
    lua_getfield(L, table, uidKey);
    if (!lua_isstring(L, -1))
        TARSEL_THROW(com::exceptions::IllegalStateException, "failed to access tarsel.lua.ALuaObject.UID");
    // Copied into the member before the pop, and set before `registerFunctions` so that an
    // override can use the new identity.
    UID = lua_tostring(L, -1);
    lua_pop(L, 1);
    registerFunctions(L, table);
}

void registerLuaStateMutex(lua_State* L) {
    LUA_BINDING_LOCK(lock);
    auto& mutexes = registries().stateMutexes;
    // An existing mutex is kept, since a thread may be holding it.
    if (!mutexes.count(L)) mutexes.emplace(L, std::make_unique<std::recursive_timed_mutex>());
}

void unregisterLuaStateMutex(lua_State* L) {
    std::unique_ptr<std::recursive_timed_mutex> released;  // destroyed outside the lock
    {
        LUA_BINDING_LOCK(lock);
        auto& mutexes = registries().stateMutexes;
        auto it = mutexes.find(L);
        if (it == mutexes.end()) return;
        released = std::move(it->second);
        mutexes.erase(it);
    }
}

std::recursive_timed_mutex& getLuaStateMutex(lua_State* L) {
    LUA_BINDING_LOCK(lock);
    auto& mutexes = registries().stateMutexes;
    auto it = mutexes.find(L);
    if (it == mutexes.end()) throw std::runtime_error("no registered mutex found");
    // The mutex lives on the heap, so the reference survives rehashing of the map and ends only
    // with `unregisterLuaStateMutex`.
    return *it->second;
}

std::size_t liveObjectCount() {
    LUA_BINDING_LOCK(lock);
    return registries().liveObjects.size();
}

std::size_t metamethodEntryCount() {
    LUA_BINDING_LOCK(lock);
    const Registries& r = registries();
    // Each push adds three entries, so two objects pushed once each count as 6.
    return r.gcTable.size() + r.toStringTable.size() + r.equalsTable.size();
}

}  // namespace tarsel::lua
