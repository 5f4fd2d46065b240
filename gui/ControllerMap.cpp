/*
 * Finds the controller and map behind a circuit view through the registry of views and turns each
 * missing link into an exception, so callers get pointers that are not null. The header's
 * getModelObject goes through pairedModelObject first and ends in throwWrongModelKind when its
 * cast fails.
 */
#include "gui/ControllerMap.h"

#include "gui/components/GwlCircuidView.h"
#include "processing/ModelObject.h"
#include "processing/PlugViewRegistry.h"

namespace gwl::gui {

using controllerMapDetail::source;
using tarsel::com::exceptions::IllegalStateException;

ControllerMap getControllerMap(const std::shared_ptr<components::GwlCircuidView>& view) {
    auto controller = processing::getModelControllerOfView(view);
    if (!controller) throw __ControllerMapEx("IModelController == NULL", source, "91");
    auto map = processing::getViewModelMapOfView(view);
    if (!map) throw __ControllerMapEx("IViewModelMap == NULL", source, "95");
    return {std::move(controller), std::move(map)};
}

namespace controllerMapDetail {

std::shared_ptr<processing::ModelObject> pairedModelObject(const std::shared_ptr<components::GwlCircuidView>& view,
                                                           const std::shared_ptr<components::GwlComponent>& component) {
    // A missing map raises the plain IllegalStateException here, so a handler for
    // __ControllerMapEx alone does not catch it.
    auto map = processing::getViewModelMapOfView(view);
    if (!map) throw IllegalStateException("access to IViewModelMap failed", source, "226");
    auto model = map->getModelObject(component);
    if (!model) throw IllegalStateException("related modelobject == NULL", source, "231");
    return model;
}

void throwWrongModelKind() { throw IllegalStateException("accessing to model object failed.", source, "237"); }

}  // namespace controllerMapDetail
}  // namespace gwl::gui
