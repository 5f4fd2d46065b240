#include "scripts/ScriptApi.h"

#include <algorithm>
#include <cstring>
#include <chrono>
#include <iostream>
#include <limits>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "com/PluginCollection.h"
#include "gui/components/GridwellEditor.h"
#include "processing/Graph.h"
#include "processing/GridwellPlug.h"
#include "scripts/EditorFunctions.h"
#include "scripts/PluginScriptCtrl.h"
#include "scripts/WindowFunctions.h"
#include "tarsel/com/Exception.h"
#include "tarsel/cpsqlite/DataBase.h"
#include "tarsel/glint/components/windowImpl/WindowToolkit.h"
#include "tarsel/lua/LuaConversion.h"
#include "tarsel/lua/LuaExecution.h"

#include <gridwell_build_revision.h>

namespace gwl::scripts::api {

namespace {

/// Deferred texts run no sooner than this after runOnUIThread.
constexpr int deferredDelayMs = 10;

/// Loads `text` (up to its first zero byte, as Lua's own string loader) as a chunk named after
/// itself and runs it in protected mode, dropping its results. Source text only: a precompiled
/// chunk is refused, because Lua does not check them and a damaged one corrupts memory; the
/// scripts of Lua plug-ins are outside input, and they reach these functions too.
void runSourceText(lua_State* L, const std::string& text) {
    const char* chars = text.c_str();
    if (luaL_loadbufferx(L, chars, std::strlen(chars), chars, "t") != LUA_OK) {
        std::string message = tarsel::lua::luaErrorText(L);
        lua_pop(L, 1);
        throw tarsel::lua::ExecutionFailed(std::move(message));
    }
    tarsel::lua::callLuaProtected(L, 0, 0);
}

/// The controller's plug-in object while `use` lasts; a script function of a controller without
/// one (or of a closed one) fails.
processing::GridwellPlug& plugOf(const PluginScriptCtrl::PlugUse& use) {
    if (!use.plug()) TARSEL_THROW(tarsel::com::exceptions::IllegalStateException, "GridwellPlug == NULL");
    return *use.plug();
}

}  // namespace

const char* const names[fullCount] = {
    "wait",
    "getLastSceneBrowserSelection",
    "serializePlugin",
    "deserializePlugin",
    "messageBox",
    "showSelectDirectory",
    "showSelectFileDlg",
    "getGraphDelay",
    "openSceneBrowser",
    "openSetup",
    "openAbout",
    "openUrl",
    "getVersionString",
    "getVersionInteger",
    "queryDB",
    "addTimer",
    "setPersistData",
    "getPersistData",
    "showInputTextDlg",
    "runOnUIThread",
    "exec",
    "showSaveFileDlg",
    "showYesNoDlg",
    "getBuildHash",
    "openPlugin",
    "closePlugin",
    "openEditor",
    "closeEditor",
    "isEditorOpen",
    "verbose",
    "setEditorExitOnClose",
};

std::string buildText() { return std::string(GRIDWELL_BUILD_REVISION) + ":" + GRIDWELL_BUILD_REVISION; }

void registerFunctions(PluginScriptCtrl* ctrl, const LuaCallContext& context, lua_State* L, bool reducedApi) {
    // A call holds its controller while it runs: a Lua plug-in's state may outlive it.
    const std::weak_ptr<const void> life = ctrl ? ctrl->weak_from_this() : std::weak_ptr<PluginScriptCtrl>();
    // In the order of `names`. In audio callbacks only the version functions answer (their texts
    // fit the string's own buffer); the others wait, lock, allocate or write the whole state.
    registerCall<&wait>(names[0], ctrl, context, L, life);
    registerCall<&getLastSceneBrowserSelection>(names[1], ctrl, context, L, life);
    registerCall<&serializePlugin>(names[2], ctrl, context, L, life);
    registerCall<&deserializePlugin>(names[3], ctrl, context, L, life);
    registerCall<&messageBox>(names[4], ctrl, context, L, life);
    registerCall<&showSelectDirectory>(names[5], ctrl, context, L, life);
    registerCall<&showSelectFileDlg>(names[6], ctrl, context, L, life);
    registerCall<&getGraphDelay>(names[7], ctrl, context, L, life);
    registerCall<&openSceneBrowser>(names[8], ctrl, context, L, life);
    registerCall<&openSetup>(names[9], ctrl, context, L, life);
    registerCall<&openAbout>(names[10], ctrl, context, L, life);
    registerCall<&openUrl>(names[11], ctrl, context, L, life);
    registerCall<&getVersionString, CallPlace::anywhere>(names[12], ctrl, context, L, life);
    registerCall<&getVersionInteger, CallPlace::anywhere>(names[13], ctrl, context, L, life);
    registerCall<&queryDB>(names[14], ctrl, context, L, life);
    registerCall<&addTimer>(names[15], ctrl, context, L, life);
    registerCall<&setPersistData>(names[16], ctrl, context, L, life);
    registerCall<&getPersistData>(names[17], ctrl, context, L, life);
    registerCall<&showInputTextDlg>(names[18], ctrl, context, L, life);
    registerCall<&runOnUIThread>(names[19], ctrl, context, L, life);
    registerCall<&exec>(names[20], ctrl, context, L, life);
    registerCall<&showSaveFileDlg>(names[21], ctrl, context, L, life);
    registerCall<&showYesNoDlg>(names[22], ctrl, context, L, life);
    registerCall<&getBuildHash>(names[23], ctrl, context, L, life);
    if (reducedApi) return;
    registerCall<&openPlugin>(names[24], ctrl, context, L, life);
    registerCall<&closePlugin>(names[25], ctrl, context, L, life);
    registerCall<&openEditor>(names[26], ctrl, context, L, life);
    registerCall<&closeEditor>(names[27], ctrl, context, L, life);
    registerCall<&isEditorOpen>(names[28], ctrl, context, L, life);
    registerCall<&verbose>(names[29], ctrl, context, L, life);
    registerCall<&setEditorExitOnClose>(names[30], ctrl, context, L, life);
}

// ---- version, build, exec, deferred texts ----

std::string getVersionString(PluginScriptCtrl* ctrl, const LuaCallContext& context) {
    if (context.state.expired()) return {};
    ctrl->logCall("getVersionString");
    return versionText;
}

std::string getBuildHash(PluginScriptCtrl*, const LuaCallContext&) { return buildText(); }

void exec(const std::string& text, PluginScriptCtrl*, const LuaCallContext& context) {
    const std::shared_ptr<lua_State> state = context.state.lock();
    if (!state) return;
    // In the calling state, inside the lock of the run that called: a failure is this call's.
    runSourceText(state.get(), text);
}

void runOnUIThread(const std::string& text, PluginScriptCtrl* ctrl, const LuaCallContext& context) {
    // What waits for the GUI thread lives outside every script's memory: it is bounded, and a
    // text whose instance has closed (or gone) meanwhile does not run.
    if (!ctrl || !ctrl->admitDeferred(text.size())) throw std::length_error(PluginScriptCtrl::deferredBoundText);
    const std::weak_ptr<PluginScriptCtrl> owner = ctrl->weak_from_this();
    PluginScriptCtrl* const counted = owner.expired() ? ctrl : nullptr;  // one no shared pointer holds
    try {
        tarsel::glint::components::getWindowToolkit().invokeLater(
            [text, context, owner, counted] {
                const std::shared_ptr<PluginScriptCtrl> alive = owner.lock();
                PluginScriptCtrl* const controller = alive ? alive.get() : counted;
                if (!controller) return;
                controller->deferredDone(text.size());
                if (!controller->isClosed()) runDeferredChunk(text, context);
            },
            deferredDelayMs);
    } catch (...) {
        ctrl->deferredDone(text.size());
        throw;
    }
}

void runDeferredChunk(const std::string& text, const LuaCallContext& context) noexcept {
    try {
        const std::shared_ptr<lua_State> state = context.state.lock();
        if (!state || !context.lockProvider) return;
        std::shared_ptr<void> lock = context.lockProvider();
        runSourceText(state.get(), text);
        lock.reset();  // before the state: the state may go with it
    } catch (...) {
        // Deferred texts fail silently: the script that posted it has moved on.
    }
}

// ---- version number, editor, graph delay, verbose ----

std::int32_t getVersionInteger(PluginScriptCtrl* ctrl, const LuaCallContext& context) {
    if (context.state.expired()) return 0;
    ctrl->logCall("getVersionInteger");
    return versionNumber;
}

bool isEditorOpen(PluginScriptCtrl* ctrl, const LuaCallContext& context) {
    if (context.state.expired()) return false;
    ctrl->logCall("isEditorOpen");
    const PluginScriptCtrl::PlugUse use(ctrl);
    gui::components::GridwellEditor* editor = use.editor();
    return editor && editor->isOpen();
}

void setEditorExitOnClose(bool on, PluginScriptCtrl* ctrl, const LuaCallContext& context) {
    if (context.state.expired()) return;
    ctrl->logCall("setEditorExitOnClose");
    const PluginScriptCtrl::PlugUse use(ctrl);
    if (gui::components::GridwellEditor* editor = use.editor()) editor->setStandaloneExitOnClose(on);
}

std::int32_t getGraphDelay(PluginScriptCtrl* ctrl, const LuaCallContext& context) {
    if (context.state.expired()) return 0;
    ctrl->logCall("getGraphDelay");
    const PluginScriptCtrl::PlugUse use(ctrl);
    gui::components::GridwellEditor* editor = use.editor();
    processing::GridwellPlug& plug = plugOf(use);
    // The delay belongs to the circuit the open editor shows.
    if (!editor || !editor->isOpen() || !plug.getModelController())
        TARSEL_THROW(tarsel::com::exceptions::IllegalStateException, "IModelController == NULL");
    // The graph and its delay are read atomically: the graph's own task updates the delay.
    const std::shared_ptr<::processing::Graph> graph = plug.getGraph();
    const std::uint64_t delay = graph ? graph->getDelay() : 0;
    return static_cast<std::int32_t>(std::min<std::uint64_t>(delay, std::numeric_limits<std::int32_t>::max()));
}

void verbose(bool on, PluginScriptCtrl* ctrl, const LuaCallContext& context) {
    if (context.state.expired()) return;
    ctrl->logCall("verbose");
    ctrl->setVerbose(on);
}

// ---- the saved state ----

std::string serializePlugin(PluginScriptCtrl* ctrl, const LuaCallContext& context) {
    if (context.state.expired()) return {};
    ctrl->logCall("serializePlugin");
    // Written into a text of the script's own: the host may still be reading the chunk buffer.
    const PluginScriptCtrl::PlugUse use(ctrl);
    return plugOf(use).getChunkText();
}

void deserializePlugin(const std::string& text, PluginScriptCtrl* ctrl, const LuaCallContext& context) {
    const std::shared_ptr<lua_State> state = context.state.lock();
    if (!state) return;
    ctrl->logCall("deserializePlugin");
    if (text.empty()) return;
    // A Lua plug-in's script runs inside a node of the circuit that a load replaces: the node,
    // its parameters and the plug-in would go while its script still runs.
    if (state != ctrl->getLuaState())
        throw std::runtime_error("deserializePlugin: a Lua plug-in cannot replace the circuit it runs in");
    if (text.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
        throw std::length_error("deserializePlugin: the text is too long");
    // The host's own road, with its checks; a failure is shown by the plug-in object.
    const PluginScriptCtrl::PlugUse use(ctrl);
    plugOf(use).setChunk(text.data(), static_cast<std::int32_t>(text.size()), processing::GridwellPlug::stateVersion);
}

// ---- the plug-in database ----

OwnResult queryDB(const std::string& sql, PluginScriptCtrl* ctrl, const LuaCallContext& context) {
    const std::shared_ptr<lua_State> state = context.state.lock();
    if (!state) return {};
    ctrl->logCall("queryDB");
    std::shared_ptr<tarsel::cpsqlite::DataBase> dataBase = ::com::PluginCollection::instance()->getDataBase();
    if (!dataBase) throw std::runtime_error("accessing datbase failed");
    tarsel::cpsqlite::DataBase::ResultList rows;
    {
        const std::shared_ptr<tarsel::cpsqlite::DataBase::Executer> executer = dataBase->getExecuter();
        executer->query(sql, rows);
    }
    tarsel::lua::pushRecordArray(state.get(), rows);
    return {};
}

// ---- persistent pairs ----

void setPersistData(PluginScriptCtrl* ctrl, const LuaCallContext& context) {
    const std::shared_ptr<lua_State> state = context.state.lock();
    if (!state) return;
    lua_State* L = state.get();
    if (lua_gettop(L) < 2 || !lua_isstring(L, -2)) throw std::runtime_error("arguments mismatch");
    std::string key;
    tarsel::lua::readString(L, -2, key);
    ctrl->setPersistValues(key, {});
    if (lua_type(L, -1) != LUA_TTABLE) throw std::runtime_error("arguments mismatch");
    std::vector<std::string> values;
    // Counted while the table is walked, so that a table past the bound is not copied first.
    std::size_t bytes = ctrl->persistBytesBesides(key);
    const int table = lua_gettop(L);
    lua_pushnil(L);
    while (lua_next(L, table) != 0) {
        // A string or a number as its text (converted in a copy: the key slot stays as it is);
        // any other value as the empty text.
        std::string value;
        const int type = lua_type(L, -1);
        if (type == LUA_TSTRING || type == LUA_TNUMBER) {
            lua_pushvalue(L, -1);
            std::size_t length = 0;
            lua_tolstring(L, -1, &length);
            bytes += key.size() + length;
            if (bytes > PluginScriptCtrl::maxPersistBytes) {
                lua_pop(L, 3);
                throw std::length_error(PluginScriptCtrl::persistBoundText);
            }
            tarsel::lua::readString(L, -1, value);
            lua_pop(L, 1);
        } else {
            bytes += key.size();
        }
        values.push_back(std::move(value));
        lua_pop(L, 1);
    }
    ctrl->setPersistValues(key, values);
}

OwnResult getPersistData(const std::string& key, PluginScriptCtrl* ctrl, const LuaCallContext& context) {
    const std::shared_ptr<lua_State> state = context.state.lock();
    if (!state) return {};
    tarsel::lua::pushTextArray(state.get(), ctrl->getPersistValues(key));
    return {};
}

}  // namespace gwl::scripts::api
