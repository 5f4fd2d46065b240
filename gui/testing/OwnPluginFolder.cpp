#include "gui/testing/OwnPluginFolder.h"

#include <fstream>

namespace gwl::gui::testkit {

namespace fs = std::filesystem;

OwnPluginFolder::OwnPluginFolder(const std::string& name) : folder(name) {
    const fs::path built = fs::path(GRIDWELL_BINARY_DIR) / "main" / "gridwellEffect.so";
    if (!fs::exists(built)) return;
    const fs::path home = folder.path / "plugin";
    fs::create_directories(home / "scripts");
    fs::copy_file(built, home / "gridwellEffect.so");
    fs::create_directory_symlink(fs::path(GRIDWELL_SOURCE_DIR) / "styles", home / "styles");
    pluginFile = home / "gridwellEffect.so";
}

void OwnPluginFolder::writeStartupScript(const std::string& text) const {
    const fs::path script = pluginFile.parent_path() / "scripts" / "gridwell-init.lua";
    if (text.empty()) {
        fs::remove(script);
        return;
    }
    std::ofstream out(script);
    out << text;
}

}  // namespace gwl::gui::testkit
