// Small shared definitions of the built-in processors: the note lengths offered by tempo-synced
// durations, the names of the MIDI controllers, and the one-bit edge memory of the ADSR gate.
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace processing {

/// Chooses one of `count` options with a normalised value v: 0 for v <= 0 (and NaN), otherwise
/// the integer part of count * min(v, 0.99999) in single precision, so that 1 selects the last.
/// Used for every parameter that selects from a list (curve types, channels, note lengths, ...).
inline int optionFromValue(float v, int count) {
    if (!(v > 0.0f)) return 0;
    return static_cast<int>(static_cast<float>(count) * (v < 0.99999f ? v : 0.99999f));
}

/// One entry of the note-length table: the text shown to the user and the length as a fraction
/// of a whole note.
struct NoteLength {
    std::string name;
    double fraction;
};

constexpr int noteLengthCount = 22;

/// 1/128 down to 1/2, each as plain, triplet and dotted value, then 1/1. Ordered by note value,
/// not by length: a triplet is shorter than the plain value before it.
extern const NoteLength noteLengths[noteLengthCount];

/// The names of the MIDI 1.0 control change numbers that have one (37 entries).
extern const std::map<std::uint64_t, std::string> midiControllerNames;

/// The controller's name, or "unnamed" for a number without one.
std::string midiControllerName(std::uint64_t number);

/// Remembers the last state it was fed and reports the edges.
class ClockEdge {
public:
    enum Edge { none = 0, rising = 1, falling = 2 };

    /// 0 when newState is the state seen last, 1 on a rising and 2 on a falling edge.
    int update(bool newState) {
        if (newState == state) return none;
        state = newState;
        return state ? rising : falling;
    }

    bool getState() const { return state; }

    template <class Archive>
    void serialize(Archive& ar, const unsigned int /*version*/) {
        ar & state;
    }

private:
    bool state = false;
};

}  // namespace processing
