#include "processing/PlugViewRegistry.h"

#include <map>

#include "processing/GridwellPlug.h"

namespace gwl::processing {

namespace {

// Both directions of the one table: each view and each plug-in object occurs at most once.
struct Registry {
    std::map<const gui::components::GwlCircuidView*,
             std::pair<std::shared_ptr<gui::components::GwlCircuidView>, GridwellPlug*>>
        byView;
    std::map<const GridwellPlug*, const gui::components::GwlCircuidView*> byPlug;

    void removeView(const gui::components::GwlCircuidView* view) {
        auto found = byView.find(view);
        if (found == byView.end()) return;
        byPlug.erase(found->second.second);
        // The view may be the last owner of itself: it goes after the table is consistent.
        auto keep = std::move(found->second.first);
        byView.erase(found);
    }
    void removePlug(const GridwellPlug* plug) {
        auto found = byPlug.find(plug);
        if (found == byPlug.end()) return;
        removeView(found->second);
    }
};

Registry& registry() {
    static Registry table;
    return table;
}

}  // namespace

void registerPlugView(GridwellPlug* plug, const std::shared_ptr<gui::components::GwlCircuidView>& view) {
    if (!plug || !view) return;
    Registry& r = registry();
    r.removePlug(plug);
    r.removeView(view.get());
    r.byView[view.get()] = {view, plug};
    r.byPlug[plug] = view.get();
}

void unregisterPlugView(const std::shared_ptr<gui::components::GwlCircuidView>& view) {
    registry().removeView(view.get());
}

void removePlugFromRegistry(const GridwellPlug* plug) { registry().removePlug(plug); }

GridwellPlug* getPlugOfView(const std::shared_ptr<gui::components::GwlCircuidView>& view) {
    auto& byView = registry().byView;
    auto found = byView.find(view.get());
    return found == byView.end() ? nullptr : found->second.second;
}

void noteStateChangedOfView(const std::shared_ptr<gui::components::GwlCircuidView>& view) {
    if (GridwellPlug* plug = view ? getPlugOfView(view) : nullptr) plug->noteStateChanged();
}

std::shared_ptr<IModelController> getModelControllerOfView(
    const std::shared_ptr<gui::components::GwlCircuidView>& view) {
    GridwellPlug* plug = getPlugOfView(view);
    return plug ? plug->getModelController() : nullptr;
}

std::shared_ptr<IViewModelMap> getViewModelMapOfView(const std::shared_ptr<gui::components::GwlCircuidView>& view) {
    GridwellPlug* plug = getPlugOfView(view);
    return plug ? plug->getViewModelMap() : nullptr;
}

}  // namespace gwl::processing
