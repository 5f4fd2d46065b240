/*
 * Runs one Lua script as an audio plug-in. Loading builds a Lua state, binds the host's functions,
 * runs the script and copies what it declares in gpConfig and gpParameterSetup; the lc callbacks
 * it defines become bits of a mask that later calls test. Host calls then enter the script under
 * the main lock, a deadline and a protected call. The audio entry points only try that lock and
 * leave MIDI or parameter changes behind for a later block, while other threads wait for it. A
 * failing callback clears the Valid flag, which stops audio and MIDI processing until a reload.
 * The log and the editor have a lock of their own, taken after the main lock.
 */
#include "processing/pluginTypes/LuaImpl.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <stdexcept>

#include <boost/archive/text_iarchive.hpp>
#include <boost/archive/text_oarchive.hpp>
#include <boost/regex.hpp>
#include <boost/serialization/map.hpp>
#include <boost/serialization/string.hpp>

#include "processing/BoundedArchiveInput.h"
#include "processing/IScriptCtrl.h"
#include "processing/ModelFactory.h"
#include "processing/Plugin.h"
#include "processing/parameter/Parameter.h"
#include "processing/pluginTypes/LuaImplParts.h"
#include "processing/pluginTypes/PluginFactory.h"
#include "tarsel/com/AudioHandoff.h"
#include "tarsel/com/Exception.h"
#include "tarsel/com/TimedLock.h"
#include "tarsel/dsp/TimeInfo.h"
#include "tarsel/lua/LuaException.h"
#include "tarsel/lua/LuaRegisterFunction.h"
#include "tarsel/lua/LuaState.h"

namespace gwl::processing {

using luaImplParts::textAt;

namespace {

using tarsel::lua::ExecutionFailed;
using tarsel::lua::NoFunction;

// The position of a name is its bit in callbackMask: lcProcess is bit 0 and lcOnLoad bit 5. The
// order therefore has to agree with the flags Process, ProcessMidi, SetAudioConfig, Init, OnSave
// and OnLoad, and detectCallbacks loops over exactly six entries.
const char* const callbackNames[] = {"lcProcess", "lcProcessMidi", "lcSetAudioConfig",
                                     "lcInit",    "lcOnSave",      "lcOnLoad"};

// A function-local static is built on first use, so a creator can be set even while other static
// objects are still being initialised.
std::mutex& editorCreatorLock() {
    static std::mutex lock;
    return lock;
}
// Read or written under editorCreatorLock. openEditor copies the function out and calls the copy
// after releasing the lock, so a slow creator does not block setEditorCreator.
LuaImpl::EditorCreator& editorCreator() {
    static LuaImpl::EditorCreator creator;
    return creator;
}

// The returned number is the argument count that callGlobal passes on to lua_call, so zero means a
// call without arguments.
int pushNothing(lua_State*, const void*) { return 0; }

std::chrono::milliseconds audioCallbackBudget() { return LuaBudgets::audioCallback(); }
std::chrono::milliseconds callbackBudget() { return LuaBudgets::otherCallback(); }

/// Leading white space skipped, then decimal digits up to the first other character.
std::uint64_t readUnsigned(const std::string& text) {
    // What follows the digits is ignored and no digits give 0: "12abc" yields 12, "2.5" yields 2
    // and "-3" yields 0.
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    std::uint64_t value = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        const std::uint64_t digit = static_cast<std::uint64_t>(text[i] - '0');
        // Tests for overflow before multiplying. With value 1844674407370955161 a digit 5 still
        // fits and gives UINT64_MAX itself, while a digit 6 makes the bound one smaller and the
        // result saturates. A saturated count is then refused by the maxChannels test instead of
        // wrapping to a small number.
        if (value > (UINT64_MAX - digit) / 10) return UINT64_MAX;
        value = value * 10 + digit;
    }
    return value;
}

}  // namespace

// ---- creation --------------------------------------------------------------------------------

void LuaImpl::setEditorCreator(EditorCreator creator) {
    std::lock_guard guard(editorCreatorLock());
    editorCreator() = std::move(creator);
}

// Splits a location at the first "////" into the script path and its arguments.
// "/a/b.lua////gain=2 mode=x" returns "/a/b.lua" and sets gain to "2" and mode to "x". Without the
// separator the whole text is the path.
std::string LuaImpl::parseLocation(const std::string& location, std::map<std::string, std::string>& args) {
    const std::size_t separator = location.find("////");
    if (separator == std::string::npos) return location;
    const std::string path = location.substr(0, separator);
    const std::string text = location.substr(separator + 4);
    static const boost::regex whole("[[:alnum:]]+=[^[:space:]]+(?:[[:space:]]+[[:alnum:]]+=[^[:space:]]+)*");
    static const boost::regex pair("([[:alnum:]]+)=([^[:space:]]+)");
    // The arguments are taken together or not at all: one malformed pair, such as "gain=2 mode",
    // fails the match and leaves args untouched. The path is still returned.
    if (!boost::regex_match(text, whole)) return path;
    // The value runs to the next white space, so "a=b=c" gives key a and value "b=c". A key given
    // twice keeps its last value.
    for (boost::sregex_iterator it(text.begin(), text.end(), pair), end; it != end; ++it)
        args[(*it)[1].str()] = (*it)[2].str();
    return path;
}

// Loading is a separate step after construction because it calls shared_from_this and
// weak_from_this, which need an owning shared_ptr. The arguments must be in place before load,
// which publishes them to the script. load catches its own failures, so a missing or broken script
// still yields an object, with the reason in its log.
std::shared_ptr<LuaImpl> LuaImpl::create(const std::shared_ptr<IHostInfo>& hostInfo, ParameterList* parameterList,
                                         const std::string& location) {
    std::map<std::string, std::string> args;
    const std::string path = parseLocation(location, args);
    auto impl = std::make_shared<LuaImpl>(hostInfo, path, parameterList);
    std::error_code error;
    if (!std::filesystem::exists(path, error) || error) impl->setErrorText(path + " not found");
    impl->arguments = std::move(args);
    impl->load();
    return impl;
}

