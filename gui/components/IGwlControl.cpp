#include "gui/components/IGwlControl.h"

#include <mutex>

namespace gwl::gui {

namespace {

/// The controller before one is installed: every operation does nothing, makes nothing.
class IdleControl final : public IGwlControl {
public:
    void connectModelListeners(ViewPtr, ComponentPtr) override {}
    void registerWindow(std::shared_ptr<tarsel::glint::components::Window>, const std::string&) override {}
    void addProcessor(ViewPtr, NodePtr) override {}
    void addKnob(ViewPtr, ComponentPtr) override {}
    EntryAndExit createEntryAndExit(ViewPtr) override { return {}; }
    std::shared_ptr<tarsel::glint::components::PopupMenu> createSceneMenu(ViewPtr) override { return nullptr; }
    ComponentPtr connect(ViewPtr, ComponentPtr, ComponentPtr) override { return nullptr; }
    void handleMouseEvent(const tarsel::glint::components::events::MouseEvent&) override {}
    ComponentPtr addParameterKnob(ViewPtr, ComponentPtr, std::shared_ptr<processing::IParameter>) override {
        return nullptr;
    }
    PinPtr addInput(ViewPtr, NodePtr, bool) override { return nullptr; }
    PinPtr addOutput(ViewPtr, NodePtr, bool) override { return nullptr; }
    GuardedAction createGuardedAction(ViewPtr, ComponentPtr, ViewAction) override { return {}; }
    void getOperatorNames(ViewPtr, std::list<std::string>&) override {}
    void getConnectionOperators(ViewPtr, ComponentPtr, std::list<std::string>&) override {}
    void removeOperatorAt(ViewPtr, ComponentPtr, int) override {}
    void openSceneBrowser(ViewPtr, const std::string&) override {}
    void openSetupDialog(ViewPtr) override {}
    void openAboutDialog(ViewPtr) override {}
    void removeComponents(ViewPtr, ComponentPtr) override {}
    void showProcessorDetails(ViewPtr, NodePtr) override {}
    void showConnectionDetails(ViewPtr, ComponentPtr) override {}
    void openCloseEditor(ViewPtr, NodePtr) override {}
    void addOperator(ViewPtr, ComponentPtr, const std::string&) override {}
};

std::mutex controllerMutex;                     // guards `installedControl`
std::shared_ptr<IGwlControl> installedControl;  // empty: the idle one

std::shared_ptr<IGwlControl> idleControl() {
    static const std::shared_ptr<IGwlControl> idle = std::make_shared<IdleControl>();
    return idle;
}

}  // namespace

std::shared_ptr<IGwlControl> GwlControl::instance(std::shared_ptr<components::GwlCircuidView> view) {
    view.reset();
    std::lock_guard<std::mutex> guard(controllerMutex);
    return installedControl ? installedControl : idleControl();
}

std::shared_ptr<IGwlControl> GwlControl::install(std::shared_ptr<IGwlControl> controller) {
    std::lock_guard<std::mutex> guard(controllerMutex);
    std::shared_ptr<IGwlControl> previous = installedControl ? installedControl : idleControl();
    installedControl = std::move(controller);
    return previous;
}

}  // namespace gwl::gui
