// A plug-in's chunk kept in a file by the host tool: the bytes exactly as the plug-in gave them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace gridwell::host {

class ChunkFile {
public:
    static constexpr uint64_t kMaxBytes = uint64_t{256} << 20;

    /// Throws HostToolError when the file is missing, empty or larger than 256 MiB.
    static std::vector<char> read(const std::string& path);
    /// Throws HostToolError when the chunk is empty or the file cannot be written.
    static void write(const std::string& path, const std::vector<char>& chunk);
};

}  // namespace gridwell::host
