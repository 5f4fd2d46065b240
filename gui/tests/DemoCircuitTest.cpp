// ctest-label: subsystem-6
// The demonstration of ./run.sh: the demo-circuit tool saves the circuit start → Volume → Pan →
// end as a chunk, and the built effect, loaded from disk as a host loads it, plays that chunk:
// each output is the input times the gain the tool's values give.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "gui/testing/VolumeThenPan.h"
#include "platform/host/HostedEffect.h"
#include "tarsel/com/testing/TestFiles.h"

namespace {

namespace fs = std::filesystem;

// The paths come from the build folder given at compile time, so the tests use the tool and the
// effect of the same build.
struct DemoRig {
    const std::string tool = GRIDWELL_BINARY_DIR "/demo-circuit";
    const std::string plugin = GRIDWELL_BINARY_DIR "/main/gridwellEffect.so";
    const tarsel::com::testing::TempFolder folder{"gw-demo-circuit"};

    // Without both files the tests skip instead of failing, so a partial build can still run the
    // rest.
    bool built() const { return fs::exists(tool) && fs::exists(plugin); }

    /// Runs the tool with `arguments`; its exit code, its report in `report`.
    int run(const std::string& arguments, std::string& report) const {
        // The arguments go to the shell as they are, so callers quote their own paths. Errors are
        // sent to the same file as the output and end up in the report.
        const fs::path out = folder / "report.txt";
        const std::string command = "'" + tool + "' " + arguments + " > '" + out.string() + "' 2>&1";
        const int status = std::system(command.c_str());
        report = tarsel::com::testing::fileText(out);
        // `system` returns a wait status, not the exit code, so it has to be unpacked first; -1
        // stands for anything but a normal exit.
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
        // Every case writes to the same file, so the tool has to replace the chunk of the case
        // before.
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
        // A fresh effect for each case, so its sound can come only from the chunk it is given and
        // not from the previous values.
        auto effect = gridwell::host::HostedEffect::load(rig.plugin, error);
        ASSERT_TRUE(effect) << error;
        constexpr int frames = 256;
        effect->start(44100.0f, frames);
        // Zero would mean that the effect did not take the chunk.
        ASSERT_NE(effect->setChunk(chunk), 0);

        gwl::gui::testkit::expectVolumeThenPan(*effect, c.volume, c.pan, frames, 8);
    }
}

TEST(DemoCircuit, TheToolRefusesValuesOutsideZeroToOneAndAMissingFile) {
    DemoRig rig;
    if (!rig.built()) GTEST_SKIP() << "demo-circuit is not built";
    const std::string chunk = "'" + (rig.folder / "never.chunk").string() + "'";
    // One value above the range, one below it, one that is no number, and a valid volume without a
    // file to write to.
    for (const std::string& arguments :
         {"--volume 1.5 " + chunk, "--pan -0.1 " + chunk, "--volume x " + chunk, std::string("--volume 0.5")}) {
        std::string report;
        // The exact code matters: a tool that crashed or could not be started would also give a
        // non-zero result, but not this one.
        EXPECT_EQ(rig.run(arguments, report), 2) << arguments;
        EXPECT_FALSE(report.empty()) << arguments;
    }
    // The values have to be checked before the file is opened, or a refused call would leave an
    // empty chunk behind.
    EXPECT_FALSE(fs::exists(rig.folder / "never.chunk"));
}

}  // namespace
