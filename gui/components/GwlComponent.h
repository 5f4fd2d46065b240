// The base of every component that the circuit view shows for a model object: processor and
// plug-in nodes, pins, knobs, packets, connections and flags. Beyond its container part it holds
// the two texts of the component's flag (each announced as a property change when set), the type
// id under which the circuit knows it ("gwl.gui.io.Output", "gwl.gui.connection.IO"), and the
// `OnRemoving` event that the circuit view sends just before it takes the component away.
//
// Saved form (class version 2): the view-object base, a link to itself (so that loading restores
// its self pointer), the upper and lower flag texts, the name, the type id (from version 1), the
// bounds and the visibility (from version 2). Loading sets the name again, which makes it the
// upper flag text, and runs `postConstructor` before a subclass reads its own fields.
//
// Threads: the GUI thread, or a script's thread through the controller. The flag texts and the
// type id are not guarded; the name is set under the component's lock.
#pragma once

#include <memory>
#include <string>

#include <boost/serialization/split_member.hpp>

#include "gui/components/ViewArchive.h"
#include "processing/ViewObject.h"
#include "tarsel/com/events/EventSender.h"
#include "tarsel/glint/components/AContainer.h"

namespace gwl::gui::components {

class GwlCircuidView;

/// Sent by a component just before a circuit view removes it; the sender is the component.
struct OnRemoving {
    std::shared_ptr<GwlCircuidView> view;
};

class GwlComponent : public tarsel::glint::components::AContainer,
                     public ViewObject,
                     public tarsel::com::events::EventSender<OnRemoving> {
public:
    using RemovingSender = tarsel::com::events::EventSender<OnRemoving>;
    using Point2D = tarsel::glint::Point2D;
    using Rectangle = tarsel::glint::Rectangle;

    static constexpr const char* UPPER_FLAG_TEXT_PROPERTY = "upper_flag_text";
    static constexpr const char* LOWER_FLAG_TEXT_PROPERTY = "lower_flag_text";

    /// The delegate registered for exactly GwlComponent; none when there is no creator.
    std::shared_ptr<tarsel::glint::components::ui::AComponentUI> createUI(
        std::shared_ptr<tarsel::glint::components::ui::ALookAndFeel> lookAndFeel) override;
    /// The upper flag text becomes the name when it is empty; the component gets no layout manager.
    void postConstructor() override;
    ~GwlComponent() override;
    using AContainer::setBounds;
    void setBounds(const Rectangle& r) override;
    /// The toolkit's name change (event "name"), then the same text as upper flag text.
    void setName(const std::string& name) override;
    using AContainer::getName;
    /// The view object's name: a copy of the component's name.
    std::string getName() override;

    /// Each fires its property change with (old, new), also for an unchanged text.
    virtual void setUpperFlagText(const std::string& text);
    virtual void setLowerFlagText(const std::string& text);
    virtual const std::string& getUpperFlagText() const;
    virtual const std::string& getLowerFlagText() const;

    /// Stored without an event.
    void setTypeId(const std::string& text) { typeId = text; }
    const std::string& getTypeId() const { return typeId; }
    /// The centre in the component's own coordinates: half its width, half its height.
    Point2D getLocalCenter() const;

    /// The component's own shared pointer as a GwlComponent; empty when it has expired.
    std::shared_ptr<GwlComponent> getComponentPtr() const {
        return std::dynamic_pointer_cast<GwlComponent>(AComponent::getPtr());
    }

    RemovingSender& removingEvents() { return *this; }

protected:
    friend class tarsel::glint::components::AComponent;
    friend class boost::serialization::access;
    GwlComponent();

private:
    template <class Archive>
    void save(Archive& ar, const unsigned int version) const;
    template <class Archive>
    void load(Archive& ar, const unsigned int version);
    BOOST_SERIALIZATION_SPLIT_MEMBER()

    std::string upperFlagText;
    std::string lowerFlagText;
    std::string typeId;
    mutable std::weak_ptr<GwlComponent> archiveSelf;
};

GWL_VIEW_OWNED_BY_ARCHIVE(GwlComponent)

}  // namespace gwl::gui::components

BOOST_CLASS_VERSION(gwl::gui::components::GwlComponent, 2)
