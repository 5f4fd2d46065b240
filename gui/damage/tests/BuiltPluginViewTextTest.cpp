// ctest-label: subsystem-6
// The damaged view texts given to the plug-in as a host gives them: gridwellEffect.so loaded as a
// DAW loads it on a display, each damaged copy of a real view text (its trailer made again, so that
// the text is read) handed to its dispatcher's effSetChunk while the editor is open in the host's
// window, and again with the editor closed and opened (effEditOpen) after the load. No load is
// refused for its view text, none takes more than a second or 64 MB beyond the circuit's own, and
// the view that the built plug-in then shows holds the node of every processor: the chunk it saves
// with the editor open is read by this process's own instance, whole, with every processor shown.
//   GRIDWELL_DAMAGE_CAMPAIGN=<copies of each circuit> GRIDWELL_DAMAGE_SEED=<n>
//   GRIDWELL_DAMAGE_KEEP=<folder> keeps the slowest load's chunk, any slow or refused one, any
//   after which the editor did not open, any that lost a processor, and under a sanitizer the
//   first loads past one second.
// Skips without Xvfb or the plug-in.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "gui/ViewStateReader.h"
#include "gui/components/GridwellEditor.h"
#include "gui/components/GwlCircuidView.h"
#include "gui/components/GwlProcessorNode.h"
#include "gui/components/GwlStatusBar.h"
#include "gui/testing/ChunkViewText.h"
#include "gui/testing/DisplayVariable.h"
#include "gui/testing/EditorRig.h"
#include "gui/testing/OwnPluginFolder.h"
#include "gui/testing/SavedCircuits.h"
#include "gui/testing/ViewTextDamage.h"
#include "gui/testing/XvfbWindows.h"
#include "platform/host/HostedEffect.h"
#include "processing/GridwellPlug.h"
#include "processing/ViewModelMap.h"
#include "tarsel/com/testing/TestFiles.h"
#include "tarsel/glint/Geometry.h"
#include "tarsel/glint/components/Label.h"
#include "tarsel/glint/components/testing/XvfbServer.h"

namespace builtviewtext {

namespace gc = gwl::gui::components;
using gridwell::host::HostedEffect;
using gwl::gui::testkit::ChunkViewText;
using gwl::gui::testkit::EditorRig;
using gwl::gui::testkit::extraKilobytesAllowed;
using gwl::gui::testkit::loadSecondsAllowed;
using gwl::gui::testkit::peakKilobytes;
using gwl::gui::testkit::processorSeconds;

std::vector<char> bytesOf(const std::string& text) { return {text.begin(), text.end()}; }

/// This process's own instance, with its editor open in memory: it reads what the built plug-in
/// saved and says whether its view shows every processor.
class SavedViewCheck {
public:
    SavedViewCheck() { opened = rig.open() == 1; }
    bool ready() const { return opened; }
    EditorRig& editorRig() { return rig; }

    /// Whether `chunk` loads and its view (read or rebuilt) shows `processors`, each of them.
    bool loadsShowing(const std::vector<char>& chunk, long processors) {
        return shownAfterLoading(chunk, false) == processors;
    }

    /// The processors that the view of `chunk` shows, read or rebuilt; -1 when the chunk is refused
    /// or a processor of its circuit is not shown.
    long processorsOfCircuit(const std::vector<char>& chunk) { return shownAfterLoading(chunk, false); }

    /// The processors that the view of `chunk` shows when the chunk reads whole; -1 when the
    /// chunk is refused, its view text had to be rebuilt, or a processor of its circuit is not shown.
    long processorsShown(const std::vector<char>& chunk) {
        // Most damaged texts are rebuilt into the same layout, and the built plug-in saves the same
        // chunk for them: each one is read once.
        std::string key(chunk.begin(), chunk.end());
        if (const auto known = read.find(key); known != read.end()) return known->second;
        if (read.size() > 2000) read.clear();
        return read[std::move(key)] = shownAfterLoading(chunk, true);
    }

private:
    long shownAfterLoading(const std::vector<char>& chunk, bool wholeOnly) {
        if (rig.host.setChunk(chunk) != static_cast<intptr_t>(chunk.size())) return -1;
        // The editor's start-up work that the load queued runs now, as on a real GUI thread.
        rig.screen.pump().advance(std::chrono::milliseconds(60));
        const auto view = rig.editor().getCurrentView();
        auto map = std::dynamic_pointer_cast<gwl::processing::ViewModelMap>(rig.host.plug().getViewModelMap());
        if (!view || !map || map->isClosed() || !gwl::gui::showsEveryProcessor(view, *map)) return -1;
        if (wholeOnly && view->getStatusBar() &&
            view->getStatusBar()->getLabel()->getText() == gwl::gui::rebuiltLayoutText)
            return -1;
        return countShown(view);
    }

