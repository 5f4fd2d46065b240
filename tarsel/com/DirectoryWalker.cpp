#include "tarsel/com/DirectoryWalker.h"

#include <sys/stat.h>

#include <boost/filesystem/operations.hpp>

#include <set>
#include <utility>

namespace tarsel::com {

namespace fs = boost::filesystem;

namespace {

bool stopped(const std::atomic<bool>* stop) { return stop != nullptr && stop->load(std::memory_order_acquire); }

/// A folder's identity on the system: device and inode, links followed.
using FolderId = std::pair<dev_t, ino_t>;

bool folderId(const fs::path& path, FolderId& id) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return false;
    id = {info.st_dev, info.st_ino};
    return true;
}

/// `entered` holds every folder walked into so far: each real folder is entered once, whichever
/// links lead to it, so link cycles and fan-outs of links cost one walk per folder.
void walk(const fs::path& folder, IWalkerVisitor& visitor, const std::atomic<bool>* stop, std::set<FolderId>& entered) {
    boost::system::error_code error;
    fs::directory_iterator entry(folder, error);
    // A folder that cannot be read is left out; the walk goes on with its siblings.
    for (fs::directory_iterator end; !error && entry != end; entry.increment(error)) {
        if (stopped(stop)) return;
        const fs::path path = entry->path();
        boost::system::error_code statusError;
        // A dangling link, a link loop or an entry that vanished counts as "not a folder".
        if (!fs::is_directory(fs::status(path, statusError))) {
            visitor.visitFile(path);
            continue;
        }
        if (!visitor.visitDirectory(path)) continue;
        FolderId id;
        if (!folderId(path, id) || !entered.insert(id).second) continue;
        walk(path, visitor, stop, entered);
        if (stopped(stop)) return;
    }
}

}  // namespace

void walkDirectory(const fs::path& folder, IWalkerVisitor& visitor, const std::atomic<bool>* stop) {
    boost::system::error_code error;
    const fs::file_status status = fs::status(folder, error);
    if (status.type() == fs::status_error || status.type() == fs::file_not_found) return;
    if (!fs::is_directory(status))
        throw fs::filesystem_error("walkDirectory", folder, make_error_code(boost::system::errc::not_a_directory));
    std::set<FolderId> entered;
    FolderId id;
    if (folderId(folder, id)) entered.insert(id);
    walk(folder, visitor, stop, entered);
}

}  // namespace tarsel::com
