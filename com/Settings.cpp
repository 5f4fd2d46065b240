/*
 * Holds the plug-in's settings in one Values record under one mutex and exchanges them with a text
 * file of key=value lines. initialize sets the plug-in folder, from which the file paths are
 * built, then load reads the file or looks for conventional folders; save writes the record back.
 * The helpers that take a Values reference do no locking and rely on their caller. The path
 * getters lock the mutex themselves, so they must run before a method takes it.
 */
#include "com/Settings.h"

#include <unistd.h>

#include <boost/algorithm/string/trim.hpp>
#include <boost/filesystem/operations.hpp>

#include <cctype>
#include <cstdlib>
#include <climits>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "com/FolderNesting.h"
#include "com/kexError/KEXError.h"
#include "tarsel/com/DirectoryWalker.h"
#include "tarsel/com/Exception.h"

namespace com {

namespace fs = boost::filesystem;
using tarsel::com::exceptions::IllegalArgumentException;
using tarsel::com::exceptions::IllegalStateException;

namespace {

// These are the names used in the file; getBool, setInt and their like use other spellings, such
// as "fastScan" for "fast_scan".
const char* const keyScanFolder = "in_dir";
const char* const keyWindowWidth = "window_width";
const char* const keyWindowHeight = "window_height";
const char* const keyMaxLogSize = "max_logfile_sizeKB";
const char* const keyFastScan = "fast_scan";
const char* const keyStyle = "style_path";
// apply skips one character after the match, so the delimiter has to stay one character long.
const char* const delimiter = "=";
const char* const baseName = "gridwell";
const char* const confFileName = "gridwell.conf";
const char* const initLogFileName = "init_plug.log";

// A settings file is a few lines; anything this large is not one, and reading it whole would
// only cost the host memory.
constexpr std::uintmax_t largestFile = 1u << 20;

const int defaultWidth = 800;
const int defaultHeight = 600;

/// The value as a decimal integer: leading white space, an optional sign and the leading digits
/// count; 0 when there are none; saturated at the int range on overflow.
int readInt(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    long long magnitude = 0;
    // One more than INT_MAX, because the magnitude of INT_MIN is 2147483648. Capping at each digit
    // keeps the next multiplication far inside long long, however many digits follow:
    // "-99999999999" ends as INT_MIN.
    const long long limit = static_cast<long long>(INT_MAX) + 1;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        magnitude = magnitude * 10 + (text[i] - '0');
        if (magnitude > limit) magnitude = limit;
    }
    const long long value = negative ? -magnitude : magnitude;
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

/// An editor size from the file: no number, an overflow or a size below one pixel (a damaged
/// line) gives the default.
int readSize(const std::string& text, int fallback) {
    const int value = readInt(text);
    // readInt gives INT_MAX on overflow, so that value counts as damage too: "0", "-5" and
    // "99999999999" all give the fallback.
    return value <= 0 || value == INT_MAX ? fallback : value;
}

// The length 3 is needed to include the NUL; without it the string would end before the NUL and
// only the two line breaks would be found.
bool hasLineBreak(const std::string& text) { return text.find_first_of(std::string("\n\r\0", 3)) != std::string::npos; }

/// Adds `folder` (completed against the plug-in folder when relative) to `folders`, false for an
/// empty text, one with a line break, one longer than the system lets a path be and a folder
/// there already; SettingsException when it nests with one of them, all of which `nesting` holds.
bool takeScanFolder(std::set<std::string>& folders, const std::string& pluginFolder, const std::string& folder,
                    FolderNesting& nesting) {
    // PATH_MAX includes the closing NUL, so a text of exactly that length is already too long.
    if (folder.empty() || folder.size() >= PATH_MAX || hasLineBreak(folder)) return false;
    fs::path path(folder);
    if (!path.has_root_directory()) path = fs::path(pluginFolder) / path;
    // The check comes before the insert, so a nested folder throws while the set is still
    // unchanged. The path is completed but not normalized: "vst" under "/opt/g" is stored as
    // "/opt/g/vst".
    nesting.check(path);
    const bool added = folders.insert(path.string()).second;
    if (added) nesting.add(path, path.string());
    return added;
}

// A folder counts as a style when it holds a preview.svg; its path is appended to the caller's
// list, which must outlive the visitor.
struct StyleVisitor : tarsel::com::IWalkerVisitor {
    std::list<std::string>& folders;
    explicit StyleVisitor(std::list<std::string>& folders) : folders(folders) {}
    bool visitDirectory(const fs::path&) override { return true; }
    void visitFile(const fs::path& path) override {
        if (path.filename() == "preview.svg") folders.push_back(path.parent_path().string());
    }
};

// Function statics are built on first use, so a sink can be set even while other static objects
// are being constructed.
std::mutex& sinkMutex() {
    static std::mutex mutex;
    return mutex;
}
std::function<void(const std::string&)>& homeFolderSink() {
    static std::function<void(const std::string&)> sink;
    return sink;
}

[[noreturn]] void unknownKey(const std::string& key) {
    TARSEL_THROW(IllegalStateException, "Key: " + key + " not found.");
}

}  // namespace

void buildVersionText(std::string& out) {
    std::ostringstream text;
    text << 1 << "." << 0 << "." << 54 << "."
         << "151"
         << " - "
         << "x86_64"
         << " - "
         << "GLINT";
    out = text.str();
}

// ---- the process's settings ---------------------------------------------------------------------

Settings& Settings::instance() {
    static Settings settings;
    return settings;
}

void Settings::initialize(const std::string& pluginFolder) {
    Settings& settings = instance();
    try {
        settings.init(pluginFolder);
    } catch (const std::exception& failure) {
        // The instance is made all the same, with the settings it had (the defaults at first).
        std::cerr << "Gridwell: the settings were not read: " << failure.what() << '\n';
    }
    // The sink is copied under the lock and called outside it, so it may set another sink itself.
    // It is called even when reading the file failed, since init stores the folder before it
    // loads.
    std::function<void(const std::string&)> sink;
    {
        std::lock_guard<std::mutex> lock(sinkMutex());
        sink = homeFolderSink();
    }
    if (sink) sink(pluginFolder);
}

void Settings::setHomeFolderSink(std::function<void(const std::string&)> sink) {
    std::lock_guard<std::mutex> lock(sinkMutex());
    homeFolderSink() = std::move(sink);
}

Settings::Settings() = default;

// The lock ends before load, which takes the same mutex; one thread must not lock a std::mutex
// twice. The plug-in folder has to be set first because load finds the file through it.
void Settings::init(const std::string& pluginFolder) {
    {
        std::lock_guard<std::mutex> lock(mutex);
        values.pluginFolder = pluginFolder;
        std::string name = baseName;
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        values.databaseFileName = name + "_plugin_db_dump";
    }
    load();
}

// ---- the file -----------------------------------------------------------------------------------

void Settings::load() {
    const std::string path = getConfPath();
    boost::system::error_code error;
    const fs::file_status status = fs::status(path, error);
    if (status.type() == fs::file_not_found) {
        std::lock_guard<std::mutex> lock(mutex);
        takeConventionalFolders(values);
        return;
    }
    const std::string refused = "access to [" + path + "] failed. (check protection)";
    // Opening a pipe could block and a directory holds no lines, so only a regular file is read.
    if (status.type() != fs::regular_file) TARSEL_THROW(IllegalStateException, refused);
    std::ifstream in(path, std::ios::binary);
    if (!in) TARSEL_THROW(IllegalStateException, refused);
    // Read no more than a settings file can hold, whatever the size said a moment ago.
    std::string text(largestFile + 1, '\0');
    // The buffer has one byte more than allowed, which tells a file of exactly 1048576 bytes
    // (accepted) from a larger one. Reaching the end early sets the fail bit but not the bad bit,
    // and gcount then gives the real length.
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    if (in.bad()) TARSEL_THROW(IllegalStateException, refused);
    text.resize(static_cast<std::size_t>(in.gcount()));
    if (text.size() > largestFile) {
        std::cerr << "Gridwell: " << path << " is too large to be a settings file; it was not read.\n";
        return;
    }
    std::lock_guard<std::mutex> lock(mutex);
    if (!apply(values, text)) takeConventionalFolders(values);
}

void Settings::takeConventionalFolders(Values& values) {
    // Folders already set are kept; this also means that the nesting built below can start empty.
    if (!values.scanFolders.empty()) return;
    std::vector<std::string> candidates;
    // A non-empty VST_PATH replaces the built-in list. "/a::/b" gives "/a" and "/b"; dropping the
    // empty part also keeps candidate.front() below valid.
    const char* listed = std::getenv("VST_PATH");
    if (listed && *listed) {
        std::istringstream parts(listed);
        std::string part;
        while (std::getline(parts, part, ':'))
            if (!part.empty()) candidates.push_back(part);
    } else {
        const char* home = std::getenv("HOME");
        if (home && *home == '/') {
            candidates.push_back(std::string(home) + "/.vst");
            candidates.push_back(std::string(home) + "/.lxvst");
        }
        for (const char* system : {"/usr/local/lib/vst", "/usr/local/lib/lxvst", "/usr/lib/vst", "/usr/lib/lxvst",
                                   "/usr/lib/x86_64-linux-gnu/vst"})
            candidates.emplace_back(system);
    }
    FolderNesting nesting;
    for (const auto& candidate : candidates) {
        boost::system::error_code error;
        // Only absolute folders: a relative one would be taken inside the plug-in's folder.
        if (candidate.front() != '/' || !fs::is_directory(candidate, error)) continue;
        try {
            takeScanFolder(values.scanFolders, values.pluginFolder, candidate, nesting);
        } catch (const kexError::SettingsException&) {
            // Nested with one taken before: that one covers it.
        }
    }
}

bool Settings::apply(Values& values, const std::string& text) {
    bool listsFolders = false;
    FolderNesting nesting;
    // Folders from an earlier load or addScanFolder stay, so the new lines are checked against
    // them too.
    for (const auto& known : values.scanFolders) nesting.add(known, known);
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        // Trimming also removes the carriage return of files with CRLF line ends.
        boost::algorithm::trim(line);
        if (line.empty() || line.front() == '#') continue;
        // Only the first "=" separates, so "in_dir = /a=b" gives the folder "/a=b".
        const std::size_t at = line.find(delimiter);
        if (at == std::string::npos) continue;
        std::string key = line.substr(0, at);
        std::string value = line.substr(at + 1);
        boost::algorithm::trim(key);
        boost::algorithm::trim(value);
        if (value.empty()) continue;
        if (key == keyScanFolder) {
            // Set before the folder is judged: a file whose in_dir lines were all refused still
            // counts as listing folders, and load then adds no conventional ones.
            listsFolders = true;
            try {
                takeScanFolder(values.scanFolders, values.pluginFolder, value, nesting);
            } catch (const kexError::SettingsException&) {
                // A folder nested with one read before is left out.
            }
        } else if (key == keyWindowWidth) {
            values.editorWidth = readSize(value, defaultWidth);
        } else if (key == keyWindowHeight) {
            values.editorHeight = readSize(value, defaultHeight);
        } else if (key == keyMaxLogSize) {
            // The file counts in units of 1000 bytes. The product is formed in long long: 500
            // gives 500000, while 3000000 gives 3000000000, which exceeds INT_MAX and is dropped.
            const long long bytes = static_cast<long long>(readInt(value)) * 1000;
            // A size that is negative or does not fit is damage: the line is left out.
            if (bytes >= 0 && bytes <= INT_MAX) values.maxLogSize = static_cast<int>(bytes);
        } else if (key == keyFastScan) {
            // Only the number 1 turns it on; "true" has no leading digits, reads as 0 and turns it
            // off.
            values.fastScan = readInt(value) == 1;
        } else if (key == keyStyle) {
            values.style = value;
        }
    }
    return listsFolders;
}

