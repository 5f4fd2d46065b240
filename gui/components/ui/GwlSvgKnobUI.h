// The skinned delegate of a parameter knob node. Its skin carries a knob (the element of class
// "glint-knob", turned by the toolkit's SVG knob delegate by its handle, "glint-knob-handle") and a
// second corona, "#corona-knob". The delegate hands the SVG knob the range model of the parameter's
// own knob, so turning the skin turns the parameter and a change of the parameter turns the skin,
// and takes the drawn knob out of the node (the parameter still owns it). Both coronas fade
// together; a connection is dragged from "#corona-knob", which shows only while the corona is
// faded in, and presses on the knob's face turn the knob. The menu holds only the title.
//
// A skin without exactly one knob and one handle, or without "#corona-knob", makes the
// installation throw, and the knob node is drawn instead.
//
// GUI thread, like every delegate; no lock of its own.
#pragma once

#include <memory>

#include "gui/components/ui/GwlSvgNodeUI.h"

namespace gwl::gui::components::ui {

class GwlSvgKnobUI : public GwlSvgNodeUI {
public:
    static constexpr const char* CORONA_KNOB_ID = "#corona-knob";

    /// A new delegate with its self pointer set.
    static std::shared_ptr<GwlSvgKnobUI> create();

    GwlSvgKnobUI() = default;
    ~GwlSvgKnobUI() override;

    /// The skinned node's installation, then the knob bound to the parameter's range model, the
    /// knob's corona hidden, and the node's mouse listener on the knob, its handle and that corona.
    void installUI(std::shared_ptr<AComponent> component) override;
    /// The drawn knob's entry: "remove".
    void addMenuItems(std::shared_ptr<PopupMenu> menu, std::shared_ptr<GwlCircuidView> view,
                      std::shared_ptr<AComponent> component) override;
    /// "#corona-knob", then "#corona".
    void setCoronaAlpha(double alpha) override;
    /// "#corona-knob": the connector starts there.
    std::shared_ptr<Dummy> getCoreElement() override;

    std::shared_ptr<Dummy> getKnobElement() const { return knobElement.lock(); }
    std::shared_ptr<Dummy> getHandleElement() const { return handleElement.lock(); }

private:
    std::weak_ptr<Dummy> knobElement;
    std::weak_ptr<Dummy> handleElement;
    std::weak_ptr<Dummy> coronaKnobElement;
};

}  // namespace gwl::gui::components::ui
