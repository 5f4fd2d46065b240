// How the circuit controller finds what a circuit view shows: the model controller and the
// view-model map of the plug-in object that owns the view, and the model object behind one of
// its components. The controller itself keeps nothing per view or per instance; these lookups go
// through the registry of views that the editor fills when it shows a view.
#pragma once

#include <memory>
#include <utility>

#include "gui/components/GwlComponent.h"
#include "processing/IViewModelMap.h"
#include "tarsel/com/Exception.h"

namespace gwl::processing {
class IModelController;
}

namespace gwl::gui {

namespace components {
class GwlCircuidView;
}

/// A view that is not registered with a plug-in object, so nothing can be done on it.
// NOLINTNEXTLINE(bugprone-reserved-identifier): the name its callers and scripts know it by
struct __ControllerMapEx : tarsel::com::exceptions::IllegalStateException {
    using IllegalStateException::IllegalStateException;
};

/// The model controller and the view-model map of one plug-in object.
using ControllerMap =
    std::pair<std::shared_ptr<processing::IModelController>, std::shared_ptr<processing::IViewModelMap>>;

namespace controllerMapDetail {
/// The source name that the controller's exceptions carry.
inline constexpr const char* source = "gui/GwlControl";
std::shared_ptr<processing::ModelObject> pairedModelObject(const std::shared_ptr<components::GwlCircuidView>& view,
                                                           const std::shared_ptr<components::GwlComponent>& component);
[[noreturn]] void throwWrongModelKind();
}  // namespace controllerMapDetail

/// Throws `__ControllerMapEx` when the view has no plug-in object (or it has no map).
ControllerMap getControllerMap(const std::shared_ptr<components::GwlCircuidView>& view);

/// The component's model object as a T. Throws `IllegalStateException` when the view has no map,
/// the component no model object, or a model object of another kind.
template <class T>
std::shared_ptr<T> getModelObject(const std::shared_ptr<components::GwlCircuidView>& view,
                                  const std::shared_ptr<components::GwlComponent>& component) {
    auto typed = std::dynamic_pointer_cast<T>(controllerMapDetail::pairedModelObject(view, component));
    if (!typed) controllerMapDetail::throwWrongModelKind();
    return typed;
}

}  // namespace gwl::gui
