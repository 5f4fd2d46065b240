// A host's event block as hosts fill it, for tests and benchmarks of the MIDI path: MIDI events
// of byteSize 32 with the event's other fields set, and optionally one sysex event among them.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "platform/vst2/Vst2Abi.h"

namespace tarsel::dsp::testing {

struct VstEventBlock {
    std::vector<VstMidiEvent> midi;
    VstMidiSysexEvent sysex{};
    std::vector<std::intptr_t> storage;
    VstEvents* block = nullptr;

    /// Adds a MIDI event of up to four status and data bytes. Call `build` after the last one.
    void add(std::initializer_list<unsigned char> status, int delta, std::int32_t noteLength = 0,
             std::int32_t noteOffset = 0) {
        VstMidiEvent e{};
        e.type = kVstMidiType;
        e.byteSize = 32;
        e.deltaFrames = delta;
        e.noteLength = noteLength;
        e.noteOffset = noteOffset;
        std::memcpy(e.midiData, status.begin(), std::min<std::size_t>(status.size(), 4));
        e.detune = static_cast<char>(0xC0);
        e.noteOffVelocity = static_cast<char>(0xE0);
        midi.push_back(e);
    }

    /// Lays out the block over the events added so far, with the sysex event at `sysexAt` if >= 0.
    void build(int sysexAt = -1) {
        const std::size_t n = midi.size() + (sysexAt >= 0 ? 1 : 0);
        storage.assign(2 + n, 0);
        block = reinterpret_cast<VstEvents*>(storage.data());
        block->numEvents = static_cast<std::int32_t>(n);
        auto** pointers = reinterpret_cast<VstEvent**>(storage.data() + 2);
        std::size_t m = 0;
        for (std::size_t i = 0; i < n; ++i) {
            if (static_cast<int>(i) == sysexAt) {
                sysex.type = kVstSysExType;
                sysex.byteSize = sizeof(VstMidiSysexEvent);
                pointers[i] = reinterpret_cast<VstEvent*>(&sysex);
            } else {
                pointers[i] = reinterpret_cast<VstEvent*>(&midi[m++]);
            }
        }
    }
};

}  // namespace tarsel::dsp::testing
