// The calls into a VST 2.x effect that both generations of hosted plug-ins make the same way:
// texts read from fixed buffers, the sub-plug-ins of a shell, program names and the plug-in's
// identity.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/vst2/Vst2Abi.h"

namespace processing {
struct PluginInfo;
}

namespace gwl::processing::effectCalls {

constexpr std::size_t parameterTextSize = 255;
constexpr std::size_t programNameSize = 512;
constexpr std::size_t effectNameSize = 2048;
constexpr std::size_t shellNameSize = 256;

/// The effect's dispatcher (0 when it has none).
intptr_t dispatch(AEffect* effect, std::int32_t opcode, std::int32_t index = 0, intptr_t value = 0, void* ptr = nullptr,
                  float opt = 0.0f);

/// A text the plug-in wrote into a buffer: it ends at the first zero or at the buffer's end,
/// whichever comes first (plug-ins that fill a buffer to the brim write no zero).
std::string textOf(const char* buffer, std::size_t size);

/// The text the plug-in writes for `opcode` and `index` into a zeroed buffer of `size` bytes.
std::string readText(AEffect* effect, std::int32_t opcode, std::int32_t index, std::size_t size);

/// Asks a shell for its sub-plug-ins until it answers 0: (id, name) in the plug-in's order,
/// entries without a name left out.
std::vector<std::pair<std::int32_t, std::string>> shellPlugins(AEffect* effect);

/// The name of program `index`: asked by index, else by selecting the program (which leaves the
/// plug-in on it and sets `selected`); "Init " and the index when the plug-in gives none.
std::string programNameAt(AEffect* effect, std::int32_t index, bool& selected);

/// Every program's name, in order. When names had to be read by selecting programs, the plug-in
/// is put back on the program it was on and the answer is true: its parameters may have moved.
bool readProgramNames(AEffect* effect, std::vector<std::string>& names);

/// Name (the file's stem when the plug-in gives none), vendor, synth flag, unique id and type 1.
void readIdentity(AEffect* effect, const std::string& path, ::processing::PluginInfo& info);

}  // namespace gwl::processing::effectCalls
