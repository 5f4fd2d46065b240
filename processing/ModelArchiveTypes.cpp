#include "processing/ModelArchiveTypes.h"

#include <atomic>
#include <stdexcept>
#include <utility>

#include <boost/archive/text_iarchive.hpp>
#include <boost/archive/text_oarchive.hpp>

#include "processing/GraphArchiveClasses.h"
#include "processing/ModelFactory.h"
#include "processing/ModelTypeRegistry.h"
#include "processing/NodeAdapter.h"
#include "processing/ParameterAdapter.h"
#include "processing/ParameterConnection.h"
#include "processing/PluginAdapter.h"
#include "processing/ProcessAdapter.h"
#include "processing/ProcessorAdapter.h"
#include "processing/ProcessorNode.h"
#include "processing/ViewModelMap.h"
#include "processing/concreteAdapter/ADSRTrigger.h"
#include "processing/concreteAdapter/DCTester.h"
#include "processing/concreteAdapter/InputStep.h"
#include "processing/concreteAdapter/InputSwitch.h"
#include "processing/concreteAdapter/MidiProcessor.h"
#include "processing/concreteAdapter/OutputStep.h"
#include "processing/concreteAdapter/OutputSwitch.h"
#include "processing/concreteAdapter/Pan.h"
#include "processing/concreteAdapter/PeakTracker.h"
#include "processing/concreteAdapter/Tweens.h"
#include "processing/concreteAdapter/Volume.h"
#include "processing/interprocess/RemoteChReceiver.h"
#include "processing/legacy/VSTPlugin2x.h"
#include "processing/parameter/ConnectionOperator.h"
#include "processing/parameter/Parameter.h"

namespace gwl::processing {

namespace {

// The parameter, the six operators and the graph's nodes and pins: the same first thirteen in
// both generations.
template <class Archive>
void registerGraphClasses(Archive& ar) {
    ::processing::registerGraphArchiveClasses(ar);
}

// The fade value and the model objects, after the graph's classes (now) or after the processors
// (first generation).
template <class Archive>
void registerModelClasses(Archive& ar) {
    ar.template register_type<::processing::FadeValueImpl<::processing::Tweens>>();
    ar.template register_type<ProcessorAdapter>();
    ar.template register_type<PluginAdapter>();
    ar.template register_type<ParameterConnection>();
    ar.template register_type<ParameterAdapter>();
    ar.template register_type<NodeAdapter>();
    ar.template register_type<NodeConnection>();
}

// The factory's classes are part of the order whatever parts of the program registered their
// creators so far: all of them are registered first.
template <class Archive>
void registerFactoryTypes(Archive& ar) {
    registerModelFactoryTypes();
    ModelFactory::instance().registerTypes(ar);
}

// One place of the view type list: a class of its own that no state ever holds an object of.
template <int Place>
struct ReservedViewClass {
    template <class Archive>
    void serialize(Archive&, const unsigned int) {}
};

// The fourteen fixed view classes, the packet view from version 2 on, and the view factory's
// twelve (the plug-in view once, the eleven processor views); the first generation lists 26 in
// another order. Only their number matters while none of them is ever stored.
template <class Archive, int... Places>
void reserveViewPlaces(Archive& ar, std::integer_sequence<int, Places...>) {
    (ar.template register_type<ReservedViewClass<Places>>(), ...);
}

template <class Archive>
void registerViewPlaces(Archive& ar, int version) {
    if (version > 1)
        reserveViewPlaces(ar, std::make_integer_sequence<int, 27>());
    else
        reserveViewPlaces(ar, std::make_integer_sequence<int, 26>());
}

// Written once at start, read by every thread that writes or reads a state.
std::atomic<decltype(ViewArchiveTypes::save)> installedViewSave{nullptr};
std::atomic<decltype(ViewArchiveTypes::load)> installedViewLoad{nullptr};

template <class Archive>
void registerCurrent(Archive& ar) {
    registerGraphClasses(ar);
    registerModelClasses(ar);
}

}  // namespace

void registerCurrentModelTypes(boost::archive::text_oarchive& ar) { registerCurrent(ar); }
void registerCurrentModelTypes(boost::archive::text_iarchive& ar) { registerCurrent(ar); }

void registerLegacyModelTypes(boost::archive::text_iarchive& ar) {
    registerGraphClasses(ar);
    ar.register_type<::processing::Volume>();
    ar.register_type<::processing::VSTPlugin>();
    ar.register_type<::processing::Pan>();
    ar.register_type<::processing::OutputStep>();
    ar.register_type<::processing::InputStep>();
    ar.register_type<::processing::OutputSwitch>();
    ar.register_type<::processing::InputSwitch>();
    ar.register_type<::processing::PeakTracker>();
    ar.register_type<::processing::ADSRTrigger>();
    ar.register_type<::processing::MidiProcessor>();
    ar.register_type<interprocess::RemoteChReceiver>();
    ar.register_type<::processing::DCTester>();
    registerModelClasses(ar);
}

void registerModelTypes(boost::archive::text_oarchive& ar, int version) {
    if (version != 2) throw std::runtime_error("registering an invalid archive version");
    registerCurrentModelTypes(ar);
    registerFactoryTypes(ar);
}

void registerModelTypes(boost::archive::text_iarchive& ar, int version) {
    if (version == 0) {
        registerLegacyModelTypes(ar);
        return;
    }
    registerCurrentModelTypes(ar);
    registerFactoryTypes(ar);
}

void registerViewTypes(boost::archive::text_oarchive& ar, int version) {
    if (version != 2) throw std::runtime_error("registering an invalid archive version");
    if (auto views = installedViewSave.load())
        views(ar, version);
    else
        registerViewPlaces(ar, version);
}

void registerViewTypes(boost::archive::text_iarchive& ar, int version) {
    if (auto views = installedViewLoad.load())
        views(ar, version);
    else
        registerViewPlaces(ar, version);
}

void installViewArchiveTypes(const ViewArchiveTypes& types) {
    installedViewSave.store(types.save);
    installedViewLoad.store(types.load);
}

void registerViewModelMap(boost::archive::text_oarchive& ar) { ar.register_type<ViewModelMap>(); }
void registerViewModelMap(boost::archive::text_iarchive& ar) { ar.register_type<ViewModelMap>(); }

}  // namespace gwl::processing
