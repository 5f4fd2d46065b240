// The host callback that every hosted VST 2.x plug-in receives. It answers the version and a
// fixed table of capability questions itself, passes requests made while a plug-in's entry runs
// to the VST host that loaded this program (or answers the shell's sub-plug-in question), and
// routes every other request by the caller's effect to the implementation (or first-generation
// node) that opened it.
// Nothing leaves it as an exception: plug-ins are C code to us.
#pragma once

#include <cstdint>
#include <utility>

#include "platform/vst2/Vst2Abi.h"
#include "processing/IHostInfo.h"

namespace processing {
class VSTPlugin;
}

namespace gwl::processing {
class VSTPluginImpl;

/// The answer to a request of an opened plug-in and whether it was handled here; unhandled
/// requests answer 0.
std::pair<intptr_t, bool> answerHostRequest(VSTPluginImpl& impl, IHostInfo& hostInfo, AEffect* effect,
                                            std::int32_t opcode, std::int32_t index, intptr_t value, void* ptr,
                                            float opt);
/// The same for a plug-in hosted by a first-generation node.
std::pair<intptr_t, bool> answerHostRequest(::processing::VSTPlugin& node, IHostInfo& hostInfo, AEffect* effect,
                                            std::int32_t opcode, std::int32_t index, intptr_t value, void* ptr,
                                            float opt);
}  // namespace gwl::processing

namespace processing {

/// The host version every plug-in is told.
constexpr intptr_t hostVersion = 2400;

intptr_t vstHostCallback(AEffect* effect, std::int32_t opcode, std::int32_t index, intptr_t value, void* ptr,
                         float opt);

/// Everything not answered in the callback's first step.
intptr_t dispatchHostRequest(AEffect* effect, std::int32_t opcode, std::int32_t index, intptr_t value, void* ptr,
                             float opt);

}  // namespace processing
