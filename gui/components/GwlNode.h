// The base of every circular item of the circuit: processor and plug-in nodes, pins, the entry and
// the exit, knobs and packets. It keeps "attached" children centred on itself (also when they
// change their size), re-centres all children when its own bounds change, reports the radius of
// its circular core (where connection lines start and end) and redraws through its parent.
//
// Saved form (class version 0): the component base only; the attached children's listeners are
// not saved.
//
// GUI thread only; no lock of its own.
#pragma once

#include <memory>
#include <unordered_map>

#include <boost/signals2/connection.hpp>

#include "gui/components/GwlComponent.h"

namespace gwl::gui::components {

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

private:
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);

    ListenerMap listenerMap;
};

}  // namespace gwl::gui::components

BOOST_CLASS_VERSION(gwl::gui::components::GwlNode, 0)
