// The scheduler's state letter of a process, read from /proc, for tests that watch a bridge or
// peer process stop, hang or end.
#pragma once

#include <sys/types.h>

#include <exception>
#include <fstream>
#include <iterator>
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

}  // namespace processing::testkit
