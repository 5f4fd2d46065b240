/*
 * Fills, filters and serialises lists of MIDI events. A list's own bytes lie back to back in one
 * vector, and records refer to them by offset, so growth of that vector does not invalidate them.
 * Full copies and channel-filtered copies take the same two-pass route and differ only in the
 * function that writes each event's bytes. Unpacking appends to such an owning list, so its result
 * does not depend on the packed buffer afterwards.
 */
#include "tarsel/dsp/MidiEvents.h"

#include <algorithm>
#include <cstring>

namespace tarsel::dsp {

namespace {

// The one rule for a usable length: null data or a size of zero or less counts as no bytes, which
// keeps null pointers and negative sizes away from the copies below.
std::int32_t sizeOf(const MidiEvent& e) { return (e.size > 0 && e.data != nullptr) ? e.size : 0; }

// Shifting an unsigned copy makes the result independent of the machine's byte order and defined
// for negative values: -2 becomes FE FF FF FF.
void putLittleEndian(std::vector<unsigned char>& out, std::int32_t value) {
    const auto u = static_cast<std::uint32_t>(value);
    out.push_back(static_cast<unsigned char>(u & 0xFFu));
    out.push_back(static_cast<unsigned char>((u >> 8) & 0xFFu));
    out.push_back(static_cast<unsigned char>((u >> 16) & 0xFFu));
    out.push_back(static_cast<unsigned char>((u >> 24) & 0xFFu));
}

std::int32_t getLittleEndian(const unsigned char* p) {
    const std::uint32_t u =
        std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[3]} << 24);
    return static_cast<std::int32_t>(u);
}

}  // namespace

// The write position w never overtakes the read position r, so `length` bytes of output are always
// enough. With channel 0, the bytes 90 3C 40 91 3C 40 come out as 90 3C 40 and the result is 3.
std::int32_t filterMidiChannel(const unsigned char* in, std::int32_t length, std::int32_t channel, unsigned char* out) {
    std::int32_t r = 0;
    std::int32_t w = 0;
    while (r < length) {
        const unsigned char b = in[r];
        if (b == 0xF0) {
            // System exclusive: up to and including its end byte, or to the end of the data.
            std::int32_t end = r + 1;
            while (end < length && in[end] != 0xF7) {
                ++end;
            }
            // When no end byte was found, `end` equals `length` and the minimum stops the copy
            // from running one byte over: F0 01 02 gives min(4, 3) - 0 = 3.
            const std::int32_t n = std::min(end + 1, length) - r;
            std::memcpy(out + w, in + r, static_cast<std::size_t>(n));
            r += n;
            w += n;
        } else if (b >= 0x80 && b <= 0xEF) {
            if ((b & 0x0F) == channel) {
                // With length 5 and r = 3 only two of the three bytes exist: 3 + 2 >= 5, so
                // nothing is copied.
                if (r + 2 >= length) {
                    break;  // the message lacks its data bytes
                }
                std::memcpy(out + w, in + r, 3);
                r += 3;
                w += 3;
            } else {
                // For a message cut short this may step past the end, which merely ends the loop,
                // as nothing is read here.
                r += 3;
            }
        } else {
            out[w++] = b;
            ++r;
        }
    }
    return w;
}

DefaultMidiEvents::DefaultMidiEvents(const IMidiEvents* source) {
    if (source != nullptr) {
        assignShared(*source);
    }
}

std::int32_t DefaultMidiEvents::getNumEvents() const { return static_cast<std::int32_t>(entries.size()); }

MidiEvent DefaultMidiEvents::getMidiEvent(std::int32_t index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= entries.size()) {
        return {};
    }
    const Entry& e = entries[static_cast<std::size_t>(index)];
    const unsigned char* data = e.external;
    // The pointer is formed anew on each call because owned bytes move when the vector grows or a
    // refill swaps it. An owned record of size 0 gives null data.
    if (data == nullptr && e.size > 0) {
        data = bytes.data() + e.offset;
    }
    return MidiEvent{e.size, e.deltaFrames, data};
}

void DefaultMidiEvents::assignShared(const IMidiEvents& source) {
    // Clearing the entries below would empty the source before it was read.
    if (&source == this) {
        return;
    }
    const std::int32_t n = std::max(source.getNumEvents(), 0);
    entries.clear();
    bytes.clear();
    entries.reserve(static_cast<std::size_t>(n));
    for (std::int32_t i = 0; i < n; ++i) {
        const MidiEvent e = source.getMidiEvent(i);
        entries.push_back(Entry{sizeOf(e), e.deltaFrames, e.data, 0});
    }
}