void Settings::save() {
    const std::string path = getConfPath();
    std::string text;
    {
        std::lock_guard<std::mutex> lock(mutex);
        // The text is gathered in memory under the lock and written to disk after its release, so
        // a slow disk does not hold up the getters. The last line gets no line feed.
        const auto line = [&text](const char* key, const std::string& value, bool last = false) {
            text.append(key).append(delimiter).append(value);
            if (!last) text.push_back('\n');
        };
        for (const auto& folder : values.scanFolders) line(keyScanFolder, folder);
        line(keyWindowWidth, std::to_string(values.editorWidth));
        line(keyWindowHeight, std::to_string(values.editorHeight));
        line(keyMaxLogSize, std::to_string(values.maxLogSize / 1000));
        line(keyFastScan, values.fastScan ? "1" : "0");
        line(keyStyle, values.style, true);
    }
    const std::string refused = "writing to [" + path + "] failed. (check protection)";
    // A file the user made read-only stays as it is.
    if (::access(path.c_str(), F_OK) == 0 && ::access(path.c_str(), W_OK) != 0)
        TARSEL_THROW(IllegalStateException, refused);
    // Written beside and renamed over the file: a crash or a full disk while writing leaves the
    // old settings, and another process reading meanwhile sees the old or the new file whole.
    const std::string written = path + ".new";
    bool complete = false;
    {
        std::ofstream out(written, std::ios::binary | std::ios::trunc);
        if (out) {
            out << text;
            // Flushing brings write errors into the stream state before it is tested; the
            // destructor would drop them. The enclosing block closes the file before the rename.
            out.flush();
            complete = static_cast<bool>(out);
        }
    }
    // An incomplete file is never renamed; either failure removes it and leaves the old settings
    // in place.
    if (!complete || std::rename(written.c_str(), path.c_str()) != 0) {
        std::remove(written.c_str());
        TARSEL_THROW(IllegalStateException, refused);
    }
}

