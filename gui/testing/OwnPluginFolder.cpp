/*
 * Lays out a private plug-in folder inside a temporary folder and clears out those that dead test
 * processes left. The process id written into each folder is what lets a later run tell a dead
 * owner from a live one.
 */
#include "gui/testing/OwnPluginFolder.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <system_error>

namespace gwl::gui::testkit {

namespace fs = std::filesystem;

namespace {

constexpr const char* ownerFile = "owner.pid";

/// Whether the folder was left by a process that is gone: its owner file names a process that no
/// longer runs, or it has none (folders of older builds) and is older than any test run.
bool isLeftBehind(const fs::path& candidate) {
    std::ifstream in(candidate / ownerFile);
    long pid = 0;
    // Signal 0 only probes. ESRCH means no such process; any other failure, such as EPERM, counts
    // as still running. The check for a positive id keeps kill from addressing process groups.
    if (in >> pid) return pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
    std::error_code error;
    const auto changed = fs::last_write_time(candidate, error);
    return !error && fs::file_time_type::clock::now() - changed > std::chrono::hours(2);
}

void removeLeftBehind(const fs::path& own, const std::string& name) {
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(own.parent_path(), error)) {
        const std::string base = entry.path().filename().string();
        // Matches the name, a dash and six more characters: for "host" that is 11 in all, so
        // "host-extra-abc123" is left alone.
        if (entry.path() == own || base.rfind(name + "-", 0) != 0 || base.size() != name.size() + 7) continue;
        if (entry.is_directory(error) && isLeftBehind(entry.path())) fs::remove_all(entry.path(), error);
    }
}

}  // namespace

OwnPluginFolder::OwnPluginFolder(const std::string& name) : folder(name) {
    // Written before the clean-up; until then the folder's recent write time protects it from
    // other processes.
    std::ofstream(folder.path / ownerFile) << ::getpid() << '\n';
    removeLeftBehind(folder.path, name);
    const fs::path built = fs::path(GRIDWELL_BINARY_DIR) / "main" / "gridwellEffect.so";
    // pluginFile stays empty, which makes available() false.
    if (!fs::exists(built)) return;
    const fs::path home = folder.path / "plugin";
    fs::create_directories(home / "scripts");
    fs::copy_file(built, home / "gridwellEffect.so");
    fs::create_directory_symlink(fs::path(GRIDWELL_SOURCE_DIR) / "styles", home / "styles");
    pluginFile = home / "gridwellEffect.so";
}

void OwnPluginFolder::writeStartupScript(const std::string& text) const {
    // Needs available() to be true, since the path is derived from pluginFile.
    const fs::path script = pluginFile.parent_path() / "scripts" / "gridwell-init.lua";
    if (text.empty()) {
        fs::remove(script);
        return;
    }
    std::ofstream out(script);
    out << text;
}

}  // namespace gwl::gui::testkit