LuaImpl::LuaImpl(const std::shared_ptr<IHostInfo>& hostInfo, const std::string& scriptPath,
                 ParameterList* parameterList)
    : APluginImpl(hostInfo, scriptPath, parameterList), parameterTable(16), scriptPath(scriptPath) {
    parameterTable.max_load_factor(1.0f);
    // setupParameters refuses string names longer than this, so deliverParameterChanges can assign
    // a name on the audio thread without growing the buffer.
    deliveryName.reserve(maxParameterNameBytes);
    midiOut.reserve(64);
    midiBytes.reserve(256);
}

LuaImpl::~LuaImpl() {
    // The parameters may outlive this object in the node's list.
    for (auto& [parameterName, entry] : parameterTable) entry.connection.disconnect();
}

// ---- loading ---------------------------------------------------------------------------------

void LuaImpl::load() {
    // Valid is set first because the later steps only clear it, for a wrong type, too many
    // channels or too many parameters. The channel counts start again from 0, which is also what a
    // missing gpConfig entry leaves.
    stateFlags.fetch_or(Valid);
    numInChannels = 0;
    numOutChannels = 0;
    try {
        LUA_MAIN_LOCK(lock);
        luaState = tarsel::lua::newLuaState(tarsel::lua::defaultMemoryLimit, LuaBudgets::deadlinesChecked()
                                                                                 ? tarsel::lua::Watchdog::on
                                                                                 : tarsel::lua::Watchdog::off);
        lua_State* L = luaState.get();
        // The deadline lives until the end of the try block. lcInit and lcSetAudioConfig, called
        // further down, are nested entries and so share this budget with the script's own
        // top-level code.
        tarsel::lua::ScriptDeadline deadline(L, callbackBudget());
        // The environment is bound before the chunk runs, since top-level code may already call
        // require or print or read __args. Mode "t" accepts source text and makes Lua refuse
        // precompiled chunks.
        tarsel::lua::runProtected(L, [this](lua_State* s) {
            bindEnvironment(s);
            bindPrint(s);
            publishArgs(s);
            // A file that cannot be read or compiled is reported with the loader's message.
            if (luaL_loadfilex(s, scriptPath.c_str(), "t") != LUA_OK) lua_error(s);
            lua_call(s, 0, 0);
        });
        tarsel::lua::runProtected(L, [this](lua_State* s) { readConfiguration(s); });
        const std::string type = configuration["type"];
        // Kept apart from Valid: isValid reports this answer, so a script of the right type that
        // fails later in a callback still counts as a valid plug-in there, although process no
        // longer enters it.
        typeAccepted = type == "gwl_lua_plugin";
        if (!typeAccepted) {
            logError("invalid gpConfig.type: " + type);
            stateFlags.fetch_and(~std::uint32_t{Valid});
        }
        {
            // The name and author have their own lock, so getPluginName and getPluginInfo do not
            // have to wait for a running script.
            std::lock_guard guard(infoLock);
            pluginName = configuration["name"];
            if (pluginName.empty()) pluginName = std::filesystem::path(scriptPath).filename().string();
            author = configuration["author"];
        }
        // The order matters from here on. The callback mask must exist before lcInit is
        // considered, and lcInit runs before gpParameterSetup is read, so parameters it adds there
        // are picked up. resume comes last, so lcSetAudioConfig sees a script whose parameters are
        // set up.
        tarsel::lua::runProtected(L, [this](lua_State* s) { detectCallbacks(s); });
        if (callbackMask & Init) callInit();
        readChannelConfig();
        tarsel::lua::runProtected(L, [this](lua_State* s) { setupParameters(s); });
        resume();
        logInfo(scriptPath + " loaded:");
        logInfo("numInChannels: " + std::to_string(numInChannels.load()));
        logInfo("numOutChannels: " + std::to_string(numOutChannels.load()));
        logInfo("numParameter: " + std::to_string(parameterList ? parameterList->size() : 0));
        logInfo(std::string("valid: ") + ((stateFlags & Valid) ? "yes" : "no"));
        logTagged("DESCRIPTION", configuration["info"]);
    } catch (const std::exception& e) {
        logError(std::string("loading script failed: ") + e.what());
    } catch (...) {
        logError("loading script failed: unknown error");
    }
    // Set after a failed load too, so the next load counts as a reload and takes the script's
    // initial parameter values.
    loadedBefore = true;
}

namespace {
/// print writes to the plug-in's log, not to the host's standard output (upvalue 1: the plug-in).
int printToLog(lua_State* L) {
    auto* impl = static_cast<LuaImpl*>(lua_touserdata(L, lua_upvalueindex(1)));
    const int top = lua_gettop(L);
    std::string line;
    // luaL_tolstring honours __tostring and leaves its result on the stack, hence the pop in each
    // round. print("a", "b") becomes one line with a tab between the two. The text may grow one
    // byte past the limit, so that the log can still tell an overlong line from one that fits
    // exactly.
    for (int i = 1; i <= top; ++i) {
        std::size_t length = 0;
        const char* text = luaL_tolstring(L, i, &length);
        if (i > 1) line += '\t';
        // The log cuts longer lines: no more than that is copied.
        if (line.size() <= LuaImpl::maxLogLineBytes)
            line.append(text, std::min(length, LuaImpl::maxLogLineBytes + 1 - line.size()));
        lua_pop(L, 1);
    }
    std::string failure;
    try {
        impl->logInfo(line);
    } catch (const std::exception& e) {
        failure = e.what();
    }
    if (!failure.empty()) return luaL_error(L, "%s", failure.c_str());
    return 0;
}
}  // namespace

