// ctest-label: subsystem-3
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "processing/concreteAdapter/dspTools.h"

namespace {

using namespace processing;

TEST(DspTools, ControllerNames) {
    EXPECT_EQ(midiControllerNames.size(), 37u);
    struct Case {
        std::uint64_t number;
        const char* name;
    };
    // Covers both ends of the named range, gaps inside it such as 3, 9 and 14, and numbers past
    // 127 up to the largest 64-bit value: a number without a name gives "unnamed" and does not
    // fail. The spelling is compared exactly, capitals included.
    for (const Case& c : {Case{0, "Bank select"}, Case{7, "Main volume"}, Case{10, "Panorama"}, Case{64, "Hold 1"},
                          Case{84, "Portamento Control"}, Case{95, "Effects 5 Depth"}, Case{120, "All sounds off"},
                          Case{123, "all notes off"}, Case{127, "poly on / mono off"}, Case{3, "unnamed"},
                          Case{9, "unnamed"}, Case{14, "unnamed"}, Case{63, "unnamed"}, Case{119, "unnamed"},
                          Case{128, "unnamed"}, Case{~std::uint64_t{0}, "unnamed"}}) {
        EXPECT_EQ(midiControllerName(c.number), c.name) << c.number;
    }
}

TEST(DspTools, NoteLengthsRunFromTheShortestToTheWholeNote) {
    // Seven straight notes from 1/128 up to 1/2, each followed by its triplet (2/3 of it) and its
    // dotted note (3/2 of it), then the whole note; every straight note twice the one before.
    ASSERT_EQ(noteLengthCount, 22);
    for (int group = 0; group < 7; ++group) {
        // Runs from 128 in group 0 down to 2 in group 6; with three entries per group the whole
        // note lands at index 3 * 7 = 21.
        const int denominator = 128 >> group;
        const std::string straight = "1/" + std::to_string(denominator);
        const int first = 3 * group;
        const NoteLength* three = &noteLengths[first];
        SCOPED_TRACE(straight);
        EXPECT_EQ(three[0].name, straight);
        EXPECT_EQ(three[1].name, straight + "T");
        EXPECT_EQ(three[2].name, straight + "D");
        // Powers of two are exact in a double, so plain equality works here, while a third is not
        // exact and the triplet needs a tolerance.
        EXPECT_EQ(three[0].fraction, 1.0 / denominator);
        EXPECT_DOUBLE_EQ(three[1].fraction, three[0].fraction * 2.0 / 3.0);
        EXPECT_DOUBLE_EQ(three[2].fraction, three[0].fraction * 3.0 / 2.0);
        const double next = group < 6 ? noteLengths[first + 3].fraction : noteLengths[21].fraction;
        EXPECT_EQ(next, 2.0 * three[0].fraction);
    }
    EXPECT_EQ(noteLengths[21].name, "1/1");
    EXPECT_EQ(noteLengths[21].fraction, 1.0);
}

TEST(DspTools, ClockEdge) {
    ClockEdge edge;
    EXPECT_FALSE(edge.getState());
    const bool inputs[] = {false, true, true, false, false, true};
    // 1 marks a change from false to true, 2 the change back, and 0 an input equal to the stored
    // state. The edge starts at false, so a first false is no change.
    const int expected[] = {0, 1, 0, 2, 0, 1};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(edge.update(inputs[i]), expected[i]) << i;
}

TEST(DspTools, OptionFromValue) {
    struct Case {
        float v;
        int count;
        int option;
    };
    // The option is the value times the count, cut to a whole number and held within 0 to count -
    // 1: 0.999 * 4 = 3.996 gives 3, and 1.0 * 17 = 17 is held at 16. NaN must give 0 by a
    // deliberate choice, since converting it to an integer is undefined.
    for (const Case& c : {Case{0.0f, 17, 0}, Case{-1.0f, 17, 0}, Case{std::nanf(""), 17, 0}, Case{1.0f, 17, 16},
                          Case{2.0f, 17, 16}, Case{1.0f / 17, 17, 1}, Case{0.49f, 2, 0}, Case{0.5f, 2, 1},
                          Case{1.0f, 22, 21}, Case{0.25f, 4, 1}, Case{0.999f, 4, 3}}) {
        EXPECT_EQ(optionFromValue(c.v, c.count), c.option) << c.v << " of " << c.count;
    }
}

}  // namespace
