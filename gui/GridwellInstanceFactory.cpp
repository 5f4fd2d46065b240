#include "gui/GridwellInstanceFactory.h"

#include <iostream>

#include "gui/GridwellResourceManager.h"
#include "gui/components/GwlScriptPluginEditor.h"
#include "gui/components/interprocess/WindowSession.h"
#include "tarsel/com/EmbeddedResource.h"
#include "tarsel/glint/FileResourceManager.h"
#include "tarsel/glint/svg/Image.h"

namespace gwl::gui {

InstanceServices& instanceServices() {
    static InstanceServices services;
    return services;
}

void initEmbeddedImages() {
    GridwellResourceManager& manager = GridwellResourceManager::instance();
    manager.init(tarsel::com::resources::plugin());
    // The skins of the style folders are SVG files: both file managers draw them.
    tarsel::glint::svg::installSvgImageLoader(manager);
    tarsel::glint::svg::installSvgImageLoader(tarsel::glint::FileResourceManager::getInstance());
    tarsel::glint::components::setResourceManager(&manager);
}

void registerProcessServices() {
    components::interprocess::registerWindowSessions();
    components::GwlScriptPluginEditor::registerWithScriptPlugins();
}

void showInstanceFailure(const std::string& text) {
    // The host makes instances on its own thread, which must not wait for a person.
    std::cerr << ("Gridwell: " + text + "\n") << std::flush;
}

}  // namespace gwl::gui
