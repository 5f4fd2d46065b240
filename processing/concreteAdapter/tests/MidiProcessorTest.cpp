// ctest-label: subsystem-3
#include <gtest/gtest.h>

#include <initializer_list>

#include "processing/concreteAdapter/MidiEventProcessor.h"
#include "processing/concreteAdapter/MidiProcessor.h"
#include "processing/concreteAdapter/Registration.h"
#include <boost/archive/text_iarchive.hpp>
#include <boost/archive/text_oarchive.hpp>

#include "processing/testing/HostFakes.h"
#include "processing/testing/RoundTrip.h"
#include "tarsel/dsp/VstMidiEventAdapter.h"

namespace {

using namespace processing;
using namespace processing::testkit;
using tarsel::dsp::DefaultMidiEvents;
using tarsel::dsp::IMidiEvents;
using tarsel::dsp::MidiEvent;

using Bytes = std::vector<unsigned char>;

// A list of events, each given as its bytes.
DefaultMidiEvents list(std::initializer_list<Bytes> events) {
    DefaultMidiEvents out;
    // The delta offset grows by one per event, so the list position can also be read as a time
    // order: the third event gets offset 2. An empty entry becomes an event of size 0 with a null
    // data pointer.
    int delta = 0;
    for (const Bytes& e : events)
        out.addEvent(MidiEvent{static_cast<std::int32_t>(e.size()), delta++, e.empty() ? nullptr : e.data()});
    return out;
}

// Copies the bytes out of every event, so the result can still be compared after the list handed
// to a handler is gone. An event of size 0 gives an empty entry instead of being left out, which
// keeps positions comparable.
std::vector<Bytes> contents(const IMidiEvents& events) {
    std::vector<Bytes> out;
    for (std::int32_t i = 0; i < events.getNumEvents(); ++i) {
        MidiEvent e = events.getMidiEvent(i);
        out.emplace_back(e.data, e.data + e.size);
    }
    return out;
}

// Records what reaches the subclass's handler.
class Recorder : public MidiEventProcessor {
public:
    // The pointer is kept only so that a test can compare it with the list it passed in. It is not
    // followed later, because a filtered list need not outlive this call; the bytes are copied
    // into received for that purpose.
    void onMidiEvents(IMidiEvents* events) override {
        last = events;
        received = contents(*events);
    }
    IMidiEvents* last = nullptr;
    std::vector<Bytes> received;
};

// Both parameters start at 1.0. For the channel, 17 * min(1.0, 0.99999) is 16.99983, which floors
// to 16, the index shown as "all".
TEST(MidiEventProcessor, NewProcessorTakesAllChannelsAndSends) {
    Recorder p;
    EXPECT_EQ(p.getChannelParameter()->getName(), "midi channel");
    EXPECT_EQ(p.getSendParameter()->getName(), "send midi");
    EXPECT_EQ(p.getChannelParameter()->getValue(), 1.0f);
    EXPECT_EQ(p.getChannelParameter()->getDisplay(), "all");
    EXPECT_EQ(p.getSendParameter()->getValue(), 1.0f);
    EXPECT_EQ(p.getSendParameter()->getDisplay(), "yes");
    DefaultMidiEvents events = list({{0x91, 0x3C, 0x64}, {0xF0, 0x01, 0xF7}});
    p.processMidiEvents(&events);
    EXPECT_EQ(p.last, &events);  // all channels: the list itself, no copy
}

// The channel parameter's value selects index floor(17 * min(v, 0.99999)); 16 is all.
TEST(MidiEventProcessor, ChannelFilterAndDisplay) {
    // The display is the index plus one, except for index 16. With 0.5 the product is 8.5, so the
    // index is 8 and the text "9". The values 1/17 and 16/17 sit on the edge of a band, where a
    // product rounded slightly down would select the index below. A negative value ends up at
    // index 0.
    Recorder p;
    struct Case {
        float value;
        const char* display;
        int index;
    };
    for (const Case& c : {Case{0.0f, "1", 0}, Case{1.0f / 17, "2", 1}, Case{0.5f, "9", 8}, Case{15.5f / 17, "16", 15},
                          Case{16.0f / 17, "all", 16}, Case{-1.0f, "1", 0}}) {
        p.getChannelParameter()->setValue(c.value);
        EXPECT_EQ(p.getChannelParameter()->getDisplay(), c.display) << c.value;
        EXPECT_EQ(p.getChannelIndex(), c.index) << c.value;
    }
    p.getChannelParameter()->setValue(0.0f);
    // With index 0 only channel 1 passes. The first event is for channel 2 and is emptied, but
    // keeps its place in the list. The third starts with a system exclusive message, which has no
    // channel and stays; the channel 2 message behind it in the same event is cut off, so 4 of its
    // 7 bytes remain.
    DefaultMidiEvents events =
        list({{0x91, 0x3C, 0x64}, {0x90, 0x3C, 0x64}, {0xF0, 0x7E, 0x00, 0xF7, 0x91, 0x01, 0x02}});
    p.processMidiEvents(&events);
    // Filtering hands the subclass another list than the caller's, unlike the setting for all
    // channels, which passes the caller's pointer on.
    EXPECT_NE(p.last, &events);
    EXPECT_EQ(p.received, (std::vector<Bytes>{{}, {0x90, 0x3C, 0x64}, {0xF0, 0x7E, 0x00, 0xF7}}));
}

TEST(MidiEventProcessor, SendMidiOnlyWhileOn) {
    Recorder p;
    int sent = 0;
    void* sender = nullptr;
    auto connection = p.addMidiEventListener([&](void* s, IMidiEvents* const& events) {
        ++sent;
        sender = s;
        EXPECT_EQ(events->getNumEvents(), 1);
    });
    DefaultMidiEvents events = list({{0x90, 0x3C, 0x64}});
    // The switch turns at one half: 0.49 is off and 0.5 is already on. Text and sending are
    // checked together so that they cannot drift apart.
    p.getSendParameter()->setValue(0.49f);
    EXPECT_EQ(p.getSendParameter()->getDisplay(), "no");
    p.sendMidiEvents(&events);
    EXPECT_EQ(sent, 0);
    p.getSendParameter()->setValue(0.5f);
    EXPECT_EQ(p.getSendParameter()->getDisplay(), "yes");
    p.sendMidiEvents(&events);
    EXPECT_EQ(sent, 1);
    // The inner cast matters: with several base classes, the address of the IMidiEventProcessor
    // part may differ from that of the whole object. A listener that casts the void pointer back
    // must therefore cast to this interface.
    EXPECT_EQ(sender, static_cast<void*>(static_cast<IMidiEventProcessor*>(&p)));

    // The owner has no other shared pointer, so reset() ends its life and the listener's with it.
    // The first send with both listeners raises the count from 1 to 3; after the reset only the
    // untracked listener runs, giving 4.
    auto owner = std::make_shared<int>(0);
    p.addTrackedMidiEventListener([&](void*, IMidiEvents* const&) { ++sent; }, owner);
    p.sendMidiEvents(&events);
    EXPECT_EQ(sent, 3);
    owner.reset();
    p.sendMidiEvents(&events);
    EXPECT_EQ(sent, 4);
}

// The handlers end with the processor: parameters held elsewhere no longer reach it.
TEST(MidiEventProcessor, ParametersOutlivingTheProcessorCallNothing) {
    std::shared_ptr<parameter::Parameter> channel, send;
    {
        Recorder p;
        channel = p.getChannelParameter();
        send = p.getSendParameter();
    }
    // Zero would change the texts to "1" and "no" if a handler still ran. The old texts below
    // therefore show that the connections were cut when the processor was destroyed, and no call
    // reaches the dead object.
    channel->setValue(0.0f);
    send->setValue(0.0f);
    EXPECT_EQ(channel->getDisplay(), "all");  // no handler ran
    EXPECT_EQ(send->getDisplay(), "yes");
}

// A state of class version 0 holds only the channel parameter; the send parameter stays.
TEST(MidiEventProcessor, ArchiveOfVersionZeroKeepsSend) {
    auto stored = parameter::Parameter::create(0);
    stored->setValue(0.0f);
    stored->setName("midi channel");
    std::stringstream stream;
    {
        // The archive has its own scope because its destructor completes the output; the stream is
        // read only after that.
        boost::archive::text_oarchive out(stream);
        out << stored;
    }
    Recorder p;
    auto send = p.getSendParameter();
    {
        boost::archive::text_iarchive in(stream);
        // load is called directly in order to choose the version. The stream holds a single
        // parameter, so an attempt to read a second one would run past its end.
        p.load(in, 0);
    }
    EXPECT_EQ(p.getChannelParameter()->getValue(), 0.0f);
    EXPECT_EQ(p.getChannelIndex(), 0);
    // The same object must remain, not just an equal value, since code outside may hold this
    // pointer.
    EXPECT_EQ(p.getSendParameter(), send);
    EXPECT_EQ(send->getValue(), 1.0f);
    p.getChannelParameter()->setValue(1.0f / 17);  // the handler follows the loaded parameter
    EXPECT_EQ(p.getChannelParameter()->getDisplay(), "2");
}

// Each call builds a new processor, so the cases in the loops below start from the same values and
// cannot influence one another.
std::shared_ptr<MidiProcessor> newMidiProcessor() {
    return std::dynamic_pointer_cast<MidiProcessor>(createMidiProcessor(std::make_shared<TestHostInfo>()));
}

// The controller values of every parameter, pitch bend first.
std::vector<float> values(MidiProcessor& p) {
    // Index 0 is pitch bend and controller n is at index n + 1. The channel and send parameters
    // are not counted by numParameters(), so they do not appear in these snapshots.
    std::vector<float> out;
    for (std::uint64_t i = 0; i < p.numParameters(); ++i) out.push_back(p.getParameter(i)->getValue());
    return out;
}

TEST(MidiProcessor, ParametersAndNames) {
    auto p = newMidiProcessor();
    EXPECT_EQ(p->getName(), "midi_receiver");
    EXPECT_EQ(p->getNumInputNodes(), 0u);
    EXPECT_EQ(p->getNumOutputNodes(), 0u);
    // One pitch bend parameter plus 128 controllers. The last valid index is thus 128, and index
    // 129 yields null.
    EXPECT_EQ(p->numParameters(), 129u);
    EXPECT_EQ(p->getParameter(0)->getName(), "pitchbend");
    EXPECT_EQ(p->getParameter(0)->getValue(), 0.5f);
    EXPECT_EQ(p->getParameter(8)->getName(), "cc(7)Main volume");
    EXPECT_EQ(p->getParameter(4)->getName(), "cc(3)unnamed");
    EXPECT_EQ(p->getParameter(1)->getName(), "cc(0)Bank select");
    EXPECT_EQ(p->getParameter(128)->getName(), "cc(127)poly on / mono off");
    EXPECT_EQ(p->getParameter(128)->getIndex(), 128);
    EXPECT_EQ(p->getParameter(129), nullptr);
    EXPECT_EQ(p->getParameter(8)->getValue(), 0.0f);
    EXPECT_EQ(p->getExtraParameter(), nullptr);
    EXPECT_EQ(p->getChannelParameter()->getDisplay(), "all");
}

TEST(MidiProcessor, ControlChangesAndPitchBend) {
    struct Case {
        Bytes bytes;
        std::uint64_t parameter;
        float value;
    };
    // A controller value is divided by 127. Pitch bend joins two 7-bit halves, low half first:
    // 0x00, 0x40 gives 0 + 64 * 128 = 8192, divided by 16383. The low four bits of the status byte
    // are the channel, which does not matter while all channels are taken.
    const Case cases[] = {
        {{0xB0, 0x07, 0x7F}, 8, 1.0f},
        {{0xB5, 0x07, 0x40}, 8, static_cast<float>(64 / 127.0)},
        {{0xBF, 0x00, 0x00}, 1, 0.0f},
        {{0xE0, 0x00, 0x40}, 0, static_cast<float>(8192 / 16383.0)},
        {{0xE3, 0x7F, 0x7F}, 0, 1.0f},
        {{0xE0, 0x00, 0x00}, 0, 0.0f},
        {{0x00, 0x00, 0xB0, 0x0A, 0x20}, 11, static_cast<float>(32 / 127.0)},  // found after leading bytes
    };
    for (const Case& c : cases) {
        auto p = newMidiProcessor();
        // The value 0.3 is neither the start value nor an expected result, so the cases that write
        // 0 cannot pass by doing nothing. Comparing the whole list also shows that no other
        // parameter moved.
        p->getParameter(c.parameter)->setValue(0.3f);
        std::vector<float> expected = values(*p);
        expected[c.parameter] = c.value;
        DefaultMidiEvents events = list({c.bytes});
        p->processMidiEvents(&events);
        EXPECT_EQ(values(*p), expected) << int(c.bytes[0]);
    }
}

TEST(MidiProcessor, MalformedAndForeignEventsChangeNothing) {
    // A byte of 0x80 or more is a status byte and cannot be a controller number, so the second and
    // third cases hold no complete control change.
    const Bytes cases[] = {
        {0xB0, 0x07},        // two bytes
        {0xB0, 0x80, 0x7F},  // controller 0x80
        {0xB0, 0xFF, 0x7F},
        {0x90, 0x3C, 0x64},  // a note
        {0x07, 0x7F, 0x00},  // data bytes only
        {},
    };
    for (const Bytes& bytes : cases) {
        auto p = newMidiProcessor();
        std::vector<float> before = values(*p);
        DefaultMidiEvents events = list({bytes});
        p->processMidiEvents(&events);
        EXPECT_EQ(values(*p), before) << bytes.size();
    }
}

TEST(MidiProcessor, EveryMessageOfAnEventCounts) {
    auto p = newMidiProcessor();
    DefaultMidiEvents events = list({{0xB0, 0x01, 0x7F, 0xB0, 0x02, 0x00, 0xE0, 0x7F, 0x7F, 0xB0, 0x03}});
    // Starting at 0.5 separates a written zero from no write: controller 2 must drop to 0, while
    // controller 3, whose message is one byte short, must keep its value.
    p->getParameter(3)->setValue(0.5f);
    p->getParameter(4)->setValue(0.5f);
    p->processMidiEvents(&events);
    EXPECT_EQ(p->getParameter(2)->getValue(), 1.0f);
    EXPECT_EQ(p->getParameter(3)->getValue(), 0.0f);
    EXPECT_EQ(p->getParameter(0)->getValue(), 1.0f);
    EXPECT_EQ(p->getParameter(4)->getValue(), 0.5f);  // its last byte lies beyond the data
}

TEST(MidiProcessor, OtherChannelsAreFilteredOut) {
    auto p = newMidiProcessor();
    p->getChannelParameter()->setValue(0.0f);  // channel 1
    // The low four bits of 0xB1 are 1, which is channel 2, so the filter for index 0 drops it;
    // 0xB0 passes.
    DefaultMidiEvents other = list({{0xB1, 0x07, 0x7F}});
    p->processMidiEvents(&other);
    EXPECT_EQ(p->getParameter(8)->getValue(), 0.0f);
    DefaultMidiEvents own = list({{0xB0, 0x07, 0x7F}});
    p->processMidiEvents(&own);
    EXPECT_EQ(p->getParameter(8)->getValue(), 1.0f);
}

// Events from the host: only the status and data bytes count, whatever the note length, offset
// or detune bytes hold, with or without a channel filter.
TEST(MidiProcessor, HostEventFieldsAreNeverTakenForCommands) {
    VstMidiEvent note{};
    note.type = kVstMidiType;
    note.byteSize = 32;
    note.noteLength = static_cast<std::int32_t>(0xB0B007E0u);  // bytes that look like commands
    // On a little-endian machine these bytes lie in memory as 7F B0 07 7F, so a scan beyond the
    // MIDI data would find controller 7 at full value.
    note.noteOffset = static_cast<std::int32_t>(0x7F07B07Fu);
    note.midiData[0] = static_cast<char>(0x90);
    note.midiData[1] = 0x3C;
    note.midiData[2] = 0x64;
    // Together with the next two fields this would read as a pitch bend of 1.0 if the bytes behind
    // the MIDI data were scanned.
    note.detune = static_cast<char>(0xE0);
    note.noteOffVelocity = 0x7F;
    note.reserved1 = 0x7F;
    // The copy keeps all the misleading fields; only its MIDI bytes differ and form a real change
    // of controller 1, found at parameter 2.
    VstMidiEvent control = note;
    control.midiData[0] = static_cast<char>(0xB0);
    control.midiData[1] = 0x01;
    control.midiData[2] = 0x7F;
    VstEvents block{};
    block.numEvents = 2;
    // The block stores pointers, so both events must live as long as the adapter that reads them.
    block.events[0] = reinterpret_cast<VstEvent*>(&note);
    block.events[1] = reinterpret_cast<VstEvent*>(&control);
    tarsel::dsp::VstMidiEventAdapter host(&block);
    // The value 1.0 takes the unfiltered path and 0.0 the one that builds a filtered list. Both
    // events are on channel 1, so the result must be the same.
    for (float channel : {1.0f, 0.0f}) {
        auto p = newMidiProcessor();
        p->getChannelParameter()->setValue(channel);
        std::vector<float> expected = values(*p);
        expected[2] = 1.0f;  // the control change alone
        p->processMidiEvents(&host);
        EXPECT_EQ(values(*p), expected) << channel;
    }
}

TEST(MidiProcessor, NeverSendsAndIgnoresAudio) {
    auto p = newMidiProcessor();
    int sent = 0;
    auto c = p->addMidiEventListener([&](void*, IMidiEvents* const&) { ++sent; });
    DefaultMidiEvents events = list({{0xB0, 0x07, 0x7F}, {0x90, 0x3C, 0x64}});
    p->processMidiEvents(&events);
    p->process(64);
    EXPECT_EQ(sent, 0);
}

TEST(MidiProcessor, ReadFromAnArchiveWithItsParametersAndHandlers) {
    auto host = std::make_shared<TestHostInfo>();
    auto p = std::dynamic_pointer_cast<MidiProcessor>(createMidiProcessor(host));
    // A value in the middle of a band is not sensitive to rounding: the product 3.5 floors to
    // index 3.
    p->getChannelParameter()->setValue(3.5f / 17);  // channel 4
    p->getSendParameter()->setValue(0.0f);
    p->getParameter(8)->setValue(0.25f);
    p->getParameter(0)->setValue(0.75f);
    std::shared_ptr<IHostInfo> hostBack;
    auto back = roundTrip(host, {p}, hostBack);
    auto loaded = std::dynamic_pointer_cast<MidiProcessor>(back.at(0));
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->getName(), "midi_receiver");
    EXPECT_EQ(values(*loaded), values(*p));
    EXPECT_EQ(loaded->getParameter(8)->getName(), "cc(7)Main volume");
    EXPECT_EQ(loaded->getChannelIndex(), 3);
    EXPECT_EQ(loaded->getChannelParameter()->getDisplay(), "4");
    EXPECT_FALSE(loaded->isSending());
    EXPECT_EQ(loaded->getExtraParameter(), nullptr);
    // The restored filter must admit 0xB3 and drop 0xB0. The first event raises parameter 8 from
    // the stored 0.25 to 1.0, and the second leaves parameter 2 at 0.
    DefaultMidiEvents events = list({{0xB3, 0x07, 0x7F}, {0xB0, 0x01, 0x7F}});
    loaded->processMidiEvents(&events);
    EXPECT_EQ(loaded->getParameter(8)->getValue(), 1.0f);
    EXPECT_EQ(loaded->getParameter(2)->getValue(), 0.0f);
    loaded->getSendParameter()->setValue(1.0f);  // handlers connected to the loaded parameters
    EXPECT_EQ(loaded->getSendParameter()->getDisplay(), "yes");
    loaded->getChannelParameter()->setValue(1.0f);
    EXPECT_EQ(loaded->getChannelParameter()->getDisplay(), "all");
}

}  // namespace
