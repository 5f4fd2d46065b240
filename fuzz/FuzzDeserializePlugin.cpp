// A script hands the plug-in object a saved state as text (gwl.deserializePlugin); the text may
// be anything. It loads whole or is refused with the plug-in object's message box, the script
// goes on either way, a refusal leaves the running state as it was, and a state that loaded is
// written again (gwl.serializePlugin) and reads back.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/ScriptFuzzInstance.h"
#include "tarsel/lua/LuaException.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > (1u << 20)) return 0;
    scriptfuzz::Instance& fuzz = scriptfuzz::instance();
    auto ctrl = fuzz.freshController();
    lua_State* L = ctrl->getLuaState().get();
    const auto graphBefore = fuzz.plug.getGraph();
    const auto mapBefore = fuzz.plug.getViewModelMap();
    const auto pairsBefore = fuzz.plug.getScriptData();  // the plug-in object's own controller's
    const int shownBefore = fuzz.dialogs->shown;
    {
        // The text goes in as a value.
        const auto lock = ctrl->getLock();
        lua_pushlstring(L, reinterpret_cast<const char*>(data), size);
        lua_setglobal(L, "input");
    }
    try {
        ctrl->executeString("gwl.deserializePlugin(input)\nwentOn = true");
    } catch (const std::exception&) {
        std::abort();  // a refused state is shown by the plug-in object, never a script error
    }
    const bool refused = fuzz.dialogs->shown != shownBefore;
    const bool changed = fuzz.plug.getGraph() != graphBefore || fuzz.plug.getViewModelMap() != mapBefore;
    if (refused && (changed || fuzz.plug.getScriptData() != pairsBefore)) std::abort();
    if (!refused && changed) {
        // Loaded: written again, it reads back.
        const int shown = fuzz.dialogs->shown;
        try {
            ctrl->executeString("gwl.deserializePlugin(gwl.serializePlugin())");
        } catch (const std::exception&) {
            std::abort();
        }
        if (fuzz.dialogs->shown != shown) std::abort();
    }
    return 0;
}
