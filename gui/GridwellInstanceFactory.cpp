#include "gui/GridwellInstanceFactory.h"

#include <future>
#include <iostream>
#include <memory>

#include "gui/GridwellResourceManager.h"
#include "gui/components/GwlScriptPluginEditor.h"
#include "gui/components/interprocess/WindowSession.h"
#include "tarsel/com/EmbeddedResource.h"
#include "tarsel/glint/FileResourceManager.h"
#include "tarsel/glint/components/windowImpl/Win32WindowToolkit.h"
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

namespace {
void deleteEffect(AudioEffect* effect) {
    try {
        delete effect;
    } catch (const std::exception& e) {
        std::cerr << (std::string("Gridwell: closing the instance failed: ") + e.what() + "\n") << std::flush;
    } catch (...) {
        std::cerr << "Gridwell: closing the instance failed.\n" << std::flush;
    }
}
}  // namespace

void endInstance(AudioEffect* effect, processing::GridwellPlug& plug) {
    // The GUI thread goes on while this instance ends there: this owner lets go only here, so
    // that the last instance's close returns once the thread has ended and the module may go.
    auto* editor = dynamic_cast<GridwellEditor*>(effect->getEditor());
    std::shared_ptr<void> guiThread = editor ? editor->getGuiThreadOwner() : nullptr;
    // Nothing of the instance may wait for a person while it ends.
    plug.cancelDialogs();
    auto& toolkit = tarsel::glint::components::getWindowToolkit();
    auto* own = dynamic_cast<tarsel::glint::components::Win32WindowToolkit*>(&toolkit);
    if (!own || toolkit.mayTouchWindowsHere()) {
        deleteEffect(effect);
        return;
    }
    struct Ending {
        std::promise<void> started, deleted;
    };
    auto ending = std::make_shared<Ending>();
    std::future<void> started = ending->started.get_future(), deleted = ending->deleted.get_future();
    own->getGuiLoop().postOutermost([effect, ending] {
        ending->started.set_value();
        deleteEffect(effect);
        ending->deleted.set_value();
    });
    // The host waits for what the instance's end costs, not for what the GUI thread is busy with.
    if (started.wait_for(endWait) == std::future_status::ready) {
        deleted.wait();
        return;
    }
    // The host goes on and may unload the module: the GUI thread still runs its code.
    processing::keepModuleLoaded();
    std::cerr << "Gridwell: the GUI thread is busy; the instance ends as soon as it is free.\n" << std::flush;
}

}  // namespace gwl::gui
