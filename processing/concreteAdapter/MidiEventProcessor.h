// The MIDI side shared by every graph object that takes MIDI (the built-in MIDI processor, hosted
// plug-ins): it keeps the events of one MIDI channel or of all, hands them to its subclass, and
// offers a MIDI output on which the subclass sends through it while "send midi" is on. The two
// parameters "midi channel" and "send midi" can be automated and connected like any other.
#pragma once

#include <cstdint>
#include <memory>

#include <boost/serialization/assume_abstract.hpp>
#include <boost/serialization/shared_ptr.hpp>
#include <boost/serialization/split_member.hpp>
#include <boost/serialization/version.hpp>

#include "processing/IMidiEventProcessor.h"
#include "processing/concreteAdapter/ParameterHandler.h"
#include "processing/parameter/Parameter.h"
#include "tarsel/com/events/EventSender.h"
#include "tarsel/dsp/MidiEvents.h"

namespace processing {

class MidiEventProcessor : public IMidiEventProcessor,
                           public tarsel::com::events::EventSender<tarsel::dsp::IMidiEvents*> {
public:
    using MidiOutput = tarsel::com::events::EventSender<tarsel::dsp::IMidiEvents*>;

    /// The channel index that stands for all channels.
    static constexpr int allChannels = 16;

    /// "midi channel" at 1.0 (all channels) and "send midi" at 1.0 (yes), their handlers
    /// connected first, so the display texts read "all" and "yes".
    MidiEventProcessor();
    ~MidiEventProcessor() override;

    /// Keeps the events of the selected channel (all of them: the list itself, no copy) and
    /// hands them to onMidiEvents. The filtered copy lives until the next call.
    void processMidiEvents(tarsel::dsp::IMidiEvents* events) override;
    /// Connects at the back of the MIDI output. Listeners receive this object's
    /// IMidiEventProcessor pointer as sender.
    boost::signals2::connection addMidiEventListener(const MidiEventListener& listener) override;
    boost::signals2::connection addTrackedMidiEventListener(const MidiEventListener& listener,
                                                            const std::weak_ptr<void>& owner) override;

    /// Sets the channel parameter's display text: "all", or "1" to "16".
    virtual void onMidiChannelChanged(void* sender, const float& value);
    /// Sets the send parameter's display text: "yes" or "no".
    virtual void onSendMidiChanged(void* sender, const float& value);
    /// Sends the list to every listener of the MIDI output, on this thread, while sending is on.
    virtual void sendMidiEvents(tarsel::dsp::IMidiEvents* events);
    /// The subclass's handler of the (filtered) list.
    virtual void onMidiEvents(tarsel::dsp::IMidiEvents* events) = 0;

    /// 0 to 15 for the MIDI channels 1 to 16, 16 for all channels.
    int getChannelIndex() const;
    /// True while "send midi" is at 0.5 or above.
    bool isSending() const;
    const std::shared_ptr<parameter::Parameter>& getChannelParameter() const { return channel; }
    const std::shared_ptr<parameter::Parameter>& getSendParameter() const { return send; }

    /// Saved after the subclass's other bases: the channel parameter, then (class version 1 and
    /// later) the send parameter. A state of version 0 keeps the send parameter made here.
    template <class Archive>
    void save(Archive& ar, const unsigned int /*version*/) const {
        ar << channel;
        ar << send;
    }
    template <class Archive>
    void load(Archive& ar, const unsigned int version) {
        ar >> channel;
        channelHandler.connect(channel, this, &MidiEventProcessor::onMidiChannelChanged);
        if (version >= 1) {
            ar >> send;
            sendHandler.connect(send, this, &MidiEventProcessor::onSendMidiChanged);
        }
    }
    BOOST_SERIALIZATION_SPLIT_MEMBER()

protected:
    std::shared_ptr<parameter::Parameter> channel;
    std::shared_ptr<parameter::Parameter> send;
    tarsel::dsp::DefaultMidiEvents events;  // the filtered copy of the last list

private:
    // The handlers end with this object: the parameters may be held by others and outlive it.
    ParameterHandler channelHandler;
    ParameterHandler sendHandler;
};

}  // namespace processing

BOOST_SERIALIZATION_ASSUME_ABSTRACT(processing::MidiEventProcessor)
BOOST_CLASS_VERSION(processing::MidiEventProcessor, 1)
