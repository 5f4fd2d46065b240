/*
 * Turns the paths met by a directory walk into folder rows and plug-in scans over one database
 * executer. Configured folders must go through addScanRoot before their contents are walked, and
 * each directory before its files, because upsertFolder looks up the parent's row and visitFile
 * needs the folder's.
 */
#include "com/ScanVisitor.h"

#include <boost/filesystem/operations.hpp>

#include "com/PluginCollection.h"
#include "com/PluginStatements.h"

namespace com {

namespace fs = boost::filesystem;
using tarsel::cpsqlite::ParameterList;
using tarsel::cpsqlite::ResultList;

// The members are initialized in the order the class declares them, so dataBase is set before
// executer is taken from it.
ScanVisitor::ScanVisitor(PluginCollection& collection)
    : dataBase(collection.getDataBase()), executer(dataBase->getExecuter()), collection(&collection) {}

bool ScanVisitor::visitDirectory(const fs::path& path) {
    boost::system::error_code error;
    if (fs::is_directory(fs::status(path, error))) {
        upsertFolder(path);
        return true;
    }
    visitFile(path);
    return false;
}

void ScanVisitor::visitFile(const fs::path& path) {
    // Only plug-in files cost a look-up: a folder of samples beside the plug-ins costs nothing.
    if (!PluginCollection::hasPluginExtension(path)) return;
    boost::system::error_code error;
    if (!fs::is_regular_file(fs::status(path, error))) return;  // a pipe of that name would block
    const FolderInfo folder = collection->findFolder(path.parent_path());
    // Id 0 means that no folder row was found, so the file would have nothing to belong to.
    if (folder.id == 0) throw InvalidPathEx{};
    collection->scanFile(path, collection->getFolder(folder.id), *this);
}

void ScanVisitor::addScanRoot(const fs::path& folder) {
    ParameterList parameters;
    ResultList rows;
    executer->query(statements::selectFolderByLocationStatement(parameters, folder), rows, parameters);
    if (rows.empty()) {
        executer->query(statements::insertFolderStatement(parameters, folder, 1, collection->currentScanStamp()),
                        parameters);
        return;
    }
    // The root row itself (no parent) is left as it is.
    if (rows.front()->getColumnValue("parentFolderId") == "NULL") return;
    executer->query(statements::updateScanRootStatement(PluginCollection::readInt64(*rows.front(), "id")));
}

// The look-up only decides between insert and update. A known folder keeps its row id while its
// parent is looked up again, which moves a folder that used to hang below the root as a scan root.
void ScanVisitor::upsertFolder(const fs::path& folder) {
    ParameterList parameters;
    ResultList rows;
    executer->query(statements::selectFolderByLocationStatement(parameters, folder), rows, parameters);
    const std::int64_t stamp = collection->currentScanStamp();
    if (rows.empty())
        executer->query(statements::insertSubFolderStatement(parameters, folder, stamp), parameters);
    else
        executer->query(statements::updateFolderParentStatement(parameters, folder, stamp), parameters);
}

}  // namespace com
