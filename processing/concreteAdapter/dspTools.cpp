/*
 * Holds the constant tables behind tempo-synced durations and MIDI controller labels, both built
 * during static initialisation, so initialisers of globals in other source files must not rely on
 * them.
 */
#include "processing/concreteAdapter/dspTools.h"

namespace processing {

namespace {

// The fractions are computed with exactly these operations so that every build stores the same
// doubles: 1/N plain, (1 / (N * 0.5)) / 3 for the triplet, 0.5 / N + 1 / N for the dotted value.
double plain(double n) { return 1 / n; }
// Two thirds of the plain value, as three triplets fill the time of two plain notes: for n = 4, (1
// / 2) / 3 is about 0.1667.
double triplet(double n) { return (1 / (n * 0.5)) / 3; }
// One and a half times the plain value: for n = 4, 0.125 + 0.25 = 0.375.
double dotted(double n) { return 0.5 / n + 1 / n; }

}  // namespace

// An entry's position is its option number, so inserting or reordering rows changes what a stored
// parameter value selects: with 22 entries, 0.5 gives 11, "1/16D". Too few rows would still
// compile, leaving empty names and fractions of 0 at the end.
const NoteLength noteLengths[noteLengthCount] = {
    {"1/128", plain(128)}, {"1/128T", triplet(128)}, {"1/128D", dotted(128)},
    {"1/64", plain(64)},   {"1/64T", triplet(64)},   {"1/64D", dotted(64)},
    {"1/32", plain(32)},   {"1/32T", triplet(32)},   {"1/32D", dotted(32)},
    {"1/16", plain(16)},   {"1/16T", triplet(16)},   {"1/16D", dotted(16)},
    {"1/8", plain(8)},     {"1/8T", triplet(8)},     {"1/8D", dotted(8)},
    {"1/4", plain(4)},     {"1/4T", triplet(4)},     {"1/4D", dotted(4)},
    {"1/2", plain(2)},     {"1/2T", triplet(2)},     {"1/2D", dotted(2)},
    {"1/1", 1.0},
};

const std::map<std::uint64_t, std::string> midiControllerNames = {
    {0, "Bank select"},
    {1, "Modulation"},
    {2, "Breath Controller"},
    {4, "Foot Controller"},
    {5, "Portamento Time"},
    {6, "Data Byte"},
    {7, "Main volume"},
    {8, "Balance"},
    {10, "Panorama"},
    {11, "Expression"},
    {12, "Effect Control 1"},
    {13, "Effect Control 2"},
    {64, "Hold 1"},
    {65, "Portamento"},
    {66, "Sostenuto"},
    {67, "Soft Pedal"},
    {68, "Legato Footswitch"},
    {69, "Hold 2"},
    {70, "Sound Variation"},
    {71, "Harmonic Content"},
    {72, "Release Time"},
    {73, "Attack Time"},
    {74, "Brightness"},
    {84, "Portamento Control"},
    {91, "Effects 1 Depth"},
    {92, "Effects 2 Depth"},
    {93, "Effects 3 Depth"},
    {94, "Effects 4 Depth"},
    {95, "Effects 5 Depth"},
    {120, "All sounds off"},
    {121, "Controller Reset"},
    {122, "Local Control on/off"},
    {123, "all notes off"},
    {124, "omni off"},
    {125, "omni on"},
    {126, "mono on / poly off"},
    {127, "poly on / mono off"},
};

// Looks up with find, as operator[] cannot be used on a const map; gaps such as 3 and numbers
// above 127 give "unnamed".
std::string midiControllerName(std::uint64_t number) {
    auto found = midiControllerNames.find(number);
    return found != midiControllerNames.end() ? found->second : std::string("unnamed");
}

}  // namespace processing
