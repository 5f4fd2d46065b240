/*
 * Builds a small circuit that touches the saved view classes, and carries it through a Boost text
 * archive and back. makeEveryView() makes the views and joins them, writeEveryView() and
 * readEveryView() are mirror images that must change together, and pairEveryView() gives the
 * components model objects. The position of a component in the list matters, since it follows the
 * order of the saved state's classes.
 */
#include "gui/testing/EveryViewKit.h"

#include <sstream>

#include <boost/archive/text_iarchive.hpp>
#include <boost/archive/text_oarchive.hpp>
#include <boost/serialization/shared_ptr.hpp>
#include <boost/serialization/vector.hpp>

#include "gui/ViewArchiveTypes.h"
#include "gui/ViewFactory.h"
#include "gui/ViewTypeRegistry.h"
#include "gui/components/GwlConcreteConnection.h"
#include "gui/components/GwlConcreteProcessor.h"
#include "gui/components/GwlFlag.h"
#include "gui/components/GwlIO.h"
#include "gui/components/GwlPacket.h"
#include "gui/components/GwlParameter.h"
#include "gui/components/GwlSelection.h"
#include "processing/ParameterAdapter.h"
#include "processing/ViewModelMap.h"
#include "processing/parameter/Parameter.h"

namespace gwl::gui::testkit {

namespace {

namespace gc = components;
namespace ct = components::connectionTypes;
namespace it = components::ioTypes;

// Returns the base pointer, so that connections of different kinds fit into one list. `from`
// becomes the source and `to` the target.
template <class T>
std::shared_ptr<gc::GwlComponent> joined(const std::shared_ptr<gc::GwlComponent>& from,
                                         const std::shared_ptr<gc::GwlComponent>& to) {
    auto connection = gc::GwlConcreteConnection<T>::create();
    connection->setSource(from);
    connection->setTarget(to);
    return connection;
}

using ViewList = std::vector<std::shared_ptr<ViewObject>>;

}  // namespace

EveryView makeEveryView() {
    registerViewFactoryTypes();
    ViewFactory& factory = ViewFactory::instance();
    std::vector<std::shared_ptr<gc::GwlComponent>> processors;
    // Later lines pick processors by their place here: 0 is the plug-in, 1 the volume, 2 the pan,
    // 10 the remote receiver and 11 the DC tester. A key put in the middle shifts those indices
    // and the saved order.
    for (const char* key :
         {"vst2x.Plugin", "internal.Volume", "internal.Pan", "internal.InputStep", "internal.OutputStep",
          "internal.InputSwitch", "internal.OutputSwitch", "internal.ADSRTrigger", "internal.PeakTracker",
          "internal.MidiProcessor", "interprocess.RemoteChReceiver", "internal-private.DCTester"}) {
        auto view = factory.create(std::string("gwl.gui.") + key);
        view->setTypeId(std::string("gwl.gui.") + key);
        processors.push_back(view);
    }
    processors[0]->setName("Reverb of the hall");
    auto volume = std::static_pointer_cast<gc::GwlProcessorNode>(processors[1]);
    volume->setBounds(tarsel::glint::Rectangle(400, 300, 50, 50));
    // Must come before the list below is built, which takes the volume's input pin 0 and output
    // pin 1.
    volume->setupIOs(1, 2);

    auto input = gc::GwlConcreteIO<it::Input>::create();
    auto output = gc::GwlConcreteIO<it::Output>::create();
    auto entry = gc::GwlConcreteIO<it::Entry>::create();
    auto exit = gc::GwlConcreteIO<it::Exit>::create();
    output->setDisplayText("2");
    output->setState(gc::GwlIO::ACTIVE_BIT, true);
    entry->setBounds(tarsel::glint::Rectangle(10, 20, 30, 30));
    auto knob = gc::GwlConcreteParameter<gc::contollerTypes::StdKnob>::create();
    auto otherKnob = gc::GwlConcreteParameter<gc::contollerTypes::StdKnob>::create();
    knob->setName("gain");
    otherKnob->setName("offset");

    auto flag = gc::GwlFlag::create();
    flag->setTarget(volume);
    auto packet = gc::GwlPacket::create();
    packet->addItem(processors[10]);
    packet->addItem(processors[11]);
    // Both items get their bounds before pack() is called on the packet that holds them.
    processors[10]->setBounds(tarsel::glint::Rectangle(100, 50, 20, 20));
    processors[11]->setBounds(tarsel::glint::Rectangle(160, 90, 30, 30));
    packet->pack();
    packet->setName("Packet [2 items]");

    EveryView views;
    // Source first: the input pin leads to the volume, and the volume leads to its output pin.
    // These 13 entries take places 0 to 12.
    views.components = {
        joined<ct::IO>(output, input),
        joined<ct::ProcessorInput>(volume->getInputs()[0], volume),
        joined<ct::ProcessorOutput>(volume, volume->getOutputs()[1]),
        joined<ct::ProcessorParameter>(processors[2], knob),
        joined<ct::Parameter>(knob, otherKnob),
        joined<ct::ParameterOP>(otherKnob, processors[1]),
        input,
        output,
        entry,
        exit,
        knob,
        flag,
        packet,
    };
    // The 12 processors follow at places 13 to 24, so the volume is at 14.
    views.components.insert(views.components.end(), processors.begin(), processors.end());
    // A second object of the knob's class, needed as the other end of two connections. It goes
    // last, at place 25, so that it does not shift the one-per-class order before it.
    views.components.push_back(otherKnob);
    views.selection = gc::GwlSelection::create();
    views.hover = gc::GwlHover::create();
    return views;
}

std::vector<std::shared_ptr<ViewObject>> asViewObjects(const EveryView& views) {
    return ViewList(views.components.begin(), views.components.end());
}

std::string writeEveryView(const EveryView& views) {
    std::ostringstream text;
    boost::archive::text_oarchive out(text);
    // Boost has to know the derived classes before it can write them through ViewObject pointers.
    // It numbers classes in the order of registration, so the reader makes the same call with the
    // same version before it reads anything.
    registerViewTypes(out, 2);
    const ViewList list = asViewObjects(views);
    out << list;
    out << views.selection;
    out << views.hover;
    return text.str();
}

EveryView readEveryView(const std::string& text) {
    // Called here as well, so that reading does not depend on makeEveryView() having run in this
    // process.
    registerViewFactoryTypes();
    std::istringstream in(text);
    boost::archive::text_iarchive archive(in);
    registerViewTypes(archive, 2);
    ViewList list;
    // A text archive is read strictly in the order it was written: list, selection, hover. The
    // element type has to stay the one the writer used.
    archive >> list;
    EveryView views;
    archive >> views.selection;
    archive >> views.hover;
    // An object that is not a GwlComponent becomes a null entry instead of being dropped, so the
    // others keep their places.
    for (const auto& object : list) views.components.push_back(std::dynamic_pointer_cast<gc::GwlComponent>(object));
    return views;
}

std::shared_ptr<processing::ModelObject> pairableModel() {
    return processing::ParameterAdapter::create(::processing::parameter::Parameter::create(0));
}

void pairEveryView(processing::ViewModelMap& map, const EveryView& views) {
    // A new model object is made on each pass, so no two components share one. The selection and
    // the hover are not in the list and stay unpaired.
    for (const auto& component : views.components) map.registerPair(component, pairableModel());
}

}  // namespace gwl::gui::testkit