// ---- values by key ------------------------------------------------------------------------------

bool Settings::getBool(const std::string& key) const {
    if (key != "fastScan") unknownKey(key);
    std::lock_guard<std::mutex> lock(mutex);
    return values.fastScan;
}

void Settings::setBool(const std::string& key, bool value) {
    if (key != "fastScan") unknownKey(key);
    std::lock_guard<std::mutex> lock(mutex);
    values.fastScan = value;
}

std::string Settings::getString(const std::string& key) const {
    if (key != "version") unknownKey(key);
    return getVersionString();
}

void Settings::setString(const std::string& key, const std::string& value) {
    if (key != "style") unknownKey(key);
    // The style is written back as one line of the file.
    if (hasLineBreak(value)) TARSEL_THROW(IllegalArgumentException, "a style name holds a line break.");
    std::lock_guard<std::mutex> lock(mutex);
    values.style = value;
}

int Settings::getInt(const std::string& key) const {
    std::lock_guard<std::mutex> lock(mutex);
    if (key == "editorWidth") return values.editorWidth;
    if (key == "editorHeight") return values.editorHeight;
    unknownKey(key);
}

void Settings::setInt(const std::string& key, int value) {
    std::lock_guard<std::mutex> lock(mutex);
    if (key == "editorWidth")
        values.editorWidth = value;
    else if (key == "editorHeight")
        values.editorHeight = value;
    else
        unknownKey(key);
}

