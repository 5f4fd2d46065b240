/*
 * Filters incoming event lists by the "midi channel" parameter, hands the result to onMidiEvents,
 * and passes outgoing lists to the listeners while "send midi" is on. Both parameters are read
 * afresh for each list, so a change counts from the next one; their handlers only refresh the
 * display text.
 */
#include "processing/concreteAdapter/MidiEventProcessor.h"

#include <string>

#include "processing/concreteAdapter/dspTools.h"

namespace processing {

namespace {

// Room for the events of a busy block, made at construction: filtering on the audio thread then
// allocates nothing unless a block brings more events or bytes than this.
constexpr std::int32_t reservedEvents = 256;
constexpr std::int32_t reservedBytesPerEvent = 16;

// A placeholder list whose events all point at the same 16 bytes: copying it makes room for 256 ×
// 16 = 4,096 bytes of event data.
struct ReservationList : tarsel::dsp::IMidiEvents {
    unsigned char bytes[reservedBytesPerEvent] = {};
    std::int32_t getNumEvents() const override { return reservedEvents; }
    tarsel::dsp::MidiEvent getMidiEvent(std::int32_t) const override {
        return tarsel::dsp::MidiEvent{reservedBytesPerEvent, 0, bytes};
    }
};

}  // namespace

MidiEventProcessor::MidiEventProcessor() {
    // The list keeps two sets of storage that it swaps on every fill: fill it twice.
    const ReservationList reservation;
    events.copyFrom(reservation);
    events.copyFrom(reservation);
    // Drops the placeholder events, so they are never taken for received ones.
    events.clear();
    channel = parameter::Parameter::create(0);
    // Connected before setValue, so that the change can reach the handler that writes the display
    // text.
    channelHandler.connect(channel, this, &MidiEventProcessor::onMidiChannelChanged);
    channel->setValue(1.0f);
    channel->setName("midi channel");
    send = parameter::Parameter::create(0);
    sendHandler.connect(send, this, &MidiEventProcessor::onSendMidiChanged);
    send->setValue(1.0f);
    send->setName("send midi");
}

MidiEventProcessor::~MidiEventProcessor() = default;

// The options run from 0 to allChannels, the last meaning no filter. Without a parameter
// everything passes, whereas isSending then answers no.
int MidiEventProcessor::getChannelIndex() const {
    return channel ? optionFromValue(channel->getValue(), allChannels + 1) : allChannels;
}

bool MidiEventProcessor::isSending() const { return send && optionFromValue(send->getValue(), 2) != 0; }

void MidiEventProcessor::processMidiEvents(tarsel::dsp::IMidiEvents* list) {
    if (!list) return;
    const int c = getChannelIndex();
    if (c == allChannels) {
        onMidiEvents(list);
        return;
    }
    // The member list is refilled by the next filtered call, so onMidiEvents must not keep the
    // pointer. Without a filter the caller's own list goes through uncopied.
    events.copyFromChannel(*list, c);
    onMidiEvents(&events);
}

boost::signals2::connection MidiEventProcessor::addMidiEventListener(const MidiEventListener& listener) {
    return MidiOutput::addEventListener(listener);
}

boost::signals2::connection MidiEventProcessor::addTrackedMidiEventListener(const MidiEventListener& listener,
                                                                            const std::weak_ptr<void>& owner) {
    return MidiOutput::addTrackedEventListener(listener, owner);
}

void MidiEventProcessor::onMidiChannelChanged(void*, const float&) {
    if (!channel) return;
    const int c = getChannelIndex();
    channel->setDisplay(c == allChannels ? std::string("all") : std::to_string(c + 1));
}

void MidiEventProcessor::onSendMidiChanged(void*, const float&) {
    if (send) send->setDisplay(isSending() ? "yes" : "no");
}

void MidiEventProcessor::sendMidiEvents(tarsel::dsp::IMidiEvents* list) {
    if (!isSending()) return;
    // Listeners get an untyped pointer, so the cast fixes which base it addresses; they must cast
    // it back to IMidiEventProcessor and nothing else.
    MidiOutput::notifyListeners(static_cast<IMidiEventProcessor*>(this), list);
}

}  // namespace processing
