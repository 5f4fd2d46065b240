// The process-wide table from a circuit view to the plug-in object whose editor shows it, and
// from there to that instance's model controller. The GUI code that reacts to a user action
// usually holds only the circuit view it works on. One lock guards the table: the editor's
// opening and closing run on the GUI thread, but plug-in objects are destroyed and chunks are
// saved on the host's threads. A lookup asks the plug-in object under that lock, and the object's
// destructor takes its entry out first, so no lookup reaches an object that is going.
#pragma once

#include <memory>

namespace gwl::gui::components {
class GwlCircuidView;
}

namespace gwl::processing {

class GridwellPlug;
class IModelController;
class IScriptCtrl;
class IViewModelMap;

/// Removes the plug-in object's entry when it has one, then enters (view, plug-in object). A
/// registered view is kept alive until its entry goes.
void registerPlugView(GridwellPlug* plug, const std::shared_ptr<gui::components::GwlCircuidView>& view);
/// Removes the view's entry when there is one.
void unregisterPlugView(const std::shared_ptr<gui::components::GwlCircuidView>& view);
/// Removes the plug-in object's entry when there is one (its destructor does).
void removePlugFromRegistry(const GridwellPlug* plug);
/// The plug-in object of the view, or null.
GridwellPlug* getPlugOfView(const std::shared_ptr<gui::components::GwlCircuidView>& view);
/// Tells the view's plug-in object that something its chunk holds changed (a node moved, a knob
/// turned): its host hears of it (GridwellPlug::noteStateChanged). Nothing for a view without one.
void noteStateChangedOfView(const std::shared_ptr<gui::components::GwlCircuidView>& view);
/// The model controller of the view's plug-in object, or empty.
std::shared_ptr<IModelController> getModelControllerOfView(
    const std::shared_ptr<gui::components::GwlCircuidView>& view);
/// The view-model map of the view's plug-in object, or empty.
std::shared_ptr<IViewModelMap> getViewModelMapOfView(const std::shared_ptr<gui::components::GwlCircuidView>& view);
/// The script controller of the view's plug-in object (made when it has none yet), or empty.
std::shared_ptr<IScriptCtrl> getScriptCtrlOfView(const std::shared_ptr<gui::components::GwlCircuidView>& view);

}  // namespace gwl::processing
