/*
 * Builds the state that legacy plug-in nodes share and moves it to and from text archives. A node
 * gets its three editor parameters either from the constructor or from load, and both paths end by
 * attaching listeners to the position pair. From then on a change of either coordinate sends the
 * whole point to the node's property listeners.
 */
#include "processing/legacy/Plugin.h"

#include <boost/archive/text_iarchive.hpp>
#include <boost/archive/text_oarchive.hpp>
#include <boost/serialization/base_object.hpp>
#include <boost/serialization/shared_ptr.hpp>
#include <boost/serialization/string.hpp>

#include "processing/parameter/Parameter.h"
#include "tarsel/glint/Geometry.h"

namespace processing {

namespace {
constexpr float initialEditorPosition = 0.72f;
}

Plugin::Plugin(const std::shared_ptr<gwl::processing::IHostInfo>& hostInfo, const std::string& location,
               std::uint64_t numInputs, std::uint64_t numOutputs)
    : ProcessAdapter(hostInfo, numInputs, numOutputs) {
    pluginInfo.location = location;
    editorX = Parameter::create(0);
    editorY = Parameter::create(0);
    editorVisibility = Parameter::create(0);
    editorX->setName("editor_X");
    editorY->setName("editor_Y");
    editorVisibility->setName("editor_visibility");
    editorX->setValue(initialEditorPosition);
    editorY->setValue(initialEditorPosition);
    editorVisibility->setValue(0.0f);
    // Attached after the initial values are set, so construction itself sends no position.
    connectEditorListeners();
}

Plugin::Plugin() = default;

Plugin::~Plugin() = default;

void Plugin::sendEditorPosition() {
    const tarsel::glint::Point2D position(editorX->getValue(), editorY->getValue());
    // The point is passed as both old and new value, so listeners cannot tell from the event what
    // the position was before.
    PropertySender::notifyListeners(this, tarsel::com::events::PropertyChanged("editor-position", position, position));
}

void Plugin::connectEditorListeners() {
    // A default-constructed node has no parameters until load fills them in.
    if (!editorX || !editorY) return;
    editorXConnection = editorX->addValueChangedListener([this](void*, const float&) { sendEditorPosition(); });
    editorYConnection = editorY->addValueChangedListener([this](void*, const float&) { sendEditorPosition(); });
}

// load reads in exactly this order; an archive carries no field names to recover from a
// difference.
template <class Archive>
void Plugin::save(Archive& ar, const unsigned int /*version*/) const {
    ar << boost::serialization::base_object<ProcessAdapter>(*this);
    ar << boost::serialization::base_object<MidiEventProcessor>(*this);
    ar << pluginInfo;
    ar << vendorText;
    ar << editorX << editorY << editorVisibility;
}

template <class Archive>
void Plugin::load(Archive& ar, const unsigned int /*version*/) {
    ar >> boost::serialization::base_object<ProcessAdapter>(*this);
    ar >> boost::serialization::base_object<MidiEventProcessor>(*this);
    ar >> pluginInfo;
    ar >> vendorText;
    ar >> editorX >> editorY >> editorVisibility;
    // Loading replaces the parameter objects, so listeners attached to earlier ones would not see
    // changes of these.
    connectEditorListeners();
}

// The template bodies are visible in this source alone, so the archive types in use are
// instantiated here.
template void Plugin::save(boost::archive::text_oarchive&, const unsigned int) const;
template void Plugin::load(boost::archive::text_iarchive&, const unsigned int);

}  // namespace processing
