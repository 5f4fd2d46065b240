// The delegate of every toolkit knob in the plug-in's windows, the knob inside each parameter knob
// node among them: the toolkit's basic knob delegate, unchanged. The plug-in's look and feel gives
// it its size (30 by 30), its light-blue ring and handle, a linear drag of "Knob.range" pixels
// over the whole range and wheel steps of 0.01; everything else is the basic delegate's.
//
// Its own class so that the look and feel can register it for `Knob` in place of the basic one,
// and so that the editor can tell its knobs from those of a plain toolkit window. It draws what the
// basic delegate draws, from a kept image while the knob's size, colours and handle stay the same
// (a circuit's redraw draws every knob).
//
// GUI thread (installation also on a script's thread, like every delegate).
#pragma once

#include <memory>

#include "tarsel/glint/KeptDrawing.h"
#include "tarsel/glint/components/ui/basic/BasicKnobUI.h"

namespace gwl::gui::components::ui {

template <class M>
class GwlKnobUI : public tarsel::glint::components::ui::basic::BasicKnobUI<M> {
public:
    using Base = tarsel::glint::components::ui::basic::BasicKnobUI<M>;
    using AComponent = tarsel::glint::components::AComponent;
    using Point2D = tarsel::glint::Point2D;
    using IDrawContext = tarsel::glint::IDrawContext;

    /// A new delegate with its self pointer set.
    static std::shared_ptr<GwlKnobUI> create();

    ~GwlKnobUI() override;
    /// The basic delegate's hit circle.
    bool contains(std::shared_ptr<AComponent> component, const Point2D& p) override;
    /// The basic delegate's installation: size, radius, angle mapping, colours and listeners.
    void installUI(std::shared_ptr<AComponent> component) override;
    /// The basic delegate's disc, ring and handle.
    void paint(std::shared_ptr<IDrawContext> context, std::shared_ptr<AComponent> component) override;

    const tarsel::glint::KeptDrawing& getKeptDrawing() const { return kept; }

protected:
    GwlKnobUI() = default;

private:
    tarsel::glint::KeptDrawing kept;
};

extern template class GwlKnobUI<tarsel::glint::components::DefaultBoundedRangeModel>;

}  // namespace gwl::gui::components::ui