    static long countShown(const std::shared_ptr<gc::GwlCircuidView>& view) {
        long shown = 0;
        for (const auto& child : view->getContentPane()->getComponents())
            if (std::dynamic_pointer_cast<gc::GwlProcessorNode>(child.lock())) ++shown;
        return shown;
    }

    EditorRig rig;
    bool opened = false;
    std::unordered_map<std::string, long> read;
};

struct Tally {
    long mutants = 0, loads = 0, refused = 0, slow = 0, unseen = 0, notOpened = 0, busySaves = 0;
    // Loads past one second, of processor time and by the clock, whatever a sanitizer allows: the
    // figure a plain build is held to, read off a sanitizer's run too.
    long cpuOverASecond = 0, wallOverASecond = 0;
    double slowestWall = 0.0, slowestCpu = 0.0;
    long mostExtraKilobytes = 0;
    std::string slowestChunk;
};

void report(const char* what, const Tally& tally) {
    std::cout << what << ": " << tally.mutants << " mutants, " << tally.loads << " loads, " << tally.refused
              << " refused, " << tally.notOpened << " editors not opened, " << tally.slow << " over "
              << loadSecondsAllowed << " s of processor time (slowest " << tally.slowestCpu
              << " s, slowest by the clock " << tally.slowestWall << " s; over 1 s: " << tally.cpuOverASecond
              << " of processor time, " << tally.wallOverASecond << " by the clock), most extra memory "
              << tally.mostExtraKilobytes << " kB, " << tally.busySaves << " saves of an earlier view, " << tally.unseen
              << " without a view of every processor" << std::endl;
}

void keep(const std::string& name, const std::string& chunk) {
    if (const char* folder = std::getenv("GRIDWELL_DAMAGE_KEEP"))
        std::ofstream(std::string(folder) + "/" + name, std::ios::binary) << chunk;
}

/// The built plug-in, loaded as a DAW loads it, its editor open in a window of the host's.
class BuiltPluginViewText : public ::testing::Test {
protected:
    void SetUp() override {
        if (!folder.available()) GTEST_SKIP() << "gridwellEffect.so is not built";
        if (!server.available()) GTEST_SKIP() << server.reason();
        display = std::make_unique<gwl::gui::testkit::DisplayVariable>(server.name());
        window = gwl::gui::testkit::xvfb::createHostWindow(server, tarsel::glint::Rectangle(0, 0, 800, 600));
        std::string error;
        built = HostedEffect::load(folder.plugin().string(), error);
        ASSERT_TRUE(built) << error;
        built->start(44100.0f, 512);
        ASSERT_EQ(built->dispatch(effEditOpen, 0, 0, window), 1);
        ASSERT_TRUE(check.ready());
    }

    void TearDown() override {
        if (built) {
            built->dispatch(effEditClose);
            built.reset();
        }
        if (window) gwl::gui::testkit::xvfb::destroyHostWindow(server, window);
    }