// Builds the new contents in the spare storage and swaps it in, so that the source may present
// this list's own bytes, and both halves keep their capacity for the next refill.
template <class Fill>
void DefaultMidiEvents::refill(const IMidiEvents& source, Fill fill) {
    const std::int32_t n = std::max(source.getNumEvents(), 0);
    std::size_t total = 0;
    for (std::int32_t i = 0; i < n; ++i) {
        // An upper bound for the output: a fill function may write at most the size it is given,
        // so the second pass never has to grow the buffer.
        total += static_cast<std::size_t>(sizeOf(source.getMidiEvent(i)));
    }
    spareEntries.resize(static_cast<std::size_t>(n));
    spareBytes.resize(total);
    std::size_t used = 0;
    for (std::int32_t i = 0; i < n; ++i) {
        const MidiEvent e = source.getMidiEvent(i);
        const std::int32_t size = sizeOf(e);
        const std::int32_t written = size > 0 ? fill(e.data, size, spareBytes.data() + used) : 0;
        // The offset follows the bytes really written, not the source sizes. If the filter empties
        // the first of two 3-byte events, the records become size 0 at offset 0 and size 3 at
        // offset 0, and the 6 reserved bytes are cut to 3 after the loop.
        spareEntries[static_cast<std::size_t>(i)] = Entry{written, e.deltaFrames, nullptr, used};
        used += static_cast<std::size_t>(written);
    }
    spareBytes.resize(used);
    // Swapping must wait until the last read from the source, which may be this very list.
    entries.swap(spareEntries);
    bytes.swap(spareBytes);
    // Size the other half now as well, so that the next refill of the same load allocates nothing.
    spareEntries.reserve(static_cast<std::size_t>(n));
    spareBytes.reserve(total);
}

void DefaultMidiEvents::copyFrom(const IMidiEvents& source) {
    refill(source, [](const unsigned char* in, std::int32_t size, unsigned char* out) {
        std::memcpy(out, in, static_cast<std::size_t>(size));
        return size;
    });
}

void DefaultMidiEvents::copyFromChannel(const IMidiEvents& source, std::int32_t channel) {
    refill(source, [channel](const unsigned char* in, std::int32_t size, unsigned char* out) {
        return filterMidiChannel(in, size, channel, out);
    });
}

void DefaultMidiEvents::addEvent(const MidiEvent& event) {
    const std::int32_t size = sizeOf(event);
    const unsigned char* data = event.data;
    if (size > 0) {
        // The bytes may be this list's own: find them again after the storage has grown.
        const bool own = !bytes.empty() && data >= bytes.data() && data < bytes.data() + bytes.size();
        const std::size_t ownOffset = own ? static_cast<std::size_t>(data - bytes.data()) : 0;
        const std::size_t offset = bytes.size();
        // This may reallocate and leave `data` dangling if it pointed into the list. Appending the
        // event at offset 3 of 6 stored bytes grows them to 9, after which the pointer is rebuilt
        // from offset 3 and the copy lands at 6.
        bytes.resize(offset + static_cast<std::size_t>(size));
        if (own) {
            data = bytes.data() + ownOffset;
        }
        std::memcpy(bytes.data() + offset, data, static_cast<std::size_t>(size));
        entries.push_back(Entry{size, event.deltaFrames, nullptr, offset});
    } else {
        // An event without bytes still gets a record, so its delta frames and the record count
        // survive; the offset is never followed, as the size is 0.
        entries.push_back(Entry{0, event.deltaFrames, nullptr, bytes.size()});
    }
}

// Covers the records only; the byte storage still grows as events are added.
void DefaultMidiEvents::reserve(std::int32_t count) { entries.reserve(static_cast<std::size_t>(std::max(count, 0))); }

void DefaultMidiEvents::clear() {
    entries.clear();
    bytes.clear();
}

// Existing content of `out` stays in front. The event 90 3C 64 at delta 5 adds 11 bytes: 03 00 00
// 00, 05 00 00 00, 90 3C 64.
void packMidiEvents(const IMidiEvents& source, std::vector<unsigned char>& out) {
    const std::int32_t n = source.getNumEvents();
    for (std::int32_t i = 0; i < n; ++i) {
        const MidiEvent e = source.getMidiEvent(i);
        const std::int32_t size = sizeOf(e);
        putLittleEndian(out, size);
        putLittleEndian(out, e.deltaFrames);
        if (size > 0) {
            out.insert(out.end(), e.data, e.data + size);
        }
    }
}

std::shared_ptr<DefaultMidiEvents> unpackMidiEvents(const unsigned char* bytes, std::int64_t length, bool& wellFormed) {
    auto list = std::make_shared<DefaultMidiEvents>();
    // Zero length is a valid empty list, even with a null pointer.
    wellFormed = length == 0 || (length > 0 && bytes != nullptr);
    if (!wellFormed) {
        return list;
    }
    constexpr std::int64_t header = 8;
    std::int64_t pos = 0;
    while (pos < length) {
        const std::int64_t left = length - pos;
        if (left < header) {
            wellFormed = false;  // a header cut short
            break;
        }
        const std::int32_t size = getLittleEndian(bytes + pos);
        const std::int32_t deltaFrames = getLittleEndian(bytes + pos + 4);
        // Comparing with what is left avoids adding an unchecked size to the position. At least 8
        // bytes remain here, so the right side is never negative: with 11 left, size 3 passes and
        // size 4 is refused.
        if (size < 0 || size > left - header) {
            wellFormed = false;  // a negative size, or data beyond the end
            break;
        }
        list->addEvent(MidiEvent{size, deltaFrames, bytes + pos + header});
        // Moves on by at least the 8 header bytes, so records of size 0 cannot stall the loop.
        pos += header + size;
    }
    return list;
}

std::shared_ptr<DefaultMidiEvents> unpackMidiEvents(const unsigned char* bytes, std::int64_t length) {
    bool wellFormed = true;
    // The flag is dropped: a caller of this overload gets the records before a malformed one
    // without being told that reading stopped early.
    return unpackMidiEvents(bytes, length, wellFormed);
}

}  // namespace tarsel::dsp
