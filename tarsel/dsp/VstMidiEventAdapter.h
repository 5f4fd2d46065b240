// A MIDI event list over a VST 2.x event block: either a block it only refers to (the host's,
// or another adapter's), or a block of its own, filled from any other list, that can be handed
// to a VST 2.x plug-in.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/vst2/Vst2Abi.h"
#include "tarsel/dsp/MidiEvents.h"

namespace tarsel::dsp {

/// The record of a VST MIDI event is its MIDI bytes alone: the status byte and its two data
/// bytes (`midiData[0..2]`), three bytes whatever `byteSize` the host wrote. The event's other
/// fields (note length, note offset, detune, ...) are never presented as bytes, so channel
/// filters and controller scans cannot take them for commands. The record of a system exclusive
/// event is its whole dump with its delta frames, so a list filled from records and read back
/// presents every record again. Events of other types give an empty record.
///
/// Filled from a list of records, a record of up to three bytes (one MIDI message) becomes a VST
/// MIDI event with the bytes in `midiData`; a longer record (a system exclusive message, or
/// several messages in one record) becomes a VST system exclusive event that carries all of its
/// bytes, so none of them is lost on the way to a plug-in or back.
struct VstMidiEventAdapter : IMidiEvents {
    /// Presents `block` (may be null: no events) without copying or owning it; the block must
    /// outlive the adapter's use.
    explicit VstMidiEventAdapter(VstEvents* block);
    /// An empty adapter, then `assign`(source).
    explicit VstMidiEventAdapter(const IMidiEvents& source);
    /// Shares the other adapter's block (as `assign` does).
    VstMidiEventAdapter(const VstMidiEventAdapter& other);
    VstMidiEventAdapter& operator=(const VstMidiEventAdapter& other);
    ~VstMidiEventAdapter() override = default;

    std::int32_t getNumEvents() const override;
    MidiEvent getMidiEvent(std::int32_t index) const override;

    /// Another adapter: present its block without copying (not owned). Any other list: copy its
    /// events into this adapter's own block, reusing the block and its events when they are large
    /// enough. The source must not present this adapter's own events.
    void assign(const IMidiEvents& source);

    /// The block to hand to a plug-in's `effProcessEvents` (null when there is none).
    VstEvents* getVstEvents() const { return events; }
    /// Room of the own block, in events (0 before the first copy).
    std::int32_t getCapacity() const { return capacity; }
    /// True while the presented block is this adapter's own.
    bool isOwned() const { return owned; }

private:
    // One event of the own block: room for either kind of VST event, and the bytes of a system
    // exclusive event.
    struct Slot {
        alignas(VstMidiSysexEvent) unsigned char event[sizeof(VstMidiSysexEvent)];
        std::vector<char> dump;
    };

    void reserveOwnBlock(std::int32_t n);
    VstEvent* fillSlot(Slot& slot, const MidiEvent& record);

    VstEvents* events = nullptr;
    std::int32_t capacity = 0;
    bool owned = false;
    std::vector<std::intptr_t> blockStorage;  // the own VstEvents: header, then capacity pointers
    std::vector<Slot> slots;
};

}  // namespace tarsel::dsp
