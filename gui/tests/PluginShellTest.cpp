// ctest-label: subsystem-6
// The plug-in shell as a host meets it: instances of both builds made by the factory and driven
// through the VST record only (dispatcher, process, parameter calls), their identity, host
// parameters, audio, automation both ways, time info, MIDI entry and failures at the edge.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "OS_Specific/linux/com/Dialogs.h"
#include "gui/GridwellInstanceFactory.h"
#include "gui/GridwellResourceManager.h"
#include "gui/testing/RecordedDialogs.h"
#include "gui/testing/ShellHost.h"
#include "platform/vst2/PluginEntry.h"
#include "processing/Graph.h"
#include "processing/GridwellPlug.h"
#include "processing/IModelController.h"
#include "processing/Janitor.h"
#include "processing/ModelInterfaces.h"
#include "processing/interprocess/WindowSessionHooks.h"
#include "processing/parameter/Parameter.h"
#include "processing/parameter/ParameterConnection.h"
#include "processing/parameter/ParameterConnectionSet.h"
#include "tarsel/dsp/TimeInfo.h"
#include "tarsel/glint/components/windowImpl/WindowToolkit.h"

namespace {

using gwl::gui::testkit::ShellHost;
using gwl::processing::GridwellPlug;

GridwellPlug& plugOf(ShellHost& host) { return host.plug(); }

using gwl::gui::testkit::RecordedDialogs;

// The pointer table starts out null and is filled by pointers(), not by the constructor. A copy or
// an assignment copies the table too, and its entries then point into the other object's vectors,
// so call pointers() on the object itself right before each use, as the tests do after `out =
// Stereo(256, 7.0f)`.
struct Stereo {
    std::vector<float> left, right;
    explicit Stereo(std::size_t n, float value = 0.0f) : left(n, value), right(n, value) {}
    float* channels[2] = {nullptr, nullptr};
    float** pointers() {
        channels[0] = left.data();
        channels[1] = right.data();
        return channels;
    }
};

// The same length and seed give the same samples within a build, so a failure can be repeated.
// Tests compare the output with a copy of the input and not with stored numbers, which keeps them
// independent of how the library's distribution maps the random bits.
Stereo noise(std::size_t n, unsigned seed) {
    Stereo s(n);
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> value(-1.0f, 1.0f);
    // Left and right take turns drawing from one generator, so the channels differ and a swap of
    // the two would show in a comparison.
    for (std::size_t k = 0; k < n; ++k) {
        s.left[k] = value(random);
        s.right[k] = value(random);
    }
    return s;
}

// start -> volume -> end, the volume at its default gain 1.
void volumeCircuit(ShellHost& host) { gwl::gui::testkit::chain(host.plug(), {"internal.Volume"}); }

// ---------------------------------------------------------------------------------------------
// Identity.

struct Identity {
    // Handed to the constructor of ShellHost to choose the build; the synth flag in the record
    // must agree with it.
    bool instrument;
    std::int32_t uniqueId;
};

class ShellIdentity : public ::testing::TestWithParam<Identity> {};

TEST_P(ShellIdentity, TheRecordNamesPinsParametersFlagsAndIdentifier) {
    // The host is not started here: identity, flags and strings have to be right as soon as the
    // effect is made, before it is opened.
    ShellHost host(GetParam().instrument);
    AEffect* e = host.effect();
    EXPECT_EQ(e->magic, kEffectMagic);
    EXPECT_EQ(e->numInputs, 2);
    EXPECT_EQ(e->numOutputs, 2);
    EXPECT_EQ(e->numParams, 512);
    EXPECT_EQ(e->numPrograms, 0);
    EXPECT_EQ(e->uniqueID, GetParam().uniqueId);
    EXPECT_TRUE(e->flags & effFlagsHasEditor);
    EXPECT_TRUE(e->flags & effFlagsCanReplacing);
    EXPECT_TRUE(e->flags & effFlagsProgramChunks);
    EXPECT_FALSE(e->flags & effFlagsNoSoundInStop);
    EXPECT_EQ((e->flags & effFlagsIsSynth) != 0, GetParam().instrument);
    EXPECT_NE(e->processReplacing, nullptr);

    // The buffer is larger than the vendor limit and filled with 'x', without a terminator. The
    // string comparisons below therefore pass only if the shell writes the terminating zero
    // itself.
    char text[kVstMaxVendorStrLen + 8];
    std::memset(text, 'x', sizeof text);
    EXPECT_EQ(host.dispatch(effGetProductString, 0, 0, text), 1);
    EXPECT_STREQ(text, "Gridwell");
    EXPECT_EQ(host.dispatch(effGetVendorString, 0, 0, text), 1);
    EXPECT_EQ(std::string(text), std::string(GridwellPlug::vendorString()));
    // Strictly less, because the terminating zero must also fit within the limit.
    EXPECT_LT(std::strlen(text), static_cast<std::size_t>(kVstMaxVendorStrLen));
    EXPECT_EQ(host.dispatch(effGetVendorVersion), 1054);
    EXPECT_EQ(host.dispatch(effGetVstVersion), kVstVersion);
    // The effect asked for MIDI while it was made.
    EXPECT_EQ(host.callsOf(audioMasterWantMidi).size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(BothBuilds, ShellIdentity,
                         ::testing::Values(Identity{false, tarsel::dsp::vst::fourCharacterCode("_gw{")},
                                           Identity{true, tarsel::dsp::vst::fourCharacterCode("_gw}")}),
                         [](const ::testing::TestParamInfo<Identity>& identity) {
                             // The label becomes the last part of the test's name. GoogleTest
                             // requires it to be unique within the suite and made of plain
                             // letters, digits or underscores.
                             return identity.param.instrument ? "Instrument" : "Effect";
                         });

// The refused texts are near misses: one letter short ("receiveVstEvent"), one too many
// ("receiveVstEventsX", "receiveVstMidiEvents"), and empty. A comparison by prefix or by length
// would accept some of them. The expected refusal is -1, the VST answer for a plain no, as 0 would
// mean "don't know".
TEST(Shell, CanDoAnswersTheTwoEventCapabilitiesExactly) {
    ShellHost host;
    const std::pair<const char*, intptr_t> cases[] = {
        {"receiveVstEvents", 1},      {"receiveVstMidiEvent", 1}, {"receiveVstEvent", -1},
        {"receiveVstEventsX", -1},    {"sendVstEvents", -1},      {"", -1},
        {"receiveVstMidiEvents", -1},
    };
    for (const auto& [text, answer] : cases) {
        // The dispatcher takes a writable pointer, so the literal is copied into a string first.
        std::string asked(text);
        EXPECT_EQ(host.dispatch(effCanDo, 0, 0, asked.data()), answer) << text;
    }
}

TEST(Shell, The512HostParametersAreNamedAndEverythingBeyondIsIgnored) {
    ShellHost host;
    EXPECT_EQ(host.getParameter(5), 0.0f);  // before open: no graph
    // Nothing is there yet to take the value; the call only has to return without harm.
    host.setParameter(5, 0.5f);
    EXPECT_EQ(host.parameterName(0), "");
    host.start();
    // Indices count from 0 and the names from 1: index 0 is "host par. 1" and index 511 is "host
    // par. 512". ASSERT stops at the first wrong name and spares up to 512 reports of the same
    // mistake.
    for (int i = 0; i < 512; ++i) ASSERT_EQ(host.parameterName(i), "host par. " + std::to_string(i + 1));
    // One below the range, the first index past the end, one a little further and one very large.
    // The value 0.75 written to each must not come back: reading gives 0 and the name is empty.
    for (int i : {-1, 512, 600, 1 << 30}) {
        host.setParameter(i, 0.75f);
        EXPECT_EQ(host.getParameter(i), 0.0f);
        EXPECT_EQ(host.parameterName(i), "");
    }
    // Starts as "x" so that a call which leaves the buffer alone fails the check for an empty
    // label. The display text below is tested the same way.
    char label[16] = "x";
    host.dispatch(effGetParamLabel, 3, 0, label);
    EXPECT_STREQ(label, "");
    char display[16] = "x";
    host.dispatch(effGetParamDisplay, 3, 0, display);
    EXPECT_STREQ(display, "");
}

TEST(Shell, AParameterNameReachesTheHostCutTo16Characters) {
    ShellHost host;
    host.start();
    // Twenty letters, a to t; the host sees the first sixteen, a to p. The name is set on the
    // graph's parameter, so the cut happens on the way to the host.
    plugOf(host).getGraph()->getHostParameter(2)->setName("abcdefghijklmnopqrst");
    EXPECT_EQ(host.parameterName(2), "abcdefghijklmnop");
}

// ---------------------------------------------------------------------------------------------
// Audio.

TEST(Shell, BeforeOpenAndWithAnEmptyCircuitTheOutputsAreSilentAndTheInputsUntouched) {
    ShellHost host;
    // The outputs hold 7 beforehand, so zeros afterwards prove that the shell wrote silence and
    // did not merely skip the block.
    Stereo in = noise(256, 1), out(256, 7.0f);
    const Stereo kept = in;
    host.process(in.pointers(), out.pointers(), 256);  // no graph yet
    EXPECT_EQ(out.left, std::vector<float>(256, 0.0f));
    EXPECT_EQ(out.right, std::vector<float>(256, 0.0f));
    host.start(44100.0f, 256);
    // Filled with 7 again, since the zeros of the first block would otherwise let a skipped second
    // block pass.
    out = Stereo(256, 7.0f);
    host.process(in.pointers(), out.pointers(), 256);  // the end node is inactive
    EXPECT_EQ(out.left, std::vector<float>(256, 0.0f));
    EXPECT_EQ(out.right, std::vector<float>(256, 0.0f));
    EXPECT_EQ(in.left, kept.left);
    EXPECT_EQ(in.right, kept.right);
}

TEST(Shell, AudioThroughAVolumeAtUnityIsBitExactAndTheInputsStayUntouched) {
    ShellHost host;
    host.start(48000.0f, 512);
    volumeCircuit(host);
    // The full announced block, a short one, a single frame and a length that is no power of two,
    // all within the 512 given to start(). Exact equality is fair here because multiplying a float
    // by a gain of 1 does not change it.
    for (std::int32_t frames : {512, 64, 1, 300}) {
        Stereo in = noise(static_cast<std::size_t>(frames), static_cast<unsigned>(frames)), out(frames);
        const Stereo kept = in;
        host.process(in.pointers(), out.pointers(), frames);
        EXPECT_EQ(out.left, kept.left) << frames;
        EXPECT_EQ(out.right, kept.right) << frames;
        EXPECT_EQ(in.left, kept.left);
        EXPECT_EQ(in.right, kept.right);
    }
}

TEST(Shell, InPlaceHostBuffersCarryTheResult) {
    ShellHost host;
    host.start(48000.0f, 128);
    volumeCircuit(host);
    Stereo buffers = noise(128, 3);
    const Stereo kept = buffers;
    // Input and output are the same memory. A shell that cleared the outputs before reading the
    // inputs would return silence here.
    host.process(buffers.pointers(), buffers.pointers(), 128);
    EXPECT_EQ(buffers.left, kept.left);
    EXPECT_EQ(buffers.right, kept.right);
}

TEST(Shell, AFailingBlockGivesSilenceNeverTouchesTheInputsAndTheNextBlockPlays) {
    ShellHost host;
    host.start(48000.0f, 128);
    volumeCircuit(host);
    // The counter belongs to the class and not to this effect, so earlier failures may already be
    // in it; the test compares the difference, not the total.
    const auto before = AudioEffect::caughtFailures();
    // Longer than the block size the host announced: the graph refuses it.
    Stereo in = noise(512, 5), out(512, 3.0f);
    const Stereo kept = in;
    host.process(in.pointers(), out.pointers(), 512);
    EXPECT_EQ(AudioEffect::caughtFailures(), before + 1);
    EXPECT_EQ(out.left, std::vector<float>(512, 0.0f));
    EXPECT_EQ(out.right, std::vector<float>(512, 0.0f));
    EXPECT_EQ(in.left, kept.left);
    // Back within the announced 128 frames, the same effect must play again: a refused block may
    // not leave it muted or its graph unusable.
    Stereo small = noise(128, 6), result(128);
    host.process(small.pointers(), result.pointers(), 128);
    EXPECT_EQ(result.left, small.left);
}

// A null list is answered with 0, while a list is answered with 1 even when it holds no event.
TEST(Shell, TheMidiEntryTakesBlocksAndRefusesNone) {
    ShellHost host;
    host.start();
    EXPECT_EQ(host.dispatch(effProcessEvents, 0, 0, nullptr), 0);
    VstEvents none{};
    EXPECT_EQ(host.dispatch(effProcessEvents, 0, 0, &none), 1);
    VstMidiEvent note{};
    note.type = kVstMidiType;
    note.byteSize = sizeof note;
    // Status 0x90 is a note-on on the first MIDI channel, followed by key 60 and velocity 100. The
    // cast is needed because the data bytes are char, which may be signed.
    note.midiData[0] = static_cast<char>(0x90);
    note.midiData[1] = 60;
    note.midiData[2] = 100;
    VstEvents one{};
    one.numEvents = 1;
    // VstMidiEvent begins with the same fields as VstEvent, and the receiver tells them apart by
    // the type field, which is why type and byteSize are filled in above. The list holds only a
    // pointer, so the note must live until the dispatch returns.
    one.events[0] = reinterpret_cast<VstEvent*>(&note);
    EXPECT_EQ(host.dispatch(effProcessEvents, 0, 0, &one), 1);
}

// ---------------------------------------------------------------------------------------------
// Parameters both ways.

TEST(Shell, HostAutomationSetsTheGraphsHostParameterWithoutAnEcho) {
    ShellHost host;
    host.start();
    // Drops the calls that opening and starting caused, so the checks below see only what
    // setParameter brings about.
    host.clearCalls();
    host.setParameter(3, 0.25f);
    EXPECT_EQ(plugOf(host).getGraph()->getHostParameter(3)->getValue(), 0.25f);
    EXPECT_EQ(host.getParameter(3), 0.25f);
    // The value came from the host, so reporting it back would look to the host like a new edit
    // made by the user.
    EXPECT_TRUE(host.callsOf(audioMasterAutomate).empty());
    EXPECT_TRUE(host.callsOf(audioMasterBeginEdit).empty());
}

TEST(Shell, AChangeInsideIsReportedOnceAsBeginSetAndEnd) {
    ShellHost host;
    host.start();
    auto controller = plugOf(host).getModelController();
    // The model object keeps the connection alive.
    auto connection = controller->connectParameters(controller->getHostParameter(0), controller->getHostParameter(5));
    ASSERT_TRUE(connection);
    host.clearCalls();
    host.setParameter(0, 0.5f);  // the connection carries it on to host parameter 5
    // Three calls in total, all for index 5: parameter 0 was set by the host and is not reported,
    // parameter 5 was changed by the plug-in and is. ASSERT guards the indexing that follows.
    ASSERT_EQ(host.calls.size(), 3u);
    EXPECT_EQ(host.calls[0].opcode, audioMasterBeginEdit);
    EXPECT_EQ(host.calls[0].index, 5);
    EXPECT_EQ(host.calls[1].opcode, audioMasterAutomate);
    EXPECT_EQ(host.calls[1].index, 5);
    EXPECT_EQ(host.calls[1].opt, 0.5f);
    EXPECT_EQ(host.calls[2].opcode, audioMasterEndEdit);
    EXPECT_EQ(host.calls[2].index, 5);
    EXPECT_EQ(host.getParameter(5), 0.5f);
}

// ---------------------------------------------------------------------------------------------
// Host facts.

TEST(Shell, TimeInfoIsAskedOnTheOpeningThreadAndTheBlocksCopyElsewhere) {
    ShellHost host;
    host.start(48000.0f, 64);
    GridwellPlug& plug = plugOf(host);
    host.time.tempo = 90.0;
    host.time.flags = kVstTempoValid | kVstTransportPlaying;
    EXPECT_EQ(plug.getTimeInfo(tarsel::dsp::TimeInfo::Tempo)->tempo, 90.0);  // asked now

    Stereo in(64), out(64);
    host.process(in.pointers(), out.pointers(), 64);  // the block copies 90
    host.time.tempo = 150.0;
    double seen = 0.0;
    std::int32_t flags = 0;
    std::thread other([&] {
        const tarsel::dsp::TimeInfo* info = plug.getTimeInfo(tarsel::dsp::TimeInfo::Tempo);
        seen = info->tempo;
        flags = info->flags;
    });
    // The thread writes seen and flags through references; joining first is what makes reading
    // them here free of a data race.
    other.join();
    EXPECT_EQ(seen, 90.0);
    EXPECT_TRUE(flags & tarsel::dsp::TimeInfo::TransportPlaying);

    // When the host gives no time info, the caller still gets a record it can read, with tempo and
    // flags at zero, and not the 90 or 150 from before.
    host.answersTime = false;
    const tarsel::dsp::TimeInfo* none = plug.getTimeInfo(0xff);
    EXPECT_EQ(none->tempo, 0.0);
    EXPECT_EQ(none->flags, 0);
}

TEST(Shell, TheGraphsDelayReachesTheHostWithAnIOChange) {
    ShellHost host;
    host.start(48000.0f, 64);
    auto* ihost = plugOf(host).getHost();
    host.clearCalls();
    EXPECT_TRUE(ihost->setInitialDelay(77));
    // The delay must stand in the effect's record as well as be announced, because a host reads it
    // from there after the IO change.
    EXPECT_EQ(host.effect()->initialDelay, 77);
    EXPECT_EQ(host.callsOf(audioMasterIOChanged).size(), 1u);
}

TEST(Shell, WindowSizeIsAskedOnlyOfAHostThatCanDoIt) {
    ShellHost host;
    auto* ihost = plugOf(host).getHost();
    host.clearCalls();
    // The fake host does not claim "sizeWindow" yet, so the request is refused without the opcode
    // being sent. Once claimed, the width travels as the index and the height as the value.
    EXPECT_FALSE(ihost->sizeWindow(640, 480));
    EXPECT_TRUE(host.callsOf(audioMasterSizeWindow).empty());
    host.hostCanDo = {"sizeWindow"};
    ihost->sizeWindow(640, 480);
    ASSERT_EQ(host.callsOf(audioMasterSizeWindow).size(), 1u);
    EXPECT_EQ(host.callsOf(audioMasterSizeWindow)[0].index, 640);
    EXPECT_EQ(host.callsOf(audioMasterSizeWindow)[0].value, 480);
}

TEST(Shell, TheEditorHasItsRectangleAndNeedsAWindowToOpenIn) {
    ShellHost host;
    ERect* rect = nullptr;
    // The plug-in writes the address of a rectangle into the pointer, so the host passes the
    // pointer's address. Only the extents are checked, as differences; the origin is left open.
    EXPECT_EQ(host.dispatch(effEditGetRect, 0, 0, &rect), 1);
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->right - rect->left, 800);
    EXPECT_EQ(rect->bottom - rect->top, 600);
    EXPECT_EQ(host.dispatch(effEditOpen, 0, 0, nullptr), 0);
}

TEST(Shell, ASecondOpenAfterCloseKeepsTheGraph) {
    ShellHost host;
    host.start();
    auto graph = plugOf(host).getGraph();
    plugOf(host).close();  // the host's effClose ends the effect; the object's close only marks it
    EXPECT_FALSE(plugOf(host).isOpened());
    host.dispatch(effOpen);
    // Opening again must find the existing graph and not build a new one, or the user's circuit
    // would be lost.
    EXPECT_EQ(plugOf(host).getGraph(), graph);
}

// ---------------------------------------------------------------------------------------------
// The factory's guards.

struct ThrowingWrapper : AudioEffect {
    // The base is complete when this throws, so the language destroys it again. No ThrowingWrapper
    // ever comes into being, and getPlug below cannot be reached.
    explicit ThrowingWrapper(audioMasterCallback host) : AudioEffect(host, 0, 0) { throw std::runtime_error("boom"); }
    void processReplacing(float**, float**, std::int32_t) override {}
    GridwellPlug& getPlug() { throw std::logic_error("never made"); }
};

struct ThrowingOddly : ThrowingWrapper {
    // The throw happens while the base's argument is evaluated, so the base constructor, with its
    // "boom", is not entered. The comma gives the expression the type of the callback. An int is
    // no std::exception and carries no text, which leads to the message for an unknown reason.
    explicit ThrowingOddly(audioMasterCallback host) : ThrowingWrapper((throw 42, host)) {}
};

intptr_t versionOnly(AEffect*, std::int32_t opcode, std::int32_t, intptr_t, void*, float) {
    return opcode == audioMasterVersion ? kVstVersion : 0;
}

TEST(Factory, FailuresAreToldOnStandardErrorWithTheirTextAndGiveNoEffect) {
    RecordedDialogs dialogs;
    ::testing::internal::CaptureStderr();
    auto& services = gwl::gui::instanceServices();
    // The services are shared by the whole process, so the real image loader is kept and put back
    // below. The checks in between are EXPECT, not ASSERT, so that a failed one does not leave the
    // test before that.
    const std::function<void()> realImages = services.initImages;
    EXPECT_EQ(gwl::gui::createEffectInstanceOf<ThrowingWrapper>(&versionOnly), nullptr);
    EXPECT_EQ(gwl::gui::createEffectInstanceOf<ThrowingOddly>(&versionOnly), nullptr);
    // The wrapper would still throw "boom", yet the expected text is "no images": the images are
    // loaded before the effect is made, and a failure there ends the attempt.
    services.initImages = [] { throw std::logic_error("no images"); };
    EXPECT_EQ(gwl::gui::createEffectInstanceOf<ThrowingWrapper>(&versionOnly), nullptr);
    services.initImages = [] { throw 7; };
    EXPECT_EQ(gwl::gui::createEffectInstanceOf<ThrowingWrapper>(&versionOnly), nullptr);
    services.initImages = realImages;
    const std::string said = ::testing::internal::GetCapturedStderr();

    const std::vector<std::string> expected = {
        "Creating of plugin instance failed: boom",
        "Creating of plugin instance failed: unkonwn reason.",
        "Initiation of plugin instance failed: no images",
        "Initiation of plugin instance failed: unkonwn reason.",
    };
    // The host's thread waits for no person: no box, each failure once on standard error.
    EXPECT_TRUE(dialogs.recorder->shown.empty());
    std::string lines;
    for (const std::string& text : expected) lines += "Gridwell: " + text + "\n";
    // The whole captured output is compared, so an extra line, a repeated one or a different order
    // fails as well.
    EXPECT_EQ(said, lines);
}

TEST(Factory, AnInstanceInstallsTheImagesAndTheWindowSessionsOfBridgedEditors) {
    namespace sessions = gwl::processing::interprocess;
    // Earlier tests in this process may have made instances, so both installations are cleared
    // first. The null window confirms the starting state; without that, the checks below could
    // pass on what was left behind.
    tarsel::glint::components::setResourceManager(nullptr);
    sessions::setWindowSessionFactories(nullptr, nullptr);
    ASSERT_EQ(sessions::createRemoteWindow("gw-shell-no-such-session"), nullptr);

    ShellHost first;
    auto& images = gwl::GridwellResourceManager::instance();
    EXPECT_EQ(tarsel::glint::components::getResourceManager(), &images);
    for (const char* name : {"images/entry.png", "images/knob.png", "images/remoteChReceiver.png"})
        EXPECT_TRUE(images.getImage(name)) << name;
    // With the factories installed, opening a session that nobody created fails instead of
    // quietly giving no window.
    EXPECT_ANY_THROW(sessions::createRemoteWindow("gw-shell-no-such-session"));

    // A second instance registers the images again and shares the same manager.
    tarsel::glint::components::setResourceManager(nullptr);
    // The first instance is still alive, so this also covers two instances side by side.
    ShellHost second;
    EXPECT_EQ(tarsel::glint::components::getResourceManager(), &images);
    EXPECT_TRUE(images.getImage("images/logo.png"));
}

TEST(Factory, AHostThatAnswersNoVersionGetsNoEffect) {
    auto silent = [](AEffect*, std::int32_t, std::int32_t, intptr_t, void*, float) -> intptr_t { return 0; };
    // The plus turns the lambda, which captures nothing, into the plain function pointer that the
    // entry takes.
    EXPECT_EQ(vst2::pluginMain(+silent, [](audioMasterCallback) -> AudioEffect* { return nullptr; }), nullptr);
    EXPECT_EQ(vst2::pluginMain(nullptr, [](audioMasterCallback) -> AudioEffect* { return nullptr; }), nullptr);
}

TEST(PluginFolder, IsTheFolderOfTheFile) {
    // A path to a file loses its last part, while a path to a folder comes back whole. The result
    // has no slash at the end, so whatever is appended needs its own.
    EXPECT_EQ(gwl::processing::pluginFolderOf(GRIDWELL_SOURCE_DIR "/CMakeLists.txt"), GRIDWELL_SOURCE_DIR);
    EXPECT_EQ(gwl::processing::pluginFolderOf(GRIDWELL_SOURCE_DIR "/gui"), GRIDWELL_SOURCE_DIR "/gui");
    EXPECT_FALSE(gwl::processing::getPluginFolder().empty());
    EXPECT_NE(gwl::processing::getPluginFolder().back(), '/');
}

}  // namespace
