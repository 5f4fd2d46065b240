/*
 * Wraps the basic knob delegate so that a repaint can reuse an earlier picture: paint lists what
 * the drawing depends on and hands that list, with the base's paint as the way to draw afresh, to
 * the kept drawing. installUI drops the picture after the base has installed.
 */
#include "gui/components/ui/GwlKnobUI.h"

#include <utility>

namespace gwl::gui::components::ui {

template <class M>
std::shared_ptr<GwlKnobUI<M>> GwlKnobUI<M>::create() {
    // The constructor is protected, which rules out std::make_shared here.
    std::shared_ptr<GwlKnobUI> made(new GwlKnobUI());
    made->self = made;
    return made;
}

template <class M>
GwlKnobUI<M>::~GwlKnobUI() = default;

template <class M>
bool GwlKnobUI<M>::contains(std::shared_ptr<AComponent> component, const Point2D& p) {
    return Base::contains(std::move(component), p);
}

template <class M>
void GwlKnobUI<M>::installUI(std::shared_ptr<AComponent> component) {
    Base::installUI(std::move(component));
    kept.clear();  // drawn in the new size and colours
}

template <class M>
void GwlKnobUI<M>::paint(std::shared_ptr<IDrawContext> context, std::shared_ptr<AComponent> component) {
    const auto knob = std::dynamic_pointer_cast<typename Base::Knob>(component);
    // Without a context or a knob of this model there is no look to compare, so the base is called
    // directly.
    if (!context || !knob) {
        Base::paint(std::move(context), std::move(component));
        return;
    }
    // All the basic drawing depends on: the size, the three colours and where the handle is.
    const Point2D handle = this->handleCentre(knob->getValue());
    const tarsel::glint::ColorRGBA &ring = this->getStrokeColor(), &body = this->getFillColor(),
                                   &grip = this->getHandleColor();
    tarsel::glint::KeptDrawing::Look look;
    look.numbers = {knob->getWidth(), knob->getHeight(), handle.x(), handle.y(), ring[0], ring[1], ring[2], ring[3],
                    body[0],          body[1],           body[2],    body[3],    grip[0], grip[1], grip[2], grip[3]};
    // The lambda captures component by reference, so it must not be moved from before this call.
    kept.paint(context, knob->getWidth(), knob->getHeight(), std::move(look),
               [&](const std::shared_ptr<IDrawContext>& on) { Base::paint(on, component); });
}

template class GwlKnobUI<tarsel::glint::components::DefaultBoundedRangeModel>;

}  // namespace gwl::gui::components::ui
