// ctest-label: subsystem-5
// Our VST 2.x declarations against plug-ins that nobody here wrote (Debian's dpf-plugins-vst).
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <numbers>
#include <vector>

#include "platform/host/HostedEffect.h"

namespace {

const char* kEq = "/usr/lib/vst/3BandEQ-vst.so";

TEST(RealVst2Plugin, LoadsProcessesAndCloses) {
    // Checked before loading, so a machine without the package reports a skip instead of a
    // failure.
    if (!std::filesystem::exists(kEq)) GTEST_SKIP() << kEq << " is not installed (package dpf-plugins-vst)";

    std::string error;
    auto plugin = gridwell::host::HostedEffect::load(kEq, error);
    // Fatal, since everything below goes through the plugin pointer.
    ASSERT_TRUE(plugin) << error;
    AEffect* effect = plugin->effect();
    EXPECT_EQ(effect->magic, kEffectMagic);
    EXPECT_EQ(effect->numInputs, 2);
    EXPECT_EQ(effect->numOutputs, 2);
    EXPECT_GT(effect->numParams, 0);
    EXPECT_TRUE(effect->flags & effFlagsCanReplacing);
    ASSERT_NE(effect->processReplacing, nullptr);

    const int frames = 256;
    plugin->start(48000.0f, frames);
    EXPECT_FALSE(plugin->effectName().empty());
    EXPECT_FALSE(plugin->parameterName(0).empty());
    const float low = plugin->getParameter(0);
    EXPECT_GE(low, 0.0f);
    EXPECT_LE(low, 1.0f);

    std::vector<float> inL(frames), inR(frames), outL(frames, 0.0f), outR(frames, 0.0f);
    float* in[] = {inL.data(), inR.data()};
    float* out[] = {outL.data(), outR.data()};
    double energy = 0.0;
    long n = 0;
    for (int block = 0; block < 20; ++block) {
        // n keeps counting across blocks, so the sine has no phase jump at a block edge: the
        // second block starts at n = 256, not 0.
        for (int i = 0; i < frames; ++i, ++n)
            inL[i] = inR[i] =
                0.5f * static_cast<float>(std::sin(2.0 * std::numbers::pi * 440.0 * static_cast<double>(n) / 48000.0));
        plugin->processReplacing(in, out, frames);
        for (int i = 0; i < frames; ++i) {
            // Checked per sample because an infinite output would satisfy the energy comparison
            // after the loop.
            ASSERT_TRUE(std::isfinite(outL[i]) && std::isfinite(outR[i]));
            energy += outL[i] * outL[i] + outR[i] * outR[i];
        }
    }
    // The input alone sums to about 1280 (mean square 0.125 over 5120 samples in two channels), so
    // 1.0 leaves room for roughly 31 dB of loss.
    EXPECT_GT(energy, 1.0) << "a 440 Hz sine through an equaliser at its defaults must not come out silent";
}

TEST(RealVst2Plugin, RefusesWhatIsNoPlugin) {
    std::string error;
    EXPECT_FALSE(gridwell::host::HostedEffect::load("/nonexistent/plugin.so", error));
    EXPECT_FALSE(error.empty());
    // A shared object without a VST entry point.
    error.clear();
    // The error was cleared first, so the text found below comes from this load; asking for "entry
    // point" tells this refusal from a file that could not be opened.
    EXPECT_FALSE(gridwell::host::HostedEffect::load("libm.so.6", error));
    EXPECT_NE(error.find("entry point"), std::string::npos) << error;
}

}  // namespace
