// The job of `gridwell-host`: load a plug-in, set it up, run audio and MIDI through it, read and
// save what was asked for, and report. Kept apart from the command so that tests drive it.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <utility>
#include <vector>

#include "platform/host/AudioData.h"
#include "platform/host/HostToolOptions.h"
#include "platform/host/LevelReport.h"

namespace gridwell::host {

struct HostToolResult {
    AudioData output;
    std::vector<ChannelLevel> levels;
    int32_t latencyBefore = 0;  // the plug-in's initial delay before the run
    int32_t latency = 0;        // and after it
    size_t blocks = 0;
    size_t midiDelivered = 0;
    size_t automations = 0;                                 // parameter changes the plug-in reported
    std::vector<std::pair<int32_t, float>> parametersRead;  // the --get parameters, in order
};

class HostTool {
public:
    /// Runs one job, writing the report to `report`; throws HostToolError (or what the plug-in throws).
    static HostToolResult run(const HostToolOptions& options, std::ostream& report);
    /// The command: parses `args` (after the program name), runs and reports failures on `errors`.
    /// Returns 0 on success, 1 when the job failed, 2 for a bad command line.
    static int main(const std::vector<std::string>& args, std::ostream& report, std::ostream& errors);
};

}  // namespace gridwell::host
