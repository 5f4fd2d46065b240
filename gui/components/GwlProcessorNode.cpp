/*
 * Creates a node's pins, joins them to the node in the circuit view and computes their places.
 * setupIOs fills the two lists through createInput and createOutput; arrangeIOs later connects the
 * pins that are not in the view yet and spreads each side over its arc. The order of a list
 * decides both the number in a new pin's name and the angle a pin gets. placeAddedPin works
 * differently: it searches the ring for a gap for one pin and moves no other.
 */
#include "gui/components/GwlProcessorNode.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include <boost/archive/text_iarchive.hpp>
#include <boost/archive/text_oarchive.hpp>
#include <boost/serialization/base_object.hpp>
#include <boost/serialization/shared_ptr.hpp>
#include <boost/serialization/vector.hpp>

#include "gui/components/GwlCircuidView.h"
#include "gui/components/GwlConcreteConnection.h"
#include "gui/components/GwlIO.h"

namespace gwl::gui::components {

using tarsel::glint::Point2D;

GwlProcessorNode::GwlProcessorNode() { GwlComponent::setName(""); }

GwlProcessorNode::~GwlProcessorNode() = default;

void GwlProcessorNode::setupIOs(int inputCount, int outputCount) {
    // Cast directly, a negative count would become a huge size and make reserve throw. Taken as 0
    // it creates no pins, since the loop below does not run either.
    inputs.reserve(static_cast<std::size_t>(std::max(inputCount, 0)));
    outputs.reserve(static_cast<std::size_t>(std::max(outputCount, 0)));
    for (int i = 1; i <= inputCount; ++i) {
        auto pin = std::static_pointer_cast<GwlIO>(createInput());
        if (inputCount > 1) pin->setDisplayText(std::to_string(i));
    }
    for (int i = 1; i <= outputCount; ++i) {
        auto pin = std::static_pointer_cast<GwlIO>(createOutput());
        if (outputCount > 1) pin->setDisplayText(std::to_string(i));
    }
}

std::shared_ptr<GwlNode> GwlProcessorNode::createInput() {
    std::shared_ptr<GwlIO> pin = GwlConcreteIO<ioTypes::Input>::create();
    // The number is the list's size before the append, so the name has to be built before
    // push_back: with two inputs present the new pin ends in "_input_3". The node's name is read
    // now, so it should be set before pins are created.
    pin->setName(AContainer::getName() + "_input_" + std::to_string(inputs.size() + 1));
    inputs.push_back(pin);
    return pin;
}

std::shared_ptr<GwlNode> GwlProcessorNode::createOutput() {
    std::shared_ptr<GwlIO> pin = GwlConcreteIO<ioTypes::Output>::create();
    pin->setName(AContainer::getName() + "_output_" + std::to_string(outputs.size() + 1));
    outputs.push_back(pin);
    return pin;
}

std::shared_ptr<GwlIO> GwlProcessorNode::getInput(std::size_t index) const {
    return index < inputs.size() ? inputs[index] : nullptr;
}

std::shared_ptr<GwlIO> GwlProcessorNode::getOutput(std::size_t index) const {
    return index < outputs.size() ? outputs[index] : nullptr;
}

void GwlProcessorNode::addInput(const std::shared_ptr<GwlCircuidView>& view, const std::shared_ptr<GwlIO>& pin) {
    // A copy first: the pin may be one of this list's own entries, which the append can move.
    const std::shared_ptr<GwlIO> added = pin;
    // A null view does not stop the append: connectInput then joins nothing, and a later
    // arrangeIOs can still join the pin.
    inputs.push_back(added);
    connectInput(view, added);
}

void GwlProcessorNode::addOutput(const std::shared_ptr<GwlCircuidView>& view, const std::shared_ptr<GwlIO>& pin) {
    // A copy first: the pin may be one of this list's own entries, which the append can move.
    const std::shared_ptr<GwlIO> added = pin;
    outputs.push_back(added);
    connectOutput(view, added);
}

bool GwlProcessorNode::isInView(const std::shared_ptr<GwlIO>& pin, const std::shared_ptr<GwlCircuidView>& view) {
    // Callers rule out a null view first, because a pin that lies in no view would compare equal
    // to it.
    return pin && pin->getFirstContainer<GwlCircuidView>() == view;
}

void GwlProcessorNode::connectInput(const std::shared_ptr<GwlCircuidView>& view, const std::shared_ptr<GwlIO>& pin) {
    // This test lets arrangeIOs run repeatedly: a pin joined earlier is only placed again and gets
    // no second connection.
    if (!view || !pin || isInView(pin, view)) return;
    auto connection = GwlConcreteConnection<connectionTypes::ProcessorInput>::create();
    connection->setSource(pin);
    connection->setTarget(getComponentPtr());
    view->addComponent(pin, 4.5f, true);
    view->addComponent(connection, 5.0f, false);
}

void GwlProcessorNode::connectOutput(const std::shared_ptr<GwlCircuidView>& view, const std::shared_ptr<GwlIO>& pin) {
    if (!view || !pin || isInView(pin, view)) return;
    auto connection = GwlConcreteConnection<connectionTypes::ProcessorOutput>::create();
    connection->setSource(getComponentPtr());
    connection->setTarget(pin);
    view->addComponent(pin, 4.5f, true);
    view->addComponent(connection, 5.0f, false);
}

void GwlProcessorNode::arrangeIOs() {
    std::shared_ptr<GwlCircuidView> view = getFirstContainer<GwlCircuidView>();
    if (!view) return;
    const Point2D local = getLocalCenter();
    const Point2D centre(getX() + local.x(), getY() + local.y());
    // Joining comes before placing, since addComponent puts a new pin at the view offset and
    // placeSide must have the last word on its location.
    for (const auto& pin : inputs) connectInput(view, pin);
    placeSide(inputs, centre, false);
    for (const auto& pin : outputs) connectOutput(view, pin);
    placeSide(outputs, centre, true);
}

void GwlProcessorNode::placeSide(const PinList& pins, const Point2D& centre, bool below) {
    const std::size_t n = pins.size();
    if (n == 0) return;
    // Four pins give a step of 25 and, in list order, the angles -25, -50, 25 and 50: the full arc
    // with a gap at the vertical. Three pins give a step of 33.3 and the angles -33.3, 0 and 33.3.
    // A null entry is counted in n and leaves its angle empty.
    const float step = PIN_ARC / static_cast<float>(n);
    const std::size_t half = n / 2;
    const std::size_t odd = n % 2;
    for (std::size_t k = 0; k < n; ++k) {
        const std::shared_ptr<GwlIO>& pin = pins[k];
        if (!pin) continue;
        // Left of the vertical from its neighbour outwards, the middle one on it, then the right.
        float degrees = 0.0f;
        if (k < half)
            degrees = -static_cast<float>(k + 1) * step;
        else if (odd == 1 && k == half)
            degrees = 0.0f;
        else
            degrees = static_cast<float>(k - half - odd + 1) * step;
        const double radians = static_cast<double>(degrees) * std::numbers::pi / 180.0;
        // The angle is measured from the vertical, so the sine gives x and the cosine y. At 0
        // degrees an input gets dx 0 and dy -45, straight above the node.
        const double dx = PIN_RADIUS * std::sin(radians);
        const double dy = (below ? PIN_RADIUS : -PIN_RADIUS) * std::cos(radians);
        const Point2D pinCentre = pin->getLocalCenter();
        // setLocation takes the pin's origin, not its centre, hence the subtraction.
        pin->setLocation(centre.x() + dx - pinCentre.x(), centre.y() + dy - pinCentre.y());
    }
}

void GwlProcessorNode::placeAddedPin(const std::shared_ptr<GwlIO>& pin) {
    if (!pin) return;
    // A pin found in neither list is treated as an input and starts above the node.
    const bool below = std::find(outputs.begin(), outputs.end(), pin) != outputs.end();
    const Point2D local = getLocalCenter();
    const Point2D centre(getX() + local.x(), getY() + local.y());
    std::vector<Point2D> others;
    // Both sides are collected because the search can run past the horizontal into the other
    // side's half of the ring.
    for (const PinList* side : {&inputs, &outputs})
        for (const auto& other : *side)
            if (other && other != pin) {
                const Point2D c = other->getLocalCenter();
                others.emplace_back(other->getX() + c.x(), other->getY() + c.y());
            }
    // Apart by a pin's width: their circles do not meet (a pin not yet sized is taken as the
    // entry's size).
    const double sized = std::max(pin->getWidth(), pin->getHeight());
    const double apart = sized > 0 ? sized : 40.0;
    const Point2D pinCentre = pin->getLocalCenter();
    // The 24 tries cover the whole ring in steps of 15 degrees: 0, -15, 15, -30, 30 and so on to
    // 165, and last -180, the point opposite the start.
    for (int k = 0; k < 24; ++k) {
        const int step = (k + 1) / 2;  // 0, 1, 1, 2, 2, ...: both sides in turn, widening
        const double degrees = (k % 2 == 0 ? 1.0 : -1.0) * 15.0 * step;
        const double radians = degrees * std::numbers::pi / 180.0;
        const Point2D at(centre.x() + PIN_RADIUS * std::sin(radians),
                         centre.y() + (below ? PIN_RADIUS : -PIN_RADIUS) * std::cos(radians));
        // With one pin on the vertical and a new one 40 wide on the same side, 45 degrees is still
        // too close (a distance of about 34.4). The try at k = 7, -60 degrees, is 45 away and is
        // taken.
        const bool free = std::none_of(others.begin(), others.end(), [&](const Point2D& o) {
            return std::hypot(o.x() - at.x(), o.y() - at.y()) < apart;
        });
        // The last try is used even when it is occupied, so that the pin gets a place on a crowded
        // ring too.
        if (free || k == 23) {
            pin->setLocation(at.x() - pinCentre.x(), at.y() - pinCentre.y());
            return;
        }
    }
}

template <class Archive>
void GwlProcessorNode::serialize(Archive& ar, const unsigned int /*version*/) {
    // Saving and loading both run through these statements, so their order is the saved format.
    ar & boost::serialization::base_object<GwlNode>(*this);
    ar & inputs;
    ar & outputs;
}

// The template's body is visible only in this source file, so each archive type in use needs its
// instantiation here.
template void GwlProcessorNode::serialize(boost::archive::text_oarchive&, const unsigned int);
template void GwlProcessorNode::serialize(boost::archive::text_iarchive&, const unsigned int);

}  // namespace gwl::gui::components
