/*
 * Fills the style folder inside the circuit view rig's own folder with skins copied from the
 * source tree, and reads or writes single skins as "<typeId>.svg". The source folder is fixed at
 * build time through GRIDWELL_SOURCE_DIR.
 */
#include "gui/testing/SkinRig.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace gwl::gui::testkit {

namespace fs = std::filesystem;

SkinRig::SkinRig(Skins skins) {
    if (skins == Skins::Ours) copyOurStyle(styleFolder());
}

void SkinRig::copyOurStyle(const fs::path& into) {
    for (const fs::directory_entry& entry : fs::directory_iterator(ourStyleFolder())) {
        const fs::path target = into / entry.path().filename();
        // Skipping names already present keeps a skin the test wrote earlier, and copy_file would
        // throw on an existing target. Subfolders are not copied.
        if (entry.is_regular_file() && !fs::exists(target)) fs::copy_file(entry.path(), target);
    }
}

fs::path SkinRig::styleFolder() const { return view.folder() / "styles" / "default"; }

void SkinRig::writeSkin(const std::string& typeId, const std::string& text) const {
    std::ofstream(styleFolder() / (typeId + ".svg")) << text;
}

fs::path SkinRig::ourStyleFolder() { return fs::path(GRIDWELL_SOURCE_DIR) / "styles" / "default"; }

std::string SkinRig::ourSkin(const std::string& typeId) {
    std::ifstream in(ourStyleFolder() / (typeId + ".svg"));
    if (!in) throw std::runtime_error("no skin of our own for " + typeId);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace gwl::gui::testkit
