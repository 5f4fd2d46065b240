// ctest-label: subsystem-5
// Every VST 2.x plug-in of Debian's dpf-plugins-vst, zynaddsubfx-vst, lsp-plugins-vst and
// dragonfly-reverb-vst (plug-ins nobody here wrote), one test case per plug-in, so that they run
// side by side:
// - as a node in a graph: loaded, opened, given a sine (and a note, for instruments), closed and
//   unloaded, with finite output, a name, its parameters, and a parameter set on the node read
//   back from the plug-in;
// - saved and restored: two parameters set in the circuit, the state saved and loaded into a new
//   instance, which then sounds as the first (sample for sample for a plug-in without a chunk,
//   peak and RMS within 0.01 dB for one with a chunk; a plug-in whose every new instance sounds
//   different, which a twin made fresh shows, is held to its parameters), and a plug-in with a
//   chunk keeps its parameters bit for bit over ten saves and loads.
// The lists come from the packages' own file lists; a package that is missing is skipped.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <iostream>

#include "platform/host/DebianPlugins.h"
#include "processing/pluginTypes/VST2xImpl.h"
#include "processing/testing/GraphRig.h"
#include "tarsel/dsp/MidiEvents.h"

namespace {

using namespace processing::testkit;

const std::vector<std::string>& debianPlugins() {
    static const std::vector<std::string> plugins = gridwell::host::installedDebianPlugins();
    return plugins;
}

/// A test name from the file: its folder below the plug-in folder and its stem, letters and
/// digits only.
std::string caseName(const ::testing::TestParamInfo<std::string>& info) {
    const std::filesystem::path path(info.param);
    std::string name = path.parent_path().filename().string() + "_" + path.stem().string();
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

TEST(RealPluginPackages, EveryPackageIsInstalledOrSkipped) {
    std::vector<std::string> missing;
    for (const std::string& package : gridwell::host::debianPluginPackages()) {
        const auto plugins = gridwell::host::packagePlugins(package);
        if (plugins.empty()) missing.push_back(package);
        for (const std::string& path : plugins) EXPECT_TRUE(gridwell::host::exportsPluginEntry(path)) << path;
    }
    // A shared library installed beside the plug-ins that exports no entry is none of them.
    const std::string core = "/usr/lib/vst/lsp-plugins/lsp-plugins-vst2-1.2.5.so";
    if (std::filesystem::exists(core)) {
        EXPECT_FALSE(gridwell::host::exportsPluginEntry(core));
        EXPECT_EQ(std::count(debianPlugins().begin(), debianPlugins().end(), core), 0);
    }
    EXPECT_FALSE(gridwell::host::exportsPluginEntry("/nonexistent/plugin.so"));
    if (!missing.empty()) {
        std::string names;
        for (const std::string& package : missing) names += " " + package;
        GTEST_SKIP() << "not installed:" << names << " (tools/install-deps.sh installs them)";
    }
}

class RealPlugin : public ::testing::TestWithParam<std::string> {};

void noteOnIfInstrument(GraphRig& rig) {
    if (!rig.node->isSynth() && rig.node->getNumInputNodes() != 0) return;
    tarsel::dsp::DefaultMidiEvents note;
    const unsigned char noteOn[] = {0x90, 60, 100};
    note.addEvent({3, 0, noteOn});
    rig.graph->broadcastMidi(&note);
}

TEST_P(RealPlugin, RunsInAGraph) {
    const std::string& path = GetParam();
    GraphRig rig = makeRig(path, 256, 48000.0f);
    ASSERT_TRUE(rig.node);
    auto impl = std::dynamic_pointer_cast<gwl::processing::VSTPluginImpl>(rig.node->getImpl());
    ASSERT_TRUE(impl);
    ASSERT_TRUE(impl->isValid()) << rig.node->getStatusText();
    EXPECT_EQ(rig.node->getStatusText(), "");
    EXPECT_FALSE(rig.node->getName().empty());
    EXPECT_EQ(rig.node->numParameters(), static_cast<std::uint64_t>(impl->getEffect()->numParams));
    std::cout << "  " << std::filesystem::path(path).filename().string() << ": \"" << rig.node->getName() << "\" by \""
              << rig.node->getPluginInfo().vendor << "\", " << rig.node->numParameters() << " parameters, "
              << impl->numInputs() << " in, " << impl->numOutputs() << " out, latency " << rig.node->getLatency()
              << (rig.node->isSynth() ? ", instrument" : "") << std::endl;

    noteOnIfInstrument(rig);
    double phase = 0;
    const std::vector<float> out = rig.runSine(256, 20, phase);
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](float s) { return std::isfinite(s); }));

    // A parameter set on the node reaches the plug-in and reads back from it.
    if (rig.node->numParameters() > 0) {
        AEffect* effect = impl->getEffect();
        bool readBack = false;
        for (std::uint64_t i = 0; i < rig.node->numParameters() && !readBack; ++i) {
            for (float value : {0.37f, 0.5f, 1.0f}) {
                rig.node->getParameter(i)->setValue(value);
                if (std::fabs(effect->getParameter(effect, static_cast<std::int32_t>(i)) - value) < 1e-3f) {
                    readBack = true;
                    break;
                }
            }
        }
        EXPECT_TRUE(readBack) << "no parameter read back the value set on the node";
        const std::vector<float> after = rig.runSine(256, 4, phase);
        EXPECT_TRUE(std::all_of(after.begin(), after.end(), [](float s) { return std::isfinite(s); }));
    }

    // Out of the graph and destroyed: the plug-in is closed and its instance entry gone.
    AEffect* effect = impl->getEffect();
    {
        auto j = rig.graph->getJanitor();
        j->removeProcessAdapter(rig.node);
    }
    rig.node.reset();
    EXPECT_EQ(impl->getEffect(), &processing::nullEffect());
    EXPECT_EQ(gwl::processing::effectInstances().find(effect), nullptr);
}

