// ctest-label: subsystem-6
// The host tool as a whole: its command line, and runs over our fixture plug-ins (exact figures)
// and over the real plug-ins of Debian's packages of them (skipped where a package is missing).
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/host/ChunkFile.h"
#include "platform/host/DebianPlugins.h"
#include "platform/host/HostTool.h"
#include "platform/host/HostToolError.h"
#include "platform/host/TestSignal.h"
#include "platform/host/WavFile.h"

namespace gridwell::host {
namespace {

namespace fs = std::filesystem;

// The fixtures are shared objects in the build tree, so they must be built before these tests run.
std::string fixture(const char* kind) { return std::string(GRIDWELL_BINARY_DIR) + "/fixtures/vst/" + kind + ".so"; }

// Gives each test a scratch folder of its own and two ways into the tool: run() for results and
// exceptions, command() for exit codes and error texts. Both clear the streams they use first, so
// a check on the report sees the latest call alone.
class HostToolTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A parameterised test's name holds a "/".
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::replace(name.begin(), name.end(), '/', '-');
        // The process id and the test's name keep tests that run at the same time out of each
        // other's folders.
        dir = fs::temp_directory_path() / ("gw-hosttool-" + std::to_string(::getpid()) + "-" + name);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    // Only builds the path; nothing is created, so it also serves for files that are meant to be
    // missing.
    std::string file(const std::string& name) const { return (dir / name).string(); }
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // tool opens it.
    void writeText(const std::string& name, const std::string& text) const { std::ofstream(file(name)) << text; }

    // Errors in the options or in the run reach the test as HostToolError.
    HostToolResult run(std::vector<std::string> args) {
        report.str("");
        return HostTool::run(HostToolOptions::parse(args), report);
    }
    // Takes the same route as the command line, where a failure becomes an exit code and a text in
    // errors.
    int command(const std::vector<std::string>& args) {
        report.str("");
        errors.str("");
        return HostTool::main(args, report, errors);
    }

