#include "gui/components/ui/GwlKnobUI.h"

#include <utility>

namespace gwl::gui::components::ui {

template <class M>
std::shared_ptr<GwlKnobUI<M>> GwlKnobUI<M>::create() {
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
}

template class GwlKnobUI<tarsel::glint::components::DefaultBoundedRangeModel>;

}  // namespace gwl::gui::components::ui
