// Packed MIDI records come from another process: any byte sequence must unpack without reading
// past its end, and what is read must be exactly what the bytes say.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "tarsel/dsp/MidiEvents.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tarsel::dsp;
    bool wellFormed = false;
    auto list = unpackMidiEvents(data, static_cast<std::int64_t>(size), wellFormed);

    // Packing what was read gives the input back (all of it when it was well formed, a prefix of
    // whole records otherwise).
    std::vector<unsigned char> again;
    packMidiEvents(*list, again);
    if (again.size() > size || (wellFormed && again.size() != size)) std::abort();
    for (std::size_t i = 0; i < again.size(); ++i) {
        if (again[i] != data[i]) std::abort();
    }

    // The channel filter never grows an event.
    DefaultMidiEvents filtered;
    filtered.copyFromChannel(*list, size > 0 ? data[0] & 0x0F : 0);
    if (filtered.getNumEvents() != list->getNumEvents()) std::abort();
    for (std::int32_t i = 0; i < list->getNumEvents(); ++i) {
        if (filtered.getMidiEvent(i).size > list->getMidiEvent(i).size) std::abort();
    }
    return 0;
}
