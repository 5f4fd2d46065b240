// The statements of the plug-in database. Each builder returns the statement text and appends
// its values, in placeholder order, to the list it is given: every text from outside the program
// (locations, names) travels as a bound value; only numbers of the program's own (row ids) are
// written into a text.
#pragma once

#include <cstdint>
#include <set>
#include <string>

#include <boost/filesystem/path.hpp>

#include "tarsel/cpsqlite/Parameter.h"

namespace com::statements {

using tarsel::cpsqlite::ParameterList;

/// The one form in which folder paths are stored and compared: lexically normal, without
/// trailing "/" (the root stays "/").
std::string folderLocationText(const boost::filesystem::path& folder);

std::string selectPluginByUidStatement(ParameterList& parameters, std::int32_t uid);
std::string selectPluginByNameStatement(ParameterList& parameters, const std::string& name);
std::string selectPluginByLocationStatement(ParameterList& parameters, const std::string& location);
std::string insertPluginStatement(ParameterList& parameters, const std::string& location, const std::string& name,
                                  std::int64_t folderId, std::int32_t access, std::int64_t timestamp,
                                  std::int64_t scanStamp, std::int32_t uid, std::int32_t pluginType,
                                  std::int32_t isSynth);
std::string updatePluginStatement(ParameterList& parameters, const std::string& name, std::int32_t access,
                                  std::int64_t timestamp, std::int64_t scanStamp, std::int32_t uid,
                                  std::int32_t pluginType, std::int32_t isSynth, const std::string& location);
std::string updateScanstampStatement(ParameterList& parameters, std::int64_t scanStamp, const std::string& location);
std::string insertHistoryStatement(ParameterList& parameters, std::int32_t pluginId, std::int64_t time);
/// The history's own time is the column "historytime", apart from the plug-in row's "timestamp".
std::string selectHistoryStatement();
std::string selectFavouritesStatement();
/// Counts the plug-in rows of one access value (0, 1 or 2).
std::string countPluginsStatement(std::int32_t access);
std::string insertFolderStatement(ParameterList& parameters, const boost::filesystem::path& folder,
                                  std::int64_t parentId, std::int64_t scanStamp);
/// Hangs an existing folder row directly below the root, with the stamp of the current scan.
std::string updateScanRootStatement(std::int64_t folderId);
std::string insertSubFolderStatement(ParameterList& parameters, const boost::filesystem::path& folder,
                                     std::int64_t scanStamp);
std::string updateFolderParentStatement(ParameterList& parameters, const boost::filesystem::path& folder,
                                        std::int64_t scanStamp);
std::string selectFolderByLocationStatement(ParameterList& parameters, const boost::filesystem::path& folder);
std::string selectFolderByNameStatement(ParameterList& parameters, const std::string& name);
std::string insertRootFolderStatement();
/// The folder rows of the given locations; "" for an empty set.
std::string selectFoldersByLocationsStatement(ParameterList& parameters, const std::set<std::string>& locations);
std::string selectSubFoldersStatement(std::int64_t folderId, bool allChildren);
std::string selectPluginsOfFolderStatement(std::int64_t folderId, bool withFailed);
/// The visible folders that lead to no visible subfolder and hold no plug-in of access 0 or 1.
std::string folderVisibilityStatement();

}  // namespace com::statements
