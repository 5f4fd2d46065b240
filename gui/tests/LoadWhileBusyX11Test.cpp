// ctest-label: subsystem-6
// Loads while the editor's GUI thread is busy with the editor's own work: gridwellEffect.so, loaded
// as a DAW loads it on a display with its editor open in the host's window, whose start-up script
// (or a script timer of the view shown) keeps the GUI thread busy for seconds. Every host call made
// meanwhile (effSetChunk, effGetChunk, effEditIdle, effEditClose, effClose) returns within a second;
// what the host saves then brings the loaded circuit back with a view of every processor; and the
// view shown before the load, still busy, reaches nothing of the loaded circuit. The saved chunks
// are read by this process's own instance. Skips without Xvfb or the plug-in.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "gui/ViewStateReader.h"
#include "gui/components/GridwellEditor.h"
#include "gui/components/GwlCircuidView.h"
#include "gui/components/GwlProcessorNode.h"
#include "gui/components/GwlStatusBar.h"
#include "gui/testing/DisplayVariable.h"
#include "gui/testing/EditorRig.h"
#include "gui/testing/OwnPluginFolder.h"
#include "gui/testing/SavedCircuits.h"
#include "gui/testing/XvfbWindows.h"
#include "platform/host/HostedEffect.h"
#include "processing/Graph.h"
#include "processing/GridwellPlug.h"
#include "processing/ModelInterfaces.h"
#include "processing/ModelObject.h"
#include "processing/ViewModelMap.h"
#include "tarsel/glint/Geometry.h"
#include "tarsel/glint/components/Label.h"
#include "tarsel/glint/components/testing/XvfbServer.h"

