// MIDI event lists: the interface every list of events travels behind, the owning list with its
// copy, channel filter and append operations, and the packed byte form in which a list crosses
// to another process.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace tarsel::dsp {

/// One event of a list: a plain value, copied freely. `data` holds the event's MIDI bytes
/// (status byte first for channel messages); it belongs to the list that handed out the record
/// and stays valid while that list is unchanged.
struct MidiEvent {
    std::int32_t size = 0;         // number of bytes at data
    std::int32_t deltaFrames = 0;  // sample offset inside the current audio block
    const unsigned char* data = nullptr;
};

/// A list of MIDI events. Indices run from 0 to getNumEvents() - 1; an index outside gives an
/// empty record.
struct IMidiEvents {
    virtual std::int32_t getNumEvents() const = 0;
    virtual MidiEvent getMidiEvent(std::int32_t index) const = 0;
    virtual ~IMidiEvents() = default;
};

/// Keeps the bytes of one event that belong to MIDI channel `channel` (0 to 15): channel
/// messages (status 0x80 to 0xEF) are taken as three bytes each and dropped when their channel
/// differs; system exclusive messages and every other byte are kept. A channel message of the
/// channel that lacks its last bytes ends the filtering. Writes at most `length` bytes to `out`
/// (which may not overlap `in`) and returns how many.
std::int32_t filterMidiChannel(const unsigned char* in, std::int32_t length, std::int32_t channel, unsigned char* out);

/// The owning list. Its records either share another list's bytes (`assignShared`) or point
/// into byte storage the list owns (`copyFrom`, `copyFromChannel`, `addEvent`). The storage is
/// kept from fill to fill, so a list refilled every audio block allocates only when a block
/// brings more events or bytes than any before.
struct DefaultMidiEvents : IMidiEvents {
    DefaultMidiEvents() = default;
    /// With a source: `assignShared`(source).
    explicit DefaultMidiEvents(const IMidiEvents* source);

    std::int32_t getNumEvents() const override;
    MidiEvent getMidiEvent(std::int32_t index) const override;

    /// The source's records as they are: nothing is copied, so the list is valid only while the
    /// source's bytes live.
    void assignShared(const IMidiEvents& source);
    /// Replaces the list by a deep copy of the source (which may be this list).
    void copyFrom(const IMidiEvents& source);
    /// As copyFrom, every event's bytes passed through the channel filter (filterMidiChannel);
    /// an event may come out with no bytes and is kept all the same.
    void copyFromChannel(const IMidiEvents& source, std::int32_t channel);
    /// Appends one record with a copy of its bytes.
    void addEvent(const MidiEvent& event);

    /// Room for `count` records without reallocation.
    void reserve(std::int32_t count);
    /// Removes every record; the storage is kept for the next fill.
    void clear();

private:
    struct Entry {
        std::int32_t size;
        std::int32_t deltaFrames;
        const unsigned char* external;  // shared bytes; null when the bytes are in `bytes`
        std::size_t offset;             // position in `bytes` of owned bytes
    };

    template <class Fill>
    void refill(const IMidiEvents& source, Fill fill);

    std::vector<Entry> entries;
    std::vector<unsigned char> bytes;  // owned copies, back to back
    std::vector<Entry> spareEntries;   // the other half of a refill (kept for its storage)
    std::vector<unsigned char> spareBytes;
};

/// Appends every record of `source` to `out` in the packed layout: per record its size (32-bit,
/// little-endian), its delta frames (32-bit, little-endian), then its bytes; no header, no
/// padding. A record with a negative size is written with no bytes.
void packMidiEvents(const IMidiEvents& source, std::vector<unsigned char>& out);

/// Reads packed records from the start of `bytes`. Every record's header and data must lie
/// inside `length`, and its size must not be negative; reading stops at the first record that
/// does not hold (nothing is read past `length`), keeping the records before it.
/// `wellFormed` tells whether every byte was consumed by whole records.
std::shared_ptr<DefaultMidiEvents> unpackMidiEvents(const unsigned char* bytes, std::int64_t length, bool& wellFormed);
std::shared_ptr<DefaultMidiEvents> unpackMidiEvents(const unsigned char* bytes, std::int64_t length);

}  // namespace tarsel::dsp
