// Hands a plug-in the scheduled MIDI messages of each block as one VstEvents block, built in
// storage made once for the whole run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/host/NoteList.h"
#include "platform/vst2/Vst2Abi.h"

namespace gridwell::host {

class MidiFeeder {
public:
    /// `schedule` in the order of its frames (as NoteList::schedule gives it).
    explicit MidiFeeder(const std::vector<ScheduledMidi>& schedule);

    /// The events of the frames [blockStart, blockStart + frames), each with its offset in the
    /// block; null when there are none. Blocks are asked for in order; the result stays valid
    /// until the next call.
    VstEvents* eventsFor(int64_t blockStart, int32_t frames);

    /// Messages handed out so far.
    size_t delivered() const { return next; }
    /// The frame after the last message (0 without messages).
    int64_t endFrame() const { return frames.empty() ? 0 : frames.back() + 1; }

private:
    static constexpr size_t kHeaderWords = offsetof(VstEvents, events) / sizeof(intptr_t);
    static_assert(offsetof(VstEvents, events) % sizeof(intptr_t) == 0);

    std::vector<int64_t> frames;
    std::vector<VstMidiEvent> events;
    std::vector<intptr_t> block;  // a VstEvents header with room for every event pointer
    size_t next = 0;
};

}  // namespace gridwell::host
