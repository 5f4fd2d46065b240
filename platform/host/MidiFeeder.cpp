#include "platform/host/MidiFeeder.h"

#include <cstddef>

namespace gridwell::host {

MidiFeeder::MidiFeeder(const std::vector<ScheduledMidi>& schedule) {
    frames.reserve(schedule.size());
    events.reserve(schedule.size());
    for (const ScheduledMidi& m : schedule) {
        VstMidiEvent e{};
        e.type = kVstMidiType;
        e.byteSize = sizeof(VstMidiEvent);
        e.midiData[0] = static_cast<char>(m.bytes[0]);
        e.midiData[1] = static_cast<char>(m.bytes[1]);
        e.midiData[2] = static_cast<char>(m.bytes[2]);
        frames.push_back(m.frame);
        events.push_back(e);
    }
    // numEvents and the reserved word, then the pointers.
    block.assign(kHeaderWords + schedule.size() + 2, 0);
}

VstEvents* MidiFeeder::eventsFor(int64_t blockStart, int32_t count) {
    auto* out = reinterpret_cast<VstEvents*>(block.data());
    auto** slots = reinterpret_cast<VstEvent**>(block.data() + kHeaderWords);
    int32_t n = 0;
    // Messages scheduled before this block (none when blocks come in order) go out at its start.
    while (next < frames.size() && frames[next] < blockStart + count) {
        VstMidiEvent& e = events[next];
        e.deltaFrames = static_cast<int32_t>(frames[next] > blockStart ? frames[next] - blockStart : 0);
        slots[n++] = reinterpret_cast<VstEvent*>(&e);
        ++next;
    }
    out->numEvents = n;
    return n > 0 ? out : nullptr;
}

}  // namespace gridwell::host
