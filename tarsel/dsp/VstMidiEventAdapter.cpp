/*
 * Reads a VST 2 event block as a list of MIDI records, and builds such a block from other lists.
 * Reads go through events, which may point at a block held elsewhere or at the one in
 * blockStorage. Copying and filling both end in assign, which either takes over another adapter's
 * pointer or calls reserveOwnBlock and then fillSlot for each record. The own block's pointers
 * lead into slots, so the two storages must be replaced together.
 */
#include "tarsel/dsp/VstMidiEventAdapter.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>

namespace tarsel::dsp {

namespace {

// The event pointers of a block: a VST block is allocated with room for numEvents pointers,
// more than the two its declaration shows.
VstEvent** eventPointers(VstEvents* block) {
    return reinterpret_cast<VstEvent**>(reinterpret_cast<unsigned char*>(block) + offsetof(VstEvents, events));
}

constexpr std::int32_t midiBytes = 3;  // status and two data bytes

}  // namespace

VstMidiEventAdapter::VstMidiEventAdapter(VstEvents* block) : events(block) {}

VstMidiEventAdapter::VstMidiEventAdapter(const IMidiEvents& source) { assign(source); }

VstMidiEventAdapter::VstMidiEventAdapter(const VstMidiEventAdapter& other) : IMidiEvents() { assign(other); }

VstMidiEventAdapter& VstMidiEventAdapter::operator=(const VstMidiEventAdapter& other) {
    if (&other != this) assign(other);
    return *this;
}

std::int32_t VstMidiEventAdapter::getNumEvents() const {
    return events == nullptr ? 0 : std::max(events->numEvents, 0);
}

MidiEvent VstMidiEventAdapter::getMidiEvent(std::int32_t index) const {
    if (index < 0 || index >= getNumEvents()) {
        return {};
    }
    const VstEvent* e = eventPointers(events)[index];
    if (e == nullptr) {
        return {};
    }
    if (e->type == kVstSysExType) {
        // Its bytes are the dump itself; a dump without bytes or with a negative count is empty.
        const auto* sysex = reinterpret_cast<const VstMidiSysexEvent*>(e);
        if (sysex->sysexDump == nullptr || sysex->dumpBytes <= 0) {
            // Unlike an unknown event type, an empty dump keeps its delta frames.
            return MidiEvent{0, sysex->deltaFrames, nullptr};
        }
        return MidiEvent{sysex->dumpBytes, sysex->deltaFrames,
                         reinterpret_cast<const unsigned char*>(sysex->sysexDump)};
    }
    if (e->type != kVstMidiType) {
        return {};
    }
    const auto* midi = reinterpret_cast<const VstMidiEvent*>(e);
    // The record points into the event itself, so it is valid only while the block lives and is
    // not refilled.
    return MidiEvent{midiBytes, midi->deltaFrames, reinterpret_cast<const unsigned char*>(midi->midiData)};
}

void VstMidiEventAdapter::assign(const IMidiEvents& source) {
    if (&source == this) {
        return;
    }
    if (const auto* other = dynamic_cast<const VstMidiEventAdapter*>(&source)) {
        // Share: the own block (if any) is kept for a later copy.
        events = other->events;
        owned = false;
        return;
    }
    const std::int32_t n = std::max(source.getNumEvents(), 0);
    // Must come before blockStorage.data() is read, because growing swaps the storage.
    reserveOwnBlock(n);
    auto* block = reinterpret_cast<VstEvents*>(blockStorage.data());
    block->numEvents = n;
    block->reserved = 0;
    VstEvent** pointers = eventPointers(block);
    for (std::int32_t j = 0; j < n; ++j) {
        pointers[j] = fillSlot(slots[static_cast<std::size_t>(j)], source.getMidiEvent(j));
    }
    events = block;
    owned = true;
}

void VstMidiEventAdapter::reserveOwnBlock(std::int32_t n) {
    // The empty test matters for a first fill with n = 0: capacity is already 0, yet there is no
    // block to write the header into.
    if (!blockStorage.empty() && n <= capacity) {
        return;
    }
    // The block ends in an array of pointers to events, as the VST 2 interface lays it out.
    const std::size_t words =
        // NOLINTNEXTLINE(bugprone-sizeof-expression)
        (offsetof(VstEvents, events) + sizeof(VstEvent*) * static_cast<std::size_t>(std::max(n, 2)) +
         sizeof(std::intptr_t) - 1) /
        sizeof(std::intptr_t);
    // With a 16-byte header and 8-byte pointers, n = 3 takes (16 + 24 + 7) / 8 = 5 words. Both
    // vectors are allocated before either swap, so a failed allocation leaves the adapter as it
    // was.
    std::vector<std::intptr_t> newBlock(words, 0);
    std::vector<Slot> newSlots(static_cast<std::size_t>(n));
    // The old own block is freed on return, so events must not keep pointing at it; a shared block
    // is left alone. Compare before the swap, while data() is still the old address.
    if (events == reinterpret_cast<VstEvents*>(blockStorage.data())) {
        events = nullptr;
    }
    blockStorage.swap(newBlock);
    slots.swap(newSlots);
    capacity = n;
}

VstEvent* VstMidiEventAdapter::fillSlot(Slot& slot, const MidiEvent& record) {
    const std::int32_t size = (record.size > 0 && record.data != nullptr) ? record.size : 0;
    if (size <= midiBytes) {
        // Value-initialising clears what an earlier fill left: C0 05 is stored as C0 05 00.
        auto* midi = new (slot.event) VstMidiEvent{};
        midi->type = kVstMidiType;
        midi->byteSize = sizeof(VstMidiEvent);
        midi->deltaFrames = record.deltaFrames;
        if (size > 0) {
            std::memcpy(midi->midiData, record.data, static_cast<std::size_t>(size));
        }
        return reinterpret_cast<VstEvent*>(midi);
    }
    // Fill the dump before taking its data() below, since assign may reallocate.
    slot.dump.assign(reinterpret_cast<const char*>(record.data), reinterpret_cast<const char*>(record.data) + size);
    auto* sysex = new (slot.event) VstMidiSysexEvent{};
    sysex->type = kVstSysExType;
    sysex->byteSize = sizeof(VstMidiSysexEvent);
    sysex->deltaFrames = record.deltaFrames;
    sysex->dumpBytes = size;
    sysex->sysexDump = slot.dump.data();
    return reinterpret_cast<VstEvent*>(sysex);
}

}  // namespace tarsel::dsp
