// ctest-label: subsystem-6
// The demonstration of ./run.sh: the demo-circuit tool saves the circuit start → Volume → Pan →
// end as a chunk, and the built effect, loaded from disk as a host loads it, plays that chunk:
// each output is the input times the gain the tool's values give.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "platform/host/HostedEffect.h"
#include "tarsel/com/testing/TestFiles.h"

namespace {

namespace fs = std::filesystem;

struct DemoRig {
    const std::string tool = GRIDWELL_BINARY_DIR "/demo-circuit";
    const std::string plugin = GRIDWELL_BINARY_DIR "/main/gridwellEffect.so";
    const tarsel::com::testing::TempFolder folder{"gw-demo-circuit"};

    bool built() const { return fs::exists(tool) && fs::exists(plugin); }

    /// Runs the tool with `arguments`; its exit code, its report in `report`.
    int run(const std::string& arguments, std::string& report) const {
        const fs::path out = folder / "report.txt";
        const std::string command = "'" + tool + "' " + arguments + " > '" + out.string() + "' 2>&1";
        const int status = std::system(command.c_str());
        report = tarsel::com::testing::fileText(out);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
};

using tarsel::com::testing::fileBytes;

TEST(DemoCircuit, TheSavedCircuitPlaysTheInputAtTheGainsOfItsVolumeAndPan) {
    DemoRig rig;
    if (!rig.built()) GTEST_SKIP() << "demo-circuit or gridwellEffect.so is not built";
    struct Case {
        float volume, pan;
    };
    for (const Case c : {Case{0.5f, 0.25f}, Case{1.0f, 0.5f}, Case{0.8f, 1.0f}}) {
        SCOPED_TRACE("volume " + std::to_string(c.volume) + ", pan " + std::to_string(c.pan));
        const fs::path chunkPath = rig.folder / "demo.chunk";
        std::string report;
        ASSERT_EQ(rig.run("--volume " + std::to_string(c.volume) + " --pan " + std::to_string(c.pan) + " '" +
                              chunkPath.string() + "'",
                          report),
                  0)
            << report;
        EXPECT_NE(report.find("start -> Volume"), std::string::npos) << report;
        EXPECT_NE(report.find("-> Pan"), std::string::npos) << report;
        const std::vector<char> chunk = fileBytes(chunkPath);
        ASSERT_FALSE(chunk.empty());

        std::string error;
        auto effect = gridwell::host::HostedEffect::load(rig.plugin, error);
        ASSERT_TRUE(effect) << error;
        constexpr int frames = 256;
        effect->start(44100.0f, frames);
        ASSERT_NE(effect->setChunk(chunk), 0);

        std::mt19937 random(7);
        std::uniform_real_distribution<float> sample(-1.0f, 1.0f);
        std::vector<float> inL(frames), inR(frames), outL(frames), outR(frames);
        for (int block = 0; block < 8; ++block) {
            for (int k = 0; k < frames; ++k) {
                inL[k] = sample(random);
                inR[k] = sample(random);
            }
            float* in[] = {inL.data(), inR.data()};
            float* out[] = {outL.data(), outR.data()};
            effect->processReplacing(in, out, frames);
            for (int k = 0; k < frames; ++k) {
                // The products in the order the two processors form them.
                const float left = inL[k] * c.volume * (1.0f - c.pan), right = inR[k] * c.volume * c.pan;
                if (block == 0) {
                    // A restored Volume fades in from silence over its first 5 ms.
                    ASSERT_LE(std::fabs(outL[k]), std::fabs(left) * 1.0001f) << "frame " << k;
                    ASSERT_LE(std::fabs(outR[k]), std::fabs(right) * 1.0001f) << "frame " << k;
                    continue;
                }
                ASSERT_EQ(outL[k], left) << "block " << block << ", frame " << k;
                ASSERT_EQ(outR[k], right) << "block " << block << ", frame " << k;
            }
        }
    }
}

TEST(DemoCircuit, TheToolRefusesValuesOutsideZeroToOneAndAMissingFile) {
    DemoRig rig;
    if (!rig.built()) GTEST_SKIP() << "demo-circuit is not built";
    const std::string chunk = "'" + (rig.folder / "never.chunk").string() + "'";
    for (const std::string& arguments :
         {"--volume 1.5 " + chunk, "--pan -0.1 " + chunk, "--volume x " + chunk, std::string("--volume 0.5")}) {
        std::string report;
        EXPECT_EQ(rig.run(arguments, report), 2) << arguments;
        EXPECT_FALSE(report.empty()) << arguments;
    }
    EXPECT_FALSE(fs::exists(rig.folder / "never.chunk"));
}

}  // namespace
