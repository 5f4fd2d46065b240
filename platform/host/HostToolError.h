// The failure of one step of the host tool (a file that cannot be read or written, a damaged
// WAV file, a bad note list or command line): its text says what and where, for the user.
#pragma once

#include <stdexcept>
#include <string>

namespace gridwell::host {

class HostToolError : public std::runtime_error {
public:
    explicit HostToolError(const std::string& what) : std::runtime_error(what) {}
};

}  // namespace gridwell::host
