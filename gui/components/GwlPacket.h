// The packet: one node standing for a group of circuit components that the user folded into it.
// Packing keeps each component's distance from the top-left corner of the group's bounds, hides
// the components and keeps them on the packet's centre, so that they move with the packet (every
// "size" change of the packet centres them again). Unpacking puts each one back at the packet's
// location plus its distance, shows it and adds it to the enclosing view's selection.
//
// A packet that is destroyed unpacks first: its components become visible again where they
// belong; outside a circuit view no selection is touched.
//
// Saved form: class version 0, the node base, then the packed components as a list of pairs
// (component, distance as a point).
//
// GUI thread only; no lock of its own.
#pragma once

#include <cstddef>
#include <list>
#include <memory>
#include <utility>

#include <boost/serialization/split_member.hpp>

#include "gui/components/GwlNode.h"

namespace gwl::gui::components {

class GwlPacket : public GwlNode {
public:
    using Item = std::pair<std::shared_ptr<GwlComponent>, Point2D>;
    using ItemList = std::list<Item>;

    static constexpr const char* TYPE_ID = "gwl.gui.internal.Packet";

    static std::shared_ptr<GwlPacket> create();

    /// The delegate registered for exactly GwlPacket.
    std::shared_ptr<tarsel::glint::components::ui::AComponentUI> createUI(
        std::shared_ptr<tarsel::glint::components::ui::ALookAndFeel> lookAndFeel) override;
    /// Centres the items on every "size" change; a new packet is named "Packet"; the type id.
    void postConstructor() override;
    ~GwlPacket() override;

    /// Appends the component at distance (0, 0) when it exists and is visible.
    void addItem(const std::shared_ptr<GwlComponent>& component);
    /// Keeps each item's distance from the top-left corner of the items' bounds, centres it on
    /// the packet and hides it.
    void pack();
    /// Moves each item to the packet's location plus its distance, shows it and selects it in the
    /// enclosing circuit view (listed once however often this runs). The items stay in the list.
    void unpack();
    /// Moves the component so that its centre lies on the packet's (in the packet's parent).
    void centerItem(const std::shared_ptr<GwlComponent>& component);
    void centerItems();
    /// The smallest rectangle around every item's bounds.
    Rectangle getItemsBounds() const;

    const ItemList& getItems() const { return items; }
    std::size_t getItemCount() const { return items.size(); }

protected:
    friend class tarsel::glint::components::AComponent;
    friend class boost::serialization::access;
    GwlPacket();

private:
    template <class Archive>
    void save(Archive& ar, const unsigned int version) const;
    template <class Archive>
    void load(Archive& ar, const unsigned int version);
    BOOST_SERIALIZATION_SPLIT_MEMBER()

    /// unpack's work; it needs no shared pointer of the packet, so the destructor runs it too.
    void unpackItems();

    ItemList items;
};

GWL_VIEW_OWNED_BY_ARCHIVE(GwlPacket)

}  // namespace gwl::gui::components

BOOST_CLASS_VERSION(gwl::gui::components::GwlPacket, 0)
