/*
 * Ties a fixed table of image names and resource ids to the module's resources and answers image
 * lookups from there first. `init` walks the table and hands each entry through a free function
 * back to the singleton, so embedded names depend on `init` having run.
 */
#include "gui/GridwellResourceManager.h"

#include <loki/Singleton.h>

#include "com/Settings.h"

namespace gwl {

namespace {

// `name` is the whole lookup key, folder and extension included: "images/knob.png" goes in with id
// 340.
struct EmbeddedImage {
    const char* name;
    int id;
};

// Every image of the plug-in with its resource id (resources/resources.list lists the files).
const EmbeddedImage embeddedImages[] = {
    {"images/entry.png", 210},
    {"images/logo.png", 220},
    {"images/plugin.png", 230},
    {"images/e.png", 240},
    {"images/glint-floor.png", 250},
    {"images/midiReceiver.png", 260},
    {"images/volume_node.png", 270},
    {"images/folder.png", 280},
    {"images/adsr_trigger.png", 290},
    {"images/processor.png", 300},
    {"images/step_adapter.png", 310},
    {"images/channel_split.png", 320},
    {"images/exit.png", 330},
    {"images/knob.png", 340},
    {"images/bkgrey.png", 350},
    {"images/peak_tracker.png", 360},
    {"images/warning_icon.png", 370},
    {"images/plus.png", 380},
    {"images/hfolder.png", 390},
    {"images/packet.png", 400},
    {"images/iplug.png", 410},
    {"images/oSwitch.png", 420},
    {"images/vstPlugNode.png", 430},
    {"images/inf_icon.png", 440},
    {"images/remoteChReceiver.png", 450},
};

}  // namespace

GridwellResourceManager& GridwellResourceManager::instance() {
    return Loki::SingletonHolder<GridwellResourceManager, Loki::CreateUsingNew>::Instance();
}

GridwellResourceManager::GridwellResourceManager()
    : resources(&tarsel::glint::Win32IntResourceManager::getInstance()) {}

void GridwellResourceManager::init(tarsel::com::ModuleHandle module) {
    // The module must be set before the registration, which reads the images from it. If an image
    // throws, the home folder sink below is not installed.
    resources->setHInstance(module);
    registerEmbeddedImages(registerEmbeddedImage);
    com::Settings::setHomeFolderSink([](const std::string& folder) {
        // The shared file manager and this one are separate objects, so each needs the folder.
        tarsel::glint::FileResourceManager::getInstance().setHomeDir(folder);
        GridwellResourceManager::instance().setHomeDir(folder);
    });
}

std::shared_ptr<tarsel::glint::ISurface> GridwellResourceManager::getImage(const std::string& name) {
    // An embedded image wins over one of the same name in the base class.
    if (auto embedded = resources->getImage(name)) return embedded;
    // The names that the look and feel gives the embedded images ("Volume.image").
    return FileResourceManager::getImage(name);
}

void registerEmbeddedImages(const std::function<void(const std::string& name, int id)>& registerImage) {
    for (const auto& image : embeddedImages) registerImage(image.name, image.id);
}

void registerEmbeddedImage(const std::string& name, int id) {
    // Registers with the singleton, whichever object `init` was called on.
    GridwellResourceManager::instance().resources->registerImageResource(name, id);
}

}  // namespace gwl
