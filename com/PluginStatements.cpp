/*
 * Builds SQL text and the matching bound values for the plugins, folders and history tables;
 * nothing is executed here. Each bound value carries its own one-based placeholder index, so the
 * numbers passed to the bind helpers must follow the order of the question marks in the returned
 * text. Folder paths given as paths pass through folderLocationText before they are bound, which
 * keeps stored and searched locations equal as text. Plug-in locations and the set given to
 * selectFoldersByLocationsStatement are bound exactly as they arrive.
 */
#include "com/PluginStatements.h"

#include <memory>
#include <sstream>

namespace com::statements {

namespace fs = boost::filesystem;
using tarsel::cpsqlite::Int64Parameter;
using tarsel::cpsqlite::IntParameter;
using tarsel::cpsqlite::TextParameter;

namespace {

void bindText(ParameterList& parameters, std::uint64_t index, const std::string& value) {
    parameters.push_back(std::make_shared<TextParameter>(index, value));
}
void bindInt(ParameterList& parameters, std::uint64_t index, std::int32_t value) {
    parameters.push_back(std::make_shared<IntParameter>(index, value));
}
void bindInt64(ParameterList& parameters, std::uint64_t index, std::int64_t value) {
    parameters.push_back(std::make_shared<Int64Parameter>(index, static_cast<long long>(value)));
}

std::string decimal(std::int64_t number) {
    std::ostringstream text;
    text << number;
    return text.str();
}

/// The folder's last path element, as its row's name.
std::string folderName(const fs::path& folder) {
    const std::string location = folderLocationText(folder);
    return fs::path(location).filename().string();
}

}  // namespace

// Works on the text alone, so links are not resolved and the folder need not exist. For example
// "/a/./b/../c/" comes out as "/a/c". The size test in the first loop keeps the root "/" from
// being emptied.
std::string folderLocationText(const fs::path& folder) {
    std::string text = folder.lexically_normal().string();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    // lexically_normal leaves a trailing "." for "a/b/"; "a/b/." names "a/b".
    while (text.size() > 2 && text.compare(text.size() - 2, 2, "/.") == 0) text.resize(text.size() - 2);
    return text;
}

std::string selectPluginByUidStatement(ParameterList& parameters, std::int32_t uid) {
    bindInt(parameters, 1, uid);
    return "SELECT * FROM plugins WHERE uid=?;";
}

std::string selectPluginByNameStatement(ParameterList& parameters, const std::string& name) {
    bindText(parameters, 1, name);
    return "SELECT * FROM plugins WHERE name=?;";
}

std::string selectPluginByLocationStatement(ParameterList& parameters, const std::string& location) {
    bindText(parameters, 1, location);
    return "SELECT * FROM plugins WHERE location = ?;";
}

std::string insertPluginStatement(ParameterList& parameters, const std::string& location, const std::string& name,
                                  std::int64_t folderId, std::int32_t access, std::int64_t timestamp,
                                  std::int64_t scanStamp, std::int32_t uid, std::int32_t pluginType,
                                  std::int32_t isSynth) {
    bindText(parameters, 1, location);
    bindText(parameters, 2, name);
    bindInt64(parameters, 3, folderId);
    bindInt(parameters, 4, access);
    bindInt64(parameters, 5, timestamp);
    bindInt64(parameters, 6, scanStamp);
    bindInt(parameters, 7, uid);
    bindInt(parameters, 8, pluginType);
    bindInt(parameters, 9, isSynth);
    return "INSERT INTO plugins(location, name, folderID, access, timestamp, scanstamp, uid, plugin_type, is_synth) "
           "VALUES (?,?,?,?,?,?,?,?,?);";
}

// The row is found by location, whose placeholder stands last in the text and therefore has index
// 8, not 1 as in the insert. The statement leaves the row's id and folderID alone, so history
// entries and the folder link still match.
std::string updatePluginStatement(ParameterList& parameters, const std::string& name, std::int32_t access,
                                  std::int64_t timestamp, std::int64_t scanStamp, std::int32_t uid,
                                  std::int32_t pluginType, std::int32_t isSynth, const std::string& location) {
    bindText(parameters, 1, name);
    bindInt(parameters, 2, access);
    bindInt64(parameters, 3, timestamp);
    bindInt64(parameters, 4, scanStamp);
    bindInt(parameters, 5, uid);
    bindInt(parameters, 6, pluginType);
    bindInt(parameters, 7, isSynth);
    bindText(parameters, 8, location);
    return "UPDATE plugins SET name=?, access=?, timestamp=?, scanstamp=?, uid=?, plugin_type=?, is_synth=? "
           "WHERE location=?";
}

std::string updateScanstampStatement(ParameterList& parameters, std::int64_t scanStamp, const std::string& location) {
    bindInt64(parameters, 1, scanStamp);
    bindText(parameters, 2, location);
    return "UPDATE plugins SET scanstamp=? WHERE location=?;";
}

std::string insertHistoryStatement(ParameterList& parameters, std::int32_t pluginId, std::int64_t time) {
    bindInt(parameters, 1, pluginId);
    bindInt64(parameters, 2, time);
    return "INSERT INTO history(plugId, timestamp) VALUES (?,?);";
}

// The inner join leaves out history entries whose plug-in row is gone. A plug-in used several
// times appears once per entry; entries with equal timestamps are ordered by id, the highest
// first.
std::string selectHistoryStatement() {
    return "SELECT plugins.*, history.timestamp AS historytime FROM plugins JOIN history ON plugins.id = "
           "history.plugId ORDER BY history.timestamp DESC, history.id DESC;";
}

// Each group counts the history rows of one plug-in: three entries for plug-in 7 and one for
// plug-in 4 give 7 first with count 3. A plug-in without history does not appear.
std::string selectFavouritesStatement() {
    return "SELECT plugins.*, COUNT(*) AS count, plugId FROM history JOIN plugins ON history.plugId = plugins.id "
           "GROUP BY plugId ORDER BY count DESC;";
}

std::string countPluginsStatement(std::int32_t access) {
    return "SELECT COUNT(id) FROM plugins WHERE access = " + decimal(access) + ";";
}

std::string insertFolderStatement(ParameterList& parameters, const fs::path& folder, std::int64_t parentId,
                                  std::int64_t scanStamp) {
    bindText(parameters, 1, folderName(folder));
    bindInt64(parameters, 2, parentId);
    bindText(parameters, 3, folderLocationText(folder));
    bindInt64(parameters, 4, scanStamp);
    return "INSERT INTO folders ( name, parentFolderID, location, scanstamp ) VALUES ( ?, ?, ?, ? );";
}

// The parent id 1 stands for the root row, just as in ScanVisitor::addScanRoot. The database reads
// the stamp from currentscan, so that table needs its row beforehand; without one the subquery
// yields NULL.
std::string updateScanRootStatement(std::int64_t folderId) {
    return "UPDATE folders SET parentFolderID = 1, scanstamp=(SELECT scanstamp FROM currentscan) WHERE id=" +
           decimal(folderId) + ";";
}

// The parent's id is looked up by location inside the insert: for "/vst/synths" the row of "/vst"
// is searched. That row must already exist, because an empty subquery yields NULL as the parent.
std::string insertSubFolderStatement(ParameterList& parameters, const fs::path& folder, std::int64_t scanStamp) {
    const fs::path normal(folderLocationText(folder));
    bindText(parameters, 1, folderName(normal));
    bindText(parameters, 2, folderLocationText(normal.parent_path()));
    bindText(parameters, 3, normal.string());
    bindInt64(parameters, 4, scanStamp);
    return "INSERT INTO folders ( name, parentFolderID, location, scanstamp ) VALUES ( ?, ( SELECT id FROM folders "
           "WHERE location = ? ), ?, ? );";
}

// Here the parent's location is bound first and the folder's own last. An update keeps the row's
// id, so plug-in rows that refer to it through folderID still match.
std::string updateFolderParentStatement(ParameterList& parameters, const fs::path& folder, std::int64_t scanStamp) {
    const fs::path normal(folderLocationText(folder));
    bindText(parameters, 1, folderLocationText(normal.parent_path()));
    bindInt64(parameters, 2, scanStamp);
    bindText(parameters, 3, normal.string());
    return "UPDATE folders SET parentFolderID=( SELECT id FROM folders WHERE location = ? ), scanstamp=? WHERE "
           "location = ?;";
}

std::string selectFolderByLocationStatement(ParameterList& parameters, const fs::path& folder) {
    bindText(parameters, 1, folderLocationText(folder));
    return "SELECT * FROM folders WHERE location = ?;";
}

std::string selectFolderByNameStatement(ParameterList& parameters, const std::string& name) {
    bindText(parameters, 1, name);
    return "SELECT * FROM folders WHERE name = ?;";
}

std::string insertRootFolderStatement() {
    return "INSERT INTO folders ( name, parentFolderID, location ) VALUES ( 'root', NULL, '/' )";
}

std::string selectFoldersByLocationsStatement(ParameterList& parameters, const std::set<std::string>& locations) {
    // Without this return the text would hold one placeholder and no value to fill it.
    if (locations.empty()) return "";
    std::string text = "SELECT * FROM folders WHERE location = ?";
    std::uint64_t index = 1;
    for (const auto& location : locations) {
        // The first placeholder is already in the text, so two locations give "location = ? OR
        // location = ?" with the indices 1 and 2.
        if (index > 1) text += " OR location = ?";
        bindText(parameters, index++, location);
    }
    return text + ";";
}

std::string selectSubFoldersStatement(std::int64_t folderId, bool allChildren) {
    return "SELECT * FROM folders WHERE parentFolderID = " + decimal(folderId) +
           (allChildren ? "" : " AND visible = 1") + ";";
}

// Unless withFailed is set, a row whose access is NULL is left out as well, because a comparison
// with NULL is not true.
std::string selectPluginsOfFolderStatement(std::int64_t folderId, bool withFailed) {
    return "SELECT * FROM plugins WHERE folderID=" + decimal(folderId) + (withFailed ? ";" : " AND access <> 2;");
}

// SQLite works through the EXCEPT terms from left to right. With the visible folders 1, 2 below 1
// and 3 below 2, removing the parents leaves 3, which remains only if it has no plug-in of access
// 0 or 1. One run thus finds just the lowest folders; after 3 is made invisible, another run can
// find 2.
std::string folderVisibilityStatement() {
    return "SELECT id FROM folders WHERE visible = 1 EXCEPT SELECT parentFolderId FROM folders WHERE visible = 1 "
           "EXCEPT SELECT folderId FROM plugins WHERE access == 0 OR access == 1;";
}

}  // namespace com::statements
