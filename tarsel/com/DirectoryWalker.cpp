#include "tarsel/com/DirectoryWalker.h"

#include <boost/filesystem/operations.hpp>

#include <algorithm>
#include <vector>

namespace tarsel::com {

namespace fs = boost::filesystem;

namespace {

bool stopped(const std::atomic<bool>* stop) { return stop != nullptr && stop->load(std::memory_order_acquire); }

/// `walking` holds the canonical paths of the folders on the current recursion path.
void walk(const fs::path& folder, IWalkerVisitor& visitor, const std::atomic<bool>* stop,
          std::vector<fs::path>& walking) {
    for (fs::directory_iterator entry(folder), end; entry != end; ++entry) {
        if (stopped(stop)) return;
        const fs::path& path = entry->path();
        if (!fs::is_directory(fs::status(path))) {
            visitor.visitFile(path);
            continue;
        }
        if (!visitor.visitDirectory(path)) continue;
        fs::path canonical = fs::canonical(path);
        if (std::find(walking.begin(), walking.end(), canonical) != walking.end()) continue;  // a link cycle
        walking.push_back(std::move(canonical));
        walk(path, visitor, stop, walking);
        walking.pop_back();
        if (stopped(stop)) return;
    }
}

}  // namespace

void walkDirectory(const fs::path& folder, IWalkerVisitor& visitor, const std::atomic<bool>* stop) {
    boost::system::error_code error;
    const fs::file_status status = fs::status(folder, error);
    if (status.type() == fs::status_error || status.type() == fs::file_not_found) return;
    std::vector<fs::path> walking;
    if (fs::is_directory(status)) walking.push_back(fs::canonical(folder));
    walk(folder, visitor, stop, walking);  // a file as `folder` throws from the iterator
}

}  // namespace tarsel::com