// ---- getters ------------------------------------------------------------------------------------

std::string Settings::getStyle() const {
    std::lock_guard<std::mutex> lock(mutex);
    return values.style;
}

std::string Settings::getStylesFolder() const { return getPluginFolder() + "/styles"; }

std::string Settings::getStylePath() const {
    const std::string style = getStyle();
    // The style can come straight from the file, where apply does not check it. "." and ".." need
    // their own test because they contain no separator, while "../x" is caught by its slash.
    bool plain = !style.empty() && style != "." && style != "..";
    for (char c : style)
        if (c == '/' || c == '\\' || c == '\0') plain = false;
    if (!plain) throw std::runtime_error("the style \"" + style + "\" is no folder name of the styles folder");
    return getStylesFolder() + "/" + style;
}

void Settings::getStyleFolders(std::list<std::string>& folders) const {
    StyleVisitor visitor(folders);
    try {
        tarsel::com::walkDirectory(getStylesFolder(), visitor, nullptr);
    } catch (const fs::filesystem_error&) {
        // "styles" is no folder: there are no styles.
    }
}

std::string Settings::getVersionString() {
    static const std::string text = [] {
        std::string built;
        buildVersionText(built);
        return built;
    }();
    return text;
}

// A relative plug-in folder is resolved against the current working directory. getPluginFolder
// locks the mutex, so the caller must not hold it.
std::string Settings::inPluginFolder(const std::string& name) const {
    return fs::absolute(fs::path(getPluginFolder() + "/" + name)).string();
}

std::string Settings::getDatabasePath() const {
    std::string name;
    {
        // The name is copied in its own block because inPluginFolder locks the mutex again.
        std::lock_guard<std::mutex> lock(mutex);
        name = values.databaseFileName;
    }
    return inPluginFolder(name);
}

std::string Settings::getConfPath() const { return inPluginFolder(confFileName); }

std::string Settings::getInitLogPath() const { return inPluginFolder(initLogFileName); }

std::string Settings::getInitScriptPath() const {
    std::string name = "scripts/";
    name.append(baseName).append("-init.lua");
    return inPluginFolder(name);
}

std::string Settings::getPluginFolder() const {
    std::lock_guard<std::mutex> lock(mutex);
    return values.pluginFolder;
}

std::set<std::string> Settings::getScanFolders() const {
    // A copy is returned, so the caller can walk it while another thread changes the folders.
    std::lock_guard<std::mutex> lock(mutex);
    return values.scanFolders;
}

int Settings::getMaxLogSize() const {
    std::lock_guard<std::mutex> lock(mutex);
    return values.maxLogSize;
}

// ---- folders ------------------------------------------------------------------------------------

bool Settings::addScanFolder(const std::string& folder) {
    std::lock_guard<std::mutex> lock(mutex);
    return addScanFolder(values, folder);
}

bool Settings::addScanFolder(Values& values, const std::string& folder) {
    // The nesting is rebuilt from the set on each call, so no second record has to follow
    // removals.
    FolderNesting nesting;
    for (const auto& known : values.scanFolders) nesting.add(known, known);
    return takeScanFolder(values.scanFolders, values.pluginFolder, folder, nesting);
}

bool Settings::removeScanFolder(const std::string& folder) {
    std::lock_guard<std::mutex> lock(mutex);
    // The text must equal the stored form: with "/opt/g" as the plug-in folder, a folder added as
    // "vst" is removed as "/opt/g/vst".
    return values.scanFolders.erase(folder) != 0;
}

}  // namespace com
