// Whole files read and written by the host tool, with the errors a user needs to see.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace gridwell::host {

class FileBytes {
public:
    /// The whole file; throws HostToolError when it cannot be read or is larger than `maxBytes`.
    static std::vector<char> read(const std::string& path, uint64_t maxBytes);
    /// Replaces the file with `size` bytes; throws HostToolError when that fails.
    static void write(const std::string& path, const void* data, size_t size);
};

}  // namespace gridwell::host
