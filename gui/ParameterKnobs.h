// Knobs bound to parameters: the circuit controller's knob operations. A knob view shows one model
// parameter and lets the user turn it; the binding runs both ways for as long as the knob lives.
//
// Knob to parameter: a change of the knob's range model writes the value, narrowed to float, into
// the parameter at once (the model ignores writes to an output parameter). While a refresh writes
// the parameter's value into the knob, the knob's client property "Ctrl.edit" is true and its
// changes are not written back.
//
// Parameter to knob: a value event on the GUI thread refreshes the knob at once. On any other
// thread (the host's audio thread under automation, the timer service, a script) it only sets the
// knob's refresh mark, made beforehand with the knob's listeners: no lock, no allocation, no free,
// and nothing of the knob is touched there. The mark's 30 ms tick refreshes the knob on the GUI
// thread with the parameter's value at that time, once however many changes came before it.
//
// Only a shown knob follows its parameter: when a change of its tree leaves it not showing (its
// editor closed, it left the view), its mark and value listeners end, so that the knobs that the
// view-model map keeps for a closed editor tick no timer; shown again, it gets them back and shows
// the parameter's present value at once. A knob that was never shown (a view outside a window)
// keeps following its parameter.
//
// The listeners and the mark belong to the knob (`GwlParameter::setParameterBinding`): they end
// with it, and binding the knob again replaces them. The removal listener on the parameter takes
// the knob out of the view-model map and the circuit view when the model removes the parameter.
//
// Threads: the operations run on their caller's thread (the GUI thread, a script's); refreshes
// run on the GUI thread.
#pragma once

#include <chrono>
#include <memory>
#include <utility>

#include "gui/components/IGwlControl.h"
#include "tarsel/glint/components/DefaultBoundedRangeModel.h"
#include "tarsel/glint/components/RefreshMark.h"

namespace gwl::processing {
class ModelObject;
}

namespace gwl::gui::components {
class GwlParameter;
}

namespace gwl::gui::parameterKnobs {

/// How often changes from other threads are shown.
inline constexpr std::chrono::milliseconds refreshPeriod{30};
/// The knob's client property that is true while a refresh writes into it.
inline constexpr const char* EDIT_PROPERTY = "Ctrl.edit";

/// A parameter and the knob that shows it, both held weakly.
using RefreshKey = std::pair<std::weak_ptr<processing::IParameter>, std::weak_ptr<components::GwlParameter>>;

/// Puts a knob that is already paired with its parameter into the circuit: binds it (through the
/// controller's `connectModelListeners`; a knob without a parameter throws and is not added), adds
/// it at z 3 and hands it to the selection, which is then shown.
void addKnob(const IGwlControl::ViewPtr& view, const IGwlControl::ComponentPtr& knob);

/// `createKnobForParameter`, then the knob (even an empty one) goes to the selection, which is
/// shown. The new knob, or an empty pointer.
IGwlControl::ComponentPtr addParameterKnob(const IGwlControl::ViewPtr& view, const IGwlControl::ComponentPtr& owner,
                                           std::shared_ptr<processing::IParameter> parameter);

/// A knob for a parameter of `owner` (a processor node, or a parameter connection with an
/// operator): its flag, its texts, its pair in the view-model map, the connection view from the
/// owner, all in the circuit view, and its listeners. An empty pointer, with nothing left behind,
/// when the owner is of another kind or the map refuses the pair (the parameter has a knob
/// already); an exception of a later step undoes what was done and propagates. Throws
/// `__ControllerMapEx` when the view has no plug-in object.
IGwlControl::ComponentPtr createKnobForParameter(const IGwlControl::ViewPtr& view,
                                                 const IGwlControl::ComponentPtr& owner,
                                                 std::shared_ptr<processing::IParameter> parameter);

/// Binds the knob to its paired parameter (replacing an earlier binding): the knob takes the
/// parameter's value, then the two listeners, the refresh mark, the listener of the knob's tree
/// and the removal listener are attached. Throws what `getModelObject` throws when the knob has no parameter.
void connectKnobListeners(const IGwlControl::ViewPtr& view, const std::shared_ptr<components::GwlParameter>& knob);

/// Knob to parameter (on the thread that changed the knob).
void onKnobValueChanged(const tarsel::glint::components::DefaultBoundedRangeModel::ChangeEvent& event,
                        const std::weak_ptr<processing::IParameter>& parameter,
                        const std::weak_ptr<components::GwlParameter>& knob);

/// Parameter to knob, on any thread: off the GUI thread only the knob's mark is set.
void onParameterValueChanged(float value, const tarsel::glint::RefreshMark::Handle& refresh);

/// Refreshes the knob from the parameter (GUI thread): value, upper and lower flag text and a
/// repaint, unless value and value text are shown already. True always: the key is done.
struct RefreshParameter {
    bool operator()(const RefreshKey& key) const;
};

void setKnobEditing(const std::shared_ptr<components::GwlComponent>& knob, bool editing);
/// False when the knob has no "Ctrl.edit" property.
bool isKnobEditing(const std::shared_ptr<components::GwlComponent>& knob);

/// Takes the view object of `model` out of the view's map and the view, repainting it; true
/// always (a removal is never held up). Nothing when the view is gone, no longer registered with
/// a plug-in object, or shows nothing for the model object.
bool removeFromView(const std::weak_ptr<components::GwlCircuidView>& view,
                    const std::shared_ptr<processing::ModelObject>& model);

}  // namespace gwl::gui::parameterKnobs