    fs::path dir;
    std::ostringstream report, errors;
};

// Covers parsing alone: "p.so" and "a.so" do not exist, and nothing tries to load them.
TEST_F(HostToolTest, CommandLines) {
    const HostToolOptions o = HostToolOptions::parse(
        {"-r",       "48000", "--block",  "64",           "-i",    "in.wav",       "-o",    "out.wav",
         "--format", "pcm24", "-n",       "notes.txt",    "--set", "Gain=0.25",    "--set", "3=1",
         "--get",    "Gain",  "--params", "--load-chunk", "a",     "--save-chunk", "b",     "p.so"});
    EXPECT_EQ(o.plugin, "p.so");
    EXPECT_EQ(o.sampleRate.value_or(0), 48000.0);
    EXPECT_EQ(o.blockSize, 64);
    EXPECT_EQ(o.inputPath, "in.wav");
    EXPECT_EQ(o.outputPath, "out.wav");
    EXPECT_EQ(o.outputFormat, WavSampleFormat::Pcm24);
    EXPECT_EQ(o.notesPath, "notes.txt");
    // Asserted, not just expected, because the next lines index into the vector.
    ASSERT_EQ(o.setParameters.size(), 2u);
    EXPECT_EQ(o.setParameters[0], (std::pair<std::string, float>{"Gain", 0.25f}));
    // The parameter stays text at this stage, even when it looks like an index.
    EXPECT_EQ(o.setParameters[1], (std::pair<std::string, float>{"3", 1.0f}));
    EXPECT_EQ(o.getParameters, std::vector<std::string>{"Gain"});
    EXPECT_TRUE(o.listParameters);
    EXPECT_EQ(o.loadChunkPath, "a");
    EXPECT_EQ(o.saveChunkPath, "b");
    // Here the plug-in comes before the options; above it came last. The checks that follow also
    // cover defaults.
    const HostToolOptions d = HostToolOptions::parse({"p.so", "-s", "noise:0.1", "-l", "0.5"});
    // Without --rate the option stays empty, which lets later code tell "not given" from a chosen
    // rate.
    EXPECT_FALSE(d.sampleRate);
    EXPECT_EQ(d.blockSize, 512);
    EXPECT_EQ(d.signal.kind, SignalSpec::Kind::Noise);
    EXPECT_EQ(d.seconds, 0.5);
    EXPECT_TRUE(HostToolOptions::parse({"--help"}).help);

    // Wrong command lines, each with a piece of the message it must give. Matching a piece leaves
    // the rest of the wording free to change.
    const std::vector<std::pair<std::vector<std::string>, std::string>> bad = {
        {{}, "no plug-in"},
        {{"a.so", "b.so"}, "one too many"},
        {{"a.so", "--rate"}, "needs a value"},
        {{"a.so", "--rate", "44k"}, "not a number"},
        {{"a.so", "--rate", "0"}, "1000 to 1536000"},
        {{"a.so", "--block", "0"}, "1 to 32768"},
        {{"a.so", "--block", "65536"}, "1 to 32768"},
        {{"a.so", "--seconds", "-1"}, "above 0"},
        {{"a.so", "--seconds", "nan"}, "not a"},
        {{"a.so", "--format", "mp3"}, "not float32"},
        {{"a.so", "--set", "Gain"}, "not P=V"},
        {{"a.so", "--set", "=0.5"}, "not P=V"},
        {{"a.so", "--set", "0=1.5"}, "from 0 to 1"},
        {{"a.so", "--signal", "square"}, "not sine"},
        {{"a.so", "--bogus"}, "unknown option --bogus"},
        {{"a.so", "-i", "x.wav", "-s", "noise"}, "not both"},
    };
    // If parse throws nothing, error stays empty and the search for the expected piece fails, so a
    // command line accepted by mistake shows up too.
    for (const auto& [args, expected] : bad) {
        std::string error;
        try {
            HostToolOptions::parse(args);
        } catch (const HostToolError& e) {
            error = e.what();
        }
        EXPECT_NE(error.find(expected), std::string::npos) << expected << " -> " << error;
    }
    // A wrong command line ends with 2 and prints the usage; a run that fails ends with 1, as the
    // later tests expect.
    EXPECT_EQ(command({"a.so", "--bogus"}), 2);
    EXPECT_NE(errors.str().find("usage: gridwell-host"), std::string::npos);
    EXPECT_EQ(command({"--help"}), 0);
    EXPECT_NE(report.str().find("--save-chunk"), std::string::npos);
}

TEST_F(HostToolTest, AFileThroughAUnityGainIsBitExactInBlocksOfAnySize) {
    // The gain fixture at its default (0.5) multiplies by 2 * 0.5: exactly 1.
    AudioData in = TestSignal::generate(TestSignal::parse("noise:0.9"), 48000.0, 1000, 2);
    // The second channel becomes the first times -0.5, so swapped or doubled channels would be
    // noticed. Scaling by a power of two adds no rounding here.
    for (size_t i = 0; i < in.frames(); ++i) in.channels[1][i] = -0.5f * in.channels[1][i];
    WavFile::write(file("in.wav"), in, WavSampleFormat::Float32);
    const HostToolResult r =
        run({fixture("gain"), "-i", file("in.wav"), "-o", file("out.wav"), "-b", "96"});  // 96 does not divide 1000
    // 1000 frames in blocks of 96 are ten full blocks, 960 frames, and a last one of 40.
    EXPECT_EQ(r.blocks, 11u);
    const AudioData out = WavFile::read(file("out.wav"));
    EXPECT_EQ(out.sampleRate, 48000.0);
    // Exact comparison is intended: 32-bit float files keep the bits, and a gain of 1 changes none
    // of them.
    EXPECT_EQ(out.channels, in.channels);
    EXPECT_EQ(r.output.channels, in.channels);
    ASSERT_EQ(r.levels.size(), 2u);
    // The levels in the result must match a measurement of the input, since the output is the same
    // signal.
    EXPECT_EQ(r.levels, LevelReport::measure(in));
    EXPECT_NE(report.str().find("unique id 'GwFx'"), std::string::npos) << report.str();
    EXPECT_NE(report.str().find("run     1000 frames"), std::string::npos) << report.str();
    EXPECT_NE(report.str().find(LevelReport::format(r.levels)), std::string::npos) << report.str();

    // A mono file feeds both inputs; a --rate that is not the file's is refused (nothing resamples).
    AudioData mono = in;
    mono.channels.pop_back();
    WavFile::write(file("mono.wav"), mono, WavSampleFormat::Pcm16);
    const HostToolResult m = run({fixture("gain"), "-i", file("mono.wav")});
    // Compared with each other and not with mono, whose samples were rounded to 16 bits on the way
    // to the file.
    EXPECT_EQ(m.output.channels[0], m.output.channels[1]);
    EXPECT_THROW(run({fixture("gain"), "-i", file("mono.wav"), "-r", "44100"}), HostToolError);
}

TEST_F(HostToolTest, ParametersAreSetBeforeAndReadAfterTheRun) {
    const HostToolResult r = run({fixture("gain"), "-s", "sine:100:0.8", "-l", "0.1", "--set", "Gain=0.25", "--get",
                                  "0", "--get", "Gain", "--params"});
    // Readings come back in the order they were asked for. Index 0 and the name "Gain" lead to the
    // same parameter, so it appears twice.
    EXPECT_EQ(r.parametersRead, (std::vector<std::pair<int32_t, float>>{{0, 0.25f}, {0, 0.25f}}));
    // 0.8 * 2 * 0.25 = 0.4. The tolerance allows for samples that miss the crest of the sine.
    EXPECT_NEAR(r.levels[0].peak, 0.4, 1e-4) << "gain 2 * 0.25 halves the sine";
    EXPECT_NE(report.str().find("parameter 0 \"Gain\" = 0.250000 (\"25\" dB)"), std::string::npos) << report.str();

    // Three ways to name no parameter: an index past the end, an unknown name and a negative
    // index.
    EXPECT_THROW(run({fixture("gain"), "--set", "1=0.5"}), HostToolError) << "the gain fixture has one parameter";
    EXPECT_THROW(run({fixture("gain"), "--get", "Volume"}), HostToolError);
    EXPECT_THROW(run({fixture("gain"), "--get", "-1"}), HostToolError);
}

TEST_F(HostToolTest, TheChunkSavedByOneRunRestoresInTheNext) {
    // Parameter 0 is left alone on purpose, so that the next run shows its default coming back
    // beside the two changed values.
    run({fixture("chunk"), "-l", "0.01", "--set", "Colour=0.7", "--set", "2=0.3", "--save-chunk", file("state.bin")});
    const std::vector<char> saved = ChunkFile::read(file("state.bin"));
    // Three floats and one more byte: 3 * 4 + 1 = 13, the number the report prints.
    EXPECT_EQ(saved.size(), 3 * sizeof(float) + 1);
    EXPECT_NE(report.str().find("13 bytes saved to"), std::string::npos) << report.str();

    const HostToolResult r = run(
        {fixture("chunk"), "-l", "0.01", "--load-chunk", file("state.bin"), "--get", "0", "--get", "1", "--get", "2"});
    // This run sets no parameter itself, so 0.7 and 0.3 can only have come from the chunk.
    EXPECT_EQ(r.parametersRead, (std::vector<std::pair<int32_t, float>>{{0, 0.5f}, {1, 0.7f}, {2, 0.3f}}));
    // Saved again, the chunk is the same bytes.
    run({fixture("chunk"), "-l", "0.01", "--load-chunk", file("state.bin"), "--save-chunk", file("again.bin")});
    EXPECT_EQ(ChunkFile::read(file("again.bin")), saved);

    // A plug-in without chunks neither takes nor gives one; empty and missing chunk files are refused.
    EXPECT_THROW(run({fixture("gain"), "--load-chunk", file("state.bin")}), HostToolError);
    // Saving has to fail as loudly as loading; otherwise the user would believe that a state had
    // been kept.
    EXPECT_THROW(run({fixture("gain"), "--save-chunk", file("none.bin")}), HostToolError);
    writeText("empty.bin", "");
    EXPECT_THROW(run({fixture("chunk"), "--load-chunk", file("empty.bin")}), HostToolError);
    EXPECT_THROW(run({fixture("chunk"), "--load-chunk", file("missing.bin")}), HostToolError);
    // Writing refuses an empty chunk, just as loading one is refused above. The next line shows
    // that missing folders are not created.
    EXPECT_THROW(ChunkFile::write(file("x.bin"), {}), HostToolError);
    EXPECT_THROW(ChunkFile::write(file("no/such/folder/x.bin"), {'a'}), HostToolError);
}

TEST_F(HostToolTest, AnEditorPictureIsRefusedByAPlugInThatCannotShowOne) {
    EXPECT_EQ(HostToolOptions::parse({"--editor", "e.png", "p.so"}).editorPicturePath, "e.png");
    // The option stands last without its value, which parsing must refuse.
    EXPECT_THROW(HostToolOptions::parse({"p.so", "--editor"}), HostToolError);
    // The fixtures answer no editor requests (or have no editor): nothing is written.
    EXPECT_THROW(run({fixture("gain"), "-l", "0.01", "--editor", file("editor.png")}), HostToolError);
    // The exception alone would not show this: a refused request must not leave an empty or
    // partial picture behind.
    EXPECT_FALSE(std::filesystem::exists(file("editor.png")));
}

TEST_F(HostToolTest, NotesReachASynthAtTheirFrames) {
    // At 1000 Hz in blocks of 10: the note sounds from frame 10 to frame 30 at velocity / 127.
    writeText("notes.txt", "# one note\n0.010 0.020 C4 127\n");
    // With blocks of 10 the note-on falls on the first frame of the second block and the note-off
    // on the first frame of the fourth, so a slip by one frame at a block edge would show.
    const HostToolResult r =
        run({fixture("synth"), "-r", "1000", "-b", "10", "-s", "silence", "-l", "0.05", "-n", file("notes.txt")});
    ASSERT_EQ(r.output.channels.size(), 1u);
    ASSERT_EQ(r.output.frames(), 50u);
    // Velocity 127 gives 127 / 127 = 1, so the samples can be compared exactly. Frame 30, where
    // the note-off lies, is already silent.
    for (size_t i = 0; i < 50; ++i) EXPECT_EQ(r.output.channels[0][i], i >= 10 && i < 30 ? 1.0f : 0.0f) << i;
    EXPECT_EQ(r.midiDelivered, 2u);

    // Notes beyond the input make the run longer, so that their note-offs are played.
    writeText("late.txt", "0.2 0.1 60 64\n");
    // The input covers 50 frames, but the note ends at 0.2 + 0.1 seconds, frame 300. That frame
    // must be played too, which makes 301.
    const HostToolResult late = run({fixture("synth"), "-r", "1000", "-l", "0.05", "-n", file("late.txt")});
    EXPECT_EQ(late.output.frames(), 301u);
    EXPECT_EQ(late.midiDelivered, 2u);

    writeText("bad.txt", "0 1 C4\n0 1 C4 300\n");
    EXPECT_EQ(command({fixture("synth"), "-n", file("bad.txt")}), 1);
    EXPECT_NE(errors.str().find("bad.txt line 2: the velocity \"300\""), std::string::npos) << errors.str();
}

TEST_F(HostToolTest, ReportsTheLatencyThePluginReports) {
    const HostToolResult r = run({fixture("callbacks"), "-l", "0.05"});
    EXPECT_EQ(r.latencyBefore, 64);
    EXPECT_EQ(r.latency, 64);
    // 64 samples in 1.45 ms means 44100 Hz: 64 / 44.1 = 1.451. The run gives no rate, so this also
    // pins the rate used by default.
    EXPECT_NE(report.str().find("latency 64 samples (1.45 ms)"), std::string::npos) << report.str();
    // A plug-in that reports no delay must give 0, so the 64 above is not a fixed figure.
    EXPECT_EQ(run({fixture("gain"), "-l", "0.05"}).latency, 0);
}

TEST_F(HostToolTest, FailuresEndTheCommandWithTheirReason) {
    // The first two fixtures fail while loading, each for its own reason, and the message must
    // tell them apart.
    EXPECT_EQ(command({fixture("noentry")}), 1);
    EXPECT_NE(errors.str().find("entry point"), std::string::npos) << errors.str();
    EXPECT_EQ(command({fixture("nullentry")}), 1);
    EXPECT_NE(errors.str().find("returned no effect"), std::string::npos) << errors.str();
    // The parameter puts the fixture into a mode that fails during processing. The command must
    // still return 1 with the fixture's text instead of letting the failure escape.
    EXPECT_EQ(command({fixture("crasher"), "--set", "Mode=0.3", "-l", "0.05"}), 1);
    EXPECT_NE(errors.str().find("fixture failure in process"), std::string::npos) << errors.str();

    // A damaged input file stops the job before the plug-in is loaded.
    AudioData in = TestSignal::generate(TestSignal::parse("sine"), 44100.0, 100, 2);
    // 100 stereo frames at 16 bits make 444 bytes. Without the last 5 the data chunk still claims
    // 400 bytes while 395 are there.
    const std::vector<unsigned char> bytes = WavFile::encode(in, WavSampleFormat::Pcm16);
    std::ofstream(file("cut.wav"), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size() - 5));
    EXPECT_EQ(command({fixture("gain"), "-i", file("cut.wav")}), 1);
    EXPECT_NE(errors.str().find("cut.wav: the file is cut short"), std::string::npos) << errors.str();
    // An empty report shows that the run stopped before anything about the plug-in was printed.
    EXPECT_EQ(report.str(), "");
    EXPECT_EQ(command({fixture("gain"), "-i", file("missing.wav")}), 1);
    EXPECT_NE(errors.str().find("missing.wav: cannot be opened"), std::string::npos) << errors.str();
    // An output that cannot be written.
    EXPECT_EQ(command({fixture("gain"), "-l", "0.01", "-o", file("no/such/folder/out.wav")}), 1);
    // The plug-in itself works here; the run fails because the output folder does not exist, and
    // that too must give exit code 1.
    EXPECT_NE(errors.str().find("cannot be written"), std::string::npos) << errors.str();
}

