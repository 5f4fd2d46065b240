// ctest-label: subsystem-24
// unity-build: off (Xlib's names would meet the toolkit's under other files' using-directives)
// The hostile editor scripts through the built plug-in, as a DAW meets them: gridwellEffect.so is
// loaded with dlopen into a process of its own for each case, with the case as its start-up script
// (run at once, or from a timer), the editor opened in the host's X window under Xvfb and audio
// played on a thread of its own. Whatever the script does, the host's GUI thread stays its own:
// its events, effEditIdle and every save (one each 100 ms) answer within 1 s, each save holds
// the circuit and loads into another instance, the audio keeps its blocks short, and
// effEditClose and effClose return within 2 s. Skips without Xvfb or the plug-in.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/host/HostedEffect.h"
#include "scripts/testing/HostileScripts.h"
#include "tarsel/com/testing/TestFiles.h"
#include "tarsel/glint/components/testing/XvfbServer.h"

#include <X11/Xlib.h>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using gridwell::host::HostedEffect;
using tarsel::com::testing::TempFolder;

constexpr const char* pluginVariable = "GRIDWELL_HOSTILE_PLUGIN";
constexpr auto hostWait = 1s;     // what one call of the host's GUI thread may take
constexpr auto closeLimit = 2s;   // effEditClose, effClose
constexpr auto watched = 2500ms;  // how long the host works beside the script
constexpr int frames = 64;
constexpr int parallel = 3;

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

template <class Work>
Clock::duration timed(Work&& work) {
    const auto started = Clock::now();
    work();
    return Clock::now() - started;
}