struct Level {
    double peak = 0, rms = 0;
};

Level levelOf(const std::vector<float>& samples) {
    Level level;
    double sum = 0;
    for (float s : samples) {
        level.peak = std::max(level.peak, static_cast<double>(std::fabs(s)));
        sum += static_cast<double>(s) * s;
    }
    level.rms = samples.empty() ? 0 : std::sqrt(sum / static_cast<double>(samples.size()));
    return level;
}

/// The difference of two levels in dB (0 when both are silent, infinite when only one is).
double decibelsApart(double a, double b) {
    if (a == b) return 0;
    if (a == 0 || b == 0) return INFINITY;
    return std::fabs(20.0 * std::log10(a / b));
}

/// The plug-in's own values of every parameter, as it reports them.
std::vector<float> pluginValues(const GraphRig& rig) {
    auto impl = std::dynamic_pointer_cast<gwl::processing::VSTPluginImpl>(rig.node->getImpl());
    AEffect* effect = impl->getEffect();
    std::vector<float> values;
    for (std::int32_t i = 0; i < effect->numParams; ++i) values.push_back(effect->getParameter(effect, i));
    return values;
}

/// A short render from a fresh start: a note for an instrument, a sine otherwise.
std::vector<float> render(GraphRig& rig) {
    noteOnIfInstrument(rig);
    double phase = 0;
    return rig.runSine(256, 24, phase);
}

/// Changes two parameters of the node as a user would in the circuit: the first two that are not
/// a bypass switch (which would leave nothing to hear).
void changeTwoParameters(GraphRig& rig) {
    int changed = 0;
    for (std::uint64_t i = 0; i < rig.node->numParameters() && changed < 2; ++i) {
        std::string name = rig.node->getParameter(i)->getName();
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
        if (name.find("bypass") != std::string::npos) continue;
        const float value = rig.node->getParameter(i)->getValue() < 0.5f ? 0.7f : 0.2f;
        rig.node->getParameter(i)->setValue(value);
        ++changed;
    }
}

TEST_P(RealPlugin, SettingsSurviveSaveAndLoad) {
    const std::string& path = GetParam();
    GraphRig first = makeRig(path, 256, 48000.0f);
    ASSERT_TRUE(first.node);
    ASSERT_TRUE(first.node->getImpl()->isValid()) << first.node->getStatusText();
    changeTwoParameters(first);
    const bool keepsChunk = first.node->getImpl()->getChunk().first != 0;

    GraphRig second = restore(save(first), *first.host);
    ASSERT_TRUE(second.node);
    EXPECT_EQ(second.node->getStatusText(), "");
    if (!keepsChunk) {
        // The node's values are the settings: the same in the node and in the plug-in.
        const std::vector<float> set = pluginValues(first), restored = pluginValues(second);
        ASSERT_EQ(restored.size(), set.size());
        for (std::uint64_t i = 0; i < first.node->numParameters(); ++i) {
            const std::string name = first.node->getParameter(i)->getName();
            EXPECT_EQ(second.node->getParameter(i)->getValue(), first.node->getParameter(i)->getValue())
                << "parameter " << i << " \"" << name << "\"";
            EXPECT_EQ(restored[i], set[i]) << "parameter " << i << " \"" << name << "\"";
        }
    }

    // A twin made fresh with the same settings tells whether the plug-in sounds the same every
    // time it is made; one that does not (noise, random phases) cannot be compared by its sound.
    GraphRig twin = makeRig(path, 256, 48000.0f);
    ASSERT_TRUE(twin.node);
    changeTwoParameters(twin);
    const std::vector<float> a = render(first), b = render(second), t = render(twin);
    if (a != t) {
        std::cout << "  " << path << " sounds different in every new instance: compared by its parameters only"
                  << std::endl;
    } else if (!keepsChunk) {
        EXPECT_TRUE(a == b) << "the restored plug-in sounds different";
    } else {
        EXPECT_LE(decibelsApart(levelOf(a).peak, levelOf(b).peak), 0.01);
        EXPECT_LE(decibelsApart(levelOf(a).rms, levelOf(b).rms), 0.01);
    }

    if (!keepsChunk) return;
    // What the plug-in restores from its chunk, it restores the same way every time.
    const std::vector<float> once = pluginValues(second);
    GraphRig last = restore(save(second), *first.host);
    for (int cycle = 2; cycle < 10; ++cycle) last = restore(save(last), *first.host);
    ASSERT_TRUE(last.node);
    const std::vector<float> after = pluginValues(last);
    ASSERT_EQ(after.size(), once.size());
    for (std::size_t i = 0; i < once.size(); ++i)
        EXPECT_EQ(std::bit_cast<std::uint32_t>(after[i]), std::bit_cast<std::uint32_t>(once[i]))
            << "parameter " << i << " \"" << last.node->getParameter(i)->getName() << "\": " << once[i] << " became "
            << after[i];
}

INSTANTIATE_TEST_SUITE_P(Debian, RealPlugin, ::testing::ValuesIn(debianPlugins()), caseName);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(RealPlugin);

}  // namespace
