// ctest-label: subsystem-17
// unity-build: off (Xlib's names would meet the toolkit's under other files' using-directives)
// The editor opens on the first effEditOpen, however soon after effOpen it comes and from
// whichever thread: gridwellEffect.so is loaded as a DAW loads it into fresh processes, each
// opening the editor into an X window of its own from a thread that is not the one that made the
// instance, right after effOpen. Every one of them answers 1, nests the editor's window into the
// host's and draws the circuit as it is drawn without a display. Skips without Xvfb or the plug-in.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/host/HostedEffect.h"
#include "platform/vst2/EditorRequests.h"
#include "tarsel/com/testing/TestFiles.h"
#include "tarsel/glint/components/testing/XvfbServer.h"

#include <X11/Xlib.h>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using tarsel::com::testing::fileBytes;
using tarsel::com::testing::TempFolder;

constexpr const char* roundVariable = "GRIDWELL_EDITOR_ROUND_PICTURE";
constexpr int rounds = 200;
constexpr int parallel = 4;

fs::path pluginPath() { return fs::path(GRIDWELL_BINARY_DIR) / "main" / "gridwellEffect.so"; }

std::string readText(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

/// The nested windows of `parent` that are mapped.
int mappedChildren(Display* x, ::Window parent) {
    ::Window root = 0, above = 0, *children = nullptr;
    unsigned int count = 0;
    XSync(x, False);
    if (!XQueryTree(x, parent, &root, &above, &children, &count)) return 0;
    int mapped = 0;
    for (unsigned int i = 0; i < count; ++i) {
        XWindowAttributes attributes;
        if (XGetWindowAttributes(x, children[i], &attributes) && attributes.map_state == IsViewable) ++mapped;
    }
    if (children) XFree(children);
    return mapped;
}

// One round, run by the test below in a process of its own: what a DAW does when it opens a project
// with the editor shown. It fails (and the round with it) when the editor does not open.
TEST(EditorOpensAsAHostOpensIt, OneRoundInAProcessOfItsOwn) {
    const char* picture = std::getenv(roundVariable);
    if (!picture) GTEST_SKIP() << "run by EditorOpensAsAHostOpensIt.EveryTimeInFreshProcesses";
    Display* x = XOpenDisplay(nullptr);
    ASSERT_NE(x, nullptr) << "the host cannot reach the display";
    const ::Window host = XCreateSimpleWindow(x, DefaultRootWindow(x), 0, 0, 800, 600, 0, 0, 0);
    XMapWindow(x, host);
    XSync(x, False);
    {
        std::string error;
        auto effect = gridwell::host::HostedEffect::load(pluginPath().string(), error);
        ASSERT_TRUE(effect) << error;
        effect->start(44100.0f, 512);  // effOpen and the audio set-up, on this thread
        intptr_t answer = -1;
        std::thread editorThread([&] {
            answer = effect->dispatch(effEditOpen, 0, 0, reinterpret_cast<void*>(static_cast<std::uintptr_t>(host)));
        });
        editorThread.join();
        ASSERT_EQ(answer, 1) << "effEditOpen";
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        while (mappedChildren(x, host) != 1 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(5ms);
        ASSERT_EQ(mappedChildren(x, host), 1) << "the editor's window is not shown in the host's";
        ASSERT_EQ(
            effect->dispatch(effVendorSpecific, vst2::editorRequests::writePicture, 0, const_cast<char*>(picture)), 1);
        effect->dispatch(effEditClose);
    }  // effClose and the unload
    XDestroyWindow(x, host);
    XCloseDisplay(x);
}

TEST(EditorOpensAsAHostOpensIt, EveryTimeInFreshProcesses) {
    if (std::getenv(roundVariable)) GTEST_SKIP() << "a round itself";
    const fs::path host = fs::path(GRIDWELL_BINARY_DIR) / "main" / "gridwell-host";
    if (!fs::exists(pluginPath()) || !fs::exists(host))
        GTEST_SKIP() << "gridwellEffect.so or gridwell-host is not built";
    tarsel::glint::components::testing::XvfbServer server;
    if (!server.available()) GTEST_SKIP() << server.reason();
    TempFolder folder("gw-editor-rounds");

    // What the editor of a new instance shows, drawn without a display.
    const std::string reference = (folder.path / "headless.png").string();
    const std::string drawHeadless = "env -u DISPLAY '" + host.string() + "' -s silence -l 0.1 --editor '" + reference +
                                     "' '" + pluginPath().string() + "' > /dev/null 2>&1";
    ASSERT_EQ(std::system(drawHeadless.c_str()), 0);
    const std::vector<char> expected = fileBytes(reference);
    ASSERT_FALSE(expected.empty());

    const std::string self = fs::read_symlink("/proc/self/exe").string();
    std::atomic<int> next{0};
    std::vector<std::string> failures(rounds);
    auto worker = [&] {
        for (int round = next++; round < rounds; round = next++) {
            const fs::path picture = folder.path / ("round-" + std::to_string(round) + ".png");
            const fs::path log = folder.path / ("round-" + std::to_string(round) + ".log");
            const std::string command =
                "env DISPLAY=" + server.name() + " " + roundVariable + "='" + picture.string() + "' '" + self +
                "' --gtest_filter=EditorOpensAsAHostOpensIt.OneRoundInAProcessOfItsOwn > '" + log.string() + "' 2>&1";
            const int status = std::system(command.c_str());
            const std::string said = readText(log);
            if (status != 0) {
                failures[round] = "exit " + std::to_string(status) + ": " + said;
            } else if (fileBytes(picture) != expected) {
                failures[round] = "the editor drew something else than the circuit of a new instance";
            } else if (said.find("outside the GUI thread") != std::string::npos ||
                       said.find("no X display") != std::string::npos) {
                failures[round] = "the window system was touched off the GUI thread: " + said;
            }
        }
    };
    std::vector<std::thread> workers;
    for (int i = 0; i < parallel; ++i) workers.emplace_back(worker);
    for (std::thread& w : workers) w.join();
    int opened = 0;
    for (int round = 0; round < rounds; ++round) {
        if (failures[round].empty()) {
            ++opened;
        } else {
            ADD_FAILURE() << "round " << round << ": " << failures[round];
        }
    }
    EXPECT_EQ(opened, rounds);
}

}  // namespace