// Adds a parameter, the path of an installed plug-in, to the scratch folder and helpers of the
// base class.
class HostToolRealPlugin : public HostToolTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(HostToolRealPlugin, RunsThePlugin) {
    const std::string& path = GetParam();
    HostToolResult r;
    // Real plug-ins give no figures known beforehand, so the checks below look for general
    // properties. A throw ends the test here, since r would hold no result.
    ASSERT_NO_THROW(r = run({path, "-s", "noise:0.5", "-l", "0.2", "-r", "48000", "-b", "256", "--params"}))
        << report.str();
    ASSERT_FALSE(r.output.channels.empty());
    // Counts NaN and infinite samples. One NaN would also break the comparison of the file below,
    // because NaN is unequal to itself.
    for (const ChannelLevel& l : r.levels) EXPECT_EQ(l.nonFinite, 0u);
    // 0.2 seconds at 48000 Hz. Blocks of 256 do not divide 9600, so the last block is a half one
    // of 128 frames.
    EXPECT_EQ(r.output.frames(), 9600u);
    // A WAV file holds up to 64 channels; a plug-in with more outputs is run without one.
    if (r.output.channels.size() <= static_cast<std::size_t>(WavFile::kMaxChannels)) {
        WavFile::write(file("out.wav"), r.output, WavSampleFormat::Float32);
        EXPECT_EQ(WavFile::read(file("out.wav")).channels, r.output.channels);
    }
    EXPECT_GE(r.latency, 0);
    // An empty name in the report would mean that the plug-in's name had not been obtained.
    EXPECT_EQ(report.str().find("name \"\""), std::string::npos) << report.str();
}

