/*
 * Fills a HostToolOptions in one pass over the arguments, from left to right. Numeric text goes
 * through one strict converter and its range is tested where the option is read; the signal spec
 * and the format name are left to TestSignal and WavFile. Rules that span several options wait
 * until the loop is over, since the arguments may come in any order. Paths are only stored, not
 * opened.
 */
#include "platform/host/HostToolOptions.h"

#include <charconv>
#include <cmath>

#include "platform/host/HostToolError.h"

namespace gridwell::host {
namespace {

// The whole text has to be the number: from_chars stops at the first character it cannot use, so
// "512x" leaves r.ptr short of the end and is refused. It skips no leading spaces and takes no
// plus sign, and a value too large for T, such as 3000000000 for int32_t, comes back as an error
// in r.ec.
template <typename T>
T number(const std::string& option, const std::string& text) {
    T value{};
    const char* end = text.data() + text.size();
    std::from_chars_result r;
    if constexpr (std::is_floating_point_v<T>)
        r = std::from_chars(text.data(), end, value, std::chars_format::general);
    else
        r = std::from_chars(text.data(), end, value);
    if (r.ec != std::errc() || r.ptr != end || text.empty())
        throw HostToolError(option + ": \"" + text + "\" is not a number");
    // from_chars reads "nan" and "inf" as valid floating point. NaN has to stop here, because it
    // compares false with both bounds and would slip through a test such as v < 0 || v > 1.
    if constexpr (std::is_floating_point_v<T>)
        if (!std::isfinite(value)) throw HostToolError(option + ": \"" + text + "\" is not a finite number");
    return value;
}

}  // namespace

// The defaults quoted here are plain text, so a change to a default in the header has to be
// repeated by hand.
const char* HostToolOptions::usage() {
    return "usage: gridwell-host [options] <plugin.so>\n"
           "Loads a VST 2.x plug-in, runs a WAV file or a generated signal and MIDI notes through it,\n"
           "and reports the peak and RMS level of every output channel and the plug-in's latency.\n"
           "  -r, --rate HZ          sample rate (default: the input file's, else 44100)\n"
           "  -b, --block FRAMES     block size (default 512)\n"
           "  -i, --in FILE.wav      the input (PCM 8/16/24/32 bits or floating point 32/64 bits)\n"
           "  -s, --signal SPEC      a generated input when no file is given (default sine:440:0.5):\n"
           "                         sine[:HZ[:AMPLITUDE]], noise[:AMPLITUDE], impulse[:AMPLITUDE], silence\n"
           "  -l, --seconds S        the length of the generated input (default 2)\n"
           "  -o, --out FILE.wav     write the output there\n"
           "      --format F         the output's samples: float32 (default), pcm16 or pcm24\n"
           "  -n, --notes FILE       MIDI notes to play, one a line: start length note [velocity [channel]]\n"
           "                         (seconds; the note as 0-127 or a name such as C4 or F#3)\n"
           "      --set P=V          set parameter P (its index or name) to V (0 to 1) before the run\n"
           "      --get P            print parameter P after the run (repeatable)\n"
           "      --params           print every parameter after the run\n"
           "      --load-chunk FILE  give the plug-in this chunk before the run\n"
           "      --save-chunk FILE  save the plug-in's chunk after the run (with its editor open when\n"
           "                         --editor is given)\n"
           "      --editor FILE.png  after the run, open the plug-in's editor in a window of its own (on\n"
           "                         the display, or in memory without one) and write what it shows\n"
           "  -h, --help             this text\n";
}

HostToolOptions HostToolOptions::parse(const std::vector<std::string>& args) {
    HostToolOptions o;
    bool signalGiven = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Moves i on to the value, so the loop's own step then lands on the next option: with -b
        // 256 x.so, i goes from 0 to 1 here and to 2 in the loop. Whatever follows is taken, even
        // text that begins with a dash.
        auto value = [&]() -> const std::string& {
            if (i + 1 >= args.size()) throw HostToolError(a + " needs a value");
            return args[++i];
        };
        if (a == "-h" || a == "--help") {
            o.help = true;
        } else if (a == "-r" || a == "--rate") {
            const double rate = number<double>(a, value());
            if (rate < kMinSampleRate || rate > kMaxSampleRate)
                throw HostToolError(a + ": the sample rate must be from 1000 to 1536000 Hz");
            o.sampleRate = rate;
        } else if (a == "-b" || a == "--block") {
            o.blockSize = number<int32_t>(a, value());
            if (o.blockSize < 1 || o.blockSize > kMaxBlockSize)
                throw HostToolError(a + ": the block size must be from 1 to 32768 frames");
        } else if (a == "-i" || a == "--in") {
            o.inputPath = value();
        } else if (a == "-s" || a == "--signal") {
            o.signal = TestSignal::parse(value());
            signalGiven = true;
        } else if (a == "-l" || a == "--seconds") {
            o.seconds = number<double>(a, value());
            if (!(o.seconds > 0.0) || o.seconds > kMaxSeconds)
                throw HostToolError(a + ": the length must be above 0 and at most 3600 seconds");
        } else if (a == "-o" || a == "--out") {
            o.outputPath = value();
        } else if (a == "--format") {
            // value() has already moved i, so args[i] in the message is the refused name.
            if (!WavFile::parseFormatName(value(), o.outputFormat))
                throw HostToolError(a + ": \"" + args[i] + "\" is not float32, pcm16 or pcm24");
        } else if (a == "-n" || a == "--notes") {
            o.notesPath = value();
        } else if (a == "--set") {
            const std::string& setting = value();
            // The last equals sign splits the setting, so a name may hold one itself: A=B=0.5 sets
            // A=B to 0.5. An empty value, as in A=, is refused by number.
            const size_t eq = setting.rfind('=');
            if (eq == std::string::npos || eq == 0) throw HostToolError(a + ": \"" + setting + "\" is not P=V");
            const auto v = number<float>(a, setting.substr(eq + 1));
            if (v < 0.0f || v > 1.0f) throw HostToolError(a + ": a parameter's value is from 0 to 1");
            o.setParameters.emplace_back(setting.substr(0, eq), v);
        } else if (a == "--get") {
            o.getParameters.push_back(value());
        } else if (a == "--params") {
            o.listParameters = true;
        } else if (a == "--load-chunk") {
            o.loadChunkPath = value();
        } else if (a == "--save-chunk") {
            o.saveChunkPath = value();
        } else if (a == "--editor") {
            o.editorPicturePath = value();
        } else if (a.size() > 1 && a[0] == '-') {
            throw HostToolError("unknown option " + a);
        } else if (o.plugin.empty()) {
            o.plugin = a;
        } else {
            throw HostToolError("one plug-in at a time: \"" + a + "\" is one too many");
        }
    }
    // Help skips the checks below, so --help works without a plug-in; a bad argument met in the
    // loop still throws first.
    if (o.help) return o;
    if (o.plugin.empty()) throw HostToolError("no plug-in given");
    // o.signal holds a default spec from the start, so only the flag can tell that the user gave
    // one.
    if (!o.inputPath.empty() && signalGiven) throw HostToolError("give either an input file or a signal, not both");
    return o;
}

}  // namespace gridwell::host
