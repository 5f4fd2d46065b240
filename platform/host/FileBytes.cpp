/*
 * Moves whole files between disk and memory and turns each failure into a HostToolError that
 * begins with the path. Reading measures the file first, so the size limit is applied before
 * memory is allocated for it.
 */
#include "platform/host/FileBytes.h"

#include <cerrno>
#include <cstring>
#include <fstream>

#include "platform/host/HostToolError.h"

namespace gridwell::host {

namespace {

// strerror's text lives in a buffer that another thread's call may overwrite; the GNU
// strerror_r returns its own text or fills ours.
std::string errorText(int error) {
    char buffer[256];
    return strerror_r(error, buffer, sizeof buffer);
}

}  // namespace

std::vector<char> FileBytes::read(const std::string& path, uint64_t maxBytes) {
    // Opened at the end, so tellg gives the length.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) throw HostToolError(path + ": cannot be opened (" + errorText(errno) + ")");
    const std::streamoff length = in.tellg();
    if (length < 0) throw HostToolError(path + ": cannot be read");
    // The limit is shown in whole MiB: 268435456 >> 20 is 256.
    if (static_cast<uint64_t>(length) > maxBytes)
        throw HostToolError(path + ": larger than " + std::to_string(maxBytes >> 20) + " MiB, not read");
    std::vector<char> bytes(static_cast<size_t>(length));
    in.seekg(0);
    // An empty file is a valid result here; callers that need content check for it themselves.
    if (length > 0 && !in.read(bytes.data(), length)) throw HostToolError(path + ": cannot be read");
    return bytes;
}

void FileBytes::write(const std::string& path, const void* data, size_t size) {
    // Truncation happens on opening, so a write that fails later has already lost the old content.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) throw HostToolError(path + ": cannot be written (" + errorText(errno) + ")");
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    // Closed before the check because buffered bytes may reach the disk only now, and a destructor
    // would hide that failure.
    out.close();
    if (!out) throw HostToolError(path + ": could not be written completely");
}

}  // namespace gridwell::host
