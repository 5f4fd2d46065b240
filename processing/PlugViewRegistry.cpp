#include "processing/PlugViewRegistry.h"

#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "processing/GridwellPlug.h"
#include "processing/IHostInfo.h"

namespace gwl::processing {

namespace {

using ViewPtr = std::shared_ptr<gui::components::GwlCircuidView>;

// Both directions of the one table: each view and each plug-in object occurs at most once.
struct Registry {
    // Recursive: a lookup that makes the script controller, or a view that goes, may come back.
    std::recursive_mutex mutex;
    std::map<const gui::components::GwlCircuidView*, std::pair<ViewPtr, GridwellPlug*>> byView;
    std::map<const GridwellPlug*, const gui::components::GwlCircuidView*> byPlug;

    /// Takes the view's entry out; its reference is handed to `released`, so that the view (of
    /// which the table may be the last owner) goes after the lock is let go.
    void removeView(const gui::components::GwlCircuidView* view, std::vector<ViewPtr>& released) {
        auto found = byView.find(view);
        if (found == byView.end()) return;
        byPlug.erase(found->second.second);
        released.push_back(std::move(found->second.first));
        byView.erase(found);
    }
    void removePlug(const GridwellPlug* plug, std::vector<ViewPtr>& released) {
        auto found = byPlug.find(plug);
        if (found == byPlug.end()) return;
        removeView(found->second, released);
    }
    GridwellPlug* plugOf(const gui::components::GwlCircuidView* view) const {
        auto found = byView.find(view);
        return found == byView.end() ? nullptr : found->second.second;
    }
};

Registry& registry() {
    static Registry table;
    return table;
}

/// Runs `ask` on the view's plug-in object under the lock: the object cannot be destroyed
/// meanwhile, since its destructor takes its entry out first.
template <class Result, class Ask>
Result askPlugOf(const ViewPtr& view, Ask ask) {
    if (!view) return Result{};
    Registry& r = registry();
    std::lock_guard<std::recursive_mutex> lock(r.mutex);
    GridwellPlug* plug = r.plugOf(view.get());
    return plug ? ask(*plug) : Result{};
}

}  // namespace

void registerPlugView(GridwellPlug* plug, const ViewPtr& view) {
    if (!plug || !view) return;
    std::vector<ViewPtr> released;
    Registry& r = registry();
    std::lock_guard<std::recursive_mutex> lock(r.mutex);
    r.removePlug(plug, released);
    r.removeView(view.get(), released);
    r.byView[view.get()] = {view, plug};
    r.byPlug[plug] = view.get();
}

void unregisterPlugView(const ViewPtr& view) {
    std::vector<ViewPtr> released;
    Registry& r = registry();
    std::lock_guard<std::recursive_mutex> lock(r.mutex);
    r.removeView(view.get(), released);
}

void removePlugFromRegistry(const GridwellPlug* plug) {
    std::vector<ViewPtr> released;
    Registry& r = registry();
    std::lock_guard<std::recursive_mutex> lock(r.mutex);
    r.removePlug(plug, released);
}

GridwellPlug* getPlugOfView(const ViewPtr& view) {
    return askPlugOf<GridwellPlug*>(view, [](GridwellPlug& plug) { return &plug; });
}

void noteStateChangedOfView(const ViewPtr& view) {
    askPlugOf<bool>(view, [](GridwellPlug& plug) {
        plug.noteStateChanged();
        return true;
    });
}

std::shared_ptr<IModelController> getModelControllerOfView(const ViewPtr& view) {
    return askPlugOf<std::shared_ptr<IModelController>>(view,
                                                        [](GridwellPlug& plug) { return plug.getModelController(); });
}

std::shared_ptr<IViewModelMap> getViewModelMapOfView(const ViewPtr& view) {
    return askPlugOf<std::shared_ptr<IViewModelMap>>(view, [](GridwellPlug& plug) { return plug.getViewModelMap(); });
}

std::shared_ptr<IScriptCtrl> getScriptCtrlOfView(const ViewPtr& view) {
    return askPlugOf<std::shared_ptr<IScriptCtrl>>(view, [](GridwellPlug& plug) {
        // Through the host-info adapter, which makes the controller when there is none yet.
        const std::shared_ptr<IHostInfo> info = plug.getHostInfoAdapter();
        return info ? info->getScriptCtrl() : nullptr;
    });
}

}  // namespace gwl::processing
