#include "gui/GridwellInstanceFactory.h"

namespace gwl::gui {

InstanceServices& instanceServices() {
    static InstanceServices services;
    return services;
}

void showInstanceFailure(const std::string& text) { com::showMessageBox("Error", text, 2); }

}  // namespace gwl::gui
