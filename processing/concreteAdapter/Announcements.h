// The property announcements the built-in processors make to whoever listens to them (the
// graph rebuilds its order and delays on "process delay"; the model follows "switch state").
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace processing {

class ProcessAdapter;

/// Property names of the announcements the built-in processors make.
inline const std::string processDelayProperty = "process delay";
inline const std::string switchStateProperty = "switch state";

/// Announces a new latency as "process delay" with the pair (0, latency): the graph rebuilds
/// its order and delays on it.
void announceProcessDelay(ProcessAdapter& adapter, std::uint64_t latency);

}  // namespace processing
