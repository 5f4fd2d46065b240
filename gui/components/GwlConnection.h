// The view of one connection between two circuit components: an audio connection between pins, a
// pin's connection to its processor node, or a parameter connection between knobs and nodes. It
// shares ownership of both ends, keeps its bounds on the rectangle between the ends' centres while
// they move or resize, names itself after its ends ("a" to "b", built once per pair of ends) and has
// the controller remove it when either end leaves the circuit view.
//
// Saved form (class version 1): the component base, the source, the target and the built name; a
// connection read back follows its ends as one whose ends were set.
//
// GUI thread only; the bounds follow an end inside that end's "size" event.
#pragma once

#include <memory>
#include <string>

#include <boost/serialization/split_member.hpp>
#include <boost/signals2/connection.hpp>

#include "gui/components/GwlComponent.h"

namespace gwl::gui::components {

class GwlConnection : public GwlComponent {
public:
    using EndPtr = std::shared_ptr<GwlComponent>;

    ~GwlConnection() override;
    /// While both ends are set, the name built from them; otherwise the component's own name.
    const std::string& getName() const override;
    using GwlComponent::getName;
    using GwlComponent::setBounds;
    /// Always stores the rectangle and fires "size" with (old, new), also for an unchanged one.
    void setBounds(const Rectangle& r) override;

    EndPtr getSource() const { return source; }
    EndPtr getTarget() const { return target; }
    /// Follow the new end instead of the former one (an empty end changes nothing).
    void setSource(const EndPtr& end);
    void setTarget(const EndPtr& end);
    /// The bounds from the ends' centres; nothing while an end is missing.
    void updateBounds();

    void onPropertyChanged(void* sender, const tarsel::com::events::PropertyChanged& event);
    void onEndPropertyChanged(void* sender, const tarsel::com::events::PropertyChanged& event);
    void onEndRemoving(void* sender, const OnRemoving& event);
    /// Attach the end listeners to an end, tracked by the connection.
    boost::signals2::connection connectSizeListener(const EndPtr& end);
    boost::signals2::connection connectRemovalListener(const EndPtr& end);

protected:
    friend class tarsel::glint::components::AComponent;
    friend class boost::serialization::access;
    GwlConnection();

private:
    template <class Archive>
    void save(Archive& ar, const unsigned int version) const;
    template <class Archive>
    void load(Archive& ar, const unsigned int version);
    BOOST_SERIALIZATION_SPLIT_MEMBER()

    /// One end's setter: `slot` and its two handles.
    void attachEnd(EndPtr& slot, boost::signals2::connection& sizeHandle, boost::signals2::connection& removalHandle,
                   const EndPtr& end);
    std::weak_ptr<GwlConnection> weakSelf() const {
        return std::dynamic_pointer_cast<GwlConnection>(AComponent::getPtr());
    }

    mutable std::string nameText;
    EndPtr source;
    EndPtr target;
    boost::signals2::connection sourceSizeListener;
    boost::signals2::connection targetSizeListener;
    boost::signals2::connection sourceRemovalListener;
    boost::signals2::connection targetRemovalListener;
};

}  // namespace gwl::gui::components

BOOST_CLASS_VERSION(gwl::gui::components::GwlConnection, 1)
