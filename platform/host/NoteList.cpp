/*
 * Turns a text list of notes into MIDI messages sorted by frame. Text is cut into lines, comments
 * and blank lines drop out, and the fields of a line are checked from left to right, so the first
 * wrong field ends the work with an exception and no partial list comes back. Scheduling is a
 * separate step that takes finished notes and does no range checks of its own: it relies on the
 * key, velocity and channel ranges that parsing enforces. Nothing is kept between calls.
 */
#include "platform/host/NoteList.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>

#include "platform/host/FileBytes.h"
#include "platform/host/HostToolError.h"

namespace gridwell::host {
namespace {

// True when the whole text is one decimal integer. std::from_chars skips no spaces and takes no
// leading '+', and "60x" fails because reading stops before the end. A number too large for int
// fails through ec.
bool parseWhole(std::string_view text, int& value) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && ptr == end;
}

// std::from_chars also reads "inf" and "nan", so the finite check is what keeps them out of the
// times. A false result may still have changed value.
bool parseWhole(std::string_view text, double& value) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value, std::chars_format::general);
    return ec == std::errc() && ptr == end && std::isfinite(value);
}

// Splits at runs of white space. A carriage return counts as white space, so lines ending in CR LF
// parse like the others. The views point into the caller's text.
std::vector<std::string_view> fields(std::string_view line) {
    std::vector<std::string_view> out;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
        const size_t begin = i;
        while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i]))) ++i;
        if (i > begin) out.push_back(line.substr(begin, i - begin));
    }
    return out;
}

std::string quoted(std::string_view text) {
    // Keep error texts short and printable whatever the file holds.
    std::string out = "\"";
    for (char c : text.substr(0, 40)) out += std::isprint(static_cast<unsigned char>(c)) ? c : '?';
    if (text.size() > 40) out += "...";
    return out + "\"";
}

}  // namespace

int NoteList::parseKey(std::string_view text) {
    int number = 0;
    // A text that is a whole number is settled here: "128" gives -1 and is not tried as a name.
    if (parseWhole(text, number)) return number >= 0 && number <= 127 ? number : -1;
    if (text.empty()) return -1;
    // Semitones above C, indexed from A. Octaves begin at C, so A and B sit at the top of theirs
    // with 9 and 11.
    static constexpr int semitones[] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
    const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    if (letter < 'A' || letter > 'G') return -1;
    int key = semitones[letter - 'A'];
    size_t i = 1;
    // A 'b' means flat only after the letter, so "bb3" is B flat: 11 - 1 + 48 = 58.
    if (i < text.size() && (text[i] == '#' || text[i] == 'b')) {
        key += text[i] == '#' ? 1 : -1;
        ++i;
    }
    int octave = 0;
    if (i == text.size() || !parseWhole(text.substr(i), octave) || octave < -1 || octave > 9) return -1;
    key += (octave + 1) * 12;
    // An accidental can leave the range although letter and octave are valid: "G#9" is 8 + 120 =
    // 128 and "Cb-1" is -1, both refused.
    return key >= 0 && key <= 127 ? key : -1;
}

std::vector<Note> NoteList::parse(std::string_view text, const std::string& name) {
    std::vector<Note> notes;
    size_t lineNumber = 0;
    size_t begin = 0;
    while (begin <= text.size()) {
        size_t end = text.find('\n', begin);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(begin, end - begin);
        // Without a final newline end is the text's size, so begin passes it and the loop ends.
        // After a final newline one empty line follows, which is skipped.
        begin = end + 1;
        ++lineNumber;
        // A comment begins with a '#' at the start of a word ("A#3" is a note).
        for (size_t i = 0; i < line.size(); ++i)
            if (line[i] == '#' && (i == 0 || std::isspace(static_cast<unsigned char>(line[i - 1])))) {
                line = line.substr(0, i);
                break;
            }
        const auto f = fields(line);
        if (f.empty()) continue;
        const std::string where = name + " line " + std::to_string(lineNumber) + ": ";
        if (f.size() < 3 || f.size() > 5)
            throw HostToolError(where + "expected \"start length note [velocity [channel]]\", found " +
                                std::to_string(f.size()) + " fields");
        Note note;
        if (!parseWhole(f[0], note.start) || note.start < 0.0 || note.start > kMaxSeconds)
            throw HostToolError(where + "the start " + quoted(f[0]) + " is not a time from 0 to 86400 seconds");
        if (!parseWhole(f[1], note.length) || note.length <= 0.0 || note.length > kMaxSeconds)
            throw HostToolError(where + "the length " + quoted(f[1]) +
                                " is not a time above 0 and up to 86400 seconds");
        note.key = parseKey(f[2]);
        if (note.key < 0)
            throw HostToolError(where + quoted(f[2]) + " is not a note (0 to 127 or a name such as C4 or F#3)");
        // A missing velocity or channel keeps the default from Note.
        if (f.size() > 3 && (!parseWhole(f[3], note.velocity) || note.velocity < 1 || note.velocity > 127))
            throw HostToolError(where + "the velocity " + quoted(f[3]) + " is not from 1 to 127");
        if (f.size() > 4 && (!parseWhole(f[4], note.channel) || note.channel < 1 || note.channel > 16))
            throw HostToolError(where + "the channel " + quoted(f[4]) + " is not from 1 to 16");
        notes.push_back(note);
    }
    return notes;
}

std::vector<Note> NoteList::read(const std::string& path) {
    const std::vector<char> bytes = FileBytes::read(path, kMaxFileBytes);
    return parse(std::string_view(bytes.data(), bytes.size()), path);
}

std::vector<ScheduledMidi> NoteList::schedule(const std::vector<Note>& notes, double sampleRate) {
    struct Keyed {
        ScheduledMidi midi;
        bool on;
    };
    std::vector<Keyed> events;
    events.reserve(notes.size() * 2);
    for (const Note& n : notes) {
        const auto on = static_cast<int64_t>(std::llround(n.start * sampleRate));
        // A length that rounds to nothing still ends one frame after its start. At 1000 Hz a start
        // of 0.010 and a length of 0.020 give frames 10 and 30.
        const auto off = std::max(on + 1, static_cast<int64_t>(std::llround((n.start + n.length) * sampleRate)));
        // Channels 1 to 16 become 0 to 15, the low four bits of the status byte: channel 10 gives
        // 0x99 and 0x89.
        const auto channel = static_cast<unsigned char>(n.channel - 1);
        const auto key = static_cast<unsigned char>(n.key);
        events.push_back(
            {{on, {static_cast<unsigned char>(0x90 | channel), key, static_cast<unsigned char>(n.velocity)}}, true});
        events.push_back({{off, {static_cast<unsigned char>(0x80 | channel), key, 0}}, false});
    }
    // Since a note's off frame is later than its on frame, putting offs first cannot turn a note's
    // own pair round. Messages that tie in both frame and kind keep the order of the list.
    std::stable_sort(events.begin(), events.end(), [](const Keyed& a, const Keyed& b) {
        if (a.midi.frame != b.midi.frame) return a.midi.frame < b.midi.frame;
        return !a.on && b.on;
    });
    std::vector<ScheduledMidi> out;
    out.reserve(events.size());
    for (const auto& e : events) out.push_back(e.midi);
    return out;
}

}  // namespace gridwell::host
