// ctest-label: subsystem-6
// Both deliverables as a host finds them on disk: loaded with dlopen by the stand-in host, through
// their exported entry only, with the identity of each build, the 512 parameter names, the canDo
// answers, a block of audio and their chunk.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/host/HostedEffect.h"

namespace {

struct Build {
    const char* file;
    bool synth;
    const char* uniqueId;
};

class BuiltPlugin : public ::testing::TestWithParam<Build> {};

std::int32_t code(const char* text) { return (text[0] << 24) | (text[1] << 16) | (text[2] << 8) | text[3]; }

TEST_P(BuiltPlugin, LoadsWithItsIdentityNamesAndAnswers) {
    const std::string path = std::string(GRIDWELL_BINARY_DIR "/main/") + GetParam().file;
    if (!std::filesystem::exists(path)) GTEST_SKIP() << path << " is not built";
    std::string error;
    auto plugin = gridwell::host::HostedEffect::load(path, error);
    ASSERT_TRUE(plugin) << error;
    AEffect* e = plugin->effect();
    EXPECT_EQ(e->uniqueID, code(GetParam().uniqueId));
    EXPECT_EQ((e->flags & effFlagsIsSynth) != 0, GetParam().synth);
    EXPECT_TRUE(e->flags & effFlagsProgramChunks);
    EXPECT_TRUE(e->flags & effFlagsCanReplacing);
    EXPECT_TRUE(e->flags & effFlagsHasEditor);
    EXPECT_EQ(e->numInputs, 2);
    EXPECT_EQ(e->numOutputs, 2);
    EXPECT_EQ(e->numParams, 512);
    EXPECT_EQ(plugin->dispatch(effGetVendorVersion), 1054);
    char product[64] = {};
    plugin->dispatch(effGetProductString, 0, 0, product);
    EXPECT_STREQ(product, "Gridwell");
    // Hosts list and sort the two builds apart by name and category.
    EXPECT_EQ(plugin->effectName(), GetParam().synth ? "Gridwell Instrument" : "Gridwell Effect");
    EXPECT_EQ(plugin->dispatch(effGetPlugCategory), GetParam().synth ? kPlugCategSynth : kPlugCategEffect);
    for (const auto& [text, answer] : std::vector<std::pair<std::string, intptr_t>>{
             {"receiveVstEvents", 1}, {"receiveVstMidiEvent", 1}, {"receiveVstEvent", -1}, {"sendVstMidiEvent", -1}}) {
        std::string asked = text;
        EXPECT_EQ(plugin->dispatch(effCanDo, 0, 0, asked.data()), answer) << text;
    }

    plugin->start(44100.0f, 128);
    for (int i = 0; i < 512; ++i) ASSERT_EQ(plugin->parameterName(i), "host par. " + std::to_string(i + 1));
    std::vector<float> inL(128, 0.5f), inR(128, 0.5f), outL(128, 1.0f), outR(128, 1.0f);
    float* in[] = {inL.data(), inR.data()};
    float* out[] = {outL.data(), outR.data()};
    plugin->processReplacing(in, out, 128);
    EXPECT_EQ(outL, std::vector<float>(128, 0.0f));  // a new instance's circuit is empty
    EXPECT_EQ(inL, std::vector<float>(128, 0.5f));
    const auto chunk = plugin->getChunk();
    EXPECT_GT(chunk.size(), 100u);
    EXPECT_EQ(plugin->setChunk(chunk), static_cast<intptr_t>(chunk.size()));
}

INSTANTIATE_TEST_SUITE_P(BothBuilds, BuiltPlugin,
                         ::testing::Values(Build{"gridwellEffect.so", false, "_gw{"},
                                           Build{"gridwellInstrument.so", true, "_gw}"}),
                         [](const ::testing::TestParamInfo<Build>& build) {
                             return build.param.synth ? "Instrument" : "Effect";
                         });

}  // namespace
