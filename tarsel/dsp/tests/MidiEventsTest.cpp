// ctest-label: subsystem-1
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tarsel/com/testing/AllocationCounter.h"
#include "tarsel/dsp/MidiEvents.h"
#include "tarsel/dsp/VstMidiEventAdapter.h"
#include "tarsel/dsp/testing/VstEventBlock.h"

// Counts the allocations of the thread that asks for it (the refill tests check that a list
// refilled with the same load allocates nothing).
TARSEL_COUNT_OPERATOR_NEW();

namespace {

using namespace tarsel::dsp;
using Bytes = std::vector<unsigned char>;

Bytes bytesOf(const MidiEvent& e) { return e.size > 0 ? Bytes(e.data, e.data + e.size) : Bytes{}; }

// A list of byte vectors, for feeding the lists under test.
struct VectorEvents : IMidiEvents {
    std::vector<std::pair<Bytes, int>> events;
    std::int32_t getNumEvents() const override { return static_cast<std::int32_t>(events.size()); }
    MidiEvent getMidiEvent(std::int32_t i) const override {
        const auto& [b, delta] = events[static_cast<std::size_t>(i)];
        return MidiEvent{static_cast<std::int32_t>(b.size()), delta, b.data()};
    }
};

using HostBlock = tarsel::dsp::testing::VstEventBlock;

// The channel filter, over one event's bytes.
TEST(MidiChannelFilter, Table) {
    struct Case {
        Bytes in;
        int channel;
        Bytes out;
    };
    const std::vector<Case> cases = {
        {{0x90, 0x3C, 0x64}, 0, {0x90, 0x3C, 0x64}},
        {{0x90, 0x3C, 0x64}, 1, {}},
        {{0xF0, 0x7E, 0x00, 0xF7, 0x90, 0x3C, 0x64}, 5, {0xF0, 0x7E, 0x00, 0xF7}},
        {{0x90, 0x3C}, 0, {}},                              // cut short: filtering stops
        {{0x91, 0x3C}, 0, {}},                              // other channel, cut short: skipped
        {{0xF0, 0x01, 0x02}, 3, {0xF0, 0x01, 0x02}},        // sysex without its end byte
        {{0xF8, 0x91, 0x3C, 0x64, 0xFE}, 0, {0xF8, 0xFE}},  // system bytes are kept
        {{0xC1, 0x05, 0x00, 0x91, 0x3C, 0x64}, 1, {0xC1, 0x05, 0x00, 0x91, 0x3C, 0x64}},
        {{0x3C, 0x64, 0xB2, 0x07, 0x7F}, 2, {0x3C, 0x64, 0xB2, 0x07, 0x7F}},
        {{0x90, 0x3C, 0x64}, 16, {}},  // no channel matches 16
        {{}, 0, {}},
    };
    for (const Case& c : cases) {
        Bytes out(c.in.size() + 1, 0xAA);
        const auto n = filterMidiChannel(c.in.data(), static_cast<std::int32_t>(c.in.size()), c.channel, out.data());
        out.resize(static_cast<std::size_t>(n));
        EXPECT_EQ(out, c.out) << "input of " << c.in.size() << " bytes, channel " << c.channel;
    }
}

TEST(VstMidiEventAdapter, HostRecordsAreTheMidiBytesWhateverByteSize) {
    HostBlock host;
    host.add({0x90, 0x3C, 0x64}, 5, 0x7FB0B0B0, static_cast<std::int32_t>(0x90919293u));
    host.add({0xB1, 0x07, 0x7F}, 9);
    host.build(1);  // a sysex event between the two
    VstMidiEventAdapter adapter(host.block);
    ASSERT_EQ(adapter.getNumEvents(), 3);
    EXPECT_FALSE(adapter.isOwned());

    const MidiEvent first = adapter.getMidiEvent(0);
    EXPECT_EQ(first.size, 3);
    EXPECT_EQ(first.deltaFrames, 5);
    EXPECT_EQ(first.data, reinterpret_cast<const unsigned char*>(host.midi[0].midiData));
    EXPECT_EQ(bytesOf(first), (Bytes{0x90, 0x3C, 0x64}));

    const MidiEvent other = adapter.getMidiEvent(1);  // not a MIDI event
    EXPECT_EQ(other.size, 0);
    EXPECT_EQ(other.data, nullptr);
    EXPECT_EQ(bytesOf(adapter.getMidiEvent(2)), (Bytes{0xB1, 0x07, 0x7F}));
    EXPECT_EQ(adapter.getMidiEvent(3).size, 0);  // outside the list
    EXPECT_EQ(adapter.getMidiEvent(-1).size, 0);

    host.block->numEvents = -4;  // a broken block has no events
    EXPECT_EQ(adapter.getNumEvents(), 0);
    EXPECT_EQ(VstMidiEventAdapter(static_cast<VstEvents*>(nullptr)).getNumEvents(), 0);
}

// Note length, note offset, detune and velocity bytes of 0x80 and more are never seen as
// channel messages: the filter and a controller scan see the MIDI bytes alone.
TEST(VstMidiEventAdapter, FilterAndControllerScanIgnoreTheOtherFields) {
    HostBlock host;
    // note length bytes B0 07 7F xx: a control change if read as MIDI
    host.add({0x90, 0x3C, 0x64}, 0, 0x407F07B0, static_cast<std::int32_t>(0xE07F7FE0u));
    host.add({0xB1, 0x07, 0x40}, 1, static_cast<std::int32_t>(0xB0B0B0B0u), static_cast<std::int32_t>(0x90909090u));
    host.build();
    VstMidiEventAdapter adapter(host.block);

    DefaultMidiEvents channel0;
    channel0.copyFromChannel(adapter, 0);
    ASSERT_EQ(channel0.getNumEvents(), 2);
    EXPECT_EQ(bytesOf(channel0.getMidiEvent(0)), (Bytes{0x90, 0x3C, 0x64}));
    EXPECT_EQ(bytesOf(channel0.getMidiEvent(1)), Bytes{});

    DefaultMidiEvents channel1;
    channel1.copyFromChannel(adapter, 1);
    EXPECT_EQ(bytesOf(channel1.getMidiEvent(0)), Bytes{});
    EXPECT_EQ(bytesOf(channel1.getMidiEvent(1)), (Bytes{0xB1, 0x07, 0x40}));

    // A controller scan over every record byte finds the one real control change only.
    std::vector<std::pair<int, int>> controllers;
    for (std::int32_t i = 0; i < adapter.getNumEvents(); ++i) {
        const MidiEvent e = adapter.getMidiEvent(i);
        for (std::int32_t j = 0; j + 2 < e.size; ++j) {
            if (e.data[j] >= 0xB0 && e.data[j] <= 0xBF) {
                controllers.emplace_back(e.data[j + 1], e.data[j + 2]);
                j += 2;
            }
        }
    }
    EXPECT_EQ(controllers, (std::vector<std::pair<int, int>>{{0x07, 0x40}}));
}

TEST(VstMidiEventAdapter, EventsPassedOnKeepTheirMidiBytes) {
    HostBlock host;
    host.add({0x90, 0x3C, 0x64}, 7, 0x7FFFFFFF, 0x11);
    host.add({0x81, 0x3C, 0x00}, 8);
    host.build();
    VstMidiEventAdapter fromHost(host.block);
    DefaultMidiEvents filtered;
    filtered.copyFromChannel(fromHost, 0);

    VstMidiEventAdapter toPlugin(filtered);
    ASSERT_TRUE(toPlugin.isOwned());
    VstEvents* block = toPlugin.getVstEvents();
    ASSERT_EQ(block->numEvents, 2);
    const auto* note = reinterpret_cast<const VstMidiEvent*>(block->events[0]);
    EXPECT_EQ(note->type, kVstMidiType);
    EXPECT_EQ(note->byteSize, static_cast<std::int32_t>(sizeof(VstMidiEvent)));
    EXPECT_EQ(note->deltaFrames, 7);
    EXPECT_EQ(note->noteLength, 0);
    EXPECT_EQ(Bytes(note->midiData, note->midiData + 4), (Bytes{0x90, 0x3C, 0x64, 0x00}));
    const auto* dropped = reinterpret_cast<const VstMidiEvent*>(block->events[1]);
    EXPECT_EQ(dropped->type, kVstMidiType);  // the record is kept, without bytes
    EXPECT_EQ(dropped->midiData[0], 0);
    EXPECT_EQ(bytesOf(toPlugin.getMidiEvent(0)), (Bytes{0x90, 0x3C, 0x64}));

    // A record longer than a MIDI event holds travels whole, as a system exclusive event.
    VectorEvents source;
    source.events = {{{0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7}, 3}, {{0xF8}, 4}};
    toPlugin.assign(source);
    const auto* sysex = reinterpret_cast<const VstMidiSysexEvent*>(toPlugin.getVstEvents()->events[0]);
    ASSERT_EQ(sysex->type, kVstSysExType);
    EXPECT_EQ(sysex->deltaFrames, 3);
    ASSERT_EQ(sysex->dumpBytes, 6);
    EXPECT_EQ(Bytes(sysex->sysexDump, sysex->sysexDump + 6), (Bytes{0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7}));
    EXPECT_EQ(bytesOf(toPlugin.getMidiEvent(1)), (Bytes{0xF8, 0x00, 0x00}));
}

TEST(VstMidiEventAdapter, AssignedFromAnotherAdapterShares) {
    VectorEvents source;
    source.events = {{{0x90, 0x3C, 0x64}, 0}};
    auto owner = std::make_unique<VstMidiEventAdapter>(source);
    {
        VstMidiEventAdapter shared(*owner);
        EXPECT_EQ(shared.getVstEvents(), owner->getVstEvents());
        EXPECT_FALSE(shared.isOwned());
        VstMidiEventAdapter viaInterface(static_cast<const IMidiEvents&>(*owner));
        EXPECT_EQ(viaInterface.getVstEvents(), owner->getVstEvents());
    }  // destroying the sharers frees nothing of the owner's
    EXPECT_EQ(bytesOf(owner->getMidiEvent(0)), (Bytes{0x90, 0x3C, 0x64}));

    // An adapter that owned a block and then shares another keeps presenting the other.
    VstMidiEventAdapter copier(source);
    copier.assign(*owner);
    EXPECT_EQ(copier.getVstEvents(), owner->getVstEvents());
    copier.assign(source);
    EXPECT_TRUE(copier.isOwned());
    EXPECT_NE(copier.getVstEvents(), owner->getVstEvents());
}

TEST(VstMidiEventAdapter, ReusesItsBlockAndGrowsOnlyWhenNeeded) {
    VectorEvents three, five;
    for (int i = 0; i < 3; ++i) three.events.push_back({{0x90, static_cast<unsigned char>(i), 0x40}, i});
    for (int i = 0; i < 5; ++i) five.events.push_back({{0x80, static_cast<unsigned char>(i), 0x00}, i});
    VstMidiEventAdapter adapter(three);
    EXPECT_EQ(adapter.getCapacity(), 3);
    VstEvents* first = adapter.getVstEvents();
    adapter.assign(three);
    EXPECT_EQ(adapter.getVstEvents(), first);
    adapter.assign(five);
    EXPECT_EQ(adapter.getCapacity(), 5);
    EXPECT_EQ(adapter.getNumEvents(), 5);
    EXPECT_EQ(bytesOf(adapter.getMidiEvent(4)), (Bytes{0x80, 0x04, 0x00}));
    adapter.assign(three);
    EXPECT_EQ(adapter.getCapacity(), 5);
    EXPECT_EQ(adapter.getNumEvents(), 3);
    EXPECT_EQ(adapter.getMidiEvent(2).deltaFrames, 2);
}

TEST(DefaultMidiEvents, SharedAndDeepCopies) {
    VectorEvents source;
    source.events = {{{0x90, 0x3C, 0x64}, 1}, {{}, 2}, {{0xF0, 0x01, 0xF7}, 3}};
    DefaultMidiEvents shared(&source);
    ASSERT_EQ(shared.getNumEvents(), 3);
    EXPECT_EQ(shared.getMidiEvent(0).data, source.events[0].first.data());  // no copy

    DefaultMidiEvents deep;
    deep.copyFrom(source);
    EXPECT_NE(deep.getMidiEvent(0).data, source.events[0].first.data());
    source.events[0].first[1] = 0x00;
    EXPECT_EQ(bytesOf(deep.getMidiEvent(0)), (Bytes{0x90, 0x3C, 0x64}));
    EXPECT_EQ(deep.getMidiEvent(1).size, 0);
    EXPECT_EQ(deep.getMidiEvent(2).deltaFrames, 3);
    EXPECT_EQ(deep.getMidiEvent(7).size, 0);

    deep.copyFrom(deep);  // from itself
    EXPECT_EQ(deep.getNumEvents(), 3);
    EXPECT_EQ(bytesOf(deep.getMidiEvent(2)), (Bytes{0xF0, 0x01, 0xF7}));
    for (int i = 0; i < 40; ++i) {
        deep.addEvent(deep.getMidiEvent(0));  // its own bytes, while its storage grows
    }
    EXPECT_EQ(deep.getNumEvents(), 43);
    EXPECT_EQ(bytesOf(deep.getMidiEvent(42)), (Bytes{0x90, 0x3C, 0x64}));
    EXPECT_EQ(bytesOf(deep.getMidiEvent(2)), (Bytes{0xF0, 0x01, 0xF7}));
}

TEST(DefaultMidiEvents, RefillingWithTheSameLoadAllocatesNothing) {
    VectorEvents source;
    for (int i = 0; i < 64; ++i) source.events.push_back({{0x90, static_cast<unsigned char>(i), 0x40}, i});
    DefaultMidiEvents list;
    VstMidiEventAdapter adapter(static_cast<VstEvents*>(nullptr));
    list.copyFromChannel(source, 0);  // the first block sizes the storage
    adapter.assign(list);
    const long allocations = tarsel::com::testing::allocationCounter::countOnThisThread([&] {
        for (int block = 0; block < 10; ++block) {
            list.copyFromChannel(source, 0);
            adapter.assign(list);
            list.copyFrom(source);
        }
    });
    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(adapter.getNumEvents(), 64);
}

TEST(PackedMidiEvents, RoundTrip) {
    VectorEvents source;
    source.events = {{{0x90, 0x3C, 0x64}, 17}, {{}, -2}};
    Bytes packed{0xEE};  // packing appends
    packMidiEvents(source, packed);
    ASSERT_EQ(packed.size(), 1u + 19u);
    EXPECT_EQ(Bytes(packed.begin() + 1, packed.begin() + 12), (Bytes{3, 0, 0, 0, 17, 0, 0, 0, 0x90, 0x3C, 0x64}));
    EXPECT_EQ(Bytes(packed.begin() + 12, packed.end()), (Bytes{0, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF}));

    bool ok = false;
    auto list = unpackMidiEvents(packed.data() + 1, static_cast<std::int64_t>(packed.size() - 1), ok);
    EXPECT_TRUE(ok);
    ASSERT_EQ(list->getNumEvents(), 2);
    EXPECT_EQ(bytesOf(list->getMidiEvent(0)), (Bytes{0x90, 0x3C, 0x64}));
    EXPECT_EQ(list->getMidiEvent(0).deltaFrames, 17);
    EXPECT_EQ(list->getMidiEvent(1).size, 0);
    EXPECT_EQ(list->getMidiEvent(1).deltaFrames, -2);

    Bytes empty;
    packMidiEvents(DefaultMidiEvents(), empty);
    EXPECT_TRUE(empty.empty());
    EXPECT_EQ(unpackMidiEvents(empty.data(), 0, ok)->getNumEvents(), 0);
    EXPECT_TRUE(ok);
}

TEST(PackedMidiEvents, MalformedBuffersAreRefusedWithoutReadingPastTheEnd) {
    const Bytes good{3, 0, 0, 0, 1, 0, 0, 0, 0x90, 0x3C, 0x64};
    auto withGood = [&](Bytes tail) {
        Bytes b = good;
        b.insert(b.end(), tail.begin(), tail.end());
        return b;
    };
    struct Case {
        const char* what;
        Bytes bytes;
        int records;  // whole records read before the fault
    };
    const std::vector<Case> cases = {
        {"negative size", withGood({0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}), 1},
        {"size beyond the end", withGood({4, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3}), 1},
        {"huge size", withGood({0xFF, 0xFF, 0xFF, 0x7F, 0, 0, 0, 0, 1}), 1},
        {"header cut short", withGood({3, 0, 0, 0, 1}), 1},
        {"lone byte", {0x00}, 0},
        {"size at the very first record", {9, 0, 0, 0, 0, 0, 0, 0, 1}, 0},
    };
    for (const Case& c : cases) {
        // The buffer is exactly as long as the case, so a read past it is caught by the sanitizers.
        auto heap = std::make_unique<unsigned char[]>(c.bytes.size());
        std::memcpy(heap.get(), c.bytes.data(), c.bytes.size());
        bool ok = true;
        auto list = unpackMidiEvents(heap.get(), static_cast<std::int64_t>(c.bytes.size()), ok);
        EXPECT_FALSE(ok) << c.what;
        EXPECT_EQ(list->getNumEvents(), c.records) << c.what;
    }
    bool ok = true;
    EXPECT_EQ(unpackMidiEvents(good.data(), -1, ok)->getNumEvents(), 0);
    EXPECT_FALSE(ok);
    EXPECT_EQ(unpackMidiEvents(nullptr, 8, ok)->getNumEvents(), 0);
    EXPECT_FALSE(ok);
}

}  // namespace

