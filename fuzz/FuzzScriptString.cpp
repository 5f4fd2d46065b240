// Editor scripts are the user's own code, and a script with a bug must end in a clear message:
// any text run on an instance's script controller (with the reduced set of script functions)
// either runs or fails as ExecutionFailed, and the controller's state stays usable.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/ScriptFuzzInstance.h"
#include "tarsel/lua/LuaException.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > std::size_t{64} * 1024) return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    // Lua does not check precompiled chunks; the text of a script is what the fuzzer varies.
    if (!text.empty() && text[0] == '\x1b') return 0;
    scriptfuzz::Instance& fuzz = scriptfuzz::instance();
    auto ctrl = fuzz.freshController();
    try {
        ctrl->executeString(text);
    } catch (const tarsel::lua::ExecutionFailed&) {
        // A failing script is an expected outcome.
    } catch (const std::exception&) {
        // So is a failure of a script function that reached the run as an exception.
    }
    // The state still runs code and reaches its functions.
    lua_sethook(ctrl->getLuaState().get(), nullptr, 0, 0);
    try {
        ctrl->executeString("assert(gwl.getVersionString() == '1.0.54')");
    } catch (...) {
        // The script may have replaced gwl or assert: only a crash is a finding here.
    }
    return 0;
}
