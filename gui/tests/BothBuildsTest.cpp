// ctest-label: subsystem-6
// Both builds of the plug-in in one host process, as a host has them after its plug-in scan: two
// instances of one build or one of each, made in either order, one of them closed and its build
// unloaded, then loaded again. Every instance that is left keeps saving, loading and sounding as
// it did: the builds carry the same classes, and nothing one of them registers, or removes when
// it is unloaded, may reach the other.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/host/HostedEffect.h"
#include "tarsel/com/testing/TestFiles.h"

namespace {

namespace fs = std::filesystem;
using gridwell::host::HostedEffect;

const std::string effectBuild = GRIDWELL_BINARY_DIR "/main/gridwellEffect.so";
const std::string instrumentBuild = GRIDWELL_BINARY_DIR "/main/gridwellInstrument.so";

/// A demonstration circuit (start → Volume → Pan → end) saved by the demo-circuit tool.
struct DemoChunk {
    float volume, pan;
    std::vector<char> bytes;
};

class BothBuilds : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        const std::string tool = GRIDWELL_BINARY_DIR "/demo-circuit";
        if (!fs::exists(tool) || !fs::exists(effectBuild) || !fs::exists(instrumentBuild)) return;
        const tarsel::com::testing::TempFolder folder("gw-both-builds");
        for (auto [volume, pan] : {std::pair{0.5f, 0.25f}, std::pair{0.8f, 0.75f}}) {
            const fs::path file = folder / "demo.chunk";
            const std::string command = "'" + tool + "' --volume " + std::to_string(volume) + " --pan " +
                                        std::to_string(pan) + " '" + file.string() + "' > /dev/null 2>&1";
            const int status = std::system(command.c_str());
            if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) break;
            demos().push_back({volume, pan, tarsel::com::testing::fileBytes(file)});
        }
    }
    static std::vector<DemoChunk>& demos() {
        static std::vector<DemoChunk> chunks;
        return chunks;
    }

    void SetUp() override {
        if (demos().size() != 2) GTEST_SKIP() << "demo-circuit or the plug-ins are not built";
    }
};

constexpr int buildsFrames = 256;

std::unique_ptr<HostedEffect> openBuild(const std::string& build) {
    std::string error;
    auto effect = HostedEffect::load(build, error);
    EXPECT_TRUE(effect) << build << ": " << error;
    if (effect) effect->start(44100.0f, buildsFrames);
    return effect;
}

/// Eight blocks of noise: after the first (a restored volume fades in over 5 ms), each output is
/// exactly the input times the circuit's gain.
void expectSoundsLike(HostedEffect& effect, const DemoChunk& demo, const std::string& what) {
    SCOPED_TRACE(what);
    std::mt19937 random(11);
    std::uniform_real_distribution<float> sample(-1.0f, 1.0f);
    std::vector<float> inL(buildsFrames), inR(buildsFrames), outL(buildsFrames), outR(buildsFrames);
    for (int block = 0; block < 8; ++block) {
        for (int k = 0; k < buildsFrames; ++k) {
            inL[k] = sample(random);
            inR[k] = sample(random);
        }
        float* in[] = {inL.data(), inR.data()};
        float* out[] = {outL.data(), outR.data()};
        effect.processReplacing(in, out, buildsFrames);
        if (block == 0) continue;
        for (int k = 0; k < buildsFrames; ++k) {
            ASSERT_EQ(outL[k], inL[k] * demo.volume * (1.0f - demo.pan)) << "block " << block << ", frame " << k;
            ASSERT_EQ(outR[k], inR[k] * demo.volume * demo.pan) << "block " << block << ", frame " << k;
        }
    }
}

/// The instance's own chunk, given back to it, leaves it sounding as before.
void expectRoundTrip(HostedEffect& effect, const DemoChunk& demo, const std::string& what) {
    SCOPED_TRACE(what);
    const std::vector<char> saved = effect.getChunk();
    ASSERT_GT(saved.size(), 1000u) << "the instance saved no state";
    ASSERT_NE(effect.setChunk(saved), 0) << "the instance refused its own state";
    expectSoundsLike(effect, demo, what + ", after its own chunk");
}

