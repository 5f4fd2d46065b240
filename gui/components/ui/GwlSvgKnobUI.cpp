#include "gui/components/ui/GwlSvgKnobUI.h"

#include <stdexcept>
#include <string>

#include "gui/components/GwlParameter.h"
#include "gui/components/ui/MouseDispatch.h"
#include "tarsel/glint/components/DefaultBoundedRangeModel.h"

namespace gwl::gui::components::ui {

// Named, not anonymous: the folder is compiled as one unit.
namespace skinnedKnob {

// The one element of a class, or the error that names what is wrong.
using tarsel::glint::components::SvgComponent;

std::shared_ptr<SvgComponent::Dummy> single(const SvgComponent& image, const std::string& selector,
                                            const std::string& what) {
    SvgComponent::DummyList found;
    image.getDummiesByClass(selector, found);
    if (found.empty()) throw std::runtime_error("GwlSvgKnobUI no " + what + " defined");
    if (found.size() > 1) throw std::runtime_error("GwlSvgKnobUI more than one " + what + " defined");
    return found.front();
}

}  // namespace skinnedKnob

std::shared_ptr<GwlSvgKnobUI> GwlSvgKnobUI::create() {
    auto made = std::make_shared<GwlSvgKnobUI>();
    made->setSelf(made);
    return made;
}

GwlSvgKnobUI::~GwlSvgKnobUI() {
    coronaKnobElement.reset();
    handleElement.reset();
    knobElement.reset();
}

void GwlSvgKnobUI::installUI(std::shared_ptr<AComponent> installed) {
    GwlSvgNodeUI::installUI(installed);
    const std::shared_ptr<SvgComponent> image = getImageComponent();
    if (!image) throw std::runtime_error("GwlSvgKnobUI svg component not found");
    const auto knob = skinnedKnob::single(*image, ".glint-knob", "glint-knob");
    const auto handle = skinnedKnob::single(*image, ".glint-knob-handle", "glint-handle");
    const auto coronaKnob = getElement(CORONA_KNOB_ID);

    // The drawn knob leaves the node; its model drives the skin's knob from now on.
    // (The parameter's range model is its knob; the controller keeps it and the model parameter in
    // step.)
    if (const auto parameter = std::dynamic_pointer_cast<GwlParameter>(installed)) {
        if (const auto control = parameter->getKnob()) parameter->remove(control);
        if (const auto model = parameter->getRangeModel()) knob->setModel(model);
    }
    knobElement = knob;
    handleElement = handle;
    coronaKnobElement = coronaKnob;

    Style style = coronaKnob->getStyle();
    style.setFillOpacity(0.0);
    style.setStrokeOpacity(0.0);
    coronaKnob->setStyle(style);
    // Hidden until the corona fades in: the connector starts only from a corona one can see.
    coronaKnob->setVisible(false);

    if (const std::shared_ptr<GwlSvgComponentUI> me = self.lock())
        for (const std::shared_ptr<Dummy>& part : {knob, handle, coronaKnob})
            connectMouseListener(*part, *this, std::weak_ptr<GwlSvgComponentUI>(me));
}

void GwlSvgKnobUI::addMenuItems(std::shared_ptr<PopupMenu> menu, std::shared_ptr<GwlCircuidView> view,
                                std::shared_ptr<AComponent> component) {
    // The drawn knob's entry.
    GwlComponentUI::addRemoveItem(menu, view, component);
}

void GwlSvgKnobUI::setCoronaAlpha(double alpha) {
    const std::shared_ptr<Dummy> coronaKnob = coronaKnobElement.lock();
    if (!coronaKnob) return;
    fadeElement(coronaKnob, alpha);
    GwlSvgNodeUI::setCoronaAlpha(alpha);
}

std::shared_ptr<GwlSvgKnobUI::Dummy> GwlSvgKnobUI::getCoreElement() { return getElement(CORONA_KNOB_ID); }

}  // namespace gwl::gui::components::ui