// The plug-in travels as an upvalue of the closure, so the replaced print of each state writes to
// the log of its own plug-in.
void LuaImpl::bindPrint(lua_State* L) {
    lua_pushlightuserdata(L, this);
    lua_pushcclosure(L, printToLog, 1);
    lua_setglobal(L, "print");
}

void LuaImpl::bindEnvironment(lua_State* L) {
    LUA_MAIN_LOCK(lock);
    // Modules next to the script come first. The folder goes in as a value, never as code.
    const std::string folder = std::filesystem::path(scriptPath).parent_path().string();
    lua_getglobal(L, "package");
    if (lua_istable(L, -1)) {
        lua_getfield(L, -1, "path");
        const std::string old = lua_isstring(L, -1) ? textAt(L, -1) : std::string();
        lua_pop(L, 1);
        // For a script in /a/b the search path becomes "/a/b/?.lua;" followed by the old one, so
        // require("x") tries /a/b/x.lua before the standard places.
        const std::string path = folder + "/?.lua;" + old;
        lua_pushlstring(L, path.data(), path.size());
        lua_setfield(L, -2, "path");
    }
    lua_pop(L, 1);
    const std::shared_ptr<IHostInfo> info = getHostInfo();
    // Without a host neither the script functions nor gwl.plug are set; print and the module path
    // still work.
    if (!info) return;
    registerScriptFunctions(L, *info);
    // registerScriptFunctions may already have created gwl, so an existing table is extended and a
    // new one is made only when there is none. Replacing it would lose the functions registered
    // there.
    lua_getglobal(L, "gwl");
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_newtable(L);
        lua_pushvalue(L, -1);
        lua_setglobal(L, "gwl");
    }
    push(L, "LuaImpl");
    lua_setfield(L, -2, "plug");
    lua_pop(L, 1);
}

void LuaImpl::registerScriptFunctions(lua_State* L, IHostInfo& info) {
    // The script functions of the host plug-in object's controller, bound to this plug-in's state,
    // lock and log. A script still runs without them.
    std::shared_ptr<IScriptCtrl> controller;
    try {
        controller = info.getScriptCtrl();
    } catch (const std::exception& e) {
        logWarning(std::string("the script functions are not available: ") + e.what());
    }
    if (!controller) return;
    // The functions handed to the controller hold the plug-in weakly, so registering them does not
    // keep it alive. Once it is gone, asking for the lock throws, while an error report is dropped
    // silently.
    const std::weak_ptr<LuaImpl> self =
        std::static_pointer_cast<LuaImpl>(std::static_pointer_cast<LuaImplBase>(shared_from_this()));
    const int top = lua_gettop(L);
    controller->registerApi(
        luaState,
        [self]() -> std::shared_ptr<void> {
            const std::shared_ptr<LuaImpl> impl = self.lock();
            if (!impl) TARSEL_THROW(tarsel::com::DeadLockException, "PluginScriptCtrl: deadlock exception");
            return impl->lockForScript();
        },
        [self](const std::string& text) {
            if (const std::shared_ptr<LuaImpl> impl = self.lock()) impl->reportScriptError(text);
        },
        self);
    // Restores the stack height from before the registration, whatever registerApi left there,
    // because the caller goes on using the same stack.
    lua_settop(L, top);
}

// The values arrive as strings: gain=2 is read in the script as __args.gain == "2". With no
// arguments the global is not set at all, so a script has to test __args for nil before indexing
// it.
void LuaImpl::publishArgs(lua_State* L) {
    if (arguments.empty()) return;
    lua_createtable(L, 0, static_cast<int>(arguments.size()));
    for (const auto& [key, value] : arguments) {
        lua_pushlstring(L, value.data(), value.size());
        lua_setfield(L, -2, key.c_str());
    }
    lua_setglobal(L, "__args");
}

void LuaImpl::readConfiguration(lua_State* L) {
    lua_getglobal(L, "gpConfig");
    if (lua_istable(L, -1)) {
        configuration.fromLua(L, -1);
    } else {
        logError("missing gpConfig");
    }
}

// Looks the callbacks up once per load. A script defining lcProcess and lcInit gets the mask 1 + 8
// = 9. An lc function that the script defines later is not noticed until a reload, whereas
// redefining a detected one takes effect, since the calls look the global up by name.
void LuaImpl::detectCallbacks(lua_State* L) {
    std::uint32_t mask = 0;
    std::string report = "script callbacks detected:\n";
    for (std::uint32_t i = 0; i < 6; ++i) {
        lua_getglobal(L, callbackNames[i]);
        const bool defined = lua_isfunction(L, -1);
        lua_pop(L, 1);
        if (defined) mask |= 1u << i;
        report += std::string("    ") + callbackNames[i] + ": " + (defined ? "yes" : "no") + "\n";
    }
    // Stored in one step from a local value, so the audio thread does not see a half-built mask.
    callbackMask = mask;
    logInfo(report);
}

// A missing entry gives a warning and leaves the count at 0. A count above maxChannels is kept as
// read but clears Valid, so process does not run the script with it.
void LuaImpl::readChannelConfig() {
    const char* keys[] = {"numInChannels", "numOutChannels"};
    std::atomic<std::uint64_t>* counts[] = {&numInChannels, &numOutChannels};
    for (int i = 0; i < 2; ++i) {
        const std::string value = configuration[keys[i]];
        if (value.empty())
            logWarning(std::string("missing gpConfig.") + keys[i]);
        else
            *counts[i] = readUnsigned(value);
    }
    if (numInChannels > maxChannels) {
        logError("num input > " + std::to_string(maxChannels));
        stateFlags.fetch_and(~std::uint32_t{Valid});
    }
    if (numOutChannels > maxChannels) {
        logError("num size > " + std::to_string(maxChannels));
        stateFlags.fetch_and(~std::uint32_t{Valid});
    }
}

