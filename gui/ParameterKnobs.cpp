#include "gui/ParameterKnobs.h"

#include <string>

#include <boost/signals2/connection.hpp>

#include "gui/ControllerMap.h"
#include "gui/GwlControl.h"
#include "gui/components/GwlCircuidView.h"
#include "gui/components/GwlConcreteConnection.h"
#include "gui/components/GwlConnection.h"
#include "gui/components/GwlFlag.h"
#include "gui/components/GwlParameter.h"
#include "gui/components/GwlProcessorNode.h"
#include "gui/components/GwlSelection.h"
#include "processing/ModelInterfaces.h"
#include "processing/PlugViewRegistry.h"
#include "tarsel/com/ArbitraryType.h"
#include "tarsel/glint/Geometry.h"
#include "tarsel/glint/components/events/HierarchyEvent.h"
#include "tarsel/glint/components/windowImpl/WindowToolkit.h"

namespace gwl::gui::parameterKnobs {

using components::GwlCircuidView;
using components::GwlComponent;
using components::GwlParameter;
using processing::IParameter;
using tarsel::glint::RefreshMark;
using tarsel::glint::components::DefaultBoundedRangeModel;

namespace {

/// What follows the parameter for a shown knob: the refresh mark and the value listeners that ask
/// it. Only a shown knob has one, so that the knobs of a closed editor (the view-model map keeps
/// them until the editor opens again) keep no refresh timer ticking. The value listeners go before
/// the mark (members end in reverse order), though a request that races the end finds a mark of
/// another generation and does nothing anyway.
struct KnobWatch {
    std::unique_ptr<RefreshMark> refresh;
    com::events::ScopedValueChangedConnection parameterToKnob;
    com::events::ScopedValueChangedConnection displayToKnob;
};

/// What keeps one knob bound to its parameter; the knob owns it, so all of it ends with the knob.
struct KnobBinding {
    std::weak_ptr<IParameter> parameter;
    std::weak_ptr<GwlParameter> knob;
    std::unique_ptr<KnobWatch> watch;  // none while the knob is hidden
    bool shown = false;                // the knob was showing when its tree last changed
    boost::signals2::scoped_connection knobToParameter;
    boost::signals2::scoped_connection shownToKnob;
    boost::signals2::scoped_connection removal;
};

std::unique_ptr<KnobWatch> makeWatch(const std::shared_ptr<IParameter>& parameter, const RefreshKey& key) {
    auto watch = std::make_unique<KnobWatch>();
    watch->refresh = std::make_unique<RefreshMark>(refreshPeriod, [key] { RefreshParameter()(key); });
    // The audio thread may run these listeners: they hold only the mark's handle, so nothing they
    // do there locks, allocates or frees.
    if (auto* sender = parameter->getValueChangedSender())
        watch->parameterToKnob =
            sender->addValueChangedListener([refresh = watch->refresh->handle()](void*, const float& value) {
                onParameterValueChanged(value, refresh);
            });
    // A display text can come after its value (a hosted plug-in's text is read off the audio
    // thread, a bridged one's comes back from the bridge): the knob shows it when it comes.
    if (auto* sender = parameter->getDisplayChangedSender())
        watch->displayToKnob =
            sender->addValueChangedListener([refresh = watch->refresh->handle()](void*, const float& value) {
                onParameterValueChanged(value, refresh);
            });
    return watch;
}

/// A change of the knob's tree (GUI thread): a knob that leaves the shown tree (its editor closed,
/// an edit took it out) stops following its parameter; shown again, it follows it again and shows
/// its present value and text at once, which may have changed while it was hidden. A knob that was never
/// shown (a view held outside a window by a script or a test) keeps following it.
void onKnobTreeChanged(const std::weak_ptr<KnobBinding>& weakBinding) {
    const auto binding = weakBinding.lock();
    if (!binding) return;
    const auto knob = binding->knob.lock();
    const auto parameter = binding->parameter.lock();
    if (!knob || !parameter) return;
    const bool showing = knob->isShowing();
    if (showing == binding->shown) return;
    binding->shown = showing;
    if (!showing) {
        binding->watch.reset();
        return;
    }
    // Also a knob that followed all along shows its parameter's text now: a knob read back with a
    // saved view comes with the text it had when the view was saved.
    const RefreshKey key(binding->parameter, binding->knob);
    if (!binding->watch) binding->watch = makeWatch(parameter, key);
    RefreshParameter()(key);
}

/// Only an atomic read: the knob's own tree may be walked on the GUI thread alone, so the value
/// listener cannot ask the knob for its window's thread.
bool onGuiThread() noexcept {
    try {
        return tarsel::glint::components::getWindowToolkit().isGuiThread();
    } catch (...) {
        return false;  // the toolkit ended at exit
    }
}

void selectUnplaced(const IGwlControl::ViewPtr& view, const IGwlControl::ComponentPtr& component) {
    auto selection = view->getSelection();
    if (!selection) return;
    selection->add(component, tarsel::glint::Point2D(tarsel::glint::UNSET_VALUE, tarsel::glint::UNSET_VALUE));
    selection->setVisible(true);
}

/// The connection view between a knob and its owner's kind; none for another kind of owner.
IGwlControl::ComponentPtr connectionFor(const IGwlControl::ComponentPtr& owner) {
    namespace types = components::connectionTypes;
    if (std::dynamic_pointer_cast<components::GwlProcessorNode>(owner))
        return components::createConnectionView<types::ProcessorParameter>();
    if (std::dynamic_pointer_cast<components::GwlConnection>(owner))
        return components::createConnectionView<types::ParameterOP>();
    return nullptr;
}

}  // namespace

void addKnob(const IGwlControl::ViewPtr& view, const IGwlControl::ComponentPtr& knob) {
    if (!view || !knob) return;
    // Bound before it is added: a knob without a parameter throws here and stays out.
    GwlControl::instance(view)->connectModelListeners(view, knob);
    view->addComponent(knob, 3.0f, false);
    selectUnplaced(view, knob);
}

IGwlControl::ComponentPtr addParameterKnob(const IGwlControl::ViewPtr& view, const IGwlControl::ComponentPtr& owner,
                                           std::shared_ptr<IParameter> parameter) {
    IGwlControl::ComponentPtr knob = createKnobForParameter(view, owner, std::move(parameter));
    if (view) selectUnplaced(view, knob);  // shown also when no knob was made
    // The knob is saved with the view: the host hears that the circuit changed.
    if (knob) processing::noteStateChangedOfView(view);
    return knob;
}

IGwlControl::ComponentPtr createKnobForParameter(const IGwlControl::ViewPtr& view,
                                                 const IGwlControl::ComponentPtr& owner,
                                                 std::shared_ptr<IParameter> parameter) {
    const auto map = getControllerMap(view).second;
    // The owner's kind decides the connection view: checked before anything is added, so that a
    // refused owner leaves no flag and no pair behind.
    IGwlControl::ComponentPtr connection = connectionFor(owner);
    if (!connection || !parameter) return nullptr;

    auto knob = components::GwlConcreteParameter<components::contollerTypes::StdKnob>::create();
    auto flag = components::GwlFlag::create();
    flag->setTarget(knob);
    bool paired = false;
    try {
        view->addComponent(flag, 1.0f, true);
        const std::string name = parameter->getName();
        knob->setUpperFlagText(name);
        knob->setLowerFlagText(parameter->getDisplay());
        knob->setName(name);
        paired = map->registerPair(knob, parameter);
        if (!paired) {
            view->remove(flag);
            return nullptr;
        }
        auto joining = std::static_pointer_cast<components::GwlConnection>(connection);
        joining->setSource(owner);
        joining->setTarget(knob);
        view->addComponent(connection, 5.0f, false);
        view->addComponent(knob, 3.0f, false);
        GwlControl::instance(view)->connectModelListeners(view, knob);
    } catch (...) {
        // No half-made knob: whatever was added leaves again (removing what is not there is
        // nothing), and so does the pair.
        view->remove(knob);
        view->remove(connection);
        view->remove(flag);
        if (paired) map->unregisterPair(knob, parameter);
        knob->setParameterBinding(nullptr);
        throw;
    }
    return knob;
}

void connectKnobListeners(const IGwlControl::ViewPtr& view, const std::shared_ptr<GwlParameter>& knob) {
    const auto parameter = getModelObject<IParameter>(view, knob);
    // The former binding goes first, so that its knob listener does not write the value below back.
    knob->setParameterBinding(nullptr);
    const GwlParameter::RangeModelPtr model = knob->getRangeModel();
    if (model) model->setValue(static_cast<double>(parameter->getValue()));

    const std::weak_ptr<IParameter> weakParameter = parameter;
    const std::weak_ptr<GwlParameter> weakKnob = knob;
    auto binding = std::make_shared<KnobBinding>();
    binding->parameter = weakParameter;
    binding->knob = weakKnob;
    binding->shown = knob->isShowing();
    binding->watch = makeWatch(parameter, RefreshKey(weakParameter, weakKnob));
    if (model)
        binding->knobToParameter = model->addEventListener(
            [weakParameter, weakKnob](void*, const DefaultBoundedRangeModel::ChangeEvent& event) {
                onKnobValueChanged(event, weakParameter, weakKnob);
            });
    binding->shownToKnob = knob->hierarchyEvents().addEventListener(
        [weakBinding = std::weak_ptr<KnobBinding>(binding)](
            void*, const tarsel::glint::components::events::HierarchyEvent& event) {
            if (event.id == tarsel::glint::components::events::HierarchyEvent::HIERARCHY_CHANGED)
                onKnobTreeChanged(weakBinding);
        });
    binding->removal = parameter->connectRemovalListener(
        [weakView = std::weak_ptr<GwlCircuidView>(view)](const std::shared_ptr<processing::ModelObject>& removed) {
            return removeFromView(weakView, removed);
        });
    knob->setParameterBinding(std::move(binding));
}

void onKnobValueChanged(const DefaultBoundedRangeModel::ChangeEvent& event, const std::weak_ptr<IParameter>& parameter,
                        const std::weak_ptr<GwlParameter>& knob) {
    const auto shown = knob.lock();
    if (!shown || isKnobEditing(shown)) return;  // gone, or the change is a refresh's
    const auto target = parameter.lock();
    if (!target) return;
    const DefaultBoundedRangeModel* model = event.getSource();
    GwlParameter::RangeModelPtr own;
    if (!model) {
        own = shown->getRangeModel();
        model = own.get();
    }
    if (!model) return;
    target->setValue(static_cast<float>(model->getValue()));
    // A knob turned by hand changes the saved circuit: its host hears of it.
    processing::noteStateChangedOfView(shown->getFirstContainer<GwlCircuidView>());
}

void onParameterValueChanged(float /*value*/, const RefreshMark::Handle& refresh) {
    refresh.request();
    // On the GUI thread the knob shows the change at once (the refresh reads the parameter's value,
    // which is this one).
    if (onGuiThread()) refresh.serveNow();
}

bool RefreshParameter::operator()(const RefreshKey& key) const {
    const auto parameter = key.first.lock();
    const auto knob = key.second.lock();
    if (!parameter || !knob) return true;
    const GwlParameter::RangeModelPtr model = knob->getRangeModel();
    const double value = static_cast<double>(parameter->getValue());
    const std::string text = parameter->getDisplay();
    // NaN compares unequal, so it counts as a change.
    const bool sameValue = !model || model->getValue() == value;
    if (sameValue && text == knob->getLowerFlagText()) return true;
    setKnobEditing(knob, true);
    try {
        if (model) model->setValue(value);
        knob->setUpperFlagText(parameter->getName());
        knob->setLowerFlagText(text);
        knob->redraw();
    } catch (...) {
        setKnobEditing(knob, false);
        throw;
    }
    setKnobEditing(knob, false);
    return true;
}

void setKnobEditing(const std::shared_ptr<GwlComponent>& knob, bool editing) {
    if (knob) knob->putClientProperty(EDIT_PROPERTY, tarsel::com::createObject(editing));
}

bool isKnobEditing(const std::shared_ptr<GwlComponent>& knob) {
    bool editing = false;
    if (knob) tarsel::com::getValue(knob->getClientProperty(EDIT_PROPERTY), editing);
    return editing;
}

bool removeFromView(const std::weak_ptr<GwlCircuidView>& view, const std::shared_ptr<processing::ModelObject>& model) {
    const auto shown = view.lock();
    if (!shown || !model) return true;
    ControllerMap controllerMap;
    try {
        controllerMap = getControllerMap(shown);
    } catch (const __ControllerMapEx&) {
        return true;  // the editor closed: the view is no longer registered
    }
    const auto& map = controllerMap.second;
    const auto viewObject = map->getViewObject(model);
    if (!viewObject) return true;
    map->unregisterPair(viewObject, model);
    if (auto component = std::dynamic_pointer_cast<GwlComponent>(viewObject)) shown->remove(component);
    shown->redraw();
    return true;
}

}  // namespace gwl::gui::parameterKnobs