namespace loadwhilebusy {

using namespace std::chrono_literals;
namespace gc = gwl::gui::components;
using gridwell::host::HostedEffect;
using Clock = std::chrono::steady_clock;

/// Longest a host call may take, whatever the GUI thread does.
constexpr auto hostCallBound = 1s;

/// How long `call` took.
Clock::duration timed(const std::function<void()>& call) {
    const auto start = Clock::now();
    call();
    return Clock::now() - start;
}

double milliseconds(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

/// This process's own instance with its editor open in memory: what a chunk brings back.
class ChunkReader {
public:
    ChunkReader() { opened = rig.open() == 1; }
    bool ready() const { return opened; }
    gwl::gui::testkit::EditorRig& editorRig() { return rig; }

    /// The processors that the view of `chunk` shows; -1 when the chunk is refused, its view had to
    /// be rebuilt, or a processor of its map is not shown. `vertices` tells then what its graph
    /// holds.
    long processorsShown(const std::vector<char>& chunk) {
        lastVertices = 0;
        if (rig.host.setChunk(chunk) != static_cast<intptr_t>(chunk.size())) return -1;
        rig.screen.pump().advance(60ms);
        const auto view = rig.editor().getCurrentView();
        auto map = std::dynamic_pointer_cast<gwl::processing::ViewModelMap>(rig.host.plug().getViewModelMap());
        if (!view || !map || map->isClosed() || !gwl::gui::showsEveryProcessor(view, *map)) return -1;
        if (view->getStatusBar() && view->getStatusBar()->getLabel()->getText() == gwl::gui::rebuiltLayoutText)
            return -1;
        std::vector<std::shared_ptr<gwl::processing::ModelObject>> models;
        map->getModelObjects(models);
        const long inCircuit = std::count_if(models.begin(), models.end(), [](const auto& model) {
            return std::dynamic_pointer_cast<gwl::processing::IProcessor>(model) != nullptr;
        });
        long shown = 0;
        for (const auto& child : view->getContentPane()->getComponents())
            if (std::dynamic_pointer_cast<gc::GwlProcessorNode>(child.lock())) ++shown;
        if (const auto graph = rig.host.plug().getGraph()) lastVertices = graph->getNumVertices();
        return shown == inCircuit ? shown : -1;
    }
    /// The graph's vertices after the last `processorsShown`: a processor that went into the graph
    /// past the map shows here.
    std::uint64_t vertices() const { return lastVertices; }

private:
    gwl::gui::testkit::EditorRig rig;
    bool opened = false;
    std::uint64_t lastVertices = 0;
};

std::vector<char> bytesOf(const std::string& text) { return {text.begin(), text.end()}; }

/// The built plug-in, loaded as a DAW loads it, with a window of the host's for its editor.
class LoadWhileBusy : public ::testing::Test {
protected:
    void SetUp() override {
        if (!folder.available()) GTEST_SKIP() << "gridwellEffect.so is not built";
        if (!server.available()) GTEST_SKIP() << server.reason();
        ASSERT_TRUE(reader.ready());
        demonstration = bytesOf(gwl::gui::testkit::demonstrationChunk(reader.editorRig()));
        ASSERT_FALSE(demonstration.empty());
        ASSERT_EQ(reader.processorsShown(demonstration), 2);
        demonstrationVertices = reader.vertices();
        display = std::make_unique<gwl::gui::testkit::DisplayVariable>(server.name());
        window = gwl::gui::testkit::xvfb::createHostWindow(server, tarsel::glint::Rectangle(0, 0, 800, 600));
        std::string error;
        built = HostedEffect::load(folder.plugin().string(), error);
        ASSERT_TRUE(built) << error;
        built->start(44100.0f, 512);
    }

    void TearDown() override {
        folder.writeStartupScript("");
        // What the built plug-in's GUI thread still does ends before its display goes. An instance
        // the test closed itself stopped its scripts with it.
        if (built) {
            built->dispatch(effEditClose);
            built.reset();
            scriptEnded(10s);
        }
        std::this_thread::sleep_for(200ms);
        if (window) gwl::gui::testkit::xvfb::destroyHostWindow(server, window);
    }

    /// Lua that says that it started, keeps the GUI thread busy for `seconds` to `seconds` + 1 by
    /// the clock (whole seconds: the process's processor time would run fast while other threads
    /// work), then runs `after` and says that it ended.
    std::string stall(int seconds, const std::string& after = "") const {
        std::filesystem::remove(started());
        std::filesystem::remove(ended());
        return "io.open('" + started().string() + "', 'w'):close() local till = os.time() + " +
               std::to_string(seconds + 1) + " while os.time() < till do end " + after + " io.open('" +
               ended().string() + "', 'w'):close()";
    }
    std::filesystem::path started() const { return folder.scratch() / "stall-started"; }
    std::filesystem::path ended() const { return folder.scratch() / "stall-ended"; }
    bool scriptRuns() const { return !std::filesystem::exists(ended()); }
    /// Waits up to `most` for the stall to begin on the GUI thread; whether it did.
    bool stallBegan(Clock::duration most) const {
        const auto deadline = Clock::now() + most;
        while (!std::filesystem::exists(started()) && Clock::now() < deadline) std::this_thread::sleep_for(10ms);
        return std::filesystem::exists(started());
    }
    /// Waits up to `most` for the stall to end; whether it did.
    bool scriptEnded(Clock::duration most) const {
        const auto deadline = Clock::now() + most;
        while (scriptRuns() && Clock::now() < deadline) std::this_thread::sleep_for(20ms);
        return !scriptRuns();
    }

    void openEditor() { ASSERT_EQ(built->dispatch(effEditOpen, 0, 0, window), 1); }

    /// One host call timed, said on standard output for the figures.
    Clock::duration hostCall(const char* name, const std::function<void()>& call) {
        const Clock::duration took = timed(call);
        std::cout << name << " took " << milliseconds(took) << " ms" << std::endl;
        return took;
    }

    gwl::gui::testkit::OwnPluginFolder folder{"gw-load-while-busy"};
    tarsel::glint::components::testing::XvfbServer server;
    ChunkReader reader;
    std::vector<char> demonstration;
    std::uint64_t demonstrationVertices = 0;
    std::unique_ptr<gwl::gui::testkit::DisplayVariable> display;
    void* window = nullptr;
    std::unique_ptr<HostedEffect> built;
};

// The start-up script runs for seconds. The host saves, loads two circuits one after the other,
// saves again, asks for idle time and closes the editor meanwhile: each call returns within a
// second, each save brings its circuit back with a whole view, and the one after the loads holds
// the second load's circuit.
TEST_F(LoadWhileBusy, HostCallsReturnWithinASecondWhileTheStartupScriptRuns) {
    const std::vector<char> empty = built->getChunk();
    ASSERT_FALSE(empty.empty());
    ASSERT_EQ(reader.processorsShown(empty), 0);
    folder.writeStartupScript(stall(6));
    openEditor();
    ASSERT_TRUE(stallBegan(10s));

    intptr_t loaded = 0, loadedAgain = 0;
    std::vector<char> savedBefore, saved;
    EXPECT_LT(hostCall("effGetChunk", [&] { savedBefore = built->getChunk(); }), hostCallBound);
    EXPECT_LT(hostCall("effSetChunk", [&] { loaded = built->setChunk(empty); }), hostCallBound);
    EXPECT_LT(hostCall("effSetChunk", [&] { loadedAgain = built->setChunk(demonstration); }), hostCallBound);
    EXPECT_LT(hostCall("effGetChunk", [&] { saved = built->getChunk(); }), hostCallBound);
    EXPECT_LT(hostCall("effEditIdle", [&] { built->dispatch(effEditIdle); }), hostCallBound);
    EXPECT_LT(hostCall("effEditClose", [&] { built->dispatch(effEditClose); }), hostCallBound);
    ASSERT_TRUE(scriptRuns()) << "the machine is too slow for this test: the script ended meanwhile";
    EXPECT_EQ(reader.processorsShown(savedBefore), 0) << "the chunk saved before the loads, while the script ran";
    EXPECT_EQ(loaded, static_cast<intptr_t>(empty.size()));
    EXPECT_EQ(loadedAgain, static_cast<intptr_t>(demonstration.size()));
    EXPECT_EQ(reader.processorsShown(saved), 2) << "the chunk saved while the script ran";
    EXPECT_EQ(reader.vertices(), demonstrationVertices);

    // Once the script is over, the editor opens on the loaded circuit, and saves it whole.
    folder.writeStartupScript("");
    ASSERT_TRUE(scriptEnded(20s));
    openEditor();
    EXPECT_EQ(reader.processorsShown(built->getChunk()), 2) << "the chunk saved after the editor opened again";
    EXPECT_EQ(reader.vertices(), demonstrationVertices);

    // The host's close of the instance, while the script runs again. The editor closes first: the
    // start-up run its last opening scheduled must not find the new script.
    built->dispatch(effEditClose);
    folder.writeStartupScript(stall(3));
    openEditor();
    ASSERT_TRUE(stallBegan(10s));
    EXPECT_LT(hostCall("effClose", [&] { built.reset(); }), hostCallBound);
    EXPECT_TRUE(scriptRuns()) << "the script ended before the close: it did not test a busy GUI thread";
}

// A script timer of the view shown keeps the GUI thread busy while the host loads another circuit
// (the timer's own thread hands its work to the GUI thread, as scripts that touch the view do),
// then adds a processor through that view. The loaded circuit is one saved before any editor
// showed it, so its map takes pairs at once: an add that reached it would stay in it. The view is
// no view of the loaded circuit: the add reaches nothing, and the loaded circuit is saved as it
// was loaded, with its whole view.
TEST_F(LoadWhileBusy, TheViewBeforeALoadReachesNothingOfTheLoadedCircuit) {
    const std::vector<char> empty = built->getChunk();
    ASSERT_EQ(reader.processorsShown(empty), 0);
    const std::uint64_t emptyVertices = reader.vertices();
    // Once per script controller: the loaded view's own start-up run arms nothing.
    folder.writeStartupScript(R"(
if stallArmed then return end
stallArmed = true
function stallThenAdd()
    )" + stall(3, "pcall(function() gwl.view:add('internal.Volume') end)") +
                              R"(
end
function stallTick() gwl.runOnUIThread('stallThenAdd()') end
stallTimer = gwl.addTimer('stallTick', 100, 1)
stallTimer:start()
)");
    openEditor();
    ASSERT_TRUE(stallBegan(10s));  // the timer's call stalls the GUI thread
    intptr_t loaded = 0;
    EXPECT_LT(hostCall("effSetChunk", [&] { loaded = built->setChunk(empty); }), hostCallBound);
    EXPECT_EQ(loaded, static_cast<intptr_t>(empty.size()));
    ASSERT_TRUE(scriptRuns()) << "the machine is too slow for this test: the stall ended before the load";
    ASSERT_TRUE(scriptEnded(20s));
    std::this_thread::sleep_for(300ms);  // the loaded view is shown
    EXPECT_EQ(reader.processorsShown(built->getChunk()), 0) << "the late add went into the loaded circuit";
    EXPECT_EQ(reader.vertices(), emptyVertices) << "the late add went into the loaded graph";
}

}  // namespace loadwhilebusy
