// Reading a plug-in's identity in a process of its own, for the scan: the bridge executable,
// started with "--probe" and the plug-in's path, loads the plug-in as the scan does, opens it,
// writes what it read on its standard output and ends. A plug-in that hangs there (in its
// library's constructor, its entry, effOpen) or crashes costs that process, never the scanning
// one: the dynamic loader's lock that a stuck library constructor holds is that process's, and a
// process that does not answer in time is killed.
//
// What the child writes, one field a line: "gridwell-probe", then name=, vendor=, synth=, uid=,
// type=, access=, shell= (1 for a shell plug-in, whose sub-plug-ins are not listed here).
#pragma once

#include <chrono>
#include <string>

#include "processing/pluginTypes/PluginInfo.h"

namespace gwl::processing::interprocess::pluginProbe {

/// The bridge executable's option for it.
constexpr const char* option = "--probe";

/// The child's side: reads the plug-in at `path` and writes it to standard output; the exit
/// code (0 when it was read).
int probeHere(const std::string& path);

struct Outcome {
    enum Kind {
        read,         // `info` holds what the plug-in said
        failed,       // the plug-in was refused or crashed the child (`reason`)
        hung,         // no answer in time: the child was killed
        unavailable,  // no child could be started: the caller reads the plug-in itself
    };
    Kind kind = unavailable;
    ::processing::PluginInfo info;
    bool shell = false;
    std::string reason;
};

/// The scan's side: runs `executable` on the plug-in of `info` and waits at most `limit`.
Outcome probeInChild(const std::string& executable, const ::processing::PluginInfo& info,
                     std::chrono::milliseconds limit);

}  // namespace gwl::processing::interprocess::pluginProbe
