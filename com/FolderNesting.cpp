/*
 * Folders taken are held twice: as a tree of path elements, which also serves folders that do not
 * exist yet, and by device and inode, which finds links and other spellings. add fills both and
 * tests nothing; check reads both, throws at the first conflict and changes nothing. So check has
 * to run before add.
 */
#include "com/FolderNesting.h"

#include <sys/stat.h>

#include <climits>

#include "com/PluginStatements.h"
#include "com/kexError/KEXError.h"

namespace com {

namespace fs = boost::filesystem;

FolderNesting::FolderNesting() = default;
FolderNesting::~FolderNesting() = default;

std::size_t FolderNesting::FileKeyHash::operator()(const FileKey& key) const {
    return std::hash<std::uint64_t>()(static_cast<std::uint64_t>(key.device) * 0x9E3779B97F4A7C15ull ^
                                      static_cast<std::uint64_t>(key.inode));
}

// stat follows links, so a link and the folder it points to get the same key. On false, key keeps
// its old value.
bool FolderNesting::keyOf(const std::string& path, FileKey& key) {
    // A longer name is refused by the system without a look; none of its extensions exist either.
    if (path.size() >= PATH_MAX) return false;
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) return false;
    key = FileKey{status.st_dev, status.st_ino};
    return true;
}

template <class Visit>
void FolderNesting::forExistingParents(const std::string& normal, Visit visit) {
    const fs::path whole(normal);
    fs::path parent;
    for (auto element = whole.begin(); element != whole.end();) {
        parent /= *element;
        if (++element == whole.end()) break;  // the folder itself is no parent of its own
        FileKey key{};
        // A parent that does not exist has no existing folders below it.
        if (!keyOf(parent.string(), key) || !visit(key)) return;
    }
}

// Needs step.below > 0. The map is sorted: with /a/x and /a/b taken, the step of /a answers with
// /a/b, whichever came first.
const std::string& FolderNesting::firstBelow(const Step& step) {
    for (const auto& [name, next] : step.next) {
        if (!next->folder.empty()) return next->folder;
        if (next->below > 0) return firstBelow(*next);
    }
    return step.folder;  // not reached while `below` counts right
}

void FolderNesting::check(const fs::path& path) const {
    const std::string normal = statements::folderLocationText(path);
    const fs::path whole(normal);
    const Step* step = &root;
    for (auto element = whole.begin(); step && element != whole.end(); ++element) {
        // Tested before the descent, so the last element's own step is left out: with /a/b taken,
        // /a/b/c throws on reaching c, while /a/b passes.
        if (step != &root && !step->folder.empty())
            KEX_THROW(kexError::SettingsException, path.string() + " is subfolder of " + step->folder);
        const auto next = step->next.find(element->string());
        step = next == step->next.end() ? nullptr : next->second.get();
    }
    if (step && step->below > 0)
        KEX_THROW(kexError::SettingsException, path.string() + " is parent folder of " + firstBelow(*step));

    // The tree misses links: if /l points to the taken /a, then /l/b shares no step with it, but
    // its parent /l has the key of /a.
    const std::string* outer = nullptr;
    forExistingParents(normal, [&](const FileKey& key) {
        const auto found = taken.find(key);
        if (found != taken.end()) outer = &found->second;
        return outer == nullptr;
    });
    if (outer) KEX_THROW(kexError::SettingsException, path.string() + " is subfolder of " + *outer);
    FileKey key{};
    if (!keyOf(path.string(), key)) return;
    const auto inner = parents.find(key);
    if (inner != parents.end())
        KEX_THROW(kexError::SettingsException, path.string() + " is parent folder of " + inner->second);
}

void FolderNesting::add(const fs::path& path, const std::string& text) {
    const std::string normal = statements::folderLocationText(path);
    const fs::path whole(normal);
    Step* step = &root;
    for (const auto& element : whole) {
        // Counted before descending, so the end step is left out: a first add of /a/b leaves 1 at
        // a and 0 at b.
        ++step->below;
        std::unique_ptr<Step>& next = step->next[element.string()];
        if (!next) next = std::make_unique<Step>();
        step = next.get();
    }
    if (step->folder.empty()) step->folder = text;

    FileKey key{};
    // emplace keeps an entry that is already there, so the first text taken is the one named, as
    // in the tree.
    if (keyOf(path.string(), key)) taken.emplace(key, text);
    forExistingParents(normal, [&](const FileKey& parent) {
        parents.emplace(parent, text);
        return true;
    });
}

}  // namespace com
