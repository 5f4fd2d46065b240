// The MIDI notes the host tool plays: a text list, one note a line,
//     start length note [velocity [channel]]
// start and length in seconds, the note as a number (0 to 127) or a name ("C4" is 60, "A#3",
// "Eb5"), velocity 1 to 127 (default 100), channel 1 to 16 (default 1). Blank lines and comments
// (from a word that begins with '#' to the end of the line) are ignored. A bad line is refused
// with its line number.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace gridwell::host {

struct Note {
    double start = 0.0;
    double length = 0.0;
    int key = 60;
    int velocity = 100;
    int channel = 1;
};

/// One MIDI message at a frame of the whole run.
struct ScheduledMidi {
    int64_t frame = 0;
    unsigned char bytes[3] = {};
};

class NoteList {
public:
    /// Notes may start and last at most a day.
    static constexpr double kMaxSeconds = 86400.0;
    static constexpr uint64_t kMaxFileBytes = 16u << 20;

    /// Parses the text of a list; `name` names it in error texts. Throws HostToolError.
    static std::vector<Note> parse(std::string_view text, const std::string& name);
    static std::vector<Note> read(const std::string& path);

    /// A note name or number as a MIDI key; -1 when it is neither.
    static int parseKey(std::string_view text);

    /// The note-on and note-off messages of `notes` at `sampleRate`, in the order of their frames;
    /// at one frame note-offs come first, so that a note repeated back to back sounds again.
    /// Every note lasts at least one frame.
    static std::vector<ScheduledMidi> schedule(const std::vector<Note>& notes, double sampleRate);
};

}  // namespace gridwell::host