void LuaImpl::setupParameters(lua_State* L) {
    lua_getglobal(L, "gpParameterSetup");
    if (!lua_istable(L, -1)) return;
    // What the host keeps per parameter is bounded: the table is counted before it is read.
    std::size_t count = 0;
    lua_pushnil(L);
    // lua_next needs the previous key on top of the stack, so just the value is popped. The key is
    // examined with lua_type and lua_rawlen because converting a numeric key to a string in place
    // would confuse the next step of the walk.
    while (lua_next(L, -2) != 0) {
        lua_pop(L, 1);
        if (lua_type(L, -1) == LUA_TSTRING && lua_rawlen(L, -1) > maxParameterNameBytes) {
            logError("gpParameterSetup: a parameter name is longer than " + std::to_string(maxParameterNameBytes) +
                     " bytes");
            stateFlags.fetch_and(~std::uint32_t{Valid});
            return;
        }
        ++count;
    }
    if (count > maxParameters) {
        logError("gpParameterSetup: " + std::to_string(count) + " parameters, at most " +
                 std::to_string(maxParameters));
        stateFlags.fetch_and(~std::uint32_t{Valid});
        return;
    }
    tarsel::lua::LuaMap<std::string, float> setup;
    setup.fromLua(L, -1);
    lua_settop(L, 0);
    if (!parameterList) return;
    // The first load of a node restored from a saved state finds the saved parameters in the
    // list: they keep their saved values (a reload sets the initial values again).
    const bool restoring = !loadedBefore;
    parameterList->resize(setup.size());
    std::size_t i = 0;
    for (const auto& [parameterName, initial] : setup) {
        auto& slot = (*parameterList)[i];
        float value = initial;
        // The saved value is kept only if the parameter in the same position also has the same
        // name. With gain saved as 0.3 and an initial value of 0.5, the first load keeps 0.3 and a
        // reload sets 0.5.
        if (slot && restoring && slot->getName() == parameterName) value = slot->getValue();
        if (!slot) {
            slot = Parameter::create(static_cast<std::int32_t>(i));
            slot->min = -2147483648.0f;
            slot->max = 2147483648.0f;
            slot->setName(parameterName);
        }
        // Entries are not removed here when a reload brings other names, so the table can grow
        // beyond one script's parameter count. This limit bounds that growth; names already
        // present pass the test.
        if (!parameterTable.count(parameterName) && parameterTable.size() >= maxParameterEntries) {
            logError("gpParameterSetup: too many parameter names");
            stateFlags.fetch_and(~std::uint32_t{Valid});
            return;
        }
        ParameterEntry& entry = parameterTable[parameterName];
        // On a reload the entry is usually connected already. Connecting again would deliver one
        // change to the script twice.
        if (!entry.parameter) {
            entry.parameter = slot;
            std::weak_ptr<ALuaObject> self = weak_from_this();
            // The listener needs its own copy of the name: parameterName refers into the local
            // map, which is gone when this function returns.
            const std::string boundName = parameterName;
            entry.connection = slot->addTrackedValueChangedListener(
                [this, boundName](void*, const float& changed) { onParameterChanged(boundName, changed); }, self);
        }
        // Set after the listener is connected, so that a change notification raised here already
        // reaches onParameterChanged.
        slot->setValue(value);
        ++i;
    }
}

// Replaces the script while keeping the plug-in's shape. Dropping the old state and loading the
// new one happen under one hold of the main lock, so the audio thread's try_lock fails meanwhile
// and it skips the block rather than meeting a half-loaded script. load takes the same lock again,
// so the lock has to allow nesting.
void LuaImpl::reload() {
    try {
        if (stateFlags & ReloadRefused) return;
        const std::uint64_t inputs = numInChannels, outputs = numOutChannels;
        const std::size_t parameters = parameterList ? parameterList->size() : 0;
        {
            LUA_MAIN_LOCK(lock);
            dropState();
            load();
        }
        if (inputs == numInChannels && outputs == numOutChannels &&
            parameters == (parameterList ? parameterList->size() : 0))
            return;
        logError("i/o,parameter cofiguration changed, please remove and re-add");
        stateFlags.fetch_and(~std::uint32_t{Valid});
        // Remembers the refusal. After a change from 2 to 4 inputs a second reload would otherwise
        // compare 4 with 4, find no difference and let load make the plug-in valid again.
        stateFlags.fetch_or(ReloadRefused);
    } catch (const std::exception& e) {
        std::cerr << "lua plug-in: reloading " << scriptPath << " failed: " << e.what() << std::endl;
    }
}

// Leaves luaState empty. callGlobal, deliverMidi and execute throw in that condition,
// callListeners returns early, and the chunk methods skip their script callback.
void LuaImpl::dropState() {
    try {
        LUA_MAIN_LOCK(lock);
        luaState.reset();
    } catch (...) {
    }
}

void LuaImpl::close() {
    try {
        LUA_MAIN_LOCK(lock);
        // suspend runs while the state still exists. The editor is released under the log lock
        // because addLogLine uses it there. The order of main lock first and log lock second also
        // holds when a script logs; taking them the other way round could make two threads wait
        // for each other.
        suspend();
        {
            TARSEL_TIMED_LOCK(logGuard, logLock, tarsel::com::lockTimeouts::thirtySeconds,
                              tarsel::com::LockFailure::InHouse);
            editor.reset();
        }
        dropState();
    } catch (const std::exception& e) {
        std::cerr << "lua plug-in: closing " << scriptPath << " failed: " << e.what() << std::endl;
    }
}