// GoogleTest takes only letters, digits and underscores in these names and wants them unique. The
// folder's name is included so that equal file names in different folders stay apart:
// "/usr/lib/vst/Kars-vst.so" becomes "vst_Kars_vst".
std::string realPluginName(const ::testing::TestParamInfo<std::string>& info) {
    const fs::path path(info.param);
    std::string name = path.parent_path().filename().string() + "_" + path.stem().string();
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

// Every plug-in of Debian's packages of real plug-ins that is installed, from their file lists.
INSTANTIATE_TEST_SUITE_P(Debian, HostToolRealPlugin, ::testing::ValuesIn(installedDebianPlugins()), realPluginName);
// On a machine with none of the packages the list is empty, which GoogleTest would otherwise
// report as a failure.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(HostToolRealPlugin);

TEST_F(HostToolTest, ReportsTheNameAndCategory) {
    run({fixture("gain"), "-l", "0.01"});
    EXPECT_NE(report.str().find("  name \"Fixture gain\", vendor \"Gridwell Fixtures\""), std::string::npos)
        << report.str();
    // The line break in the expected text makes sure that nothing follows the number.
    EXPECT_NE(report.str().find("  category effect (1)\n"), std::string::npos) << report.str();
    run({fixture("synth"), "-l", "0.01"});
    EXPECT_NE(report.str().find("  category instrument (2)\n"), std::string::npos) << report.str();
}

TEST_F(HostToolTest, ARealSynthSoundsOnlyWithNotes) {
    const std::string kars = "/usr/lib/vst/Kars-vst.so";
    // Skipping keeps a machine without the package from counting as a failure, while the output
    // still says what was missing.
    if (!fs::exists(kars)) GTEST_SKIP() << kars << " is not installed (package dpf-plugins-vst)";
    writeText("notes.txt", "0 0.3 A4 120\n0.3 0.3 E5 90\n");
    const HostToolResult played = run({kars, "-s", "silence", "-l", "0.6", "-n", file("notes.txt")});
    // Two notes give two note-ons and two note-offs. The first note-off and the second note-on
    // share a frame, where one note follows the other.
    EXPECT_EQ(played.midiDelivered, 4u);
    EXPECT_GT(played.levels[0].peak, 0.05) << report.str();
    // The same run without notes is the counter-check: its peak must be exactly 0, so the sound
    // above came from the notes.
    const HostToolResult quiet = run({kars, "-s", "silence", "-l", "0.6"});
    EXPECT_EQ(quiet.levels[0].peak, 0.0);
}

}  // namespace
}  // namespace gridwell::host
