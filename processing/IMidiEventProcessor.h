// The MIDI side of a graph object: it receives the event lists that the graph distributes and
// offers a MIDI output that the graph forwards to every other MIDI-aware object.
#pragma once

#include <functional>
#include <memory>

#include <boost/signals2/connection.hpp>

namespace tarsel::dsp {
struct IMidiEvents;
}

namespace processing {

class IMidiEventProcessor {
public:
    /// A listener of the MIDI output: the sender (untyped) and the list sent.
    using MidiEventListener = std::function<void(void*, tarsel::dsp::IMidiEvents* const&)>;

    virtual ~IMidiEventProcessor() = default;
    /// Receives a list of events (on the thread that delivers it).
    virtual void processMidiEvents(tarsel::dsp::IMidiEvents* events) = 0;
    /// Connects a listener to the MIDI output.
    virtual boost::signals2::connection addMidiEventListener(const MidiEventListener& listener) = 0;
    /// The same, dropped once `owner` is gone.
    virtual boost::signals2::connection addTrackedMidiEventListener(const MidiEventListener& listener,
                                                                    const std::weak_ptr<void>& owner) = 0;
};

}  // namespace processing
