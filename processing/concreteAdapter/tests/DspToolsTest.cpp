// ctest-label: subsystem-3
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "processing/concreteAdapter/dspTools.h"

namespace {

using namespace processing;

TEST(DspTools, ControllerNames) {
    EXPECT_EQ(midiControllerNames.size(), 37u);
    struct Case {
        std::uint64_t number;
        const char* name;
    };
    for (const Case& c : {Case{0, "Bank select"}, Case{7, "Main volume"}, Case{10, "Panorama"},
                          Case{64, "Hold 1"}, Case{84, "Portamento Control"}, Case{95, "Effects 5 Depth"},
                          Case{120, "All sounds off"}, Case{123, "all notes off"},
                          Case{127, "poly on / mono off"}, Case{3, "unnamed"}, Case{9, "unnamed"},
                          Case{14, "unnamed"}, Case{63, "unnamed"}, Case{119, "unnamed"},
                          Case{128, "unnamed"}, Case{~std::uint64_t{0}, "unnamed"}}) {
        EXPECT_EQ(midiControllerName(c.number), c.name) << c.number;
    }
}

TEST(DspTools, NoteLengthsAreInNoteValueOrderWithBitExactFractions) {
    const char* names[noteLengthCount] = {"1/128", "1/128T", "1/128D", "1/64", "1/64T", "1/64D", "1/32", "1/32T",
                                          "1/32D", "1/16",  "1/16T",  "1/16D",  "1/8",  "1/8T",  "1/8D",  "1/4",
                                          "1/4T",  "1/4D",  "1/2",    "1/2T",   "1/2D", "1/1"};
    const double fractions[noteLengthCount] = {1.0 / 128, 1.0 / 192, 3.0 / 256, 1.0 / 64, 1.0 / 96, 3.0 / 128,
                                               1.0 / 32,  1.0 / 48,  3.0 / 64,  1.0 / 16, 1.0 / 24, 3.0 / 32,
                                               1.0 / 8,   1.0 / 12,  3.0 / 16,  1.0 / 4,  1.0 / 6,  3.0 / 8,
                                               1.0 / 2,   1.0 / 3,   3.0 / 4,   1.0};
    for (int i = 0; i < noteLengthCount; ++i) {
        EXPECT_EQ(noteLengths[i].name, names[i]) << i;
        EXPECT_DOUBLE_EQ(noteLengths[i].fraction, fractions[i]) << i;
    }
    // The stored doubles come from the fixed formulas, bit for bit.
    volatile double four = 4, two = 2;
    double triplet = (1 / (four * 0.5)) / 3;
    double dotted = 0.5 / two + 1 / two;
    EXPECT_EQ(std::memcmp(&noteLengths[16].fraction, &triplet, sizeof triplet), 0);
    EXPECT_EQ(std::memcmp(&noteLengths[20].fraction, &dotted, sizeof dotted), 0);
    EXPECT_EQ(noteLengths[21].fraction, 1.0);
}

TEST(DspTools, ClockEdge) {
    ClockEdge edge;
    EXPECT_FALSE(edge.getState());
    const bool inputs[] = {false, true, true, false, false, true};
    const int expected[] = {0, 1, 0, 2, 0, 1};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(edge.update(inputs[i]), expected[i]) << i;
}

TEST(DspTools, OptionFromValue) {
    struct Case {
        float v;
        int count;
        int option;
    };
    for (const Case& c : {Case{0.0f, 17, 0}, Case{-1.0f, 17, 0}, Case{std::nanf(""), 17, 0}, Case{1.0f, 17, 16},
                          Case{2.0f, 17, 16}, Case{1.0f / 17, 17, 1}, Case{0.49f, 2, 0}, Case{0.5f, 2, 1},
                          Case{1.0f, 22, 21}, Case{0.25f, 4, 1}, Case{0.999f, 4, 3}}) {
        EXPECT_EQ(optionFromValue(c.v, c.count), c.option) << c.v << " of " << c.count;
    }
}

}  // namespace
