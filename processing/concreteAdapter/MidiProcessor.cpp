/*
 * Scans the raw bytes of incoming MIDI events and writes their values, scaled to the range 0 to 1,
 * into a list of parameters. Events arrive through the MidiEventProcessor base, which filters by
 * channel before it calls onMidiEvents, so the scan accepts a status byte of any channel. The
 * constructor, the scan and the saved state share one layout: slot 0 for pitch bend, slot k + 1
 * for controller k. After the default constructor the list is empty until serialize fills it, so
 * getParameter and the scan check a slot before using it.
 */
#include "processing/concreteAdapter/MidiProcessor.h"

#include <string>

#include <boost/archive/text_iarchive.hpp>
#include <boost/archive/text_oarchive.hpp>
#include <boost/serialization/base_object.hpp>
#include <boost/serialization/shared_ptr.hpp>
#include <boost/serialization/vector.hpp>

#include "processing/concreteAdapter/dspTools.h"

namespace processing {

MidiProcessor::MidiProcessor(const std::shared_ptr<IHostInfo>& hostInfo)
    : ProcessAdapter(hostInfo, 0, 0), parameters(parameterCount) {
    setName("midi_receiver");
    parameters[0] = parameter::Parameter::create(0);
    parameters[0]->setName("pitchbend");
    parameters[0]->setValue(0.5f);
    for (std::uint64_t i = 1; i < parameterCount; ++i) {
        // The number passed to create equals the slot: controller 7 sits in slot 8, made with 8
        // and named from "cc(7)" on.
        parameters[i] = parameter::Parameter::create(static_cast<std::int32_t>(i));
        parameters[i]->setName("cc(" + std::to_string(i - 1) + ")" + midiControllerName(i - 1));
    }
}

MidiProcessor::MidiProcessor() = default;

MidiProcessor::~MidiProcessor() = default;

void MidiProcessor::process(std::uint32_t) {}

void MidiProcessor::refresh() {}

std::shared_ptr<parameter::Parameter> MidiProcessor::getExtraParameter() { return extraParameter; }

std::shared_ptr<parameter::Parameter> MidiProcessor::getParameter(std::uint64_t index) {
    return index < parameters.size() ? parameters[index] : nullptr;
}

void MidiProcessor::onMidiEvents(tarsel::dsp::IMidiEvents* list) {
    if (!list) return;
    const std::int32_t count = list->getNumEvents();
    for (std::int32_t e = 0; e < count; ++e) {
        const tarsel::dsp::MidiEvent event = list->getMidiEvent(e);
        const std::int32_t size = event.size;
        const unsigned char* d = event.data;
        if (size < 3 || !d) continue;
        // Every message of the event counts, also several in one event. After a three-byte
        // message the scan moves on by two: the third byte, a data byte, is passed over next.
        for (std::int32_t j = 0; j < size - 2;) {
            const unsigned char status = d[j];
            if (status >= 0xB0 && status <= 0xBF) {
                const unsigned controller = d[j + 1];
                // A second byte above 127 is not a controller number and sets nothing. Example:
                // the bytes B0 07 64 (hex) set slot 8 to 100 / 127, about 0.787.
                if (controller < 128 && controller + 1 < parameters.size() && parameters[controller + 1])
                    parameters[controller + 1]->setValue(static_cast<float>(d[j + 2] / 127.0));
                j += 2;
            } else if (status >= 0xE0 && status <= 0xEF) {
                // The value has 14 bits, low seven first: E0 00 40 (hex) gives 64 * 128 + 0 =
                // 8192, and 8192 / 16383 is just above the 0.5 set at construction.
                if (!parameters.empty() && parameters[0])
                    parameters[0]->setValue(static_cast<float>((d[j + 2] * 128 + d[j + 1]) / 16383.0));
                j += 2;
            } else {
                ++j;
            }
        }
    }
}

// ---------------------------------------------------------------------------------------------
// The saved state (instantiated here for the two text archives).

template <class Archive>
void MidiProcessor::serialize(Archive& ar, const unsigned int /*version*/) {
    // Text archives read fields back purely by position, so this order is the saved format.
    ar & boost::serialization::base_object<ProcessAdapter>(*this);
    ar & boost::serialization::base_object<MidiEventProcessor>(*this);
    ar & parameters;
    ar & extraParameter;
}

template void MidiProcessor::serialize(boost::archive::text_oarchive&, const unsigned int);
template void MidiProcessor::serialize(boost::archive::text_iarchive&, const unsigned int);

}  // namespace processing
