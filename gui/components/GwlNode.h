// The base of every circular item of the circuit: processor and plug-in nodes, pins, the entry and
// the exit, knobs and packets. It keeps "attached" children centred on itself (also when they
// change their size), re-centres all children when its own bounds change, reports the radius of
// its circular core (where connection lines start and end) and redraws through its parent.
//
// Saved form (class version 0): the component base only; the attached children's listeners are
// not saved.
//
// The core radius is asked for at every paint of a connection or flag at the node, so what its
// search found (the delegate in use, the skin, the skin's core element) is kept and looked up again
// only when the delegate, the "imageComponent" property or the skin's document changes; checking
// that takes no reference to any of them.
//
// GUI thread only; no lock of its own.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include <boost/signals2/connection.hpp>

#include "gui/components/GwlComponent.h"

namespace tarsel::glint::components {
class SvgComponent;
}

namespace gwl::gui::components {

namespace ui {
class GwlNodeUI;
}

class GwlNode : public GwlComponent {
public:
    using ComponentPtr = std::shared_ptr<tarsel::glint::components::AComponent>;
    using ListenerMap = std::unordered_map<ComponentPtr, boost::signals2::connection>;

    /// The client property of a node that holds the SVG component showing its skin.
    static constexpr const char* IMAGE_COMPONENT_PROPERTY = "imageComponent";

    /// The delegate registered for exactly GwlNode.
    std::shared_ptr<tarsel::glint::components::ui::AComponentUI> createUI(
        std::shared_ptr<tarsel::glint::components::ui::ALookAndFeel> lookAndFeel) override;
    ~GwlNode() override;
    using GwlComponent::redraw;
    /// The parent redraws the node's rectangle; nothing without a parent.
    void redraw() override;
    using GwlComponent::setBounds;
    /// Then centres every child, in child order.
    void setBounds(const Rectangle& r) override;
    using GwlComponent::remove;
    /// Stops following the child when it was attached, then removes it.
    void remove(const std::shared_ptr<tarsel::glint::components::AComponent>& child) override;

    /// Moves the child so that its centre lies on the node's centre; nothing for an empty one.
    virtual void centerComponent(const ComponentPtr& child);
    /// Re-centres the child when its "size" changes.
    virtual void onAttachedPropertyChanged(void* source, const tarsel::com::events::PropertyChanged& event,
                                           const std::weak_ptr<tarsel::glint::components::AComponent>& child);
    /// Appends the child, centres it and keeps it centred.
    virtual void attachComponent(const ComponentPtr& child);
    /// The radius of the node's circular core: from the skin's "#core" element (half its width),
    /// 0 without one.
    virtual double getCoreRadius();

    /// The node's own shared pointer as a GwlNode; empty when it has expired.
    std::shared_ptr<GwlNode> getNodePtr() const { return std::dynamic_pointer_cast<GwlNode>(AComponent::getPtr()); }
    const ListenerMap& getListenerMap() const { return listenerMap; }

protected:
    friend class tarsel::glint::components::AComponent;
    friend class boost::serialization::access;
    GwlNode();
    /// Forgets the skin found for the core radius when "imageComponent" changes.
    void clientPropertyChanged(const std::string& key, const tarsel::com::ArbitraryPtr& oldValue,
                               const tarsel::com::ArbitraryPtr& newValue) override;

private:
    using UIPtr = std::shared_ptr<tarsel::glint::components::ui::AComponentUI>;
    using WeakUI = std::weak_ptr<tarsel::glint::components::ui::AComponentUI>;

    /// What the last search for the core found. The weak pointers pin their control blocks, so
    /// one that still shares its owner with a living pointer, or that has not expired beside the
    /// address kept with it, names the very same object (no other can take its place meanwhile).
    struct CoreLookup {
        WeakUI installed;                                                        // the node's delegate
        bool dual = false;                                                       // whether it is a dual delegate
        WeakUI current;                                                          // the delegate in use then
        const tarsel::glint::components::ui::AComponentUI* currentAt = nullptr;  // and where it is
        ui::GwlNodeUI* drawn = nullptr;  // `current` as a drawn node delegate, else nothing
        bool skinFound = false;          // whether `skin` holds what "imageComponent" names
        std::weak_ptr<tarsel::glint::components::SvgComponent> skin;
        tarsel::glint::components::SvgComponent* skinAt = nullptr;
        std::uint64_t document = 0;  // the skin's document the core was found in
        std::weak_ptr<tarsel::glint::components::AComponent> core;
        tarsel::glint::components::AComponent* coreAt = nullptr;
    };

    /// The drawn node delegate in use now, or nothing.
    ui::GwlNodeUI* drawnDelegate(const UIPtr& installed);
    /// The skin "imageComponent" names, or nothing; it lives while the node's lookup keeps it.
    tarsel::glint::components::SvgComponent* skinComponent();

    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);

    ListenerMap listenerMap;
    CoreLookup coreLookup;
};

}  // namespace gwl::gui::components

BOOST_CLASS_VERSION(gwl::gui::components::GwlNode, 0)
