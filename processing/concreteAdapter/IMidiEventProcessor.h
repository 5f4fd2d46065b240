// The MIDI side of a graph object: it takes the event lists the graph distributes and offers a
// MIDI output the graph and others listen to.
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
    /// A listener of the MIDI output: the sending object (untyped) and the list it sends.
    using MidiEventListener = std::function<void(void*, tarsel::dsp::IMidiEvents* const&)>;

    virtual ~IMidiEventProcessor() = default;

    /// Receives one event list; the graph calls it with every list it distributes.
    virtual void processMidiEvents(tarsel::dsp::IMidiEvents* events) = 0;

    /// Connects a listener to the MIDI output; the caller keeps the connection to end it.
    virtual boost::signals2::connection addMidiEventListener(const MidiEventListener& listener) = 0;

    /// As addMidiEventListener, but the listener is dropped once `owner` is gone and `owner` is
    /// kept alive while a call to it runs.
    virtual boost::signals2::connection addTrackedMidiEventListener(const MidiEventListener& listener,
                                                                    const std::weak_ptr<void>& owner) = 0;
};

}  // namespace processing
