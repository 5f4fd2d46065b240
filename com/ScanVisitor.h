// The visitor of one scan: writes the folder rows of the directories the scan meets and hands
// every file to the plug-in collection, all through the one connection the scan holds.
#pragma once

#include <cstddef>
#include <memory>

#include <boost/filesystem/path.hpp>

#include "tarsel/com/DirectoryWalker.h"
#include "tarsel/cpsqlite/DataBase.h"

namespace com {

class PluginCollection;

class ScanVisitor : public tarsel::com::IWalkerVisitor {
public:
    /// A file whose folder has no row.
    struct InvalidPathEx {};

    explicit ScanVisitor(PluginCollection& collection);

    /// A folder (links followed) gets its row; anything else goes to visitFile. True: walk in.
    bool visitDirectory(const boost::filesystem::path& path) override;
    /// A file with a plug-in extension is handed to the collection with its folder's record.
    void visitFile(const boost::filesystem::path& path) override;

    /// A configured folder hangs directly below the root row.
    void addScanRoot(const boost::filesystem::path& folder);
    /// Writes the row of a directory below a configured folder: inserted under its parent's row,
    /// or given its parent and the scan stamp again.
    void upsertFolder(const boost::filesystem::path& folder);

    /// The plug-in files handled so far and the number the scan will handle in all.
    std::size_t done = 0;
    std::size_t total = 0;

private:
    std::shared_ptr<tarsel::cpsqlite::DataBase> dataBase;
    std::shared_ptr<tarsel::cpsqlite::DataBase::Executer> executer;
    PluginCollection* collection;
};

}  // namespace com
