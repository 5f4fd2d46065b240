/*
 * Builds a scroll bar whose range model is the bar itself: the constructor checks the orientation
 * first, then fills the inherited model through its setters. The shorter create overloads pass
 * default values on to the full one, and createUI asks the look and feel for the delegate, giving
 * none without a look and feel.
 */
#include "tarsel/glint/components/AScrollbar.h"

#include "tarsel/com/Exception.h"
#include "tarsel/glint/components/ui/ALookAndFeel.h"

namespace tarsel::glint::components {

using tarsel::com::exceptions::IllegalArgumentException;

template <class Model>
AScrollbar<Model>::AScrollbar() = default;

template <class Model>
AScrollbar<Model>::~AScrollbar() = default;

template <class Model>
void AScrollbar<Model>::setEnabled(bool on) {
    AContainer::setEnabled(on);
    // Iterating over a copy keeps the loop valid should a child's setEnabled change the child
    // list; a child that is gone is skipped.
    const Children copy = getComponents();
    for (const ComponentRef& ref : copy)
        if (std::shared_ptr<AComponent> child = ref.lock()) child->setEnabled(on);
}

template class AScrollbar<DefaultBoundedRangeModel>;

Scrollbar::Scrollbar(int orientation, double value, double extent, double minimum, double maximum) {
    setName("Scrollbar");
    if (orientation != HORIZONTAL && orientation != VERTICAL) {
        TARSEL_THROW(IllegalArgumentException, "orientation must be one of: VERTICAL, HORIZONTAL");
    }
    unitIncrement = 1.0;
    // Taken from the argument, not from the clamped model: value 95 with extent 10 and maximum 100
    // leaves a model extent of 5 but a block increment of 10.
    blockIncrement = extent == 0 ? 1.0 : extent;
    this->orientation = orientation;
    setValue(value);
    setExtent(extent);
    setMinimum(minimum);
    setMaximum(maximum);
}

Scrollbar::~Scrollbar() = default;

std::shared_ptr<Scrollbar> Scrollbar::create(int orientation, double value, double extent, double minimum,
                                             double maximum) {
    return AComponent::create<Scrollbar>(orientation, value, extent, minimum, maximum);
}

std::shared_ptr<Scrollbar> Scrollbar::create(int orientation) { return create(orientation, 0, 10, 0, 100); }

std::shared_ptr<Scrollbar> Scrollbar::create() { return create(VERTICAL); }

std::shared_ptr<ui::AComponentUI> Scrollbar::createUI(std::shared_ptr<ui::ALookAndFeel> lookAndFeel) {
    return lookAndFeel ? lookAndFeel->getUI<Scrollbar>() : nullptr;
}

}  // namespace tarsel::glint::components
