/*
 * Fills a style folder inside a temporary plug-in folder, then points the process-wide settings
 * and the parallax property at the rig's values until the destructor runs.
 */
#include "gui/testing/CircuitViewRig.h"

#include <fstream>
#include <random>

#include "com/Settings.h"
#include "tarsel/glint/components/ui/UIManager.h"

namespace gwl::gui::testkit {

namespace fs = std::filesystem;

std::string CircuitViewRig::ourBackgroundPath() { return std::string(GRIDWELL_SOURCE_DIR) + "/styles/default/bg.svg"; }

CircuitViewRig::CircuitViewRig(Background background, const std::string& text, double parallax,
                               const std::string& styleName) {
    const fs::path style = pluginFolder / "styles" / "default";
    fs::create_directories(style);
    if (background == Background::Ours) fs::copy_file(ourBackgroundPath(), style / "bg.svg");
    // The stream is a temporary, so the file is written and closed before the settings are pointed
    // at the folder.
    if (background == Background::Text) std::ofstream(style / "bg.svg") << text;
    com::Settings& settings = com::Settings::instance();
    // Read before init() and setString() change the settings, since the destructor puts this name
    // back.
    previousStyle = settings.getStyle();
    settings.init(pluginFolder.path.string());
    settings.setString("style", styleName);
    auto& ui = tarsel::glint::components::ui::UIManager::getInstance();
    ui.putProperty(components::GwlCircuidView::PARALLAX_KEY, parallax);
}

// The body runs before the members go, so the temporary folder still exists while the style name
// changes back.
CircuitViewRig::~CircuitViewRig() {
    com::Settings::instance().setString("style", previousStyle);
    tarsel::glint::components::ui::UIManager::reset();
}

std::shared_ptr<components::GwlCircuidView> CircuitViewRig::makeView() { return components::GwlCircuidView::create(); }

}  // namespace gwl::gui::testkit
