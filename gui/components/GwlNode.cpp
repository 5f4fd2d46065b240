#include "gui/components/GwlNode.h"

#include <cmath>

#include <boost/archive/text_iarchive.hpp>
#include <boost/archive/text_oarchive.hpp>
#include <boost/serialization/base_object.hpp>

#include "gui/components/ui/AGwlDualUI.h"
#include "gui/components/ui/GwlNodeUI.h"
#include "tarsel/glint/components/SvgComponent.h"
#include "tarsel/glint/components/ui/ALookAndFeel.h"

namespace gwl::gui::components {

using tarsel::glint::components::AComponent;
using tarsel::glint::components::SvgComponent;

GwlNode::GwlNode() { GwlComponent::setName("GwlNode"); }

GwlNode::~GwlNode() {
    for (auto& [child, connection] : listenerMap) connection.disconnect();
}

std::shared_ptr<tarsel::glint::components::ui::AComponentUI> GwlNode::createUI(
    std::shared_ptr<tarsel::glint::components::ui::ALookAndFeel> lookAndFeel) {
    return lookAndFeel ? lookAndFeel->getUI<GwlNode>() : nullptr;
}

void GwlNode::redraw() {
    if (std::shared_ptr<AComponent> parent = getParentComponent()) parent->redraw(getBounds());
}

void GwlNode::setBounds(const Rectangle& r) {
    GwlComponent::setBounds(r);
    for (std::size_t i = 0; i < getComponentCount(); ++i) centerComponent(getComponent(i));
}

void GwlNode::remove(const std::shared_ptr<AComponent>& child) {
    if (auto found = listenerMap.find(child); found != listenerMap.end()) {
        found->second.disconnect();
        listenerMap.erase(found);
    }
    GwlComponent::remove(child);
}

namespace {

bool sameCoordinate(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

}  // namespace

void GwlNode::centerComponent(const ComponentPtr& child) {
    if (!child) return;
    const Point2D centred(getWidth() / 2 - child->getWidth() / 2, getHeight() / 2 - child->getHeight() / 2);
    // Every move is announced as a size change, which centres the child again. A size that is no
    // number gives a place that never equals itself, so only a real move may announce one.
    const Point2D now = child->getLocation();
    if (sameCoordinate(centred.x(), now.x()) && sameCoordinate(centred.y(), now.y())) return;
    child->setLocation(centred);
}

void GwlNode::onAttachedPropertyChanged(void* /*source*/, const tarsel::com::events::PropertyChanged& event,
                                        const std::weak_ptr<AComponent>& child) {
    if (event.name != AComponent::SIZE_PROPERTY) return;
    if (ComponentPtr living = child.lock()) centerComponent(living);
}

void GwlNode::attachComponent(const ComponentPtr& child) {
    if (!child) return;
    addImpl(child, -1, nullptr);
    centerComponent(child);
    std::weak_ptr<AComponent> weakChild = child;
    std::weak_ptr<GwlNode> weakNode = getNodePtr();
    boost::signals2::connection connection = child->propertyEvents().addTrackedEventListener(
        [weakNode, weakChild](void* source, const tarsel::com::events::PropertyChanged& event) {
            if (auto node = weakNode.lock()) node->onAttachedPropertyChanged(source, event, weakChild);
        },
        weakNode);
    auto [entry, inserted] = listenerMap.emplace(child, connection);
    if (!inserted) {
        entry->second.disconnect();
        entry->second = connection;
    }
}

void GwlNode::clientPropertyChanged(const std::string& key, const tarsel::com::ArbitraryPtr& oldValue,
                                    const tarsel::com::ArbitraryPtr& newValue) {
    GwlComponent::clientPropertyChanged(key, oldValue, newValue);
    if (key != IMAGE_COMPONENT_PROPERTY) return;
    coreLookup.skinFound = false;
    coreLookup.skin.reset();
    coreLookup.skinAt = nullptr;
    coreLookup.core.reset();
    coreLookup.coreAt = nullptr;
}

// Named, not anonymous: the folder is compiled as one unit.
namespace nodeCore {

template <class A, class B>
bool sameOwner(const std::weak_ptr<A>& kept, const std::shared_ptr<B>& now) {
    return !kept.owner_before(now) && !now.owner_before(kept);
}

}  // namespace nodeCore

ui::GwlNodeUI* GwlNode::drawnDelegate(const UIPtr& installed) {
    CoreLookup& kept = coreLookup;
    if (!nodeCore::sameOwner(kept.installed, installed)) {
        kept.installed = installed;
        kept.dual = std::dynamic_pointer_cast<ui::AGwlDualUI>(installed) != nullptr;
        kept.current.reset();
        kept.currentAt = nullptr;
        kept.drawn = nullptr;
    }
    // A dual may switch to its fallback at any call: ask it every time, compare what it gives.
    // The dual holds what it gives, and the caller holds the dual: the pointer kept stays good.
    if (!kept.dual) {
        if (!nodeCore::sameOwner(kept.current, installed)) {
            kept.current = installed;
            kept.currentAt = installed.get();
            kept.drawn = dynamic_cast<ui::GwlNodeUI*>(installed.get());
        }
        return kept.drawn;
    }
    auto& dual = static_cast<ui::AGwlDualUI&>(*installed);
    if (dual.peekCurrentUI() != kept.currentAt || kept.current.expired()) {
        const UIPtr current = dual.getCurrentUI();
        kept.current = current;
        kept.currentAt = current.get();
        kept.drawn = dynamic_cast<ui::GwlNodeUI*>(current.get());
    }
    return kept.drawn;
}

SvgComponent* GwlNode::skinComponent() {
    if (coreLookup.skinFound) return coreLookup.skin.expired() ? nullptr : coreLookup.skinAt;
    std::shared_ptr<SvgComponent> skin;
    const tarsel::com::ArbitraryPtr stored = getClientProperty(IMAGE_COMPONENT_PROPERTY);
    tarsel::com::getValue(stored, skin);
    if (!skin) {
        std::weak_ptr<SvgComponent> weakSkin;
        tarsel::com::getValue(stored, weakSkin);
        skin = weakSkin.lock();
    }
    if (!skin) {
        // The skinned delegates keep it as a component.
        std::weak_ptr<AComponent> weakComponent;
        tarsel::com::getValue(stored, weakComponent);
        skin = std::dynamic_pointer_cast<SvgComponent>(weakComponent.lock());
    }
    coreLookup.skinFound = true;
    coreLookup.skin = skin;
    coreLookup.skinAt = skin.get();
    coreLookup.core.reset();
    coreLookup.coreAt = nullptr;
    return skin.get();
}

double GwlNode::getCoreRadius() {
    // The drawn delegate knows its radius, directly or through the dual that uses it now.
    // Asked by every connection and flag at each paint: the delegate is looked at where it is.
    if (ui::GwlNodeUI* drawn = drawnDelegate(peekUI())) return drawn->coreRadius(getPtr());
    SvgComponent* skin = skinComponent();
    if (!skin) return 0.0;
    const std::uint64_t document = skin->getDocumentCount();
    if (document == coreLookup.document && coreLookup.coreAt != nullptr && !coreLookup.core.expired())
        return coreLookup.coreAt->getWidth() / 2;
    try {
        // A skin without a "#core" element is malformed: it counts as no skin.
        if (auto core = skin->getDummyById("#core")) {
            coreLookup.document = document;
            coreLookup.core = core;
            coreLookup.coreAt = core.get();
            return core->getWidth() / 2;
        }
    } catch (const std::exception&) {
        // A skin without a document: no core either.
    }
    return 0.0;
}

template <class Archive>
void GwlNode::serialize(Archive& ar, const unsigned int /*version*/) {
    ar & boost::serialization::base_object<GwlComponent>(*this);
}

template void GwlNode::serialize(boost::archive::text_oarchive&, const unsigned int);
template void GwlNode::serialize(boost::archive::text_iarchive&, const unsigned int);

}  // namespace gwl::gui::components
