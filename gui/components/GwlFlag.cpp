/*
 * Ties a flag to the component it labels through two listeners, one for the target's removal and
 * one for its property changes. Setting a target and reading a saved flag both end in
 * connectTarget, which drops the former pair before it adds a new one, so the flag never follows
 * two targets. Events then flow from the target through the listeners into the two handlers, which
 * change the flag's visibility or take it out of the view.
 */
#include "gui/components/GwlFlag.h"

#include <utility>

#include <boost/archive/text_iarchive.hpp>
#include <boost/archive/text_oarchive.hpp>
#include <boost/serialization/base_object.hpp>
#include <boost/serialization/shared_ptr.hpp>

#include "gui/components/GwlCircuidView.h"
#include "gui/components/HeldComponents.h"
#include "processing/StateTrailer.h"
#include "tarsel/glint/components/ui/ALookAndFeel.h"

namespace gwl::gui::components {

using tarsel::glint::components::AComponent;

GwlFlag::GwlFlag() = default;

GwlFlag::~GwlFlag() {
    removalListener.disconnect();
    propertyListener.disconnect();
}

std::shared_ptr<GwlFlag> GwlFlag::create() { return AComponent::create<GwlFlag>(); }

std::shared_ptr<tarsel::glint::components::ui::AComponentUI> GwlFlag::createUI(
    std::shared_ptr<tarsel::glint::components::ui::ALookAndFeel> lookAndFeel) {
    return lookAndFeel ? lookAndFeel->getUI<GwlFlag>() : nullptr;
}

void GwlFlag::redraw() {
    if (std::shared_ptr<AComponent> parent = getParentComponent()) parent->redraw(getBounds());
}

void GwlFlag::setTarget(const TargetPtr& component) {
    if (!component) return;
    // Holds the former target alive until the setter returns. The event goes out before the
    // listeners move, so its receivers already see the new target while the flag still listens to
    // the former one.
    const TargetPtr old = target;
    target = component;
    firePropertyChange(FLAG_TARGET_PROPERTY, old, target);
    connectTarget();
}

void GwlFlag::connectTarget() {
    if (removalListener.connected()) removalListener.disconnect();
    if (propertyListener.connected()) propertyListener.disconnect();
    if (!target) return;
    // The flag owns its target, so a shared pointer captured in the target's listeners would close
    // a circle and keep both alive.
    std::weak_ptr<GwlFlag> me = std::dynamic_pointer_cast<GwlFlag>(AComponent::getPtr());
    removalListener = target->removingEvents().addTrackedEventListener(
        [me](void* sender, const OnRemoving& event) {
            if (auto flag = me.lock()) flag->onTargetRemoving(sender, event);
        },
        me);
    propertyListener = target->propertyEvents().addTrackedEventListener(
        [me](void* /*sender*/, const tarsel::com::events::PropertyChanged& event) {
            if (auto flag = me.lock()) flag->onTargetPropertyChanged(event);
        },
        me);
}

void GwlFlag::onTargetRemoving(void* /*sender*/, const OnRemoving& event) {
    if (!event.view) return;
    // The view may drop its last other reference to the flag while removing it.
    std::shared_ptr<AComponent> keep = AComponent::getPtr();
    if (keep) event.view->remove(keep);
}

void GwlFlag::onTargetPropertyChanged(const tarsel::com::events::PropertyChanged& event) {
    if (event.name != AComponent::VISIBILITY_PROPERTY) return;
    auto* pair = dynamic_cast<tarsel::com::ConcreteType<std::pair<bool, bool>>*>(event.value.get());
    // The pair is (old, new): (true, false) hides the flag.
    setVisible(pair ? pair->value.second : false);
}

template <class Archive>
void GwlFlag::save(Archive& ar, const unsigned int /*version*/) const {
    ar & boost::serialization::base_object<GwlComponent>(*this);
    ar & target;
}

template <class Archive>
void GwlFlag::load(Archive& ar, const unsigned int /*version*/) {
    ar & boost::serialization::base_object<GwlComponent>(*this);
    // Kept only once read and free of a circle: a damaged state can make a flag hold itself
    // through its target, and it would never be freed.
    TargetPtr read;
    ar & read;
    // Checked before the member is assigned, so a throw leaves the flag's target and listeners as
    // they were.
    if (leadsBackTo(*this, {read})) throw gwl::processing::DamagedState("damaged flag in the saved view state");
    target = std::move(read);
    // Listeners are not saved, so they are made anew here; no "flag_target" event is fired.
    connectTarget();
}

template void GwlFlag::save(boost::archive::text_oarchive&, const unsigned int) const;
template void GwlFlag::load(boost::archive::text_iarchive&, const unsigned int);

}  // namespace gwl::gui::components
