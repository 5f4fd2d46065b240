// What /proc says of a process, for tests and benchmarks that watch a bridge or peer process:
// its scheduler state letter (stop, hang, end), its threads and the processor time they used.
#pragma once

#include <dirent.h>
#include <sys/types.h>

#include <cstdint>
#include <exception>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

namespace processing::testkit {

/// The state letter of a process (R, S, T, Z...), '?' once it is gone or cannot be read.
inline char processState(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    try {
        text.assign(std::istreambuf_iterator<char>(stat), std::istreambuf_iterator<char>());
    } catch (const std::exception&) {
        return '?';  // the process was reaped between the open and the read
    }
    // The command name in parentheses may hold spaces and parentheses: the state follows the last ')'.
    const auto close = text.rfind(')');
    return close != std::string::npos && close + 2 < text.size() ? text[close + 2] : '?';
}

/// The thread ids of a process.
inline std::set<std::string> threadsOf(pid_t pid) {
    std::set<std::string> tids;
    const std::string dir = "/proc/" + std::to_string(pid) + "/task";
    if (DIR* tasks = opendir(dir.c_str())) {
        while (dirent* entry = readdir(tasks))
            if (entry->d_name[0] != '.') tids.insert(entry->d_name);
        closedir(tasks);
    }
    return tids;
}

/// Processor time used by the threads of a process, in nanoseconds (the first field of each
/// thread's schedstat). `only`: the threads to count; all when empty.
inline std::uint64_t cpuNanos(pid_t pid, const std::set<std::string>& only = {}) {
    std::uint64_t total = 0;
    const std::string dir = "/proc/" + std::to_string(pid) + "/task";
    for (const std::string& tid : threadsOf(pid)) {
        if (!only.empty() && only.count(tid) == 0) continue;
        std::ifstream stat(dir + "/" + tid + "/schedstat");
        std::uint64_t onCpu = 0;
        if (stat >> onCpu) total += onCpu;  // a thread that ended meanwhile counts nothing
    }
    return total;
}

}  // namespace processing::testkit