void loadDemo(HostedEffect& effect, const DemoChunk& demo, const std::string& what) {
    ASSERT_NE(effect.setChunk(demo.bytes), 0) << what;
    expectSoundsLike(effect, demo, what);
}

TEST_F(BothBuilds, EveryInstanceLeftSavesLoadsAndSoundsAfterTheOtherBuildComesAndGoes) {
    struct Case {
        const char* name;
        std::string first, second;
    };
    const Case cases[] = {
        {"two effects", effectBuild, effectBuild},
        {"two instruments", instrumentBuild, instrumentBuild},
        {"effect, then instrument", effectBuild, instrumentBuild},
        {"instrument, then effect", instrumentBuild, effectBuild},
    };
    const DemoChunk& a = demos()[0];
    const DemoChunk& b = demos()[1];
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto first = openBuild(c.first);
        ASSERT_TRUE(first);
        loadDemo(*first, a, "first");
        expectRoundTrip(*first, a, "first alone");

        auto second = openBuild(c.second);
        ASSERT_TRUE(second);
        loadDemo(*second, b, "second");
        expectRoundTrip(*first, a, "first beside the second");
        expectRoundTrip(*second, b, "second beside the first");

        // What a host's scan does: the first closed and unloaded, then loaded again.
        first.reset();
        expectRoundTrip(*second, b, "second after the first was unloaded");
        first = openBuild(c.first);
        ASSERT_TRUE(first);
        loadDemo(*first, a, "first loaded again");
        expectRoundTrip(*first, a, "first loaded again");
        expectRoundTrip(*second, b, "second after the first came back");

        second.reset();
        expectRoundTrip(*first, a, "first after the second was unloaded");
        // A state saved by one build loads into the other.
        auto other = openBuild(c.second);
        ASSERT_TRUE(other);
        ASSERT_NE(other->setChunk(first->getChunk()), 0);
        expectSoundsLike(*other, a, "the first's state in the second build");
    }
}

TEST_F(BothBuilds, NeitherBuildWritesToTheHostsStandardOutput) {
    // The host's console is not ours: everything goes through a file in place of standard output.
    std::fflush(stdout);
    FILE* capture = std::tmpfile();
    ASSERT_TRUE(capture);
    const int saved = ::dup(STDOUT_FILENO);
    ::dup2(::fileno(capture), STDOUT_FILENO);
    for (const std::string& build : {effectBuild, instrumentBuild}) {
        auto effect = openBuild(build);
        if (!effect) continue;
        effect->setChunk(demos()[0].bytes);
        expectRoundTrip(*effect, demos()[0], build);
    }
    std::fflush(stdout);
    ::dup2(saved, STDOUT_FILENO);
    ::close(saved);
    std::rewind(capture);
    std::string written;
    for (int c; (c = std::fgetc(capture)) != EOF;) written.push_back(static_cast<char>(c));
    std::fclose(capture);
    EXPECT_EQ(written, "");
}

}  // namespace

namespace {

/// The dynamic symbols a shared object defines, as `nm` lists them: "<type> <name>" a line.
std::vector<std::string> definedDynamicSymbols(const std::string& path) {
    std::vector<std::string> symbols;
    const std::string command = "nm -D --defined-only '" + path + "' 2>/dev/null";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return symbols;
    char line[4096];
    while (std::fgets(line, sizeof line, pipe)) {
        std::string text(line);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
        // "<address> <type> <name>"
        const auto first = text.find(' ');
        if (first != std::string::npos) symbols.push_back(text.substr(first + 1));
    }
    ::pclose(pipe);
    return symbols;
}

TEST(BothBuildsExports, OnlyTheEntryPointsLeaveEitherBuild) {
    for (const std::string& build : {effectBuild, instrumentBuild}) {
        if (!fs::exists(build)) GTEST_SKIP() << build << " is not built";
        std::vector<std::string> symbols = definedDynamicSymbols(build);
        std::sort(symbols.begin(), symbols.end());
        // Nothing else: no class, no template's static, no unique symbol that the dynamic linker
        // would share with another copy of the plug-in.
        EXPECT_EQ(symbols, (std::vector<std::string>{"T VSTPluginMain", "T main"})) << build;
    }
}

}  // namespace
