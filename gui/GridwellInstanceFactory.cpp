#include "gui/GridwellInstanceFactory.h"

#include "gui/GridwellResourceManager.h"
#include "gui/components/interprocess/WindowSession.h"
#include "tarsel/com/EmbeddedResource.h"

namespace gwl::gui {

InstanceServices& instanceServices() {
    static InstanceServices services;
    return services;
}

void initEmbeddedImages() {
    GridwellResourceManager& manager = GridwellResourceManager::instance();
    manager.init(tarsel::com::resources::plugin());
    tarsel::glint::components::setResourceManager(&manager);
}

void registerProcessServices() { components::interprocess::registerWindowSessions(); }

void showInstanceFailure(const std::string& text) { com::showMessageBox("Error", text, 2); }

}  // namespace gwl::gui