namespace {

// Hosted and bridged plug-ins pass adapters on as lists: reading an adapter back as a list must
// present every record that filled it, system exclusive records with all their bytes.
TEST(VstMidiEventAdapter, ReadBackPresentsEveryRecordAgain) {
    VectorEvents source;
    source.events = {{{0x90, 0x3C, 0x64}, 1},
                     {{0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7}, 7},
                     {{0xF8, 0x90, 0x3D, 0x10}, 9},  // two messages in one record
                     {{0xC0, 0x05}, 11}};
    VstMidiEventAdapter adapter(source);
    DefaultMidiEvents back;
    back.copyFrom(adapter);
    ASSERT_EQ(back.getNumEvents(), 4);
    EXPECT_EQ(bytesOf(back.getMidiEvent(0)), (Bytes{0x90, 0x3C, 0x64}));
    EXPECT_EQ(back.getMidiEvent(0).deltaFrames, 1);
    EXPECT_EQ(bytesOf(back.getMidiEvent(1)), (Bytes{0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7}));
    EXPECT_EQ(back.getMidiEvent(1).deltaFrames, 7);
    EXPECT_EQ(bytesOf(back.getMidiEvent(2)), (Bytes{0xF8, 0x90, 0x3D, 0x10}));
    EXPECT_EQ(back.getMidiEvent(2).deltaFrames, 9);
    EXPECT_EQ(bytesOf(back.getMidiEvent(3)), (Bytes{0xC0, 0x05, 0x00}));  // one message, padded
    EXPECT_EQ(back.getMidiEvent(3).deltaFrames, 11);

    // Through a second adapter (as a bridge passes it on) the records stay the same.
    VstMidiEventAdapter again(back);
    for (std::int32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(bytesOf(again.getMidiEvent(i)), bytesOf(back.getMidiEvent(i))) << i;
        EXPECT_EQ(again.getMidiEvent(i).deltaFrames, back.getMidiEvent(i).deltaFrames) << i;
    }
}

// A host's sysex event is presented with its dump; a dump without bytes, a negative count or a
// missing pointer gives an empty record that keeps its delta.
TEST(VstMidiEventAdapter, HostSysexEventsAreTheirDump) {
    char dump[] = {static_cast<char>(0xF0), 0x43, 0x10, static_cast<char>(0xF7)};
    struct Case {
        char* data;
        std::int32_t count;
        Bytes expected;
    };
    const std::vector<Case> cases = {
        {dump, 4, {0xF0, 0x43, 0x10, 0xF7}}, {dump, 0, {}}, {dump, -3, {}}, {nullptr, 4, {}}};
    for (const Case& c : cases) {
        HostBlock host;
        host.add({0x90, 0x3C, 0x64}, 0);
        host.build(1);
        host.sysex.sysexDump = c.data;
        host.sysex.dumpBytes = c.count;
        host.sysex.deltaFrames = 13;
        VstMidiEventAdapter adapter(host.block);
        const MidiEvent e = adapter.getMidiEvent(1);
        EXPECT_EQ(bytesOf(e), c.expected) << c.count;
        EXPECT_EQ(e.deltaFrames, 13);
    }
}

}  // namespace
