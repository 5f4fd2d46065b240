// ctest-label: subsystem-17
// A dialog that waits for the person never stops the host: gridwellEffect.so, loaded as a DAW loads
// it on a display, opens its editor; the start-up script builds a circuit and then asks the person
// something (each kind of dialog in turn, the failing script's "Error" box too) through a dialog
// program that answers only when it is signalled. Meanwhile the host saves, idles, closes the
// editor and closes the instance: each call returns within a second, the editor paints on request,
// the saved chunk brings the circuit and its view back in a new instance, and closing the
// instance ends the dialog. Skips without Xvfb or the plug-in.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "gui/testing/DisplayVariable.h"
#include "gui/testing/OwnPluginFolder.h"
#include "gui/testing/RealTime.h"
#include "gui/testing/XvfbWindows.h"
#include "platform/host/HostedEffect.h"
#include "platform/vst2/EditorRequests.h"
#include "tarsel/com/testing/ScopedVariable.h"
#include "tarsel/com/testing/TestFiles.h"
#include "tarsel/glint/Geometry.h"
#include "tarsel/glint/components/testing/XvfbServer.h"

namespace {

namespace fs = std::filesystem;
using gwl::gui::testkit::timed;
using gwl::gui::testkit::waitUntil;
using namespace std::chrono_literals;
using tarsel::com::testing::fileBytes;
namespace xvfb = gwl::gui::testkit::xvfb;

struct DialogCase {
    const char* kind;
    const char* ask;  // the start-up script's last line
};

const DialogCase dialogCases[] = {
    {"warning box", "gwl.messageBox('waiting for you')"},
    {"question", "gwl.showYesNoDlg('go on?')"},
    {"text input", "gwl.showInputTextDlg('Name', 'abc')"},
    {"file chooser", "gwl.showSelectFileDlg('/tmp')"},
    {"folder chooser", "gwl.showSelectDirectory('/tmp')"},
    {"save-file chooser", "gwl.showSaveFileDlg('/tmp')"},
    {"the failing script's box", "error('the start-up script fails')"},
};

std::string readText(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeText(const fs::path& path, const std::string& text) {
    std::ofstream out(path);
    out << text;
}

/// The first process id in the dialog program's log, 0 while there is none.
pid_t dialogPid(const fs::path& log) {
    std::istringstream lines(readText(log));
    long pid = 0;
    lines >> pid;
    return static_cast<pid_t>(pid);
}

bool processGone(pid_t pid) { return pid > 0 && ::kill(pid, 0) != 0; }

TEST(EditorDialogsOnXvfb, ADialogWaitingForThePersonStopsNoHostCall) {
    gwl::gui::testkit::OwnPluginFolder folder("gw-editor-dialogs");
    if (!folder.available()) GTEST_SKIP() << "gridwellEffect.so is not built";
    tarsel::glint::components::testing::XvfbServer server;
    if (!server.available()) GTEST_SKIP() << server.reason();
    const fs::path& plugin = folder.plugin();

    // The dialog program: it notes that it runs and waits until it is signalled or ended.
    const fs::path programs = folder.scratch() / "bin";
    fs::create_directories(programs);
    const fs::path log = folder.scratch() / "dialog.log";
    writeText(programs / "zenity", "#!/bin/sh\necho \"$$ $*\" >> '" + log.string() +
                                       "'\ntrap 'exit 0' USR1\nwhile :; do sleep 0.02; done\n");
    ::chmod((programs / "zenity").c_str(), 0755);
    // Put back when the test ends, also when an assertion ends it early.
    const char* path = std::getenv("PATH");
    const tarsel::com::testing::ScopedVariable searched("PATH", programs.string() + ":" + (path ? path : ""));
    gwl::gui::testkit::DisplayVariable display(server.name());

    for (const DialogCase& c : dialogCases) {
        SCOPED_TRACE(c.kind);
        fs::remove(log);
        folder.writeStartupScript(
            "local view = gwl.view\n"
            "if #view:getByType('internal.Volume') > 0 then return end\n"
            "local volume = view:add('internal.Volume')\n"
            "view:connect(view:getEntry(), volume:getInputs()[1])\n"
            "view:connect(volume:getOutputs()[1], view:getExit())\n"
            "view:clearSelection()\n" +
            std::string(c.ask) + "\n");
        void* hostWindow = xvfb::createHostWindow(server, tarsel::glint::Rectangle(0, 0, 800, 600));
        std::vector<char> chunk;
        const std::string shown = (folder.scratch() / "shown.png").string();
        {
            std::string error;
            auto effect = gridwell::host::HostedEffect::load(plugin.string(), error);
            ASSERT_TRUE(effect) << error;
            effect->start(44100.0f, 512);
            ASSERT_EQ(effect->dispatch(effEditOpen, 0, 0, hostWindow), 1);
            ASSERT_TRUE(waitUntil([&] { return dialogPid(log) > 0; }, 10s)) << "no dialog came up";
            const pid_t dialog = dialogPid(log);

            // The editor paints what it shows on request, the circuit included: the GUI thread
            // serves while the dialog is open.
            EXPECT_EQ(effect->dispatch(effVendorSpecific, vst2::editorRequests::writePicture, 0,
                                       const_cast<char*>(shown.c_str())),
                      1);
            EXPECT_LT(timed([&] { chunk = effect->getChunk(); }), 1000ms) << "effGetChunk";
            EXPECT_FALSE(chunk.empty());
            EXPECT_LT(timed([&] { effect->dispatch(effEditIdle); }), 1000ms) << "effEditIdle";
            EXPECT_LT(timed([&] { effect->dispatch(effEditClose); }), 1000ms) << "effEditClose";
            EXPECT_FALSE(processGone(dialog)) << "the dialog ended before the person answered";
            EXPECT_LT(timed([&] { effect.reset(); }), 1000ms) << "effClose and the unload";
            EXPECT_TRUE(waitUntil([&] { return processGone(dialog); }, 2s)) << "the dialog outlived its instance";
            // The script that asked held the editor's window until its dialog ended with the instance.
            EXPECT_TRUE(waitUntil([&] { return xvfb::childWindows(server, hostWindow).empty(); }, 2s))
                << "the editor's window outlived its instance";
        }
        // The chunk brings the circuit back with its view.
        {
            std::string error;
            auto effect = gridwell::host::HostedEffect::load(plugin.string(), error);
            ASSERT_TRUE(effect) << error;
            effect->start(44100.0f, 512);
            ASSERT_EQ(effect->setChunk(chunk), static_cast<intptr_t>(chunk.size()));
            ASSERT_EQ(effect->dispatch(effEditOpen, 0, 0, hostWindow), 1);
            std::this_thread::sleep_for(200ms);  // the start-up script finds the circuit and leaves it
            const std::string restored = (folder.scratch() / "restored.png").string();
            ASSERT_EQ(effect->dispatch(effVendorSpecific, vst2::editorRequests::writePicture, 0,
                                       const_cast<char*>(restored.c_str())),
                      1);
            EXPECT_TRUE(fileBytes(restored) == fileBytes(shown))
                << "the restored editor shows another circuit (" << restored << ", " << shown << ")";
            effect->dispatch(effEditClose);
        }
        xvfb::destroyHostWindow(server, hostWindow);
    }
}

}  // namespace