    /// One load of `chunk` through the dispatcher, into the open editor or with the editor closed
    /// and opened after; then what the built plug-in saves is checked to show `processors`. The
    /// load lasts until that save returns: the editor shows and draws the view on its GUI thread
    /// after the load's answer, and the save waits for that thread, as the host's next call does.
    void load(const std::string& chunk, bool openFirst, long processors, Tally& tally) {
        const std::vector<char> bytes = bytesOf(chunk);
        if (!openFirst) built->dispatch(effEditClose);
        ++tally.loads;
        const long peakBefore = peakKilobytes();
        // The whole process's processor time: the built plug-in loads on a GUI thread of its own.
        const double cpuStart = processorSeconds(CLOCK_PROCESS_CPUTIME_ID);
        const auto wallStart = std::chrono::steady_clock::now();
        const bool refused = built->setChunk(bytes) != static_cast<intptr_t>(bytes.size());
        if (refused) ++tally.refused;
        const bool notOpened = !openFirst && built->dispatch(effEditOpen, 0, 0, window) != 1;
        if (notOpened) ++tally.notOpened;
        const std::vector<char> saved = built->getChunk();
        const double cpu = processorSeconds(CLOCK_PROCESS_CPUTIME_ID) - cpuStart;
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
        tally.mostExtraKilobytes = std::max(tally.mostExtraKilobytes, peakKilobytes() - peakBefore);
        const std::string before = std::exchange(previous, chunk);
        if (refused || notOpened || cpu > loadSecondsAllowed) {
            keep("slow-or-refused-" + std::to_string(tally.loads), chunk);
            keep("before-slow-or-refused-" + std::to_string(tally.loads), before);
        }
        if (cpu > loadSecondsAllowed) ++tally.slow;
        // Under a sanitizer the first few past a second are kept too, to be timed on a plain build.
        if (cpu > 1.0 && ++tally.cpuOverASecond <= 20 && cpu <= loadSecondsAllowed)
            keep("over-a-second-" + std::to_string(tally.loads), chunk);
        if (wall > 1.0) ++tally.wallOverASecond;
        tally.slowestCpu = std::max(tally.slowestCpu, cpu);
        if (wall > tally.slowestWall) {
            tally.slowestWall = wall;
            tally.slowestChunk = chunk;
        }
        if (check.processorsShown(saved) == processors) return;
        // A save that finds the GUI thread still busy does not wait for it: it stores the view the
        // editor wrote last (and says so), so the view is asked for again once the thread is free.
        ++tally.busySaves;
        std::this_thread::sleep_for(std::chrono::seconds(1));
        const std::vector<char> again = built->getChunk();
        if (check.processorsShown(again) != processors && ++tally.unseen <= 5) {
            keep("unseen-" + std::to_string(tally.loads), chunk);
            keep("before-unseen-" + std::to_string(tally.loads), before);
            // What the host would have stored: the save that found the editor busy, and the one after.
            keep("saved-busy-" + std::to_string(tally.loads), std::string(saved.begin(), saved.end()));
            keep("saved-after-" + std::to_string(tally.loads), std::string(again.begin(), again.end()));
        }
    }

