#include "gui/GridwellInstanceFactory.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <future>
#include <iostream>
#include <memory>
#include <mutex>
#include <vector>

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

namespace {
/// One end handed to the GUI thread: whoever claims it first deletes the effect.
struct Ending {
    explicit Ending(AudioEffect* effect) : effect(effect) {}
    AudioEffect* const effect;
    std::atomic<bool> claimed{false};
    std::promise<void> started, deleted;
    void run() {
        if (claimed.exchange(true)) return;
        started.set_value();
        deleteEffect(effect);
        deleted.set_value();
    }
};

/// The ends that wait for the GUI thread. Never destroyed: the exit handler and the GUI thread
/// use it while the process's statics go, and an end the exit could not come to stays in reach.
struct PendingEnds {
    std::mutex mutex;
    std::vector<std::shared_ptr<Ending>> ends;  // guarded by mutex; the claimed ones leave later
};
PendingEnds& pendingEnds() {
    static PendingEnds* const pending = new PendingEnds;
    return *pending;
}

std::atomic<bool> endedAtExit{false};

void endDeferredAtExit() {
    if (endedAtExit.exchange(true)) return;  // registered once per deferred end; the newest ran
    if (!tarsel::glint::components::isWindowToolkitAlive()) return;
    auto* own =
        dynamic_cast<tarsel::glint::components::Win32WindowToolkit*>(&tarsel::glint::components::getWindowToolkit());
    if (!own) return;
    if (!own->getGuiThread().shutdownWithin(exitWait)) {
        std::cerr << "Gridwell: the GUI thread is still busy at the exit; the process ends without it.\n" << std::flush;
        return;
    }
    // No thread drives the loop any more: the ends it did not come to run here, while everything
    // they use is still whole.
    std::vector<std::shared_ptr<Ending>> left;
    {
        PendingEnds& pending = pendingEnds();
        std::lock_guard<std::mutex> lock(pending.mutex);
        left = pending.ends;
    }
    for (const std::shared_ptr<Ending>& end : left) end->run();
}

void rememberPending(const std::shared_ptr<Ending>& ending) {
    PendingEnds& pending = pendingEnds();
    {
        std::lock_guard<std::mutex> lock(pending.mutex);
        std::erase_if(pending.ends, [](const std::shared_ptr<Ending>& end) { return end->claimed.load(); });
        pending.ends.push_back(ending);
    }
    // Exit handlers run newest first: this one runs before the statics made so far are destroyed,
    // the ones the GUI thread uses among them.
    if (!endedAtExit.load()) std::atexit(&endDeferredAtExit);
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
    auto ending = std::make_shared<Ending>(effect);
    std::future<void> started = ending->started.get_future(), deleted = ending->deleted.get_future();
    own->getGuiLoop().postOutermost([ending] { ending->run(); });
    // The host waits for what the instance's end costs, not for what the GUI thread is busy with.
    if (started.wait_for(endWait) == std::future_status::ready) {
        deleted.wait();
        return;
    }
    // The host goes on and may unload the module or exit: the GUI thread still runs its code.
    processing::keepModuleLoaded();
    rememberPending(ending);
    std::cerr << "Gridwell: the GUI thread is busy; the instance ends as soon as it is free.\n" << std::flush;
}

}  // namespace gwl::gui
