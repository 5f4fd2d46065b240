#include "gui/components/GwlPacket.h"

#include <algorithm>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include <boost/archive/text_iarchive.hpp>
#include <boost/archive/text_oarchive.hpp>
#include <boost/serialization/base_object.hpp>
#include <boost/serialization/list.hpp>
#include <boost/serialization/shared_ptr.hpp>
#include <boost/serialization/utility.hpp>

#include "gui/components/GwlCircuidView.h"
#include "gui/components/GwlSelection.h"
#include "gui/components/HeldComponents.h"
#include "processing/StateTrailer.h"
#include "tarsel/glint/components/ui/ALookAndFeel.h"

namespace gwl::gui::components {

using tarsel::glint::components::AComponent;

namespace {
/// The largest single-precision value: where the bounds of no item start.
constexpr double noItemBound = 3.4028234663852886e38;
/// The name of a node that was never named.
constexpr const char* unnamedNode = "GwlNode";
}  // namespace

GwlPacket::GwlPacket() = default;

GwlPacket::~GwlPacket() {
    try {
        unpackItems();
    } catch (const std::exception& e) {
        std::cerr << "packet: its items could not be unpacked: " << e.what() << std::endl;
    }
}

std::shared_ptr<GwlPacket> GwlPacket::create() { return AComponent::create<GwlPacket>(); }

std::shared_ptr<tarsel::glint::components::ui::AComponentUI> GwlPacket::createUI(
    std::shared_ptr<tarsel::glint::components::ui::ALookAndFeel> lookAndFeel) {
    return lookAndFeel ? lookAndFeel->getUI<GwlPacket>() : nullptr;
}

void GwlPacket::postConstructor() {
    std::weak_ptr<GwlPacket> me = std::dynamic_pointer_cast<GwlPacket>(AComponent::getPtr());
    propertyEvents().addTrackedEventListener(
        [me](void* /*sender*/, const tarsel::com::events::PropertyChanged& event) {
            if (event.name != AComponent::SIZE_PROPERTY) return;
            if (auto packet = me.lock()) packet->centerItems();
        },
        me);
    // A packet read back from a saved view keeps the name it was saved with ("Packet [3 items]").
    const std::string& name = tarsel::glint::components::AContainer::getName();
    if (name.empty() || name == unnamedNode) setName("Packet");
    setTypeId(TYPE_ID);
}

void GwlPacket::addItem(const std::shared_ptr<GwlComponent>& component) {
    if (!component || component.get() == this || !component->isVisible()) return;
    items.emplace_back(component, Point2D(0.0, 0.0));
}

GwlPacket::Rectangle GwlPacket::getItemsBounds() const {
    double minX = noItemBound, minY = noItemBound, maxX = -noItemBound, maxY = -noItemBound;
    for (const auto& [component, offset] : items) {
        const Rectangle& b = component->getBounds();
        minX = std::min(minX, static_cast<double>(b.x));
        minY = std::min(minY, static_cast<double>(b.y));
        maxX = std::max(maxX, b.x + b.width);
        maxY = std::max(maxY, b.y + b.height);
    }
    const double x = std::min(minX, maxX), y = std::min(minY, maxY);
    return Rectangle(x, y, std::max(minX, maxX) - x, std::max(minY, maxY) - y);
}

void GwlPacket::pack() {
    const Rectangle bounds = getItemsBounds();
    for (auto& [component, offset] : items) {
        const Point2D& at = component->getLocation();
        offset = Point2D(at.x() - bounds.x, at.y() - bounds.y);
        centerItem(component);
        component->setVisible(false);
    }
}

void GwlPacket::centerItem(const std::shared_ptr<GwlComponent>& component) {
    if (!component) return;
    component->setLocation(getX() + getWidth() / 2 - component->getWidth() / 2,
                           getY() + getHeight() / 2 - component->getHeight() / 2);
}

void GwlPacket::centerItems() {
    for (const auto& item : items) centerItem(item.first);
}

void GwlPacket::unpack() { unpackItems(); }

void GwlPacket::unpackItems() {
    if (items.empty()) return;
    // The enclosing view, found from the parent: a packet being destroyed has no shared pointer of
    // its own any more, and one that left its view has no parent, so neither touches a selection.
    std::shared_ptr<GwlSelection> selection;
    for (std::shared_ptr<AComponent> up = getParentComponent(); up; up = up->getParentComponent())
        if (auto view = std::dynamic_pointer_cast<GwlCircuidView>(up)) {
            selection = view->getSelection();
            break;
        }
    const double px = getX(), py = getY();
    for (const auto& item : items) {
        // Named, not bound: clang 14 lets no lambda capture a structured binding.
        const auto& component = item.first;
        const auto& offset = item.second;
        component->setLocation(px + offset.x(), py + offset.y());
        component->setVisible(true);
        if (!selection) continue;
        auto& selected = selection->getSelected();
        const bool listed =
            std::any_of(selected.begin(), selected.end(), [&](const auto& entry) { return entry.lock() == component; });
        if (!listed) selected.push_back(component);
        selection->updateBounds();
        selection->setVisible(true);
    }
}

template <class Archive>
void GwlPacket::save(Archive& ar, const unsigned int /*version*/) const {
    ar & boost::serialization::base_object<GwlNode>(*this);
    ar & items;
}

template <class Archive>
void GwlPacket::load(Archive& ar, const unsigned int /*version*/) {
    ar & boost::serialization::base_object<GwlNode>(*this);
    ItemList read;
    ar & read;
    // A damaged state can leave an item out, or make the packet hold itself through its items (it
    // would never be freed, and as its own item it would centre itself on every move for ever).
    std::vector<std::shared_ptr<GwlComponent>> held;
    for (const auto& item : read) {
        if (!item.first) throw gwl::processing::DamagedState("damaged packet in the saved view state");
        held.push_back(item.first);
    }
    if (leadsBackTo(*this, held)) throw gwl::processing::DamagedState("damaged packet in the saved view state");
    items = std::move(read);
}

template void GwlPacket::save(boost::archive::text_oarchive&, const unsigned int) const;
template void GwlPacket::load(boost::archive::text_iarchive&, const unsigned int);

}  // namespace gwl::gui::components
