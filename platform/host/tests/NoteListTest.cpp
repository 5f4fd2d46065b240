// ctest-label: subsystem-6
// The host tool's MIDI note lists: what they may say, what they may not, and the messages that
// reach a plug-in block by block.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "platform/host/HostToolError.h"
#include "platform/host/MidiFeeder.h"
#include "platform/host/NoteList.h"

namespace gridwell::host {
namespace {

// Follows notes from text to plug-in: NoteList::parse reads lines into notes in seconds, schedule
// turns them into MIDI messages at sample frames, and MidiFeeder cuts that schedule into VstEvents
// lists, one per block. Each stage fixes something the next relies on, such as valid ranges, the
// order of messages, and offsets counted from the start of the block. This helper runs parse for
// its error text alone.
std::string errorOf(const std::string& text) {
    try {
        NoteList::parse(text, "notes.txt");
    } catch (const HostToolError& e) {
        return e.what();
    }
    // An empty result means the text was accepted, which fails both checks in the bad-line test.
    return "";
}

TEST(NoteList, KeysByNumberAndName) {
    // A name maps to 12 * (octave + 1) plus its semitone, so A4 is 60 + 9 = 69. An accidental may
    // cross the octave (Cb4 is 59) but may not leave 0 to 127: G#9 would be 128 and is refused. -1
    // stands for "not a note".
    const std::vector<std::pair<const char*, int>> cases = {
        {"60", 60}, {"0", 0},    {"127", 127}, {"C4", 60},  {"c4", 60},  {"A4", 69},   {"C#4", 61}, {"Db4", 61},
        {"B3", 59}, {"Cb4", 59}, {"C-1", 0},   {"G9", 127}, {"G#9", -1}, {"Cb-1", -1}, {"128", -1}, {"-1", -1},
        {"H4", -1}, {"C", -1},   {"C10", -1},  {"C4x", -1}, {"", -1},    {"C##4", -1}, {"4C", -1},
    };
    for (const auto& [text, key] : cases) EXPECT_EQ(NoteList::parseKey(text), key) << text;
}

TEST(NoteList, ParsesLinesWithDefaultsCommentsAndBlankLines) {
    const auto notes = NoteList::parse(
        "# start length note velocity channel\n"
        "0 0.5 C4\n"
        "\n"
        "  0.25\t1e-1  64 90   # a comment after a note\r\n"
        "1.5 2 A#3 127 16 #channel 16",
        "n");
    ASSERT_EQ(notes.size(), 3u);
    EXPECT_EQ(notes[0].start, 0.0);
    EXPECT_EQ(notes[0].length, 0.5);
    EXPECT_EQ(notes[0].key, 60);
    // The first line stops after the key, so velocity and channel come from the defaults.
    EXPECT_EQ(notes[0].velocity, 100);
    EXPECT_EQ(notes[0].channel, 1);
    EXPECT_EQ(notes[1].start, 0.25);
    EXPECT_DOUBLE_EQ(notes[1].length, 0.1);
    EXPECT_EQ(notes[1].velocity, 90);
    // The # inside A#3 belongs to the note (48 + 10 = 58), while the one after a blank starts a
    // comment. Cutting a line at its first # would break sharps.
    EXPECT_EQ(notes[2].key, 58);
    EXPECT_EQ(notes[2].channel, 16);
    // A list without notes is valid and raises no error.
    EXPECT_TRUE(NoteList::parse("", "n").empty());
    EXPECT_TRUE(NoteList::parse("# nothing\n\n", "n").empty());
}

TEST(NoteList, BadLinesAreRefusedWithTheirNumber) {
    // Blank lines count towards the line number, as the second case shows. Velocity 0 is refused
    // because a MIDI note-on with velocity 0 means note-off. Control characters are shown as
    // question marks, which keeps the error text printable.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"0 1", "line 1: expected"},
        {"\n\n0 1 C4 100 1 extra", "line 3: expected"},
        {"-1 1 C4", "the start \"-1\""},
        {"x 1 C4", "the start \"x\""},
        {"nan 1 C4", "the start"},
        {"inf 1 C4", "the start"},
        {"100000 1 C4", "the start"},
        {"0 0 C4", "the length \"0\""},
        {"0 -2 C4", "the length"},
        {"0 1 Z4", "\"Z4\" is not a note"},
        {"0 1 128", "\"128\" is not a note"},
        {"0 1 C4 0", "the velocity \"0\""},
        {"0 1 C4 128", "the velocity"},
        {"0 1 C4 1.5", "the velocity"},
        {"0 1 C4 100 0", "the channel \"0\""},
        {"0 1 C4 100 17", "the channel"},
        {"0 1 C4\n0 1 \x01\x02", "line 2: \"??\" is not a note"},
    };
    for (const auto& [text, expected] : cases) {
        const std::string error = errorOf(text);
        EXPECT_NE(error.find(expected), std::string::npos) << text << " -> " << error;
        // rfind with position 0 can match only at the start, so this tests for a prefix.
        EXPECT_EQ(error.rfind("notes.txt line ", 0), 0u) << error;
    }
    EXPECT_THROW(NoteList::read("/nonexistent/notes.txt"), HostToolError);
}

TEST(NoteList, ScheduleOrdersNoteOffsBeforeNoteOnsAtOneFrame) {
    // A note repeated back to back, a note on channel 3, and a note too short for one frame.
    const std::vector<Note> notes = {
        {0.5, 0.5, 62, 80, 1}, {0.0, 0.5, 62, 100, 1}, {0.25, 0.1, 70, 1, 3}, {0.75, 1e-9, 40, 10, 1}};
    // At 1000 Hz one frame is a millisecond. The first repeat of key 62 ends at frame 500, just
    // where the next starts; if the note-on went first, the note-off after it would cut the new
    // note short.
    const auto s = NoteList::schedule(notes, 1000.0);
    // Four notes give an on and an off each. The loop indexes expected by i, so a longer schedule
    // must stop the test here.
    ASSERT_EQ(s.size(), 8u);
    struct Expected {
        int64_t frame;
        unsigned char status, key, velocity;
    };
    // The low four bits of the status are the channel less one, so channel 3 gives 0x92 and 0x82.
    // The 1e-9 second note starts at 750 and is held to 751, because an off at its own start frame
    // would sort before its on.
    const Expected expected[] = {{0, 0x90, 62, 100},  {250, 0x92, 70, 1},  {350, 0x82, 70, 0}, {500, 0x80, 62, 0},
                                 {500, 0x90, 62, 80}, {750, 0x90, 40, 10}, {751, 0x80, 40, 0}, {1000, 0x80, 62, 0}};
    for (size_t i = 0; i < s.size(); ++i) {
        EXPECT_EQ(s[i].frame, expected[i].frame) << i;
        EXPECT_EQ(s[i].bytes[0], expected[i].status) << i;
        EXPECT_EQ(s[i].bytes[1], expected[i].key) << i;
        EXPECT_EQ(s[i].bytes[2], expected[i].velocity) << i;
    }
}

TEST(MidiFeeder, HandsEachBlockItsMessagesWithTheirOffsets) {
    const auto schedule = NoteList::schedule({{0.0, 0.010, 60, 100, 1}, {0.010, 0.0005, 64, 50, 2}}, 1000.0);
    // Frames: on 60 at 0, off 60 at 10, on 64 at 10, off 64 at 11 (a note lasts at least a frame).
    MidiFeeder feeder(schedule);
    // One past the last message, which is at frame 11.
    EXPECT_EQ(feeder.endFrame(), 12);
    VstEvents* first = feeder.eventsFor(0, 8);
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(first->numEvents, 1);
    // A VstMidiEvent begins with the same fields as a VstEvent, and the type field tells which one
    // the pointer refers to.
    auto* on = reinterpret_cast<VstMidiEvent*>(first->events[0]);
    EXPECT_EQ(on->type, kVstMidiType);
    EXPECT_EQ(on->byteSize, static_cast<int32_t>(sizeof(VstMidiEvent)));
    EXPECT_EQ(on->deltaFrames, 0);
    // midiData holds plain char, which is signed on many platforms; without the cast 0x90 would
    // compare as -112.
    EXPECT_EQ(static_cast<unsigned char>(on->midiData[0]), 0x90);

    VstEvents* second = feeder.eventsFor(8, 8);
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(second->numEvents, 3);
    // The pointers run on past the two that the declaration shows.
    auto** slots = reinterpret_cast<VstEvent**>(reinterpret_cast<char*>(second) + offsetof(VstEvents, events));
    // Offsets count from the block's first frame: 10, 10 and 11 less 8. The off of key 60 still
    // precedes the on of key 64 at the shared frame.
    const int32_t deltas[] = {2, 2, 3};
    const unsigned char statuses[] = {0x80, 0x91, 0x81};
    for (int i = 0; i < 3; ++i) {
        auto* m = reinterpret_cast<VstMidiEvent*>(slots[i]);
        EXPECT_EQ(m->deltaFrames, deltas[i]) << i;
        EXPECT_EQ(static_cast<unsigned char>(m->midiData[0]), statuses[i]) << i;
    }
    // A block without messages yields null and not an empty list, so a caller must test the
    // pointer before using it.
    EXPECT_EQ(feeder.eventsFor(16, 8), nullptr);
    // The count runs over all blocks so far: one message from the first and three from the second.
    EXPECT_EQ(feeder.delivered(), 4u);
    EXPECT_EQ(MidiFeeder({}).eventsFor(0, 512), nullptr);
}

}  // namespace
}  // namespace gridwell::host
