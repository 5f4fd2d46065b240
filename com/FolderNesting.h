// The plug-in folders to scan must not nest: a folder inside another would be scanned twice.
// `FolderNesting` holds the folders taken so far so that a new one is checked against all of them
// in time that grows with the new folder's own length, not with their number: a settings file of
// tens of thousands of folder lines (damage, or another program's writing) must load at once.
//
// A folder lies inside another when one of its parent folders is that folder, compared in the
// normal form of the text (for folders that do not exist yet) or as the same existing folder (a
// link to it, another spelling). A folder is not inside itself.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>

#include <boost/filesystem/path.hpp>

namespace com {

class FolderNesting {
public:
    FolderNesting();
    ~FolderNesting();
    FolderNesting(const FolderNesting&) = delete;
    FolderNesting& operator=(const FolderNesting&) = delete;

    /// Throws SettingsException "<path> is subfolder of <f>" or "<path> is parent folder of <f>"
    /// when `path` (absolute) nests with a folder taken, `f` as it was taken.
    void check(const boost::filesystem::path& path) const;
    /// Takes `path` (absolute), to be named as `text`.
    void add(const boost::filesystem::path& path, const std::string& text);

private:
    /// What `equivalent` compares: a file's device and inode.
    struct FileKey {
        dev_t device;
        ino_t inode;
        bool operator==(const FileKey&) const = default;
    };
    struct FileKeyHash {
        std::size_t operator()(const FileKey& key) const;
    };
    /// One step of a folder's normal form: the folders taken that end here and below.
    struct Step {
        std::map<std::string, std::unique_ptr<Step>> next;
        std::string folder;     // the first folder taken that ends here; "" for none
        std::size_t below = 0;  // how many taken folders end further down
    };
    /// Calls `visit` with each parent folder of `normal` (its normal form) that exists, as long
    /// as it answers true; the root first.
    template <class Visit>
    static void forExistingParents(const std::string& normal, Visit visit);
    static bool keyOf(const std::string& path, FileKey& key);
    static const std::string& firstBelow(const Step& step);

    Step root;
    std::unordered_map<FileKey, std::string, FileKeyHash> taken;    // existing folders taken
    std::unordered_map<FileKey, std::string, FileKeyHash> parents;  // existing parents of them
};

}  // namespace com
