// Scroll bars: a container that is also its own range model (value, extent, minimum, maximum say
// which part of a longer content shows), with an orientation and unit and block increments. The
// arrow buttons, the thumb, drawing and mouse handling belong to its delegate, which is also its
// layout manager. `Scrollbar` is the one instance the program creates.
#pragma once

#include <memory>

#include "tarsel/glint/components/AContainer.h"
#include "tarsel/glint/components/ScrollbarConstants.h"
#include "tarsel/glint/components/DefaultBoundedRangeModel.h"

namespace tarsel::glint::components {

template <class Model>
class AScrollbar : public AContainer, public Model, public ScrollbarConstants {
public:
    using AContainer::toString;

    ~AScrollbar() override;
    /// Sets the bar's own flag, then passes it to every child (the arrow buttons follow the bar),
    /// also when the bar's own flag does not change.
    void setEnabled(bool on) override;

    int getOrientation() const { return orientation; }
    double getUnitIncrement() const { return unitIncrement; }
    double getBlockIncrement() const { return blockIncrement; }

    /// The bar's own shared pointer; empty when the self link expired.
    std::shared_ptr<AScrollbar> getPtr() const { return std::dynamic_pointer_cast<AScrollbar>(AComponent::getPtr()); }
    /// The bar whose model sent an event (the model is the bar itself); null for another model.
    static AScrollbar* fromModel(void* model) { return dynamic_cast<AScrollbar*>(static_cast<Model*>(model)); }

protected:
    /// No orientation yet, increments 0, the model's defaults.
    AScrollbar();

    int orientation = UNSET;
    double unitIncrement = 0.0;
    double blockIncrement = 0.0;
};

extern template class AScrollbar<DefaultBoundedRangeModel>;

/// The scroll bar over a DefaultBoundedRangeModel, named "Scrollbar".
class Scrollbar : public AScrollbar<DefaultBoundedRangeModel> {
public:
    /// Throws IllegalArgumentException "orientation must be one of: VERTICAL, HORIZONTAL" for an
    /// orientation other than 0 and 1. The model is set by its clamping setters in the order
    /// value, extent, minimum, maximum, starting from 0, 0, 0, 100 (so value 95 with extent 10
    /// keeps 95 and gets extent 5).
    static std::shared_ptr<Scrollbar> create(int orientation, double value, double extent, double minimum,
                                             double maximum);
    /// Value 0, extent 10, minimum 0, maximum 100.
    static std::shared_ptr<Scrollbar> create(int orientation);
    /// Vertical.
    static std::shared_ptr<Scrollbar> create();

    /// The delegate registered for exactly Scrollbar (subclasses without their own get it too).
    std::shared_ptr<ui::AComponentUI> createUI(std::shared_ptr<ui::ALookAndFeel> lookAndFeel) override;
    ~Scrollbar() override;

protected:
    friend class AComponent;
    /// Unit increment 1, block increment the extent (1 for an extent of 0).
    Scrollbar(int orientation, double value, double extent, double minimum, double maximum);
};

}  // namespace tarsel::glint::components
