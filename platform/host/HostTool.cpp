/*
 * Carries out one run of the host tool: main parses the arguments, run does the work, and errors
 * travel as exceptions back to main, which turns them into an exit code. run reads its input
 * files, loads and starts the plug-in, applies the chunk and then the parameters, and passes the
 * input through render block by block. Afterwards it reads parameters, opens the editor if a
 * picture is wanted, saves the chunk and writes the audio. The report is written as the run
 * proceeds, so a failure leaves the part produced so far. Plug-in state shared between steps, such
 * as the time info and the automation list, lives in HostedEffect.
 */
#include "platform/host/HostTool.h"

#include <algorithm>
#include <chrono>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <ostream>
#include <thread>

#include "platform/host/ChunkFile.h"
#include "platform/host/HostToolError.h"
#include "platform/host/HostedEffect.h"
#include "platform/host/MidiFeeder.h"
#include "platform/host/NoteList.h"
#include "platform/host/WavFile.h"
#include "platform/vst2/EditorRequests.h"

namespace gridwell::host {
namespace {

// Only for opcodes that take a text buffer as their pointer. The buffer starts zeroed, so a
// plug-in that writes nothing gives an empty string.
std::string dispatchText(HostedEffect& plugin, int32_t opcode, int32_t index = 0) {
    // Plug-ins write past the sizes the format names: give them room and cut at the first zero.
    char text[4096] = {};
    plugin.dispatch(opcode, index, 0, text);
    text[sizeof text - 1] = 0;
    return text;
}

std::string fourCharacters(int32_t id) {
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const auto c = static_cast<unsigned char>((static_cast<uint32_t>(id) >> shift) & 0xFF);
        text += (c >= 0x20 && c < 0x7F) ? static_cast<char>(c) : '?';
    }
    return text;
}

void reportIdentity(HostedEffect& plugin, const std::string& path, std::ostream& out) {
    const AEffect* e = plugin.effect();
    char line[256];
    out << "plug-in " << path << "\n";
    out << "  name \"" << plugin.effectName() << "\", vendor \"" << dispatchText(plugin, effGetVendorString)
        << "\", product \"" << dispatchText(plugin, effGetProductString) << "\", vendor version "
        << plugin.dispatch(effGetVendorVersion) << "\n";
    std::snprintf(line, sizeof line,
                  "  unique id '%s' (0x%08x), version %d, %d inputs, %d outputs, %d parameters, %d programs\n",
                  fourCharacters(e->uniqueID).c_str(), static_cast<unsigned>(e->uniqueID), e->version, e->numInputs,
                  e->numOutputs, e->numParams, e->numPrograms);
    out << line;
    out << "  flags:";
    const std::pair<int32_t, const char*> flags[] = {{effFlagsHasEditor, "editor"},
                                                     {effFlagsCanReplacing, "replacing"},
                                                     {effFlagsProgramChunks, "chunks"},
                                                     {effFlagsIsSynth, "synth"},
                                                     {effFlagsNoSoundInStop, "no-sound-in-stop"},
                                                     {effFlagsCanDoubleReplacing, "double-replacing"}};
    bool any = false;
    for (const auto& [flag, name] : flags)
        if (e->flags & flag) {
            out << " " << name;
            any = true;
        }
    out << (any ? "\n" : " none\n");
    static const char* const categories[] = {"unknown",     "effect",      "instrument", "analysis",
                                             "mastering",   "spatialiser", "room",       "surround",
                                             "restoration", "offline",     "shell",      "generator"};
    // The answer comes from the plug-in and is used as an array index, so it is checked against
    // both ends of the table; anything else prints as "?" with its number.
    const intptr_t category = plugin.dispatch(effGetPlugCategory);
    out << "  category "
        << (category >= 0 && category < static_cast<intptr_t>(std::size(categories)) ? categories[category] : "?")
        << " (" << category << ")\n";
    out << "  canDo:";
    for (const char* what : {"receiveVstEvents", "receiveVstMidiEvent", "sendVstEvents", "sendVstMidiEvent"}) {
        // Positive means yes and negative means no; zero is the answer of a plug-in that does not
        // know the question, shown as "?".
        const intptr_t answer = plugin.dispatch(effCanDo, 0, 0, const_cast<char*>(what));
        out << " " << what << " " << (answer > 0 ? "yes" : answer < 0 ? "no" : "?");
    }
    out << "\n";
}

// Accepts an index or an exact name and returns an index below numParams, or throws.
int32_t resolveParameter(HostedEffect& plugin, const std::string& which) {
    const int32_t count = plugin.effect()->numParams;
    int32_t index = -1;
    const char* end = which.data() + which.size();
    // Text counts as an index only if all of it is a number: "3" is parameter 3, while "3 dB"
    // stops at the space and is looked up as a name. "-1" parses too and is refused by the range
    // check. A parameter whose name is itself a plain number can therefore be reached only by its
    // index.
    if (auto [ptr, ec] = std::from_chars(which.data(), end, index); ec == std::errc() && ptr == end) {
        if (index < 0 || index >= count)
            throw HostToolError("parameter " + which + ": the plug-in has " + std::to_string(count) + " parameters");
        return index;
    }
    // With duplicate names the lowest index wins.
    for (int32_t i = 0; i < count; ++i)
        if (plugin.parameterName(i) == which) return i;
    throw HostToolError("the plug-in has no parameter named \"" + which + "\" (--params lists them)");
}

// The caller passes the value it read, while the display text and unit are asked for here, so the
// plug-in should not have changed the parameter in between.
void reportParameter(HostedEffect& plugin, int32_t index, float value, std::ostream& out) {
    char line[64];
    std::snprintf(line, sizeof line, "%.6f", static_cast<double>(value));
    out << "  parameter " << index << " \"" << plugin.parameterName(index) << "\" = " << line << " (\""
        << dispatchText(plugin, effGetParamDisplay, index) << "\" " << dispatchText(plugin, effGetParamLabel, index)
        << ")\n";
}

/// The plug-in's input channel `c` takes the file's channel `c`; a mono file feeds every input.
const std::vector<float>* inputChannel(const AudioData& input, size_t c) {
    // With a stereo file and four inputs, inputs 0 and 1 get the file's channels and inputs 2 and
    // 3 get null, which render turns into silence.
    if (input.channels.size() == 1) return &input.channels[0];
    return c < input.channels.size() ? &input.channels[c] : nullptr;
}

/// Runs every block; the output has the plug-in's outputs and `totalFrames` frames.
AudioData render(HostedEffect& plugin, const AudioData& input, MidiFeeder& midi, int32_t blockSize, size_t totalFrames,
                 size_t& blocks) {
    AEffect* e = plugin.effect();
    const size_t inputs = static_cast<size_t>(std::max(e->numInputs, 0));
    const size_t outputs = static_cast<size_t>(std::max(e->numOutputs, 0));
    const auto block = static_cast<size_t>(blockSize);
    // At least one buffer exists on each side, so a plug-in without inputs or outputs still gets a
    // valid pointer array. The buffers are one block long and are reused for each block.
    std::vector<std::vector<float>> in(std::max<size_t>(inputs, 1), std::vector<float>(block, 0.0f));
    std::vector<std::vector<float>> out(std::max<size_t>(outputs, 1), std::vector<float>(block, 0.0f));
    std::vector<float*> inPtrs, outPtrs;
    for (auto& c : in) inPtrs.push_back(c.data());
    for (auto& c : out) outPtrs.push_back(c.data());
    // Replacing is preferred and needs both the flag and the function; otherwise the older
    // accumulating function must exist.
    const bool replacing = (e->flags & effFlagsCanReplacing) && e->processReplacing;
    if (!replacing && !e->process) throw HostToolError("the plug-in has no processing function");

    AudioData result;
    result.sampleRate = plugin.state().sampleRate;
    result.channels.assign(outputs, std::vector<float>(totalFrames, 0.0f));
    // Lets the plug-in see a running transport during the blocks; the flag is taken back after the
    // last one.
    plugin.state().timeInfo.flags |= kVstTransportPlaying;
    blocks = 0;
    // The last block may be short: 1000 frames in blocks of 512 run as 512 and 488, and `blocks`
    // ends at 2.
    for (size_t start = 0; start < totalFrames; start += block, ++blocks) {
        const size_t frames = std::min(block, totalFrames - start);
        for (size_t c = 0; c < inputs; ++c) {
            const std::vector<float>* source = inputChannel(input, c);
            // Past the end of the source the input is silent. This happens when the notes last
            // longer than the audio.
            for (size_t i = 0; i < frames; ++i)
                in[c][i] = source && start + i < source->size() ? (*source)[start + i] : 0.0f;
        }
        // The accumulating function adds to what the output buffers hold, so without this each
        // block would contain the previous one as well.
        for (auto& c : out) std::fill(c.begin(), c.end(), 0.0f);
        // Events must reach the plug-in before the block they belong to is processed; null means
        // there is nothing to send.
        if (VstEvents* events = midi.eventsFor(static_cast<int64_t>(start), static_cast<int32_t>(frames)))
            plugin.processEvents(events);
        if (replacing) {
            plugin.processReplacing(inPtrs.data(), outPtrs.data(), static_cast<int32_t>(frames));
        } else {
            // This path calls the effect directly instead of going through HostedEffect, so the
            // sample position is advanced here.
            e->process(e, inPtrs.data(), outPtrs.data(), static_cast<int32_t>(frames));
            plugin.state().timeInfo.samplePos += static_cast<double>(frames);
        }
        // Copies `frames`, not the whole block, so a short last block stays inside the result.
        for (size_t c = 0; c < outputs; ++c)
            std::copy_n(out[c].begin(), frames, result.channels[c].begin() + static_cast<std::ptrdiff_t>(start));
    }
    plugin.state().timeInfo.flags &= ~kVstTransportPlaying;
    return result;
}

// 1 gives "1 channel"; 0 and 2 take the plural.
std::string count(size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// The rate must not be zero; 88200 frames at 44100 Hz give "2.000 s".
std::string seconds(size_t frames, double rate) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f s", static_cast<double>(frames) / rate);
    return text;
}

/// The plug-in's editor shown in a window of its own while this lives, its picture written when it
/// opened; nothing without a path.
class EditorShown {
public:
    // An empty path means no editor was asked for, and the plug-in is not touched at all.
    EditorShown(HostedEffect& plugin, const std::string& picture) : plugin(plugin) {
        if (picture.empty()) return;
        if (!(plugin.effect()->flags & effFlagsHasEditor)) throw HostToolError("the plug-in has no editor");
        // Both vendor requests count as done only when the plug-in answers exactly 1; one that
        // does not know them ends in an error here.
        if (plugin.dispatch(effVendorSpecific, vst2::editorRequests::openOwnWindow) != 1)
            throw HostToolError("the plug-in's editor does not open in a window of its own");
        shown = true;
        // As a host's loop would, the open editor gets its first turns before it is looked at:
        // Gridwell runs its start-up script 50 ms after it shows its view.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        // The path goes to the plug-in as a C string that stays owned by the caller.
        if (plugin.dispatch(effVendorSpecific, vst2::editorRequests::writePicture, 0,
                            const_cast<char*>(picture.c_str())) != 1)
            throw HostToolError("the plug-in's editor could not write " + picture);
    }
    ~EditorShown() {
        if (!shown) return;
        plugin.dispatch(effEditClose);
        // As a host's loop would: the plug-in lets go of its closed windows a moment later, on its
        // own GUI thread, which ends when the plug-in goes.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EditorShown(const EditorShown&) = delete;
    EditorShown& operator=(const EditorShown&) = delete;

private:
    // Only a reference, so the plug-in must outlive this object. In HostTool::run the editor is
    // declared after the plug-in and is therefore destroyed first.
    HostedEffect& plugin;
    // Stays false when no picture was asked for, which makes the destructor do nothing.
    bool shown = false;
};

}  // namespace

HostToolResult HostTool::run(const HostToolOptions& options, std::ostream& report) {
    // Everything read from files comes first: a bad file fails before the plug-in is loaded.
    AudioData input;
    std::string inputText;
    if (!options.inputPath.empty()) {
        WavInfo info;
        input = WavFile::read(options.inputPath, &info);
        inputText = options.inputPath + " (" + count(static_cast<size_t>(info.channels), "channel", "channels") + ", " +
                    std::to_string(info.sampleRate) + " Hz, " + std::to_string(info.bitsPerSample) + "-bit " +
                    (info.isFloat ? "floating point" : "PCM") + ", " + seconds(input.frames(), input.sampleRate) + ")";
        // A given rate must equal the file's; it cannot convert one, so 48000 with a 44100 Hz file
        // is an error.
        if (options.sampleRate && *options.sampleRate != input.sampleRate)
            throw HostToolError(options.inputPath + " is at " + std::to_string(info.sampleRate) +
                                " Hz; the tool does not resample (leave out --rate)");
    }
    // The order of choice is the given rate, then the file's, then 44100 Hz. The range check below
    // thus covers rates from files as well.
    const double rate = options.sampleRate           ? *options.sampleRate
                        : !options.inputPath.empty() ? input.sampleRate
                                                     : 44100.0;
    if (rate < HostToolOptions::kMinSampleRate || rate > HostToolOptions::kMaxSampleRate)
        throw HostToolError("the sample rate " + std::to_string(rate) + " Hz is out of range (1000 to 1536000)");
    const std::vector<Note> notes = options.notesPath.empty() ? std::vector<Note>{} : NoteList::read(options.notesPath);
    // Scheduling needs the final rate, since it places the notes at frame positions.
    MidiFeeder midi(NoteList::schedule(notes, rate));
    std::vector<char> chunkIn;
    if (!options.loadChunkPath.empty()) chunkIn = ChunkFile::read(options.loadChunkPath);

    std::string error;
    std::unique_ptr<HostedEffect> plugin = HostedEffect::load(options.plugin, error);
    if (!plugin) throw HostToolError(error);
    AEffect* e = plugin->effect();

    // A test signal is generated only after loading, because its channel count follows the
    // plug-in's inputs.
    if (options.inputPath.empty()) {
        // Rounded to the nearest frame: 2 seconds at 44100 Hz are 88200 frames.
        const auto frames = static_cast<size_t>(std::llround(options.seconds * rate));
        // An instrument may have no inputs, but the signal still needs one channel:
        // AudioData::frames() takes the length from the first channel and would give 0 without it.
        input = TestSignal::generate(options.signal, rate, frames, std::max(e->numInputs, 1));
        inputText = TestSignal::describe(options.signal) + ", " + seconds(frames, rate);
    }
    // The longer of audio and notes decides the length, so the notes are not cut off by a short
    // input file. The limit is checked on this result, since either one can exceed it.
    size_t totalFrames = std::max(input.frames(), static_cast<size_t>(midi.endFrame()));
    if (static_cast<double>(totalFrames) > HostToolOptions::kMaxSeconds * rate)
        throw HostToolError("the run would last more than 3600 seconds");

    plugin->start(static_cast<float>(rate), options.blockSize);
    // Asked once the plug-in is open: some answer only then.
    reportIdentity(*plugin, options.plugin, report);
    // chunkIn is empty only when no chunk was asked for, as ChunkFile::read refuses an empty file.
    if (!chunkIn.empty()) {
        if (!(e->flags & effFlagsProgramChunks))
            throw HostToolError("the plug-in keeps no chunk; " + options.loadChunkPath + " cannot be given to it");
        if (plugin->setChunk(chunkIn) == 0)
            throw HostToolError("the plug-in refused the chunk of " + options.loadChunkPath);
        report << "chunk   " << chunkIn.size() << " bytes from " << options.loadChunkPath << "\n";
    }
    // Applied after the chunk, so a value given on the command line overrides the one the chunk
    // restored. With the same parameter given twice, the later value stands.
    for (const auto& [which, value] : options.setParameters)
        plugin->setParameter(resolveParameter(*plugin, which), value);
    // What a plug-in reports while it is set up is not the run's automation.
    plugin->state().automated.clear();

    HostToolResult result;
    // Kept from before the run because a plug-in may change its delay while processing; the report
    // mentions both when they differ.
    result.latencyBefore = e->initialDelay;
    report << "input   " << inputText << "\n";
    // Only a remark in the report: the notes are sent all the same, as some plug-ins take MIDI
    // without saying so.
    if (!notes.empty() && plugin->dispatch(effCanDo, 0, 0, const_cast<char*>("receiveVstMidiEvent")) <= 0)
        report << "  (the plug-in does not say that it takes MIDI notes)\n";
    result.output = render(*plugin, input, midi, options.blockSize, totalFrames, result.blocks);
    // These values are complete only after render has returned.
    result.latency = e->initialDelay;
    result.midiDelivered = midi.delivered();
    result.automations = plugin->state().automated.size();
    result.levels = LevelReport::measure(result.output);

    char line[200];
    std::snprintf(line, sizeof line, "run     %zu frames (%s) at %g Hz in %zu blocks of %d, %zu MIDI messages\n",
                  totalFrames, seconds(totalFrames, rate).c_str(), rate, result.blocks, options.blockSize,
                  result.midiDelivered);
    report << line;
    // 256 samples at 48000 Hz are reported as 5.33 ms.
    std::snprintf(line, sizeof line, "latency %d samples (%.2f ms)", result.latency, 1000.0 * result.latency / rate);
    report << line;
    if (result.latency != result.latencyBefore) report << ", " << result.latencyBefore << " before the run";
    report << "\n";
    if (result.automations)
        report << "automation: the plug-in reported " << result.automations << " parameter changes\n";

    // Read after the run, so the values include what the plug-in changed while processing. All
    // names are resolved before the heading is printed, so an unknown one fails first.
    for (const std::string& which : options.getParameters) {
        const int32_t index = resolveParameter(*plugin, which);
        result.parametersRead.emplace_back(index, plugin->getParameter(index));
    }
    if (!options.getParameters.empty() || options.listParameters) report << "parameters\n";
    for (const auto& [index, value] : result.parametersRead) reportParameter(*plugin, index, value, report);
    if (options.listParameters)
        for (int32_t i = 0; i < e->numParams; ++i) reportParameter(*plugin, i, plugin->getParameter(i), report);

    // The editor stays open while the chunk is saved: what an open editor writes is saved then.
    EditorShown editor(*plugin, options.editorPicturePath);
    if (!options.editorPicturePath.empty()) report << "editor  " << options.editorPicturePath << "\n";
    if (!options.saveChunkPath.empty()) {
        // The flag is checked before the plug-in is asked for its chunk; an empty answer is then
        // refused by ChunkFile::write.
        if (!(e->flags & effFlagsProgramChunks)) throw HostToolError("the plug-in keeps no chunk to save");
        const std::vector<char> chunk = plugin->getChunk();
        ChunkFile::write(options.saveChunkPath, chunk);
        report << "chunk   " << chunk.size() << " bytes saved to " << options.saveChunkPath << "\n";
    }
    // Without an output path the run still counts and is reported by its channels and levels. A
    // plug-in with no outputs is an error only when a file was asked for.
    if (!options.outputPath.empty()) {
        if (result.output.channels.empty()) throw HostToolError("the plug-in has no outputs to write");
        WavFile::write(options.outputPath, result.output, options.outputFormat);
        report << "output  " << options.outputPath << " ("
               << count(result.output.channels.size(), "channel", "channels") << ", "
               << WavFile::formatName(options.outputFormat) << ")\n";
    } else {
        report << "output  " << count(result.output.channels.size(), "channel", "channels") << "\n";
    }
    report << LevelReport::format(result.levels);
    return result;
}

// Returns 0 for success or help, 1 when the run fails and 2 for bad arguments. Only the last
// prints the usage text with the error.
int HostTool::main(const std::vector<std::string>& args, std::ostream& report, std::ostream& errors) {
    HostToolOptions options;
    try {
        options = HostToolOptions::parse(args);
    } catch (const HostToolError& e) {
        errors << "gridwell-host: " << e.what() << "\n" << HostToolOptions::usage();
        return 2;
    }
    if (options.help) {
        report << HostToolOptions::usage();
        return 0;
    }
    // The plug-in runs in this process, so its exceptions can arrive here besides the tool's own;
    // the last handler takes those not derived from std::exception.
    try {
        run(options, report);
        return 0;
    } catch (const std::exception& e) {
        errors << "gridwell-host: " << e.what() << "\n";
    } catch (...) {
        errors << "gridwell-host: the plug-in failed with an exception of unknown type\n";
    }
    return 1;
}

}  // namespace gridwell::host
