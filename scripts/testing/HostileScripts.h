// Editor scripts written to hold the host, shared by the tests that run them in this process and
// through the built plug-in: each case's body, and the start-up script that runs it at once (on
// the GUI thread) or from a timer's tick (on the instance's timer thread).
#pragma once

#include <string>
#include <vector>

namespace gwl::scripts::testkit {

struct HostileScript {
    std::string name;
    std::string body;
};

/// Loops, long waits, backtracking, floods of adds, listeners, finalizers, persistent data,
/// deferred texts, list lines, menu entries and timers.
const std::vector<HostileScript>& hostileScripts();

/// The start-up script that runs `hostile` itself, or from a timer that ticks once 5 ms later.
std::string hostileStartupScript(const HostileScript& hostile, bool fromTimer);

}  // namespace gwl::scripts::testkit
