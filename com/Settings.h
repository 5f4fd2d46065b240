// The user's settings of the plug-in and the places of its files. One object per process, shared
// by every instance; its file "gridwell.conf" lies in the plug-in folder and is shared by every
// process that loads the plug-in from there. The file is read again at each instance creation and
// written when the user applies the setup window.
//
// Threads: instance creation, the setup window and the editor use the settings on the GUI thread,
// a scan reads the folders and paths from its own thread; every field is guarded by one mutex,
// held to copy or change values and for the folder checks of adding a folder, never while the
// file is read or written.
#pragma once

#include <functional>
#include <list>
#include <mutex>
#include <set>
#include <string>

namespace com {

/// Writes the plug-in's version text ("1.0.54.151 - x86_64 - GLINT") into `out`.
void buildVersionText(std::string& out);

class Settings {
public:
    /// The settings of the process, created with the defaults on first use.
    static Settings& instance();

    /// `instance`, then `init`(folder), then hands the folder to the installed home-folder sink
    /// (the drawing layer's file resources). A settings file that cannot be read is reported once
    /// on standard error and the values stay as they were: instance creation goes on.
    static void initialize(const std::string& pluginFolder);

    /// Called by `initialize` with the plug-in folder; the layer that keeps file resources
    /// installs it (an empty function removes it).
    static void setHomeFolderSink(std::function<void(const std::string&)> sink);

    /// A settings object with the defaults; the process uses `instance`.
    Settings();
    Settings(const Settings&) = delete;
    Settings& operator=(const Settings&) = delete;

    /// Sets the plug-in folder and the database file name, then loads the file of that folder.
    void init(const std::string& pluginFolder);
    /// Reads the settings file onto the current values: keys the file lacks keep their values and
    /// folders are only added. No file: nothing changes. A path that exists but cannot be read
    /// throws IllegalStateException "access to [<path>] failed. (check protection)". A file too
    /// large to be a settings file is left unread (reported on standard error).
    void load();
    /// Writes the settings file (replacing it as a whole, so readers never see half a file).
    /// Throws IllegalStateException "writing to [<path>] failed. (check protection)".
    void save();

    // Values by key (not the file's keys); an unknown key throws IllegalStateException
    // "Key: <key> not found.".
    bool getBool(const std::string& key) const;                        // "fastScan"
    void setBool(const std::string& key, bool value);                  // "fastScan"
    std::string getString(const std::string& key) const;               // "version"
    void setString(const std::string& key, const std::string& value);  // "style"
    int getInt(const std::string& key) const;                          // "editorWidth", "editorHeight"
    void setInt(const std::string& key, int value);                    // "editorWidth", "editorHeight"

    std::string getStyle() const;
    /// pluginFolder + "/styles".
    std::string getStylesFolder() const;
    /// The styles folder + "/" + style. Throws `std::runtime_error` when the style name is no plain
    /// folder name (empty, ".", "..", or holding a path separator or NUL): nothing outside the
    /// styles folder is ever read as a style.
    std::string getStylePath() const;
    /// Appends every folder below the styles folder, at any depth, that holds a "preview.svg".
    void getStyleFolders(std::list<std::string>& folders) const;
    static std::string getVersionString();
    std::string getDatabasePath() const;
    std::string getConfPath() const;
    std::string getInitLogPath() const;
    std::string getInitScriptPath() const;

    std::string getPluginFolder() const;
    /// The folders to scan, sorted by byte value.
    std::set<std::string> getScanFolders() const;
    /// Maximum size of a log in bytes.
    int getMaxLogSize() const;

    /// Adds a folder to scan, completed against the plug-in folder when relative. False for an
    /// empty text, a text holding a line break or NUL (it could not be written back as one line),
    /// a text longer than the system lets a path be and a folder already there; throws
    /// SettingsException "<path> is subfolder of <f>" or "<path> is parent folder of <f>" when it
    /// nests with a folder already there.
    bool addScanFolder(const std::string& folder);
    /// Removes exactly that text; true when it was there.
    bool removeScanFolder(const std::string& folder);

private:
    struct Values {
        std::string pluginFolder;
        std::set<std::string> scanFolders;
        std::string databaseFileName = "gridwell_plugin_db_dump";
        std::string style = "default";
        bool fastScan = true;
        int editorWidth = 800;
        int editorHeight = 600;
        int maxLogSize = 2'000'000;
    };

    /// Applies the text of a settings file onto `values`; whether it had an "in_dir" line.
    static bool apply(Values& values, const std::string& text);
    /// A first run (no folder set and none in the file): the Linux VST folders that exist, in
    /// their conventional order: those of VST_PATH (colon-separated), else ~/.vst, ~/.lxvst,
    /// /usr/local/lib/vst, /usr/local/lib/lxvst, /usr/lib/vst, /usr/lib/lxvst and
    /// /usr/lib/x86_64-linux-gnu/vst. A folder nested with one taken before is left out.
    static void takeConventionalFolders(Values& values);
    static bool addScanFolder(Values& values, const std::string& folder);
    std::string inPluginFolder(const std::string& name) const;

    mutable std::mutex mutex;  // guards `values`
    Values values;
};

}  // namespace com
