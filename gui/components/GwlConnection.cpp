#include "gui/components/GwlConnection.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <boost/archive/text_iarchive.hpp>
#include <boost/archive/text_oarchive.hpp>
#include <boost/serialization/base_object.hpp>
#include <boost/serialization/shared_ptr.hpp>
#include <boost/serialization/string.hpp>

#include "gui/components/GwlCircuidView.h"
#include "gui/components/HeldComponents.h"
#include "gui/components/IGwlControl.h"
#include "gui/components/ui/GwlConnectionUIBase.h"
#include "processing/StateTrailer.h"

namespace gwl::gui::components {

using tarsel::glint::components::AComponent;

GwlConnection::GwlConnection() {
    GwlComponent::setName("GwlConnection");
    // Plain: the connection listens to itself.
    propertyEvents().addEventListener(
        [this](void* sender, const tarsel::com::events::PropertyChanged& event) { onPropertyChanged(sender, event); });
}

GwlConnection::~GwlConnection() {
    targetSizeListener.disconnect();
    sourceSizeListener.disconnect();
    targetRemovalListener.disconnect();
    sourceRemovalListener.disconnect();
}

const std::string& GwlConnection::getName() const {
    if (source && target) {
        if (nameText.empty())
            nameText = "\"" + static_cast<const AComponent&>(*source).getName() + "\" to \"" +
                       static_cast<const AComponent&>(*target).getName() + "\"";
        return nameText;
    }
    return GwlComponent::getName();
}

void GwlConnection::setBounds(const Rectangle& r) {
    const Rectangle old = getBounds();
    const bool changed = !(old.x == r.x && old.y == r.y && old.width == r.width && old.height == r.height);
    // The toolkit stores, redraws the old and new area and announces a real change itself; an
    // unchanged rectangle is announced here, so every call fires "size" once.
    GwlComponent::setBounds(r);
    if (!changed) firePropertyChange(AComponent::SIZE_PROPERTY, old, r);
}

void GwlConnection::attachEnd(EndPtr& slot, boost::signals2::connection& sizeHandle,
                              boost::signals2::connection& removalHandle, const EndPtr& end) {
    // Nothing to follow: the former end stays.
    if (!end) return;
    // The former end no longer moves or removes this connection.
    sizeHandle.disconnect();
    removalHandle.disconnect();
    slot = end;
    updateBounds();
    sizeHandle = connectSizeListener(end);
    removalHandle = connectRemovalListener(end);
    nameText.clear();
}

void GwlConnection::setSource(const EndPtr& end) { attachEnd(source, sourceSizeListener, sourceRemovalListener, end); }

void GwlConnection::setTarget(const EndPtr& end) { attachEnd(target, targetSizeListener, targetRemovalListener, end); }

boost::signals2::connection GwlConnection::connectSizeListener(const EndPtr& end) {
    if (!end) return {};
    std::weak_ptr<GwlConnection> me = weakSelf();
    return end->propertyEvents().addTrackedEventListener(
        [me](void* sender, const tarsel::com::events::PropertyChanged& event) {
            if (auto connection = me.lock()) connection->onEndPropertyChanged(sender, event);
        },
        me);
}

boost::signals2::connection GwlConnection::connectRemovalListener(const EndPtr& end) {
    if (!end) return {};
    std::weak_ptr<GwlConnection> me = weakSelf();
    return end->removingEvents().addTrackedEventListener(
        [me](void* sender, const OnRemoving& event) {
            if (auto connection = me.lock()) connection->onEndRemoving(sender, event);
        },
        me);
}

void GwlConnection::updateBounds() {
    if (!source || !target) return;
    const auto centre = [](const EndPtr& end) {
        const Point2D local = end->getLocalCenter();
        return Point2D(end->getX() + local.x(), end->getY() + local.y());
    };
    const Point2D s = centre(source), t = centre(target);
    Rectangle r(std::min(s.x(), t.x()), std::min(s.y(), t.y()), std::fabs(s.x() - t.x()), std::fabs(s.y() - t.y()));
    // A connection delegate widens the box so that the whole line lies inside the bounds.
    if (auto delegate = std::dynamic_pointer_cast<ui::GwlConnectionUIBase>(getUI()))
        delegate->adjustBounds(r, AComponent::getPtr());
    setBounds(r);
}

void GwlConnection::onPropertyChanged(void* /*sender*/, const tarsel::com::events::PropertyChanged& event) {
    if (event.name == AComponent::UI_PROPERTY) updateBounds();
}

void GwlConnection::onEndPropertyChanged(void* /*sender*/, const tarsel::com::events::PropertyChanged& event) {
    if (event.name == AComponent::SIZE_PROPERTY) updateBounds();
}

void GwlConnection::onEndRemoving(void* /*sender*/, const OnRemoving& event) {
    std::shared_ptr<GwlConnection> keep = std::dynamic_pointer_cast<GwlConnection>(AComponent::getPtr());
    if (!keep) return;
    sourceSizeListener.disconnect();
    targetSizeListener.disconnect();
    // Both ends could report their removal: the controller is asked once.
    sourceRemovalListener.disconnect();
    targetRemovalListener.disconnect();
    controlOf(event.view)->removeComponents(event.view, keep);
}

template <class Archive>
void GwlConnection::save(Archive& ar, const unsigned int /*version*/) const {
    ar & boost::serialization::base_object<GwlComponent>(*this);
    ar & source;
    ar & target;
    ar & nameText;
}

template <class Archive>
void GwlConnection::load(Archive& ar, const unsigned int /*version*/) {
    ar & boost::serialization::base_object<GwlComponent>(*this);
    // The ends are kept only once the record is read whole and holds no circle: a damaged state
    // can make a connection hold itself through its ends (it would never be freed, and as its own
    // end it would follow its own size for ever).
    EndPtr readSource, readTarget;
    ar & readSource;
    ar & readTarget;
    ar & nameText;
    if (leadsBackTo(*this, {readSource, readTarget}))
        throw gwl::processing::DamagedState("damaged connection in the saved view state");
    source = std::move(readSource);
    target = std::move(readTarget);
    // As the setters do, so that a replaced or removed end is let go of in the same way.
    sourceSizeListener = connectSizeListener(source);
    sourceRemovalListener = connectRemovalListener(source);
    targetSizeListener = connectSizeListener(target);
    targetRemovalListener = connectRemovalListener(target);
}

template void GwlConnection::save(boost::archive::text_oarchive&, const unsigned int) const;
template void GwlConnection::load(boost::archive::text_iarchive&, const unsigned int);

}  // namespace gwl::gui::components