// Returns the held lock as an opaque handle; releasing its last copy ends the script's deadline
// and unlocks. A mutex must be unlocked by the thread that locked it, so the handle has to be
// released on the thread that obtained it.
std::shared_ptr<void> LuaImpl::lockForScript() {
    if (!mainLock.try_lock()) {
        const auto timeout = tarsel::com::lockTimeouts::Effective::of(tarsel::com::lockTimeouts::thirtySeconds);
        if (!mainLock.try_lock_until(std::chrono::steady_clock::now() + timeout))
            TARSEL_THROW(tarsel::com::DeadLockException, "PluginScriptCtrl: deadlock exception");
    }
    // What enters through the handle (a script timer's tick, a deferred text) runs under the
    // deadline of every entry that is no audio callback; a nested entry keeps the outer one.
    std::unique_ptr<tarsel::lua::ScriptDeadline> deadline;
    // No handle exists yet that would unlock, so a failure to create the deadline has to release
    // the lock here. With a closed script there is no deadline and the handle carries the lock
    // alone.
    try {
        if (lua_State* L = luaState.get())
            deadline = std::make_unique<tarsel::lua::ScriptDeadline>(L, callbackBudget());
    } catch (...) {
        mainLock.unlock();
        throw;
    }
    auto self = std::static_pointer_cast<LuaImpl>(std::static_pointer_cast<LuaImplBase>(shared_from_this()));
    // The deleter owns a reference to the plug-in, so the mutex outlives the handle. The deadline
    // goes first, while the Lua state still belongs to this thread; after the unlock another
    // thread may already be running the script.
    return std::shared_ptr<void>(&mainLock, [self, held = deadline.release()](void*) {
        delete held;
        self->mainLock.unlock();
    });
}

// ---- callbacks -------------------------------------------------------------------------------

bool LuaImpl::callGlobal(const char* name, int (*pushArguments)(lua_State*, const void*), const void* args,
                         std::chrono::nanoseconds budget, bool skipMissing, tarsel::lua::ScriptDeadline::Kind kind) {
    lua_State* L = luaState.get();
    if (!L) TARSEL_THROW(tarsel::com::exceptions::IllegalStateException, "the script is closed");
    bool called = true;
    tarsel::lua::ScriptDeadline deadline(L, budget, kind);
    // The function is pushed before its arguments, as lua_call expects, and results are discarded.
    // A missing function is either reported by returning false or raised as NoFunction, depending
    // on skipMissing.
    tarsel::lua::runProtected(L, [&](lua_State* s) {
        lua_getglobal(s, name);
        if (!lua_isfunction(s, -1)) {
            if (skipMissing) {
                called = false;
                return;
            }
            throw NoFunction{};
        }
        lua_call(s, pushArguments(s, args), 0);
    });
    return called;
}

void LuaImpl::callbackFailed(const char* name, const std::string* luaText, bool textAlone) {
    // Valid is cleared before the attempt to log, because logging can itself throw when its lock
    // is not obtained in time. The script is then out of use even if the message reaches only the
    // error stream.
    stateFlags.fetch_and(~std::uint32_t{Valid});
    try {
        if (!luaText)
            logError(std::string("calling ") + name + " failed");
        else if (textAlone)
            logError(*luaText);
        else
            logError(std::string("calling ") + name + " failed: " + *luaText);
    } catch (...) {
        std::cerr << "lua plug-in: " << scriptPath << ": " << name << " failed and the log was busy" << std::endl;
    }
}

void LuaImpl::callInit() {
    try {
        LUA_MAIN_LOCK(lock);
        callGlobal("lcInit", pushNothing, nullptr, callbackBudget());
    } catch (const ExecutionFailed& e) {
        callbackFailed("lcInit", &e.message, false);
    } catch (...) {
        callbackFailed("lcInit", nullptr, false);
    }
}

void LuaImpl::resume() { setAudioConfig(); }

void LuaImpl::setAudioConfig() {
    if (!(callbackMask & SetAudioConfig)) return;
    auto host = getHostInfo();
    if (!host) return;
    // The script receives the block size first and the sample rate second. The array passes
    // through a void pointer, so its element type must match the cast in the lambda below.
    const lua_Number config[2] = {static_cast<lua_Number>(host->getBlockSize()),
                                  static_cast<lua_Number>(host->getSampleRate())};
    try {
        LUA_MAIN_LOCK(lock);
        callGlobal(
            "lcSetAudioConfig",
            [](lua_State* s, const void* a) {
                const auto* values = static_cast<const lua_Number*>(a);
                lua_pushnumber(s, values[0]);
                lua_pushnumber(s, values[1]);
                return 2;
            },
            config, callbackBudget());
    } catch (const ExecutionFailed& e) {
        callbackFailed("lcSetAudioConfig", &e.message, false);
    } catch (...) {
        callbackFailed("lcSetAudioConfig", nullptr, false);
    }
}

