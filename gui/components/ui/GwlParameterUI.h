// The drawn delegate of a parameter knob node: a node whose control (a toolkit `Knob`, drawn by its
// own delegate) sits centred on it. The delegate draws no body, only the node's corona, as a ring
// from "StdKnob.radius" (10) out to 15 further (25): red on the left half, yellow on the right,
// faded in to half opacity while the pointer is over the knob. A left press on the ring left of
// x = coronaRadius (25 in a 55 by 55 node: 2.5 pixels left of the colours' border, as the editor
// always had it) draws a connector to another knob; right of it the press moves the node.
//
// It listens to the knob as well as to the node: a click on the knob goes to the circuit
// controller (the context menu), entering and leaving the knob fade the corona, a drag of the
// knob marks it with the client property "Parameter.edit" true, and a release outside the corona
// fades it out and sets "Parameter.edit" false. Every change of the knob's value redraws the node's
// area in its parent (the corona lies outside the knob). The wheel is switched on for the knob, so
// a turn over it reaches the knob's delegate and not the circuit behind it.
//
// One template over the controller's tag, made for `contollerTypes::StdKnob`; its UI defaults:
//   "StdKnob.radius" (double, 0 without it), "GwlStdKnobCorona01.color" (left half) and
//   "GwlStdKnobCorona02.color" (right half) (`ColorRGBA`, opaque black without them),
// each read through a process-wide cache that follows look-and-feel installations.
//
// GUI thread (installation also on a script's thread, like every delegate).
#pragma once

#include <memory>

#include <boost/signals2/connection.hpp>

#include "gui/components/ui/GwlNodeUI.h"

namespace gwl::gui::components {
class GwlParameter;
}

namespace gwl::gui::components::ui {

template <class T>
class GwlParameterUI : public GwlNodeUI {
public:
    /// The client property a knob carries while its value is dragged.
    static constexpr const char* EDIT_PROPERTY = "Parameter.edit";

    /// A new delegate with its self pointer set.
    static std::shared_ptr<GwlParameterUI> create();

    GwlParameterUI() = default;
    ~GwlParameterUI() override;

    /// The drawn node's listeners on the node, then the knob's: its mouse events to
    /// `onControlMouseEvent`, its value changes to `onRangeModelChanged`, its wheel switched on.
    /// A second installation replaces the listeners of the first.
    void installListeners(std::shared_ptr<AComponent> component) override;
    /// The two half rings, in the two corona colours at the corona's alpha.
    void paintCorona(std::shared_ptr<IDrawContext> context, std::shared_ptr<AComponent> component) override;
    /// 0 outside the corona circle; inside it 1 (move) when x > `coronaRadius`, else 2 (connect).
    int hitTest(const MouseEvent& event) override;
    /// "StdKnob.radius".
    double coreRadius(std::shared_ptr<AComponent> component) override;
    /// `coreRadius` + 15.
    double coronaRadius(std::shared_ptr<AComponent> component) override;

    /// Asks the node's parent to redraw the node's bounds; nothing once the node is gone or alone.
    virtual void onRangeModelChanged();
    /// Another name of `onRangeModelChanged`.
    void repaintParameter() { onRangeModelChanged(); }
    /// The knob's mouse events: click, drag, enter, exit and release (see above).
    void onControlMouseEvent(const MouseEvent& event);

    std::shared_ptr<GwlParameter> getParameter() const { return parameter.lock(); }

private:
    std::weak_ptr<GwlParameter> parameter;
    boost::signals2::scoped_connection controlMouseConnection;
    boost::signals2::scoped_connection rangeModelConnection;
};

}  // namespace gwl::gui::components::ui