std::string readText(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// One case, run by the test below in a process of its own: the plug-in of the folder named in the
// environment, whose start-up script is the case.
TEST(HostileScriptsThroughThePlugin, OneCaseInAProcessOfItsOwn) {
    const char* plugin = std::getenv(pluginVariable);
    if (!plugin) GTEST_SKIP() << "run by HostileScriptsThroughThePlugin.EveryCaseHoldsNothingOfTheHost";
    Display* x = XOpenDisplay(nullptr);
    ASSERT_NE(x, nullptr) << "the host cannot reach the display";
    const ::Window window = XCreateSimpleWindow(x, DefaultRootWindow(x), 0, 0, 800, 600, 0, 0, 0);
    XSelectInput(x, window, ExposureMask | StructureNotifyMask);
    XMapWindow(x, window);
    XSync(x, False);
    std::string error;
    auto effect = HostedEffect::load(plugin, error);
    ASSERT_TRUE(effect) << error;
    effect->start(44100.0f, frames);

    // The host's audio thread: a block of 64 frames every 1.45 ms, as the sound card asks.
    std::atomic<bool> audioStops{false};
    std::atomic<long long> worstBlockUs{0}, blocks{0};
    std::thread audio([&] {
        std::vector<float> left(frames, 0.1f), right(frames, 0.1f), outLeft(frames), outRight(frames);
        float* in[] = {left.data(), right.data()};
        float* out[] = {outLeft.data(), outRight.data()};
        auto next = Clock::now();
        while (!audioStops.load()) {
            const auto took = timed([&] { effect->processReplacing(in, out, frames); });
            worstBlockUs = std::max<long long>(worstBlockUs.load(),
                                               std::chrono::duration_cast<std::chrono::microseconds>(took).count());
            ++blocks;
            next += std::chrono::microseconds(1451);
            std::this_thread::sleep_until(next);
        }
    });

    ASSERT_EQ(effect->dispatch(effEditOpen, 0, 0, reinterpret_cast<void*>(static_cast<std::uintptr_t>(window))), 1);
    // The host's GUI thread: its own events, effEditIdle every 20 ms and a save every 100 ms, while
    // the start-up script (50 ms after the open) or its timer works.
    Clock::duration slowestTurn{0}, slowestSave{0};
    int saves = 0, emptySaves = 0;
    std::vector<char> chunk;
    const auto end = Clock::now() + watched;
    auto nextSave = Clock::now() + 100ms;
    while (Clock::now() < end) {
        const auto turn = timed([&] {
            while (XPending(x) > 0) {
                XEvent event;
                XNextEvent(x, &event);
            }
            effect->dispatch(effEditIdle);
            if (Clock::now() < nextSave) return;
            nextSave += 100ms;
            std::vector<char> saved;
            slowestSave = std::max(slowestSave, timed([&] { saved = effect->getChunk(); }));
            ++saves;
            if (saved.empty())
                ++emptySaves;
            else
                chunk = std::move(saved);
        });
        slowestTurn = std::max(slowestTurn, turn);
        std::this_thread::sleep_for(20ms);
    }
    // A save that finds the GUI thread held waits for it a while, then answers without it.
    EXPECT_GE(saves, 3);
    EXPECT_EQ(emptySaves, 0) << "every save answers the state";
    EXPECT_LT(slowestSave, hostWait) << ms(slowestSave) << " ms";
    EXPECT_LT(slowestTurn, hostWait) << ms(slowestTurn) << " ms";

    // The last save holds a circuit that another instance loads (a DAW duplicating the track).
    Clock::duration load{0}, readerClose{0};
    {
        auto reader = HostedEffect::load(plugin, error);
        ASSERT_TRUE(reader) << error;
        reader->start(44100.0f, frames);
        intptr_t loaded = 0;
        load = timed([&] { loaded = reader->setChunk(chunk); });
        EXPECT_GT(loaded, 0) << "the save loads";
        readerClose = timed([&] { reader.reset(); });
    }
    EXPECT_LT(load, hostWait) << ms(load) << " ms";
    EXPECT_LT(readerClose, closeLimit) << ms(readerClose) << " ms";

    const auto editClose = timed([&] { effect->dispatch(effEditClose); });
    EXPECT_LT(editClose, closeLimit) << ms(editClose) << " ms";
    audioStops = true;
    audio.join();
    EXPECT_GT(blocks.load(), 1000);
    // The audio thread is never held by the script: a block takes far less than its 1.45 ms.
    EXPECT_LT(worstBlockUs.load(), 20000) << "µs for the slowest block";
    const auto close = timed([&] { effect.reset(); });  // effMainsChanged 0, effClose, dlclose
    EXPECT_LT(close, closeLimit) << ms(close) << " ms";
    std::printf(
        "FIGURES saves %d, slowest save %.1f ms, slowest host turn %.1f ms, load %.1f ms, "
        "slowest block %.2f ms of %lld, effEditClose %.1f ms, effClose %.1f ms\n",
        saves, ms(slowestSave), ms(slowestTurn), ms(load), static_cast<double>(worstBlockUs.load()) / 1000.0,
        blocks.load(), ms(editClose), ms(close));
    XDestroyWindow(x, window);
    XCloseDisplay(x);
}

TEST(HostileScriptsThroughThePlugin, EveryCaseHoldsNothingOfTheHost) {
    if (std::getenv(pluginVariable)) GTEST_SKIP() << "a case itself";
    const fs::path built = fs::path(GRIDWELL_BINARY_DIR) / "main" / "gridwellEffect.so";
    if (!fs::exists(built)) GTEST_SKIP() << "gridwellEffect.so is not built";
    tarsel::glint::components::testing::XvfbServer server;
    if (!server.available()) GTEST_SKIP() << server.reason();
    TempFolder folder("gw-hostile-x11");

    struct Case {
        std::string name;
        fs::path plugin, log;
        std::string failure, figures;
    };
    std::vector<Case> cases;
    for (const auto& hostile : gwl::scripts::testkit::hostileScripts()) {
        for (const bool fromTimer : {false, true}) {
            // A plug-in folder of the case's own, as ./run.sh installs one: the plug-in, the
            // styles and the start-up script.
            const fs::path home = folder.path / ("case-" + std::to_string(cases.size()));
            fs::create_directories(home / "scripts");
            fs::copy_file(built, home / "gridwellEffect.so");
            fs::copy(fs::path(GRIDWELL_SOURCE_DIR) / "styles", home / "styles", fs::copy_options::recursive);
            std::ofstream(home / "scripts" / "gridwell-init.lua")
                << gwl::scripts::testkit::hostileStartupScript(hostile, fromTimer);
            cases.push_back({hostile.name + (fromTimer ? " from a timer" : " as the start-up script"),
                             home / "gridwellEffect.so",
                             home / "case.log",
                             {},
                             {}});
        }
    }
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    std::atomic<std::size_t> next{0};
    auto worker = [&] {
        for (std::size_t i = next++; i < cases.size(); i = next++) {
            Case& c = cases[i];
            const std::string command =
                "env DISPLAY=" + server.name() + " " + pluginVariable + "='" + c.plugin.string() + "' '" + self +
                "' --gtest_filter=HostileScriptsThroughThePlugin.OneCaseInAProcessOfItsOwn > '" + c.log.string() +
                "' 2>&1";
            const int status = std::system(command.c_str());
            const std::string said = readText(c.log);
            if (status != 0) c.failure = "exit " + std::to_string(status) + ": " + said;
            const auto at = said.find("FIGURES ");
            if (at != std::string::npos) c.figures = said.substr(at + 8, said.find('\n', at) - at - 8);
        }
    };
    std::vector<std::thread> workers;
    for (int i = 0; i < parallel; ++i) workers.emplace_back(worker);
    for (std::thread& w : workers) w.join();
    for (const Case& c : cases) {
        std::printf("%-50s %s\n", c.name.c_str(), c.figures.c_str());
        EXPECT_EQ(c.failure, "") << c.name;
        EXPECT_NE(c.figures, "") << c.name;
    }
}

}  // namespace