void LuaImpl::process(float** inputs, float** outputs, std::int32_t frames) {
    if (!(stateFlags.load(std::memory_order_acquire) & Valid) || !(callbackMask.load() & Process)) return;
    // The audio thread never waits for a script that another thread runs.
    std::unique_lock lock(mainLock, std::try_to_lock);
    // The block is counted as skipped and the output buffers stay as the caller passed them.
    if (!lock.owns_lock()) {
        skippedBlocks.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    // MIDI kept from a busy period and missed parameter changes go in before the audio, so
    // lcProcess works with the newer values.
    deliverMidi(nullptr, nullptr);
    if (parameterChangesPending.load(std::memory_order_acquire)) deliverParameterChanges();
    // Either delivery above may have run into a script error and cleared Valid; lcProcess must not
    // be entered after that.
    if (!(stateFlags.load() & Valid)) return;
    // Holds the host's buffers for the duration of lcProcess. A negative frame count becomes 0,
    // since converting -1 to the unsigned type would give an enormous one.
    context = ProcessingContext{static_cast<std::uint64_t>(std::max(frames, 0)), inputs, outputs};
    const lua_Number count = static_cast<lua_Number>(context.frames);
    try {
        callGlobal(
            "lcProcess",
            [](lua_State* s, const void* a) {
                lua_pushnumber(s, *static_cast<const lua_Number*>(a));
                return 1;
            },
            &count, audioCallbackBudget(), false, tarsel::lua::ScriptDeadline::realTime);
    } catch (const ExecutionFailed& e) {
        callbackFailed("lcProcess", &e.message, true);
    } catch (...) {
        callbackFailed("lcProcess", nullptr, true);
    }
    // Reached after a failure too. The buffers belong to the host and are lent for this call, so
    // the pointers must not remain for a script entry outside it.
    context = ProcessingContext{};
}

void LuaImpl::processMidi(tarsel::dsp::IMidiEvents* events) {
    if (!(stateFlags.load(std::memory_order_acquire) & Valid) || !(callbackMask.load() & ProcessMidi)) return;
    std::unique_lock lock(mainLock, std::try_to_lock);
    if (!lock.owns_lock()) {
        // Kept for the next call that gets the script, so that no note-off is lost.
        std::unique_lock deferred(deferredLock, std::try_to_lock);
        if (deferred.owns_lock() && events) {
            for (std::int32_t i = 0; i < events->getNumEvents(); ++i) deferredMidi.addEvent(events->getMidiEvent(i));
        } else if (!deferredDropReported.exchange(true)) {
            std::cerr << "lua plug-in: " << scriptPath << ": MIDI events dropped while the script was busy"
                      << std::endl;
        }
        return;
    }
    deliverMidi(events, nullptr);
}

void LuaImpl::deliverMidi(const tarsel::dsp::IMidiEvents* current, const tarsel::dsp::IMidiEvents*) {
    // Under the main lock. The events kept while the script was busy come first.
    std::unique_lock deferred(deferredLock, std::try_to_lock);
    // If the deferred list is in use elsewhere, the current events go in alone and the kept ones
    // wait for a later call. Otherwise its lock stays held until the list is cleared at the end,
    // because the list is read in place during the script call.
    const bool withDeferred = deferred.owns_lock() && deferredMidi.getNumEvents() > 0;
    if (!withDeferred) deferred = {};
    if (!current && !withDeferred) return;
    // process comes here without testing for lcProcessMidi. Kept events that no callback can take
    // are discarded, so they do not pile up.
    if (!(stateFlags.load() & Valid) || !(callbackMask.load() & ProcessMidi)) {
        if (withDeferred) deferredMidi.clear();
        return;
    }
    const tarsel::dsp::IMidiEvents* lists[2] = {withDeferred ? &deferredMidi : nullptr, current};
    try {
        lua_State* L = luaState.get();
        if (!L) TARSEL_THROW(tarsel::com::exceptions::IllegalStateException, "the script is closed");
        tarsel::lua::ScriptDeadline deadline(L, audioCallbackBudget(), tarsel::lua::ScriptDeadline::realTime);
        // Calls lcProcessMidi with a table of events and their number. An event with the bytes
        // 144, 60, 100 at frame 12 arrives as {deltaFrames = 12, data = {144, 60, 100}}. The index
        // runs on across both lists, so kept and current events form one sequence.
        tarsel::lua::runProtected(L, [&lists](lua_State* s) {
            lua_getglobal(s, "lcProcessMidi");
            std::int32_t total = 0;
            for (const auto* list : lists)
                if (list) total += list->getNumEvents();
            lua_createtable(s, total, 0);
            std::int32_t index = 0;
            for (const auto* list : lists) {
                if (!list) continue;
                for (std::int32_t i = 0; i < list->getNumEvents(); ++i) {
                    const tarsel::dsp::MidiEvent event = list->getMidiEvent(i);
                    lua_createtable(s, 0, 2);
                    lua_pushnumber(s, event.deltaFrames);
                    lua_setfield(s, -2, "deltaFrames");
                    lua_createtable(s, std::max(event.size, 0), 0);
                    for (std::int32_t b = 0; b < event.size; ++b) {
                        lua_pushnumber(s, event.data[b]);
                        // Lua sequences start at 1, so byte 0 goes to data[1].
                        lua_rawseti(s, -2, b + 1);
                    }
                    lua_setfield(s, -2, "data");
                    lua_rawseti(s, -2, ++index);
                }
            }
            lua_pushnumber(s, total);
            lua_call(s, 2, 0);
        });
    } catch (const ExecutionFailed& e) {
        callbackFailed("lcProcessMidi", &e.message, true);
    } catch (...) {
        callbackFailed("lcProcessMidi", nullptr, true);
    }
    // Cleared after a failed call as well, so the same events are not handed over a second time.
    if (withDeferred) deferredMidi.clear();
}

void LuaImpl::onParameterChanged(const std::string& parameterName, float value) {
    // Two paths: the audio thread tries the lock and gives up, other threads wait for it. The flag
    // passed to callListeners selects the matching time budget and kind of deadline.
    if (tarsel::com::audioHandoff::onAudioThread()) {
        // The audio thread never waits for the script, and never enters a script that failed.
        if (!(stateFlags.load(std::memory_order_acquire) & Valid)) return;
        std::unique_lock lock(mainLock, std::try_to_lock);
        if (!lock.owns_lock()) {
            // Just the fact of a change is noted, not its value. deliverParameterChanges reads the
            // parameter's current value, so several changes during one busy period reach the
            // script as the last one.
            parameterChangesPending.store(true, std::memory_order_release);
            return;
        }
        callListeners(parameterName, value, true);
        return;
    }
    LUA_MAIN_LOCK(lock);
    callListeners(parameterName, value, false);
}

void LuaImpl::deliverParameterChanges() {
    // Under the main lock, on the audio thread: the changes that came while the script was busy.
    // A listener may change the table, so the walk starts again after each delivery (the name is
    // copied into a buffer reserved for it: nothing is allocated).
    parameterChangesPending.store(false, std::memory_order_relaxed);
    // Ends when a whole walk finds nothing undelivered or the script has failed. callListeners
    // records the value as delivered, so the same entry is not picked again unless its value
    // changes once more. The flag is cleared before the walk, so a change arriving meanwhile sets
    // it for the next block.
    for (bool again = true; again && (stateFlags.load() & Valid);) {
        again = false;
        for (auto& [parameterName, entry] : parameterTable) {
            if (!entry.parameter) continue;
            const float value = entry.parameter->getValue();
            // Compares bits, not numbers: NaN is unequal to itself and would be delivered without
            // end, while a change from 0.0 to -0.0 compares equal and would be missed.
            if (std::bit_cast<std::uint32_t>(value) == std::bit_cast<std::uint32_t>(entry.delivered)) continue;
            deliveryName.assign(parameterName);
            callListeners(deliveryName, value, true);
            again = true;
            break;
        }
    }
}

void LuaImpl::callListeners(const std::string& parameterName, float value, bool realTime) {
    auto found = parameterTable.find(parameterName);
    if (found != parameterTable.end()) found->second.delivered = value;
    if (!luaState) return;
    const auto kind = realTime ? tarsel::lua::ScriptDeadline::realTime : tarsel::lua::ScriptDeadline::ordinary;
    const std::chrono::nanoseconds budget = realTime ? audioCallbackBudget() : callbackBudget();
    // One deadline for the table's update and every listener.
    tarsel::lua::ScriptDeadline deadline(luaState.get(), budget, kind);
    // gpParameterSetup is updated first, so a listener that reads it there finds the new value.
    // The entry is looked up again afterwards because the assignment can run script code through a
    // metatable and the parameter table may have changed.
    updateParameterTable(parameterName, value);
    found = parameterTable.find(parameterName);
    if (found == parameterTable.end()) return;
    // Held while the listeners run, so a listener that sets this same parameter does not call
    // itself again through the connection.
    const com::events::ValueChangedBlock block(found->second.connection);
    // A listener may add or remove listeners: walk a copy.
    const std::vector<std::string> listeners(found->second.listeners.begin(), found->second.listeners.end());
    struct Arguments {
        const std::string* name;
        lua_Number value;
    } args{&parameterName, value};
    // Each listener has its own try block, so one that fails does not keep the rest from being
    // called. A registered name whose function no longer exists is passed over without an error.
    for (const std::string& listener : listeners) {
        try {
            callGlobal(
                listener.c_str(),
                [](lua_State* s, const void* a) {
                    const auto* values = static_cast<const Arguments*>(a);
                    lua_pushlstring(s, values->name->data(), values->name->size());
                    lua_pushnumber(s, values->value);
                    return 2;
                },
                &args, budget, true, kind);
        } catch (const ExecutionFailed& e) {
            callbackFailed(listener.c_str(), &e.message, false);
        } catch (...) {
            callbackFailed(listener.c_str(), nullptr, false);
        }
    }
}

void LuaImpl::updateParameterTable(const std::string& parameterName, float value) {
    // Under the main lock and a deadline (callListeners).
    try {
        tarsel::lua::runProtected(luaState.get(), [&](lua_State* s) {
            // Looked up anew for each change, since the script may have replaced the table; if it
            // is no longer a table there is nothing to update.
            lua_getglobal(s, "gpParameterSetup");
            if (!lua_istable(s, -1)) return;
            lua_pushnumber(s, value);
            lua_setfield(s, -2, parameterName.c_str());
        });
    } catch (const std::exception& e) {
        stateFlags.fetch_and(~std::uint32_t{Valid});
        logError("updating gpParameterSetup." + parameterName + " failed: " + e.what());
    }
}

APluginImpl::Chunk LuaImpl::getChunk() {
    LUA_MAIN_LOCK(lock);
    if ((callbackMask & OnSave) && luaState) {
        // lcOnSave gets the chance to update the user data before it is written. Its failure is
        // ignored, so saving still returns the data held so far.
        try {
            callGlobal("lcOnSave", pushNothing, nullptr, callbackBudget());
        } catch (...) {
        }
    }
    std::ostringstream stream;
    {
        // The inner block destroys the archive before the text is taken from the stream, since an
        // archive may still write when it is closed.
        boost::archive::text_oarchive archive(stream, 0);
        archive << persistedUserData;
    }
    // The caller gets a pointer into this member and no copy, so the chunk stays usable until the
    // next getChunk replaces the buffer.
    chunkBuffer = stream.str();
    return {chunkBuffer.size(), chunkBuffer.data()};
}

void LuaImpl::setChunk(std::uint64_t size, void* data) {
    LUA_MAIN_LOCK(lock);
    // Read into a copy: a damaged chunk leaves the data as it was. The input refuses lengths and
    // counts larger than the text left, so a damaged chunk costs no more memory than its size.
    std::multimap<std::string, std::string> restored;
    {
        BoundedArchiveInput stream(std::string_view(static_cast<const char*>(data), data ? size : 0));
        boost::archive::text_iarchive archive(stream, 0);
        archive >> restored;
    }
    // Counts key and value lengths: "ab" with "xyz" makes 5 bytes. The limit is tested before the
    // swap, so an oversized chunk throws and leaves both the data and persistedBytes unchanged.
    std::size_t bytes = 0;
    for (const auto& [key, value] : restored) bytes += key.size() + value.size();
    if (bytes > maxPersistedBytes)
        throw std::length_error("persisted user data of " + std::to_string(bytes) + " bytes, at most " +
                                std::to_string(maxPersistedBytes));
    persistedUserData.swap(restored);
    persistedBytes = bytes;
    // Called after the swap, so lcOnLoad already finds the restored data. An error in it is
    // ignored and does not undo the restore.
    if ((callbackMask & OnLoad) && luaState) {
        try {
            callGlobal("lcOnLoad", pushNothing, nullptr, callbackBudget());
        } catch (...) {
        }
    }
}

// Runs a piece of source in the plug-in's state. Unlike a callback, a failure goes to the caller
// as an exception and leaves Valid alone. Values the text returns are dropped and the result is an
// empty string.
std::string LuaImpl::execute(const std::string& text) {
    LUA_MAIN_LOCK(lock);
    lua_State* L = luaState.get();
    if (!L) throw ExecutionFailed("the script is closed");
    tarsel::lua::ScriptDeadline deadline(L, callbackBudget());
    tarsel::lua::runProtected(L, [&text](lua_State* s) {
        // The source serves as its own chunk name, so Lua's error messages quote its beginning.
        if (luaL_loadbufferx(s, text.data(), text.size(), text.c_str(), "t") != LUA_OK) lua_error(s);
        lua_call(s, 0, 0);
    });
    return "";
}

// ---- node operations -------------------------------------------------------------------------

std::int32_t LuaImpl::numInputs() {
    // A refused script keeps the count it declared, which can be as large as UINT64_MAX. Without
    // the bound the conversion would turn that into -1.
    return static_cast<std::int32_t>(std::min<std::uint64_t>(numInChannels, INT32_MAX));
}

std::int32_t LuaImpl::numOutputs() {
    return static_cast<std::int32_t>(std::min<std::uint64_t>(numOutChannels, INT32_MAX));
}

bool LuaImpl::isValid() { return typeAccepted; }

std::string LuaImpl::getPluginName() {
    std::lock_guard guard(infoLock);
    return pluginName;
}

void LuaImpl::getPluginInfo(::processing::PluginInfo& info) {
    std::lock_guard guard(infoLock);
    info.plugin_type = ::processing::PluginInfo::Lua;
    info.is_synth = 0;
    info.name = pluginName;
    info.vendor = author;
}

void LuaImpl::openEditor(const std::shared_ptr<IEditorWindow>& window) {
    try {
        const std::pair<int, int> size{730, 300};
        PropertySender::notifyListeners(this, tarsel::com::events::PropertyChanged(editorSizeEvent, size, size));
        EditorCreator creator;
        {
            std::lock_guard guard(editorCreatorLock());
            creator = editorCreator();
        }
        if (!creator) return;
        std::shared_ptr<IScriptEditor> created = creator(window, size.first, size.second);
        if (!created) return;
        // The plug-in owns the editor, so a strong pointer in the editor's reload action would
        // form a cycle and neither would be freed.
        std::weak_ptr<ALuaObject> weakSelf = weak_from_this();
        created->setReloadAction([weakSelf] {
            if (auto self = weakSelf.lock())
                std::static_pointer_cast<LuaImpl>(std::static_pointer_cast<LuaImplBase>(self))->reload();
        });
        TARSEL_TIMED_LOCK(lock, logLock, tarsel::com::lockTimeouts::thirtySeconds, tarsel::com::LockFailure::InHouse);
        // Storing the editor and replaying the old lines happen under one hold of the log lock. A
        // line logged at the same moment is therefore shown once, either in the replay or by
        // addLogLine.
        editor = created;
        for (const std::string& line : logLines) editor->appendLog(line);
    } catch (const std::exception& e) {
        std::cerr << "lua plug-in: opening the editor of " << scriptPath << " failed: " << e.what() << std::endl;
    }
}

void LuaImpl::closeEditor(const std::shared_ptr<IEditorWindow>&) {
    try {
        TARSEL_TIMED_LOCK(lock, logLock, tarsel::com::lockTimeouts::thirtySeconds, tarsel::com::LockFailure::InHouse);
        editor.reset();
    } catch (...) {
    }
}

// ---- log -------------------------------------------------------------------------------------

void LuaImpl::addLogLine(const std::string& text) {
    TARSEL_TIMED_LOCK(lock, logLock, tarsel::com::lockTimeouts::thirtySeconds, tarsel::com::LockFailure::InHouse);
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char time[81];
    const std::size_t length = std::strftime(time, sizeof time, " %H:%M:%S ", &local);
    std::string line(time, length);
    if (text.size() > maxLogLineBytes) {
        // A script's message is cut: the log lives in the host's memory.
        line.append(text, 0, maxLogLineBytes);
        line += " [cut: " + std::to_string(text.size() - maxLogLineBytes) + " more bytes]";
    } else {
        line += text;
    }
    // logBytes is the sum of the stored line sizes, so a line may be removed only together with
    // its size.
    auto dropOldest = [this](std::size_t count) {
        for (std::size_t i = 0; i < count && !logLines.empty(); ++i) {
            logBytes -= logLines.front().size();
            logLines.pop_front();
        }
    };
    if (logLines.size() > 500) dropOldest(250);
    while (!logLines.empty() && logBytes + line.size() > maxLogBytes) dropOldest(1);
    logBytes += line.size();
    logLines.push_back(std::move(line));
    // line has been moved from, so the editor is given the stored copy.
    if (editor) editor->appendLog(logLines.back());
}

std::vector<std::string> LuaImpl::getLogLines() {
    TARSEL_TIMED_LOCK(lock, logLock, tarsel::com::lockTimeouts::thirtySeconds, tarsel::com::LockFailure::InHouse);
    // A copy, so the caller can walk it without holding the log lock.
    return std::vector<std::string>(logLines.begin(), logLines.end());
}

// ---- registration ----------------------------------------------------------------------------

void registerLuaPlugin() {
    // Repeated or concurrent calls register the creators once, and a concurrent caller returns
    // only after the registration is done.
    static std::once_flag once;
    std::call_once(once, [] {
        PluginFactory::instance().setLuaCreator([](const std::shared_ptr<IHostInfo>& host,
                                                   APluginImpl::ParameterList* parameters,
                                                   const std::string& location) {
            return std::static_pointer_cast<APluginImpl>(LuaImpl::create(host, parameters, location));
        });
        // The creator alone: the node's class is in the archive under "unknown-plugin.Plugin".
        ModelFactory::instance().registerCreator(
            ::processing::PluginInfo::packageOf(::processing::PluginInfo::Lua) + ".Plugin",
            ModelFactory::TextCreator([](ModelFactory::HostInfoPtr host, std::string location) {
                return createPluginNode(host, location, ::processing::PluginInfo::Lua);
            }));
    });
}

}  // namespace gwl::processing
