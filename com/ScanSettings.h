// What the plug-in collection reads of the user's settings: where its files lie, the folders to
// scan and whether scans are fast. The settings object of the plug-in provides it; tests install
// their own.
#pragma once

#include <functional>
#include <memory>
#include <set>
#include <string>

namespace com {

class IScanSettings {
public:
    virtual ~IScanSettings() = default;
    /// The plug-in's own folder; relative scan folders are taken below it.
    virtual std::string getPluginFolder() = 0;
    /// The folders to scan, as the user chose them, in sorted order.
    virtual std::set<std::string> getScanFolders() = 0;
    /// The "fastScan" flag: record new and changed files without loading them.
    virtual bool getFastScan() = 0;
    /// The absolute path of the plug-in database file.
    virtual std::string getDatabasePath() = 0;
    /// The absolute path of the scan guard file.
    virtual std::string getInitLogPath() = 0;
};

using ScanSettingsSource = std::function<std::shared_ptr<IScanSettings>()>;

/// Installs where the settings come from (an empty source removes it).
void setScanSettingsSource(ScanSettingsSource source);

/// The settings of the installed source. Throws tarsel::com::exceptions::IllegalStateException
/// when there is no source or it gives none.
std::shared_ptr<IScanSettings> getScanSettings();

}  // namespace com
