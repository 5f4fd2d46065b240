// The base of processor and plug-in views: it owns the ordered lists of its input and output pins,
// creates and numbers them, joins each pin to itself with a connection component and places the
// pins on two arcs around itself: inputs above, outputs below, radius 45, spanning at most 100
// degrees.
//
// Saved form (class version 0): the node base, then the inputs, then the outputs (shared pointers:
// a pin that the view's component list also holds is written once and read back as one object).
//
// GUI thread only; adding pins to a view takes the view's component lock.
#pragma once

#include <memory>
#include <vector>

#include "gui/components/GwlNode.h"

namespace gwl::gui::components {

class GwlCircuidView;
class GwlIO;

class GwlProcessorNode : public GwlNode {
public:
    using PinList = std::vector<std::shared_ptr<GwlIO>>;

    /// The distance of a pin's centre from the node's centre.
    static constexpr double PIN_RADIUS = 45.0;
    /// The widest angle a side's pins span, in degrees.
    static constexpr float PIN_ARC = 100.0f;

    ~GwlProcessorNode() override;

    /// Creates the pins of a new processor view: named after the node ("Volume_input_2"), and
    /// numbered by their display texts when a side has more than one.
    void setupIOs(int inputs, int outputs);
    /// Create, name and append one pin.
    std::shared_ptr<GwlNode> createInput();
    std::shared_ptr<GwlNode> createOutput();
    /// Append an existing pin and join it to the node inside the view (not numbered, not placed).
    void addInput(const std::shared_ptr<GwlCircuidView>& view, const std::shared_ptr<GwlIO>& pin);
    void addOutput(const std::shared_ptr<GwlCircuidView>& view, const std::shared_ptr<GwlIO>& pin);
    /// Joins every pin to the node and places the pins around it; nothing outside a circuit view.
    void arrangeIOs();
    /// Adds the pin (z 4.5, at the view offset) and a connection from it to the node (z 5.0) to the
    /// view, unless the pin lies in that view already: a pin is joined once.
    void connectInput(const std::shared_ptr<GwlCircuidView>& view, const std::shared_ptr<GwlIO>& pin);
    /// The same with a connection from the node to the pin.
    void connectOutput(const std::shared_ptr<GwlCircuidView>& view, const std::shared_ptr<GwlIO>& pin);

    const PinList& getInputs() const { return inputs; }
    const PinList& getOutputs() const { return outputs; }
    /// The pin at the index; empty outside the list.
    std::shared_ptr<GwlIO> getInput(std::size_t index) const;
    std::shared_ptr<GwlIO> getOutput(std::size_t index) const;
    // Another name of arrangeIOs.
    void layoutIOs() { arrangeIOs(); }
    /// Places one pin of the node, added after the others, on its side's ring at the first angle
    /// from the side's vertical (on it, then either side, ever farther) where it covers no other
    /// pin of the node; the others stay where they are.
    void placeAddedPin(const std::shared_ptr<GwlIO>& pin);

protected:
    friend class tarsel::glint::components::AComponent;
    friend class boost::serialization::access;
    GwlProcessorNode();

private:
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version);

    /// Whether the pin lies in the view already.
    static bool isInView(const std::shared_ptr<GwlIO>& pin, const std::shared_ptr<GwlCircuidView>& view);
    /// Places one side's pins; `below` for the outputs.
    void placeSide(const PinList& pins, const tarsel::glint::Point2D& centre, bool below);

    PinList inputs;
    PinList outputs;
};

}  // namespace gwl::gui::components

BOOST_CLASS_VERSION(gwl::gui::components::GwlProcessorNode, 0)
