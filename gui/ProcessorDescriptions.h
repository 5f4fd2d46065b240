// The display names and descriptions of the processor kinds, by the kind's name ("Volume",
// "MidiProcessor", "Plugin"; the package plays no part): the browser lists the built-in processors
// under these names. The texts are those of the processor views' tags.
//
// The table is filled by the first look-up (all twelve rows, whatever is asked) and only read
// afterwards; look-ups come from the GUI thread, the filling is guarded all the same.
#pragma once

#include <string>

namespace gwl::gui {

struct ProcessorInfo {
    const char* (*displayName)();
    const char* (*description)();
};

/// The entry of the name (exact, case-sensitive), or null.
const ProcessorInfo* findProcessorInfo(const std::string& name);
/// The display name, or "unkown processor" for a name without an entry.
std::string processorDisplayName(const std::string& name);
/// The description, or "?" for a name without an entry.
std::string processorDescription(const std::string& name);

}  // namespace gwl::gui