    gwl::gui::testkit::OwnPluginFolder folder{"gw-built-view-text"};
    tarsel::glint::components::testing::XvfbServer server;
    std::unique_ptr<gwl::gui::testkit::DisplayVariable> display;
    void* window = nullptr;
    std::unique_ptr<HostedEffect> built;
    SavedViewCheck check;
    std::string previous;  // the chunk of the load before
};

TEST_F(BuiltPluginViewText, EveryDamagedViewTextKeepsTheCircuitInSightWithinASecond) {
    const auto circuits = gwl::gui::testkit::savedCircuits(check.editorRig());
    ASSERT_GE(circuits.size(), 5u);
    const std::size_t copies = gwl::gui::testkit::campaignCopies(8);
    std::mt19937 random(gwl::gui::testkit::campaignSeed());
    Tally tally;
    for (const auto& circuit : circuits) {
        SCOPED_TRACE(circuit.name);
        // The circuit as the built plug-in saves it with its editor open: what every damaged copy
        // has to show.
        const std::vector<char> whole = bytesOf(circuit.chunk);
        ASSERT_EQ(built->setChunk(whole), static_cast<intptr_t>(whole.size()));
        const std::vector<char> saved = built->getChunk();
        const long processors = check.processorsShown(saved);
        ASSERT_GE(processors, 0);  // the seed of the chunk fuzz target shows only the entry and the exit
        ChunkViewText parts;
        ASSERT_TRUE(gwl::gui::testkit::splitViewText(std::string(saved.begin(), saved.end()), parts));
        for (std::size_t k = 0; k < copies; ++k) {
            // A long campaign says how far it got now and then.
            if (++tally.mutants % 1000 == 0) report("so far", tally);
            const std::string chunk =
                gwl::gui::testkit::chunkWithViewText(parts, gwl::gui::testkit::mutant(parts.text, random));
            for (const bool openFirst : {true, false}) load(chunk, openFirst, processors, tally);
        }
    }
    keep("slowest", tally.slowestChunk);
    report("built plug-in's view text campaign", tally);
    EXPECT_EQ(tally.refused, 0);
    EXPECT_EQ(tally.notOpened, 0);
    EXPECT_EQ(tally.slow, 0);
    EXPECT_LT(tally.mostExtraKilobytes, extraKilobytesAllowed);
    EXPECT_EQ(tally.unseen, 0);
}

// One kept chunk from a file (GRIDWELL_DAMAGE_CHUNK=<file>), to look into one load the campaign
// found; GRIDWELL_DAMAGE_BEFORE=<file> names the chunk loaded before it, and GRIDWELL_DAMAGE_CAMPAIGN
// how many times the pair is loaded. Its circuit is the one this process's own instance shows for it.
TEST_F(BuiltPluginViewText, OneKeptChunkFromAFile) {
    const char* path = std::getenv("GRIDWELL_DAMAGE_CHUNK");
    if (!path) GTEST_SKIP() << "GRIDWELL_DAMAGE_CHUNK names no file";
    const std::string chunk = tarsel::com::testing::fileText(path);
    const long processors = check.processorsOfCircuit(bytesOf(chunk));
    ASSERT_GE(processors, 0) << "this process's own instance does not show the circuit of " << path;
    const char* beforePath = std::getenv("GRIDWELL_DAMAGE_BEFORE");
    const std::string before = beforePath ? tarsel::com::testing::fileText(beforePath) : std::string();
    Tally tally;
    for (std::size_t k = gwl::gui::testkit::campaignCopies(1); k > 0; --k) {
        ++tally.mutants;
        for (const bool openFirst : {true, false}) {
            if (!before.empty()) built->setChunk(bytesOf(before));
            load(chunk, openFirst, processors, tally);
        }
    }
    report(path, tally);
    EXPECT_EQ(tally.refused, 0);
    EXPECT_EQ(tally.notOpened, 0);
    EXPECT_EQ(tally.slow, 0);
    EXPECT_EQ(tally.unseen, 0);
}

// A save that finds the GUI thread busy does not wait for it and stores the view the editor wrote
// last. Right after a load that view and its map are those of the circuit before the load: saved
// with the new circuit, its knobs' models point at the old circuit, and the chunk can never be loaded
// again ("serialization failed:Hostinfo == NULL" under ThreadSanitizer's slow GUI thread). A load
// has to leave no stand-in of the circuit it replaced.
TEST_F(BuiltPluginViewText, ASaveWhileTheEditorIsBusyAfterALoadLoadsAgain) {
    const auto circuits = gwl::gui::testkit::savedCircuits(check.editorRig());
    const auto named = [&](const std::string& name) {
        for (const auto& circuit : circuits)
            if (circuit.name == name) return bytesOf(circuit.chunk);
        return std::vector<char>();
    };
    const std::vector<char> before = named("hosted-and-lua-plugins"), whole = named("demonstration");
    ASSERT_FALSE(before.empty());
    ASSERT_FALSE(whole.empty());
    // The loaded view read whole, and one that cannot be read and is rebuilt from the circuit.
    ChunkViewText parts;
    ASSERT_TRUE(gwl::gui::testkit::splitViewText(std::string(whole.begin(), whole.end()), parts));
    const std::vector<char> unreadable =
        bytesOf(gwl::gui::testkit::chunkWithViewText(parts, parts.text.substr(0, parts.text.size() / 2)));
    for (const bool readsWhole : {true, false}) {
        SCOPED_TRACE(readsWhole ? "a view read whole" : "a view rebuilt from the circuit");
        const std::vector<char>& after = readsWhole ? whole : unreadable;
        ASSERT_EQ(built->setChunk(before), static_cast<intptr_t>(before.size()));
        ASSERT_FALSE(built->getChunk().empty());  // the editor writes this circuit's view
        // The editor's start-up script, run for every view it is given, keeps the GUI thread busy.
        folder.writeStartupScript("local till = os.clock() + 3 while os.clock() < till do end");
        ASSERT_EQ(built->setChunk(after), static_cast<intptr_t>(after.size()));
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const std::vector<char> saved = built->getChunk();
        folder.writeStartupScript("");
        std::this_thread::sleep_for(std::chrono::seconds(4));
        // A view rebuilt on loading is not saved whole until the editor has written it.
        if (readsWhole)
            EXPECT_TRUE(check.loadsShowing(saved, 2)) << "the chunk saved while the editor was busy";
        else
            EXPECT_EQ(check.processorsOfCircuit(saved), 2) << "the chunk saved while the editor was busy";
    }
}

}  // namespace builtviewtext
