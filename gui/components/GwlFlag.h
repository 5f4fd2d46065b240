// The flag: a small circuit component that labels another one, its target (the text box beside a
// processor node, a knob or a packet). It keeps the link: it announces a new target ("flag_target"
// with the old and the new target), takes over the target's visibility and leaves the circuit view
// when its target is removed from it. Where it stands and what it shows is its delegate's business.
//
// Saved form: class version 0, the component base, then the target; a flag read back follows its
// target again.
//
// GUI thread only; no lock of its own. The listeners on the target are tracked by the flag, so they
// end with it.
#pragma once

#include <memory>

#include <boost/serialization/split_member.hpp>
#include <boost/signals2/connection.hpp>

#include "gui/components/GwlComponent.h"

namespace gwl::gui::components {

class GwlFlag : public GwlComponent {
public:
    using TargetPtr = std::shared_ptr<GwlComponent>;

    static constexpr const char* FLAG_TARGET_PROPERTY = "flag_target";

    static std::shared_ptr<GwlFlag> create();

    /// The delegate registered for exactly GwlFlag.
    std::shared_ptr<tarsel::glint::components::ui::AComponentUI> createUI(
        std::shared_ptr<tarsel::glint::components::ui::ALookAndFeel> lookAndFeel) override;
    ~GwlFlag() override;
    using GwlComponent::redraw;
    /// The parent redraws the flag's rectangle; nothing without a parent.
    void redraw() override;

    /// Labels the component: "flag_target" with (old, new), then follows it. An empty target
    /// changes nothing.
    virtual void setTarget(const TargetPtr& component);
    TargetPtr getTarget() const { return target; }
    /// Drops the listeners on any former target and listens to the target's removal and property
    /// changes; without a target it listens to nothing.
    void connectTarget();
    /// Leaves the circuit view that the target leaves.
    void onTargetRemoving(void* sender, const OnRemoving& event);
    /// Takes over the target's visibility; a "visibility" value that is not a pair of booleans
    /// hides the flag.
    void onTargetPropertyChanged(const tarsel::com::events::PropertyChanged& event);

    bool isFollowingTarget() const { return removalListener.connected() && propertyListener.connected(); }

protected:
    friend class tarsel::glint::components::AComponent;
    friend class boost::serialization::access;
    GwlFlag();

private:
    template <class Archive>
    void save(Archive& ar, const unsigned int version) const;
    template <class Archive>
    void load(Archive& ar, const unsigned int version);
    BOOST_SERIALIZATION_SPLIT_MEMBER()

    boost::signals2::connection removalListener;
    boost::signals2::connection propertyListener;
    TargetPtr target;
};

GWL_VIEW_OWNED_BY_ARCHIVE(GwlFlag)

}  // namespace gwl::gui::components

BOOST_CLASS_VERSION(gwl::gui::components::GwlFlag, 0)
