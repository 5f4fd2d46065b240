// ctest-label: subsystem-5
// Every VST 2.x plug-in of Debian's dpf-plugins-vst (plug-ins nobody here wrote) as a node in a
// graph: loaded, opened, given a sine (and a note, for instruments), closed and unloaded, with
// finite output, a name, its parameters, and a parameter set on the node read back from the
// plug-in. Skipped when the package is not installed.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <iostream>

#include "processing/pluginTypes/VST2xImpl.h"
#include "processing/pluginTypes/tests/GraphRig.h"
#include "tarsel/dsp/MidiEvents.h"

namespace {

using namespace hostingtest;

const char* const vstFolder = "/usr/lib/vst";

std::vector<std::string> installedPlugins() {
    std::vector<std::string> found;
    if (!std::filesystem::is_directory(vstFolder)) return found;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(vstFolder))
        if (entry.is_regular_file() && entry.path().extension() == ".so") found.push_back(entry.path().string());
    std::sort(found.begin(), found.end());
    return found;
}

TEST(RealPlugins, EveryInstalledPluginRunsInAGraph) {
    const auto plugins = installedPlugins();
    if (plugins.empty()) GTEST_SKIP() << "no plug-ins in " << vstFolder << " (package dpf-plugins-vst)";
    for (const std::string& path : plugins) {
        SCOPED_TRACE(path);
        GraphRig rig = makeRig(path, 256, 48000.0f);
        ASSERT_TRUE(rig.node);
        auto impl = std::dynamic_pointer_cast<gwl::processing::VSTPluginImpl>(rig.node->getImpl());
        ASSERT_TRUE(impl);
        ASSERT_TRUE(impl->isValid()) << rig.node->getStatusText();
        EXPECT_EQ(rig.node->getStatusText(), "");
        EXPECT_FALSE(rig.node->getName().empty());
        EXPECT_EQ(rig.node->numParameters(), static_cast<std::uint64_t>(impl->getEffect()->numParams));
        std::cout << "  " << std::filesystem::path(path).filename().string() << ": \"" << rig.node->getName()
                  << "\" by \"" << rig.node->getPluginInfo().vendor << "\", " << rig.node->numParameters()
                  << " parameters, " << impl->numInputs() << " in, " << impl->numOutputs() << " out, latency "
                  << rig.node->getLatency() << (rig.node->isSynth() ? ", instrument" : "") << std::endl;

        if (rig.node->getNumInputNodes() == 0) {
            tarsel::dsp::DefaultMidiEvents note;
            const unsigned char noteOn[] = {0x90, 60, 100};
            note.addEvent({3, 0, noteOn});
            rig.graph->broadcastMidi(&note);
        }
        double phase = 0;
        const std::vector<float> out = rig.runSine(256, 40, phase);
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
}

}  // namespace
