/*
 * Wraps the calls into a VST 2.x effect's dispatcher and turns the answers into strings. The other
 * helpers reach the plug-in's code through `dispatch`, so the gate's passage covers each of their
 * calls. A refused call answers 0 and writes nothing, so the helpers zero their buffers beforehand
 * and read it as an empty text.
 */
#include "processing/pluginTypes/EffectCalls.h"

#include <cstring>
#include <filesystem>

#include "processing/pluginTypes/HostedCodeGate.h"
#include "processing/pluginTypes/PluginInfo.h"

namespace gwl::processing::effectCalls {

intptr_t dispatch(AEffect* effect, std::int32_t opcode, std::int32_t index, intptr_t value, void* ptr, float opt) {
    // Must live until the dispatcher has returned: the exit waits only for passages that still
    // exist.
    const hostedCode::Passage passage;
    if (!passage.open() || !effect || !effect->dispatcher) return 0;
    // Opening an effect or its editor is where plug-ins load the libraries they draw with.
    if (opcode == effOpen || opcode == effEditOpen) {
        // Destroyed before `passage`, so its closing `watchExit` runs while this call still counts
        // as under way.
        const hostedCode::LoadingCall loading;
        return effect->dispatcher(effect, opcode, index, value, ptr, opt);
    }
    return effect->dispatcher(effect, opcode, index, value, ptr, opt);
}

std::string textOf(const char* buffer, std::size_t size) { return std::string(buffer, strnlen(buffer, size)); }

std::string readText(AEffect* effect, std::int32_t opcode, std::int32_t index, std::size_t size) {
    std::vector<char> buffer(size, 0);
    dispatch(effect, opcode, index, 0, buffer.data());
    return textOf(buffer.data(), buffer.size());
}

std::vector<std::pair<std::int32_t, std::string>> shellPlugins(AEffect* effect) {
    std::vector<std::pair<std::int32_t, std::string>> plugins;
    char name[shellNameSize] = {};
    while (true) {
        const intptr_t id = dispatch(effect, effShellGetNextPlugin, 0, 0, name);
        if (id == 0) break;
        std::string text = textOf(name, sizeof(name));
        if (!text.empty()) plugins.emplace_back(static_cast<std::int32_t>(id), text);
        // Keeps an id that comes without a name from taking over the previous entry's name.
        name[0] = 0;
    }
    return plugins;
}

std::string programNameAt(AEffect* effect, std::int32_t index, bool& selected) {
    char buffer[programNameSize] = {};
    if (dispatch(effect, effGetProgramNameIndexed, index, 0, buffer) == 0) {
        selected = true;
        dispatch(effect, effSetProgram, 0, index);
        // Drops whatever the indexed call wrote before it answered 0.
        buffer[0] = 0;
        dispatch(effect, effGetProgramName, 0, 0, buffer);
    }
    std::string name = textOf(buffer, sizeof(buffer));
    // The number is the zero-based index: a nameless program at index 3 becomes "Init 3".
    return name.empty() ? "Init " + std::to_string(index) : name;
}

bool readProgramNames(AEffect* effect, std::vector<std::string>& names) {
    const std::int32_t count = effect->numPrograms;
    if (count <= 0) return false;
    // Asked before the loop, since reading names by selection moves the plug-in off this program.
    const intptr_t current = dispatch(effect, effGetProgram);
    bool selected = false;
    for (std::int32_t i = 0; i < count; ++i) names.push_back(programNameAt(effect, i, selected));
    if (selected) dispatch(effect, effSetProgram, 0, current);
    return selected;
}

void readIdentity(AEffect* effect, const std::string& path, ::processing::PluginInfo& info) {
    info.name = readText(effect, effGetEffectName, 0, effectNameSize);
    if (info.name.empty()) info.name = std::filesystem::path(path).stem().string();
    info.vendor = readText(effect, effGetVendorString, 0, effectNameSize);
    info.is_synth = (effect->flags & effFlagsIsSynth) ? 1 : 0;
    info.uid = effect->uniqueID;
    info.plugin_type = ::processing::PluginInfo::Vst2x;
}

}  // namespace gwl::processing::effectCalls
