/*
 * Reads and writes chunks through FileBytes and refuses empty ones in both directions, since no
 * bytes means nothing to load or save.
 */
#include "platform/host/ChunkFile.h"

#include "platform/host/FileBytes.h"
#include "platform/host/HostToolError.h"

namespace gridwell::host {

std::vector<char> ChunkFile::read(const std::string& path) {
    std::vector<char> chunk = FileBytes::read(path, kMaxBytes);
    if (chunk.empty()) throw HostToolError(path + ": the chunk file is empty");
    return chunk;
}

void ChunkFile::write(const std::string& path, const std::vector<char>& chunk) {
    // Checked before FileBytes::write opens the path, because opening truncates: an empty chunk
    // leaves an existing file as it was.
    if (chunk.empty()) throw HostToolError(path + ": the plug-in gave no chunk to save");
    FileBytes::write(path, chunk.data(), chunk.size());
}

}  // namespace gridwell::host
