// How many parameters the plug-in declares to its host ("host par. 1" to "host par. 512"): the
// graph holds one parameter for each, and a saved graph must hold as many.
#pragma once

#include <cstdint>

namespace processing {

inline constexpr std::int32_t hostParameterCount = 512;

}  // namespace processing
