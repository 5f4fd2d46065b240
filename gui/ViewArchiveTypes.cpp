/*
 * Registers the view classes with Boost text archives, in one order per saved generation. The
 * lists are templates over the archive type, so writing and reading run the same body and cannot
 * drift apart. The current list and the first generation's list are built from the same two
 * helpers and differ in what stands between and after them.
 */
#include "gui/ViewArchiveTypes.h"

#include <stdexcept>

#include <boost/archive/text_iarchive.hpp>
#include <boost/archive/text_oarchive.hpp>

#include "gui/ViewFactory.h"
#include "gui/components/GwlConcreteConnection.h"
#include "gui/components/GwlConcreteProcessor.h"
#include "gui/components/GwlFlag.h"
#include "gui/components/GwlIO.h"
#include "gui/components/GwlPacket.h"
#include "gui/components/GwlParameter.h"
#include "gui/components/GwlSelection.h"

namespace gwl::gui {

namespace {

namespace gc = components;
namespace ct = components::connectionTypes;
namespace it = components::ioTypes;
namespace pt = components::processorTypes;

// Both generations and both directions use this list: a class added, removed or moved here would
// renumber the classes of every version at once, including those of states already saved.
template <class Archive>
void registerConnectionViews(Archive& ar) {
    ar.template register_type<gc::GwlConcreteConnection<ct::IO>>();
    ar.template register_type<gc::GwlConcreteConnection<ct::ProcessorInput>>();
    ar.template register_type<gc::GwlConcreteConnection<ct::ProcessorOutput>>();
    ar.template register_type<gc::GwlConcreteConnection<ct::ProcessorParameter>>();
    ar.template register_type<gc::GwlConcreteConnection<ct::Parameter>>();
    ar.template register_type<gc::GwlConcreteConnection<ct::ParameterOP>>();
}

// The pins, the knob, the selection, the hover and the flag: the same in both generations.
template <class Archive>
void registerPinsToFlag(Archive& ar) {
    ar.template register_type<gc::GwlConcreteIO<it::Input>>();
    ar.template register_type<gc::GwlConcreteIO<it::Output>>();
    ar.template register_type<gc::GwlConcreteIO<it::Entry>>();
    ar.template register_type<gc::GwlConcreteIO<it::Exit>>();
    ar.template register_type<gc::GwlConcreteParameter<gc::contollerTypes::StdKnob>>();
    ar.template register_type<gc::GwlSelection>();
    ar.template register_type<gc::GwlHover>();
    ar.template register_type<gc::GwlFlag>();
}

// Counting the first class here as 0, the connections take 0 to 5 and the pins to the flag 6 to
// 13. In version 2 the packet is 14 and the factory's classes start at 15; in version 1 they start
// at 14. The factory comes last, so the number of its classes cannot shift the fixed ones.
template <class Archive>
void registerCurrentViews(Archive& ar, int version) {
    registerConnectionViews(ar);
    registerPinsToFlag(ar);
    if (version > 1) ar.template register_type<gc::GwlPacket>();
    ViewFactory::instance().registerTypes(ar);
}

// The twelve processor views stand between the two shared lists, so the pins start at 18 here
// instead of 6 and the flag is 25.
template <class Archive>
void registerLegacyViews(Archive& ar) {
    registerConnectionViews(ar);
    ar.template register_type<gc::GwlConcreteProcessor<pt::Plugin>>();
    ar.template register_type<gc::GwlConcreteProcessor<pt::Volume>>();
    ar.template register_type<gc::GwlConcreteProcessor<pt::Pan>>();
    ar.template register_type<gc::GwlConcreteProcessor<pt::InStep>>();
    ar.template register_type<gc::GwlConcreteProcessor<pt::OutStep>>();
    ar.template register_type<gc::GwlConcreteProcessor<pt::InSwitch>>();
    ar.template register_type<gc::GwlConcreteProcessor<pt::OutSwitch>>();
    ar.template register_type<gc::GwlConcreteProcessor<pt::ADSR>>();
    ar.template register_type<gc::GwlConcreteProcessor<pt::PeakTracker>>();
    ar.template register_type<gc::GwlConcreteProcessor<pt::MIDIReceiver>>();
    ar.template register_type<gc::GwlConcreteProcessor<pt::RemoteChReceiver>>();
    ar.template register_type<gc::GwlConcreteProcessor<pt::DCTester>>();
    registerPinsToFlag(ar);
}

}  // namespace

void registerViewTypes(boost::archive::text_oarchive& ar, int version) {
    // Version 1 is refused as well, although the reading overload below accepts it.
    if (version != 2) throw std::runtime_error("registering an invalid archive version");
    registerCurrentViews(ar, version);
}

void registerViewTypes(boost::archive::text_iarchive& ar, int version) {
    if (version == 0) {
        registerLegacyViews(ar);
        return;
    }
    // No version is refused here: 3 gets the same list as 2.
    registerCurrentViews(ar, version);
}

// Calls the list directly because registerViewTypes throws for version 0 on an output archive.
void registerLegacyViewClasses(boost::archive::text_oarchive& ar) { registerLegacyViews(ar); }
void registerLegacyViewClasses(boost::archive::text_iarchive& ar) { registerLegacyViews(ar); }

}  // namespace gwl::gui
