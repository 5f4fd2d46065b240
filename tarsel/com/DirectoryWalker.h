// A depth-first walk of a folder tree that reports every entry to a visitor, which decides for each
// folder whether the walk goes into it.
#pragma once

#include <boost/filesystem/path.hpp>

#include <atomic>

namespace tarsel::com {

struct IWalkerVisitor {
    /// A folder (links followed); true walks into it.
    virtual bool visitDirectory(const boost::filesystem::path& path) = 0;
    /// Every other entry: files, and entries whose status is anything but a folder.
    virtual void visitFile(const boost::filesystem::path& path) = 0;
    virtual ~IWalkerVisitor() = default;
};

/// Walks `folder` in pre-order, in the order the system lists the entries (the folder itself is
/// not reported). Before each entry the walk ends at once when `stop` (may be null) is set. Each
/// real folder (device and inode) is entered once: a folder reached again through a symbolic link
/// is reported but not entered, so link cycles end and fans of links cost one walk per folder.
/// One bad entry never ends the walk: a folder that cannot be read is left out, and a dangling
/// link or a link loop is reported as a file. A missing folder reports nothing, a `folder` that is
/// no folder throws filesystem_error, and exceptions of the visitor propagate.
void walkDirectory(const boost::filesystem::path& folder, IWalkerVisitor& visitor, const std::atomic<bool>* stop);

}  // namespace tarsel::com
