// Text from outside (plug-in names, scripts, documents) may not be valid UTF-8; cairo refuses
// such text and then draws nothing more on the context, so it is repaired before it gets there.
#pragma once

#include <string>
#include <string_view>

namespace tarsel::glint {

/// True when the bytes are well-formed UTF-8 (no overlong forms, surrogates or values above
/// U+10FFFF).
bool isValidUtf8(std::string_view text);

/// The text with every ill-formed sequence replaced by U+FFFD (one per maximal ill-formed
/// subpart); valid text comes back unchanged.
std::string repairUtf8(std::string_view text);

}  // namespace tarsel::glint
