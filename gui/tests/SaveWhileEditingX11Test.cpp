// ctest-label: subsystem-6
// Saves made while the circuit changes: in gridwellEffect.so, loaded as a DAW loads it on a display,
// a start-up script adds a volume every 20 ms on the GUI thread and removes the oldest as often
// while the host saves again and again. Every chunk is given to a second instance with its editor
// open: each brings its whole view back, none is refused or shown in part. Skips without Xvfb or
// the plug-in.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "gui/testing/DisplayVariable.h"
#include "gui/testing/OwnPluginFolder.h"
#include "gui/testing/XvfbWindows.h"
#include "platform/host/HostedEffect.h"
#include "tarsel/glint/Geometry.h"
#include "tarsel/glint/components/testing/XvfbServer.h"

namespace {

using namespace std::chrono_literals;
namespace xvfb = gwl::gui::testkit::xvfb;

constexpr int saves = 200;

// The first volume is there before the timer starts, so that every chunk saved afterwards holds one
// and the restoring instance, which runs the same script, leaves its circuit alone.
constexpr const char* churningScript = R"(
local view = gwl.view
if #view:getByType('internal.Volume') > 0 then return end
view:add('internal.Volume')
view:clearSelection()
churnTicks = 0
function churnStep(n)
    gwl.view:add('internal.Volume')
    -- The circuit keeps between one and six volumes, so that every save and load stays quick.
    local volumes = gwl.view:getByType('internal.Volume')
    if #volumes > 6 or (n % 10 == 0 and #volumes > 1) then gwl.view:remove(volumes[1]) end
    gwl.view:clearSelection()
end
function churnTick()
    churnTicks = churnTicks + 1
    gwl.runOnUIThread('churnStep(' .. churnTicks .. ')')
end
churnTimer = gwl.addTimer('churnTick', 20, 100000)
churnTimer:start()
)";

std::unique_ptr<gridwell::host::HostedEffect> openInstance(const gwl::gui::testkit::OwnPluginFolder& folder,
                                                           void* window) {
    std::string error;
    auto effect = gridwell::host::HostedEffect::load(folder.plugin().string(), error);
    EXPECT_TRUE(effect) << error;
    if (!effect) return nullptr;
    effect->start(44100.0f, 512);
    EXPECT_EQ(effect->dispatch(effEditOpen, 0, 0, window), 1);
    return effect;
}

TEST(SaveWhileEditingOnXvfb, EverySaveBringsItsWholeViewBack) {
    gwl::gui::testkit::OwnPluginFolder folder("gw-save-while-editing");
    if (!folder.available()) GTEST_SKIP() << "gridwellEffect.so is not built";
    tarsel::glint::components::testing::XvfbServer server;
    if (!server.available()) GTEST_SKIP() << server.reason();
    gwl::gui::testkit::DisplayVariable display(server.name());
    void* restoringWindow = xvfb::createHostWindow(server, tarsel::glint::Rectangle(0, 0, 800, 600));
    void* editingWindow = xvfb::createHostWindow(server, tarsel::glint::Rectangle(0, 0, 800, 600));

    // The restoring instance opens before the script is there; later it runs it at every view it
    // is given, and finds the circuit.
    auto restoring = openInstance(folder, restoringWindow);
    ASSERT_TRUE(restoring);
    folder.writeStartupScript(churningScript);
    auto editing = openInstance(folder, editingWindow);
    ASSERT_TRUE(editing);
    std::this_thread::sleep_for(300ms);  // the script has run and the timer ticks

    int refused = 0;
    std::size_t smallest = 0, largest = 0;
    ::testing::internal::CaptureStderr();
    for (int save = 0; save < saves; ++save) {
        const std::vector<char> chunk = editing->getChunk();
        if (chunk.empty() || restoring->setChunk(chunk) != static_cast<intptr_t>(chunk.size())) ++refused;
        smallest = save == 0 ? chunk.size() : std::min(smallest, chunk.size());
        largest = std::max(largest, chunk.size());
        std::this_thread::sleep_for(std::chrono::milliseconds(save % 7));
    }
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(refused, 0);
    EXPECT_LT(smallest, largest) << "the circuit did not change while it was saved: " << said;
    // Whatever could not be brought back whole is said on standard error.
    EXPECT_EQ(said.find("Gridwell"), std::string::npos) << said;
    EXPECT_EQ(said.find("zenity"), std::string::npos) << said;

    editing->dispatch(effEditClose);
    restoring->dispatch(effEditClose);
    editing.reset();
    restoring.reset();
    xvfb::destroyHostWindow(server, editingWindow);
    xvfb::destroyHostWindow(server, restoringWindow);
}

}  // namespace
