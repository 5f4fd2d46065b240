// ctest-label: subsystem-5
// The first generation's VST 2.x node over the fixture plug-ins: creation by type name, pins,
// audio through a graph, the plug-in's requests through the host callback, its saved record and
// the loading of records that no longer fit the plug-in.
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "OS_Specific/linux/com/Dialogs.h"
#include "com/kexError/KEXError.h"
#include "processing/ModelFactory.h"
#include "processing/ModelTypeRegistry.h"
#include "processing/legacy/VSTPlugin2x.h"
#include "processing/parameter/Parameter.h"
#include "processing/pluginTypes/VST2xImpl.h"
#include "processing/pluginTypes/VstHostCallback.h"
#include "processing/testing/GraphRig.h"
#include "processing/testing/HostingTestKit.h"
#include "tarsel/com/ArbitraryType.h"
#include "tarsel/glint/Geometry.h"

namespace {

using namespace processing::testkit;
using processing::VSTPlugin;

std::vector<float> ramp(std::uint32_t n, float scale) {
    std::vector<float> values(n);
    for (std::uint32_t k = 0; k < n; ++k) values[k] = scale * static_cast<float>(k + 1) / static_cast<float>(n);
    return values;
}

std::string legacyTypeName(const std::string& location) {
    return "gwl.processing.legacy.VST2xPlugin('" + location + "')";
}

/// A graph with the legacy node of `location` wired between start and end.
struct LegacyRig {
    GraphRig rig;
    std::shared_ptr<VSTPlugin> node;
};

LegacyRig makeLegacyRig(const std::string& location, std::int32_t blockSize = 64) {
    gwl::processing::registerModelFactoryTypes();
    LegacyRig made;
    made.rig.host = std::make_shared<TestHost>();
    made.rig.host->blockSize = blockSize;
    made.rig.graph = processing::Graph::create(made.rig.host);
    made.node = std::dynamic_pointer_cast<VSTPlugin>(
        gwl::processing::ModelFactory::instance().create(legacyTypeName(location), made.rig.host));
    if (made.node) wire(*made.rig.graph, made.node);
    return made;
}

LegacyRig restoreLegacy(const std::string& saved, const TestHost& facts) {
    LegacyRig back;
    back.rig = restore(saved, facts);
    for (const auto& object : back.rig.graph->getObjects())
        if (auto node = std::dynamic_pointer_cast<VSTPlugin>(object)) back.node = node;
    return back;
}

/// Replaces every stored text `from` by `to`, with the length a text archive writes before it.
void replaceStoredText(std::string& saved, const std::string& from, const std::string& to) {
    const std::string old = std::to_string(from.size()) + " " + from;
    const std::string now = std::to_string(to.size()) + " " + to;
    for (auto at = saved.find(old); at != std::string::npos; at = saved.find(old, at + now.size()))
        saved.replace(at, old.size(), now);
}

/// Dialogs that record what they were asked to show.
struct RecordingDialogs : com::IDialogs {
    std::mutex mutex;
    std::vector<com::DialogRequest> shown;
    com::DialogAnswer show(const com::DialogRequest& request) override {
        std::lock_guard<std::mutex> guard(mutex);
        shown.push_back(request);
        return {};
    }
};

struct DialogScope {
    std::shared_ptr<RecordingDialogs> dialogs = std::make_shared<RecordingDialogs>();
    DialogScope() { com::setDialogs(dialogs); }
    ~DialogScope() { com::setDialogs(nullptr); }
};

/// Every "editor-size" and "process delay" a node sends.
struct PropertyLog {
    std::vector<tarsel::glint::Dimension> sizes;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> delays;
    boost::signals2::scoped_connection connection;
    explicit PropertyLog(VSTPlugin& node) {
        connection =
            node.PropertySender::addEventListener([this](void*, const tarsel::com::events::PropertyChanged& event) {
                if (event.name == "editor-size") {
                    std::pair<tarsel::glint::Dimension, tarsel::glint::Dimension> both{};
                    tarsel::com::getValue(event.value, both);
                    EXPECT_EQ(both.first, both.second);
                    sizes.push_back(both.second);
                } else if (event.name == gwl::processing::processDelayEvent) {
                    std::pair<std::uint64_t, std::uint64_t> pair{};
                    tarsel::com::getValue(event.value, pair);
                    delays.push_back(pair);
                }
            });
    }
};

struct Window : gwl::processing::IEditorWindow {
    std::uintptr_t getSystemHandle() override { return 0x1234; }
};

TEST(LegacyVSTPlugin, ANewNodeHostsItsPluginAndSoundsThroughAGraph) {
    LegacyRig legacy = makeLegacyRig(fixture("gain"));
    ASSERT_TRUE(legacy.node);
    VSTPlugin& node = *legacy.node;
    EXPECT_TRUE(node.isValid());
    EXPECT_EQ(node.getImpl(), nullptr);
    EXPECT_EQ(node.getName(), "Fixture gain");
    EXPECT_EQ(node.getVendorText(), "Gridwell Fixtures");
    EXPECT_EQ(node.getPluginType(), processing::PluginInfo::Vst2x);
    EXPECT_EQ(node.getUid(), fourCC('G', 'w', 'F', 'x'));
    EXPECT_FALSE(node.isSynth());
    EXPECT_FALSE(node.canReceiveMidi());
    EXPECT_TRUE(node.hasEditor());
    EXPECT_EQ(node.getStatusText(), "");
    EXPECT_FLOAT_EQ(node.getEditorXParameter()->getValue(), 0.72f);
    EXPECT_FLOAT_EQ(node.getEditorYParameter()->getValue(), 0.72f);
    EXPECT_FLOAT_EQ(node.getEditorVisibilityParameter()->getValue(), 0.0f);
    EXPECT_EQ(node.getEditorXParameter()->getDisplay(), "0.720");  // never "not set"
    ASSERT_EQ(node.numParameters(), 1u);
    EXPECT_EQ(node.getParameter(0)->getName(), "Gain");
    EXPECT_EQ(node.getParameter(0)->getUnit(), "dB");
    EXPECT_THROW(node.getParameter(1), std::out_of_range);
    EXPECT_EQ(node.getNumPrograms(), 2);
    EXPECT_EQ(node.getProgramName(0), "Unity");
    EXPECT_EQ(node.getProgramName(1), "Init 1");
    EXPECT_EQ(node.getProgramName(2), "");
    EXPECT_EQ(node.getProgram(), 0);

    // The editor position parameters announce the point they make together.
    std::vector<std::pair<tarsel::glint::Point2D, tarsel::glint::Point2D>> positions;
    boost::signals2::scoped_connection listening =
        node.PropertySender::addEventListener([&](void*, const tarsel::com::events::PropertyChanged& event) {
            if (event.name != "editor-position") return;
            positions.emplace_back();
            tarsel::com::getValue(event.value, positions.back());
        });
    node.getEditorYParameter()->setValue(0.25f);
    ASSERT_EQ(positions.size(), 1u);
    EXPECT_FLOAT_EQ(static_cast<float>(positions[0].second.x()), 0.72f);
    EXPECT_EQ(positions[0].second.y(), 0.25);
    EXPECT_EQ(positions[0].first, positions[0].second);

    GraphRig& rig = legacy.rig;
    rig.inL = ramp(64, 1.0f);
    rig.inR = ramp(64, -1.0f);
    rig.run(64);
    EXPECT_EQ(rig.outL, ramp(64, 1.0f));  // gain 2 * 0.5
    EXPECT_EQ(rig.outR, ramp(64, -1.0f));
    // A node parameter drives the plug-in, whose texts are read again.
    node.getParameter(0)->setValue(0.25f);
    EXPECT_EQ(node.getParameter(0)->getDisplayText(), "25");
    rig.run(64);
    EXPECT_EQ(rig.outL, ramp(64, 0.5f));
    // A program moves the plug-in's parameter, and the node's follows.
    node.setProgram(1);
    EXPECT_EQ(node.getProgram(), 1);
    EXPECT_FLOAT_EQ(node.getParameter(0)->getValue(), 0.25f);

    // A block size change reaches the buffers.
    rig.host->blockSize = 128;
    rig.graph->getJanitor()->updateAudioSetup();
    rig.inL = ramp(128, 1.0f);
    rig.inR = ramp(128, 1.0f);
    rig.run(128);
    EXPECT_EQ(rig.outL, ramp(128, 0.5f));
}

TEST(LegacyVSTPlugin, PinsFollowTheChannelCounts) {
    struct Case {
        const char* kind;
        std::uint64_t inputs, outputs;
    };
    for (const Case& c : {Case{"gain", 1, 1}, Case{"threein", 2, 1}, Case{"synth", 0, 1}}) {
        SCOPED_TRACE(c.kind);
        LegacyRig legacy = makeLegacyRig(fixture(c.kind));
        ASSERT_TRUE(legacy.node);
        EXPECT_EQ(legacy.node->getNumInputNodes(), c.inputs);
        EXPECT_EQ(legacy.node->getNumOutputNodes(), c.outputs);
        if (c.inputs) {
            EXPECT_EQ(legacy.node->getInputNodes()[0]->getName(), legacy.node->PObject::getName() + " InputNode(0)");
        }
        EXPECT_EQ(legacy.node->getOutputNodes()[0]->getName(), legacy.node->PObject::getName() + " OutputNode(0)");
    }

    // A synth with one output carries it on both channels; a note-on sets its level.
    LegacyRig synth = makeLegacyRig(fixture("synth"));
    EXPECT_TRUE(synth.node->isSynth());
    EXPECT_TRUE(synth.node->canReceiveMidi());
    tarsel::dsp::DefaultMidiEvents notes;
    const unsigned char noteOn[] = {0x90, 0x3C, 127};
    notes.addEvent({3, 0, noteOn});
    synth.rig.graph->broadcastMidi(&notes);
    synth.rig.run(64);
    EXPECT_EQ(synth.rig.outL, std::vector<float>(64, 1.0f));
    EXPECT_EQ(synth.rig.outR, synth.rig.outL);

    // An input pin that received nothing gives silence: only pin 0 of "threein" is fed.
    gwl::processing::registerModelFactoryTypes();
    auto host = std::make_shared<TestHost>();
    GraphRig rig;
    rig.host = host;
    rig.graph = processing::Graph::create(host);
    auto three = std::dynamic_pointer_cast<VSTPlugin>(
        gwl::processing::ModelFactory::instance().create(legacyTypeName(fixture("threein")), host));
    {
        auto j = rig.graph->getJanitor();
        j->addProcessAdapter(three);
        j->connect(rig.graph->getStartNode(), three->getInputNode(0));
        j->connect(three->getOutputNode(0), rig.graph->getEndNode());
    }
    rig.inL = ramp(64, 1.0f);
    rig.inR = ramp(64, 0.5f);
    rig.run(64);
    EXPECT_EQ(rig.outL, ramp(64, 1.0f));  // in0 + in2, in2 silent
    EXPECT_EQ(rig.outR, ramp(64, 0.5f));
}

TEST(LegacyVSTPlugin, APluginThatCannotLoadIsAHarmlessNode) {
    const std::string missing = "/nonexistent/legacy-gone.so";
    LegacyRig legacy = makeLegacyRig(missing);
    ASSERT_TRUE(legacy.node);
    EXPECT_FALSE(legacy.node->isValid());
    EXPECT_EQ(legacy.node->getStatusText(), "could not load " + missing);
    EXPECT_EQ(legacy.node->getName(), "legacy-gone");
    EXPECT_EQ(legacy.node->getNumInputNodes(), 0u);
    EXPECT_EQ(legacy.node->getNumOutputNodes(), 0u);
    EXPECT_EQ(legacy.node->numParameters(), 0u);
    EXPECT_EQ(legacy.node->getProgram(), -1);
    legacy.rig.run(64);
    EXPECT_EQ(legacy.rig.outL, std::vector<float>(64, 0.0f));
}

TEST(LegacyVSTPlugin, AShellWithoutSubPluginIsRefusedAndReleased) {
    gwl::processing::registerModelFactoryTypes();
    auto host = std::make_shared<TestHost>();
    try {
        gwl::processing::ModelFactory::instance().create(legacyTypeName(fixture("shell")), host);
        ADD_FAILURE() << "no exception";
    } catch (const processing::ShellPluginException& shell) {
        EXPECT_EQ(shell.location, fixture("shell"));
        ASSERT_EQ(shell.plugins.size(), 2u);
        EXPECT_EQ(shell.plugins[0].second, "Alpha");
        EXPECT_EQ(shell.plugins[1].second, "Beta");
    }
    EXPECT_FALSE(isLoaded(fixture("shell")));
    // With a sub-plug-in chosen, the node is that plug-in.
    auto beta = std::dynamic_pointer_cast<VSTPlugin>(gwl::processing::ModelFactory::instance().create(
        legacyTypeName(fixture("shell") + "@" + std::to_string(fourCC('S', 'u', 'b', 'B'))), host));
    ASSERT_TRUE(beta);
    EXPECT_EQ(beta->getName(), "Beta");
}

TEST(LegacyVSTPlugin, TheHostCallbackReachesLegacyNodes) {
    LegacyRig legacy = makeLegacyRig(fixture("callbacks"));
    ASSERT_TRUE(legacy.node);
    VSTPlugin& node = *legacy.node;
    AEffect* effect = node.getEffect();
    EXPECT_EQ(processing::legacyEffectInstances().find(effect), &node);
    EXPECT_EQ(gwl::processing::effectInstances().find(effect), nullptr);
    PropertyLog log(node);

    // Automation reaches the node parameter and is not echoed to the plug-in.
    EXPECT_EQ(callFromPlugin(effect, audioMasterAutomate, 0, 0, nullptr, 0.2f), 0);
    EXPECT_FLOAT_EQ(node.getParameter(0)->getValue(), 0.2f);
    EXPECT_FLOAT_EQ(effect->getParameter(effect, 0), 0.5f);
    // Out of range: dropped.
    EXPECT_EQ(callFromPlugin(effect, audioMasterAutomate, 7, 0, nullptr, 0.9f), 0);

    // Window sizes and latency changes become the node's events.
    EXPECT_EQ(callFromPlugin(effect, audioMasterSizeWindow, 640, 480), 1);
    ASSERT_EQ(log.sizes.size(), 1u);
    EXPECT_EQ(log.sizes[0], tarsel::glint::Dimension(640, 480));
    EXPECT_EQ(node.getLatency(), 64u);
    effect->dispatcher(effect, effVendorSpecific, vendorSetDelay, 96, nullptr, 0.0f);
    legacy.rig.run(64);  // the plug-in announces the new delay from its processing
    ASSERT_EQ(log.delays.size(), 1u);
    EXPECT_EQ(log.delays[0], (std::pair<std::uint64_t, std::uint64_t>(64, 96)));
    EXPECT_EQ(callFromPlugin(effect, audioMasterIOChanged), 0);  // unchanged: nothing sent
    EXPECT_EQ(log.delays.size(), 1u);

    // Without an outer host the node answers time and rate itself.
    legacy.rig.host->type = 3;
    legacy.rig.host->sampleRate = 48000.0f;
    EXPECT_EQ(callFromPlugin(effect, audioMasterGetSampleRate), 48000);
    EXPECT_EQ(callFromPlugin(effect, audioMasterGetTime, 0, kVstTempoValid),
              reinterpret_cast<intptr_t>(&node.getTimeInfoRecord()));
    // Inside a VST host, other requests go to the outer host on behalf of the outer plug-in.
    legacy.rig.host->type = 0;
    legacy.rig.host->withOuterHost = true;
    TestHost::outerCalls().clear();
    EXPECT_EQ(callFromPlugin(effect, audioMasterGetVendorVersion), TestHost::outerAnswer());
    ASSERT_EQ(TestHost::outerCalls().size(), 1u);
    EXPECT_EQ(TestHost::outerCalls()[0].effect, &legacy.rig.host->outer);

    // Opening the editor announces its size, old and new the same.
    node.openEditor(std::make_shared<Window>());
    ASSERT_GE(log.sizes.size(), 2u);
    EXPECT_EQ(log.sizes[1], tarsel::glint::Dimension(300, 200));

    // A gone node is no longer found.
    legacy.rig.graph.reset();
    legacy.node.reset();
    EXPECT_EQ(processing::legacyEffectInstances().find(effect), nullptr);
}

TEST(LegacyVSTPlugin, ASavedNodeReadsBackWithRecordParametersAndChunk) {
    LegacyRig legacy = makeLegacyRig(fixture("chunk"), 128);
    ASSERT_TRUE(legacy.node);
    legacy.node->getParameter(0)->setValue(0.3f);
    legacy.node->getParameter(2)->setValue(0.7f);
    legacy.node->getEditorXParameter()->setValue(0.4f);
    const std::string saved = save(legacy.rig);

    DialogScope dialogs;
    LegacyRig back = restoreLegacy(saved, *legacy.rig.host);
    ASSERT_TRUE(back.node);
    EXPECT_TRUE(dialogs.dialogs->shown.empty());
    EXPECT_FALSE(back.node->isOutputStopped());
    EXPECT_TRUE(back.node->isValid());
    EXPECT_EQ(back.node->getName(), "Fixture chunk");
    EXPECT_EQ(back.node->getPluginInfo().location, fixture("chunk"));
    EXPECT_EQ(back.node->getPluginInfo().uid, legacy.node->getPluginInfo().uid);
    ASSERT_EQ(back.node->numParameters(), 3u);
    EXPECT_FLOAT_EQ(back.node->getParameter(0)->getValue(), 0.3f);
    EXPECT_FLOAT_EQ(back.node->getParameter(2)->getValue(), 0.7f);
    EXPECT_FLOAT_EQ(back.node->getEditorXParameter()->getValue(), 0.4f);
    // The chunk reached the plug-in: its own parameters hold the saved values.
    AEffect* effect = back.node->getEffect();
    EXPECT_FLOAT_EQ(effect->getParameter(effect, 2), 0.7f);
    double phaseA = 0, phaseB = 0;
    EXPECT_EQ(back.rig.runSine(128, 3, phaseB), legacy.rig.runSine(128, 3, phaseA));
    // The read parameters drive the plug-in that was opened for them.
    back.node->getParameter(0)->setValue(0.5f);
    legacy.node->getParameter(0)->setValue(0.5f);
    EXPECT_EQ(back.rig.runSine(128, 2, phaseB), legacy.rig.runSine(128, 2, phaseA));
    // Saving it again writes the same record.
    EXPECT_EQ(save(back.rig), save(legacy.rig));
}

TEST(LegacyVSTPlugin, ARecordThatNoLongerFitsStopsTheOutputAndKeepsParametersToItself) {
    // Saved with the three-parameter "chunk" plug-in, read where "gain" (one parameter) now is.
    LegacyRig legacy = makeLegacyRig(fixture("chunk"));
    ASSERT_TRUE(legacy.node);
    std::string saved = save(legacy.rig);
    replaceStoredText(saved, fixture("chunk"), fixture("gain"));

    DialogScope dialogs;
    LegacyRig back = restoreLegacy(saved, *legacy.rig.host);
    ASSERT_TRUE(back.node);
    ASSERT_EQ(dialogs.dialogs->shown.size(), 1u);
    const std::string name = back.node->PObject::getName();
    EXPECT_EQ(dialogs.dialogs->shown[0].kind, com::DialogKind::Warning);
    EXPECT_EQ(dialogs.dialogs->shown[0].title, name);
    EXPECT_EQ(dialogs.dialogs->shown[0].text,
              name + " I/O configuration has changed. Plugin output ist stopped until reload!");
    EXPECT_TRUE(back.node->isOutputStopped());
    EXPECT_EQ(back.node->numParameters(), 3u);  // the stored ones

    // Parameters 1 and 2 have no place in the plug-in: their values never reach it, neither
    // while the state loads nor later.
    AEffect* effect = back.node->getEffect();
    auto stray = [effect] {
        return effect->dispatcher(effect, effVendorSpecific, vendorStrayParameters, 0, nullptr, 0);
    };
    EXPECT_EQ(stray(), 0);
    back.node->getParameter(2)->setValue(0.9f);
    back.node->getParameter(1)->setValue(0.1f);
    EXPECT_EQ(stray(), 0);
    back.node->getParameter(0)->setValue(0.125f);
    EXPECT_FLOAT_EQ(effect->getParameter(effect, 0), 0.125f);

    // Stopped: silence, however the plug-in is set.
    back.rig.inL = ramp(64, 1.0f);
    back.rig.inR = ramp(64, 1.0f);
    back.rig.run(64);
    EXPECT_EQ(back.rig.outL, std::vector<float>(64, 0.0f));
}

TEST(LegacyVSTPlugin, AGoneFileLoadsOnTheNullEffectAndWarnsOnlyWhenItHadChannels) {
    LegacyRig legacy = makeLegacyRig(fixture("gain"));
    std::string saved = save(legacy.rig);
    const std::string gone = "/nonexistent/fixture-gone.so";
    replaceStoredText(saved, fixture("gain"), gone);
    DialogScope dialogs;
    LegacyRig back = restoreLegacy(saved, *legacy.rig.host);
    ASSERT_TRUE(back.node);
    EXPECT_FALSE(back.node->isValid());
    EXPECT_EQ(back.node->getStatusText(), "could not load " + gone);
    EXPECT_EQ(back.node->numParameters(), 1u);
    EXPECT_EQ(dialogs.dialogs->shown.size(), 1u);
    EXPECT_TRUE(back.node->isOutputStopped());
    back.rig.run(64);
    EXPECT_EQ(back.rig.outL, std::vector<float>(64, 0.0f));

    // A node that had nothing to lose loads silently.
    LegacyRig missing = makeLegacyRig(gone);
    LegacyRig missingBack = restoreLegacy(save(missing.rig), *missing.rig.host);
    ASSERT_TRUE(missingBack.node);
    EXPECT_EQ(dialogs.dialogs->shown.size(), 1u);
    EXPECT_FALSE(missingBack.node->isOutputStopped());
}

TEST(LegacyVSTPlugin, ARecordOfAnotherPluginTypeIsRefused) {
    LegacyRig legacy = makeLegacyRig(fixture("gain"));
    std::string saved = save(legacy.rig);
    // The plug-in record: location, name, then the type.
    const std::string record = std::to_string(fixture("gain").size()) + " " + fixture("gain") + " 12 Fixture gain 1 ";
    const std::string lua = std::to_string(fixture("gain").size()) + " " + fixture("gain") + " 12 Fixture gain 5 ";
    ASSERT_NE(saved.find(record), std::string::npos);
    for (auto at = saved.find(record); at != std::string::npos; at = saved.find(record, at))
        saved.replace(at, record.size(), lua);
    try {
        restoreLegacy(saved, *legacy.rig.host);
        ADD_FAILURE() << "no exception";
    } catch (const com::kexError::SerializationError& e) {
        EXPECT_NE(std::string(e.what()).find("incompatible plugin types"), std::string::npos);
    }
}

}  // namespace
