// ctest-label: subsystem-6
// What a load does with any view text, through the host's effSetChunk into an instance whose
// editor is open and into one whose editor opens after: the view text is read as carefully as the
// model (a damaged count, length, class or pointer is refused within a second and a few megabytes),
// and a view that cannot be read is made again from the circuit, so that the musician sees every
// processor that plays, wired as it plays. The chunk is never refused for its view.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <random>
#include <cstddef>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "gui/ControllerMap.h"
#include "gui/GwlControl.h"
#include "gui/ViewStateReader.h"
#include "gui/components/GridwellEditor.h"
#include "gui/components/GwlCircuidView.h"
#include "gui/components/GwlConcreteConnection.h"
#include "gui/components/GwlConcreteProcessor.h"
#include "gui/components/GwlIO.h"
#include "gui/components/GwlStatusBar.h"
#include "gui/testing/AddedNodes.h"
#include "gui/testing/ChunkViewText.h"
#include "gui/testing/EditorRig.h"
#include "gui/testing/SavedCircuits.h"
#include "gui/testing/ViewTextDamage.h"
#include "processing/GridwellPlug.h"
#include "processing/IModelController.h"
#include "processing/ModelInterfaces.h"
#include "processing/NodeAdapter.h"
#include "processing/ViewModelMap.h"
#include "tarsel/com/testing/TestFiles.h"
#include "tarsel/glint/components/Label.h"

namespace viewtextload {

namespace gc = gwl::gui::components;
using gwl::gui::testkit::campaignCopies;
using gwl::gui::testkit::campaignSeed;
using gwl::gui::testkit::ChunkViewText;
using gwl::gui::testkit::demonstrationChunk;
using gwl::gui::testkit::EditorRig;
using gwl::gui::testkit::extraKilobytesAllowed;
using gwl::gui::testkit::loadSecondsAllowed;
using gwl::gui::testkit::mutant;
using gwl::gui::testkit::peakKilobytes;
using gwl::gui::testkit::processorSeconds;
using gwl::gui::testkit::tokensOf;
using gwl::gui::testkit::withToken;

std::vector<char> bytesOf(const std::string& text) { return {text.begin(), text.end()}; }

std::shared_ptr<gwl::processing::ViewModelMap> mapOf(EditorRig& rig) {
    return std::dynamic_pointer_cast<gwl::processing::ViewModelMap>(rig.host.plug().getViewModelMap());
}

/// The circuit components of the editor's view, of class C.
template <class C>
std::vector<std::shared_ptr<C>> shown(EditorRig& rig) {
    std::vector<std::shared_ptr<C>> found;
    const auto view = rig.editor().getCurrentView();
    if (!view) return found;
    for (const auto& child : view->getContentPane()->getComponents())
        if (auto typed = std::dynamic_pointer_cast<C>(child.lock())) found.push_back(typed);
    return found;
}

/// One load of `chunk` as the host makes it: the answer, how long it took, and how far the
/// process's peak memory grew.
struct Load {
    intptr_t answer = 0;
    double seconds = 0.0;
    long extraKilobytes = 0;
};

Load load(EditorRig& rig, const std::string& chunk) {
    const std::vector<char> bytes = bytesOf(chunk);
    const long peakBefore = peakKilobytes();
    const double start = processorSeconds(CLOCK_THREAD_CPUTIME_ID);
    Load made;
    made.answer = rig.host.setChunk(bytes);
    made.seconds = processorSeconds(CLOCK_THREAD_CPUTIME_ID) - start;
    made.extraKilobytes = peakKilobytes() - peakBefore;
    return made;
}

/// Every processor that the map knows and every processor of the graph has its node in the view.
void expectEveryProcessorShown(EditorRig& rig, std::size_t processors) {
    auto map = mapOf(rig);
    ASSERT_TRUE(map);
    ASSERT_TRUE(rig.editor().getCurrentView());
    EXPECT_FALSE(map->isClosed());
    EXPECT_TRUE(gwl::gui::showsEveryProcessor(rig.editor().getCurrentView(), *map));
    EXPECT_EQ(shown<gc::GwlProcessorNode>(rig).size(), processors);
}

/// The node of the graph that a pin's model object stands for.
const void* graphNodeOf(const std::shared_ptr<gwl::processing::ModelObject>& model) {
    auto pin = std::dynamic_pointer_cast<gwl::processing::NodeAdapter>(model);
    return pin ? pin->getNode().get() : nullptr;
}

/// IN, both volumes and OUT, each audio connection of the graph shown between the views of its
/// ends, no node on another, and the musician told that the layout was made again.
void expectDemonstrationShown(EditorRig& rig) {
    auto map = mapOf(rig);
    ASSERT_TRUE(map && !map->isClosed());
    const auto view = rig.editor().getCurrentView();
    ASSERT_TRUE(view);
    const auto model = gwl::gui::getControllerMap(view).first;
    for (const auto& end : {model->getEntryNode(), model->getExitNode()}) {
        auto pin = std::dynamic_pointer_cast<gc::GwlComponent>(map->getViewObject(end));
        ASSERT_TRUE(pin);
        EXPECT_EQ(pin->getFirstContainer<gc::GwlCircuidView>(), view);
    }
    const auto volumes = shown<gc::GwlConcreteProcessor<gc::processorTypes::Volume>>(rig);
    ASSERT_EQ(volumes.size(), 2u);
    const auto wires = shown<gc::GwlConcreteConnection<gc::connectionTypes::IO>>(rig);
    ASSERT_EQ(wires.size(), 3u);
    std::set<const void*> ends;
    for (const auto& wire : wires) {
        auto connection = std::dynamic_pointer_cast<gwl::processing::INodeConnection>(map->getModelObject(wire));
        ASSERT_TRUE(connection);
        // The view of each end shows the graph node that the connection joins.
        EXPECT_EQ(graphNodeOf(map->getModelObject(wire->getSource())), graphNodeOf(connection->getSource()));
        EXPECT_EQ(graphNodeOf(map->getModelObject(wire->getTarget())), graphNodeOf(connection->getDestination()));
        ends.insert(graphNodeOf(connection->getSource()));
        ends.insert(graphNodeOf(connection->getDestination()));
    }
    EXPECT_EQ(ends.count(graphNodeOf(model->getEntryNode())), 1u);
    EXPECT_EQ(ends.count(graphNodeOf(model->getExitNode())), 1u);
    EXPECT_EQ(ends.size(), 6u);  // entry, exit and the four pins of the volumes
    // No node, knob or end pin lies on another.
    std::vector<tarsel::glint::Rectangle> placed;
    std::vector<std::string> names;
    for (const auto& node : shown<gc::GwlNode>(rig)) {
        if (std::dynamic_pointer_cast<gc::GwlIO>(node) &&
            !std::dynamic_pointer_cast<gc::GwlConcreteIO<gc::ioTypes::Entry>>(node) &&
            !std::dynamic_pointer_cast<gc::GwlConcreteIO<gc::ioTypes::Exit>>(node))
            continue;  // a processor's pins lie on the circle around it
        placed.push_back(node->getBounds());
        names.push_back(node->getTypeId());
    }
    ASSERT_GE(placed.size(), 4u);
    for (std::size_t a = 0; a < placed.size(); ++a)
        for (std::size_t b = a + 1; b < placed.size(); ++b) {
            tarsel::glint::Rectangle overlap;
            const bool meet = tarsel::glint::intersect(placed[a], placed[b], overlap);
            EXPECT_FALSE(meet && overlap.width > 0 && overlap.height > 0)
                << names[a] << " and " << names[b] << " overlap: " << placed[a] << " and " << placed[b];
        }
    EXPECT_EQ(view->getStatusBar()->getLabel()->getText(), gwl::gui::rebuiltLayoutText);
}

TEST(ViewTextLoad, TheDemonstrationWithItsViewCutInHalfShowsEveryNodeWired) {
    EditorRig rig;
    ASSERT_EQ(rig.open(), 1);
    const std::string chunk = demonstrationChunk(rig);
    ASSERT_FALSE(chunk.empty());
    ChunkViewText parts;
    ASSERT_TRUE(gwl::gui::testkit::splitViewText(chunk, parts));
    const std::string cut = gwl::gui::testkit::chunkWithViewText(parts, parts.text.substr(0, parts.text.size() / 2));
    {
        SCOPED_TRACE("loaded into the open editor");
        EXPECT_EQ(load(rig, cut).answer, static_cast<intptr_t>(cut.size()));
        rig.settle();
        expectDemonstrationShown(rig);
    }
    {
        SCOPED_TRACE("loaded while closed, then opened");
        rig.close();
        EXPECT_EQ(load(rig, cut).answer, static_cast<intptr_t>(cut.size()));
        ASSERT_EQ(rig.open(), 1);
        rig.settle();
        expectDemonstrationShown(rig);
    }
    {
        SCOPED_TRACE("the rebuilt view saved and loaded again");
        const std::vector<char> again = rig.host.getChunk();
        rig.close();
        ASSERT_EQ(rig.host.setChunk(again), static_cast<intptr_t>(again.size()));
        ASSERT_EQ(rig.open(), 1);
        rig.settle();
        EXPECT_EQ(shown<gc::GwlConcreteProcessor<gc::processorTypes::Volume>>(rig).size(), 2u);
        EXPECT_EQ(shown<gc::GwlConcreteConnection<gc::connectionTypes::IO>>(rig).size(), 3u);
        // Read whole: nothing was rebuilt this time.
        EXPECT_NE(rig.editor().getCurrentView()->getStatusBar()->getLabel()->getText(), gwl::gui::rebuiltLayoutText);
    }
}

// ---- damage that crashed or ran away -----------------------------------------------------------------

/// The token number of the first string length of the view text: the number in front of the
/// first name of a component.
std::size_t firstNameLength(const std::string& text) {
    const auto tokens = tokensOf(text);
    for (std::size_t k = 0; k + 1 < tokens.size(); ++k) {
        const std::string token = text.substr(tokens[k].first, tokens[k].second);
        const std::string next = text.substr(tokens[k + 1].first, tokens[k + 1].second);
        if (k > 3 && !token.empty() && std::all_of(token.begin(), token.end(), ::isdigit) &&
            std::stoul(token) == next.size() && next.size() > 3 && std::isalpha(static_cast<unsigned char>(next[0])))
            return k + 1;
    }
    return 0;
}

struct Damage {
    std::string what;
    std::string viewText;
};

/// The damage that crashed the host or ran away with its memory, done to a view text.
std::vector<Damage> damagedCopies(const std::string& text) {
    const std::size_t nameLength = firstNameLength(text);
    std::vector<Damage> copies = {
        {"token 8 from 0 to 1", withToken(text, 8, "1")},
        {"the signature's length 4294967295", withToken(text, 1, "4294967295")},
        {"cut in half", text.substr(0, text.size() / 2)},
        {"cut before its last token", text.substr(0, tokensOf(text).back().first)},
        {"empty", ""},
    };
    for (const char* value : {"0", "1", "7", "-1", "4294967295"})
        copies.push_back({std::string("token 38 as ") + value, withToken(text, 38, value)});
    for (const char* value : {"2147483647", "18446744073709551615"})
        copies.push_back({std::string("a name's length as ") + value, withToken(text, nameLength, value)});
    return copies;
}

/// Loads every damaged copy of the view text of `chunk` into the rig's instance, with the editor
/// open and with the editor opened after the load.
void loadEveryDamagedCopy(EditorRig& rig, const std::string& chunk) {
    ChunkViewText parts;
    ASSERT_TRUE(gwl::gui::testkit::splitViewText(chunk, parts));
    const std::string& text = parts.text;
    ASSERT_GT(firstNameLength(text), 0u);
    // The circuit as it reads whole: what every damaged copy has to show.
    const std::string whole = gwl::gui::testkit::chunkWithViewText(parts, text);
    ASSERT_EQ(load(rig, whole).answer, static_cast<intptr_t>(whole.size()));
    const std::size_t processors = shown<gc::GwlProcessorNode>(rig).size();
    for (const Damage& damage : damagedCopies(text)) {
        if (damage.viewText == text) continue;  // the token held that value already
        SCOPED_TRACE(damage.what);
        const std::string damaged = gwl::gui::testkit::chunkWithViewText(parts, damage.viewText);
        for (const bool openFirst : {true, false}) {
            SCOPED_TRACE(openFirst ? "into the open editor" : "opened after the load");
            if (!openFirst) rig.close();
            const Load made = load(rig, damaged);
            EXPECT_EQ(made.answer, static_cast<intptr_t>(damaged.size()));
            if (!openFirst) {
                // The view is read when the editor opens.
                const double start = processorSeconds(CLOCK_THREAD_CPUTIME_ID);
                ASSERT_EQ(rig.open(), 1);
                EXPECT_LT(processorSeconds(CLOCK_THREAD_CPUTIME_ID) - start, loadSecondsAllowed);
            }
            EXPECT_LT(made.seconds, loadSecondsAllowed);
            EXPECT_LT(made.extraKilobytes, extraKilobytesAllowed);
            rig.settle();
            expectEveryProcessorShown(rig, processors);
        }
    }
}

/// With GRIDWELL_VIEW_SEEDS=<folder>: the chunk taken apart at its view text, as the view text's
/// fuzz target reads its seeds.
void writeSeed(const std::string& name, const std::string& chunk) {
    const char* folder = std::getenv("GRIDWELL_VIEW_SEEDS");
    if (!folder) return;
    ChunkViewText parts;
    ASSERT_TRUE(gwl::gui::testkit::splitViewText(chunk, parts));
    std::ofstream(std::string(folder) + "/" + name, std::ios::binary)
        << parts.before << '\x01' << parts.text << '\x01' << parts.after;
}

TEST(ViewTextLoad, DamageThatCrashedOrRanAwayIsRebuiltWithinASecondAndAFewMegabytes) {
    EditorRig rig;
    ASSERT_EQ(rig.open(), 1);
    const std::string demonstration = demonstrationChunk(rig);
    ASSERT_FALSE(demonstration.empty());
    writeSeed("demonstration", demonstration);
    {
        SCOPED_TRACE("the fuzz target's seed saved with the editor open");
        const std::vector<char> seed =
            tarsel::com::testing::fileBytes(GRIDWELL_SOURCE_DIR "/fuzz/corpus/fuzz_set_chunk/saved-with-editor-open");
        loadEveryDamagedCopy(rig, std::string(seed.begin(), seed.end()));
    }
    {
        SCOPED_TRACE("the demonstration");
        loadEveryDamagedCopy(rig, demonstration);
    }
}

// ---- the campaign --------------------------------------------------------------------------------------

struct CampaignTally {
    long loads = 0, refused = 0, slow = 0, unseen = 0;
    double slowest = 0.0;
    long mostExtraKilobytes = 0;
};

/// One load of a damaged copy, into the open editor or with the editor opened after.
void campaignLoad(EditorRig& rig, const std::string& chunk, bool openFirst, std::size_t processors,
                  CampaignTally& tally) {
    if (!openFirst) rig.close();
    ++tally.loads;
    Load made = load(rig, chunk);
    if (made.answer != static_cast<intptr_t>(chunk.size())) ++tally.refused;
    if (!openFirst) {
        const long peakBefore = peakKilobytes();
        const double start = processorSeconds(CLOCK_THREAD_CPUTIME_ID);
        rig.open();
        made.seconds += processorSeconds(CLOCK_THREAD_CPUTIME_ID) - start;
        made.extraKilobytes = std::max(made.extraKilobytes, peakKilobytes() - peakBefore);
    }
    if (made.seconds > loadSecondsAllowed) ++tally.slow;
    tally.slowest = std::max(tally.slowest, made.seconds);
    tally.mostExtraKilobytes = std::max(tally.mostExtraKilobytes, made.extraKilobytes);
    auto map = mapOf(rig);
    const auto view = rig.editor().getCurrentView();
    if (!view || !map || map->isClosed() || !gwl::gui::showsEveryProcessor(view, *map) ||
        shown<gc::GwlProcessorNode>(rig).size() != processors)
        ++tally.unseen;
}

TEST(ViewTextLoad, ACampaignOfDamagedViewTextsKeepsEveryCircuitInSight) {
    EditorRig rig;
    ASSERT_EQ(rig.open(), 1);
    std::vector<std::string> bases;
    bases.push_back(demonstrationChunk(rig));
    // A circuit of every built-in kind.
    const auto view = rig.editor().getCurrentView();
    for (const char* key : {"internal.Pan", "internal.InputStep", "internal.OutputStep", "internal.InputSwitch",
                            "internal.OutputSwitch", "internal.ADSRTrigger", "internal.PeakTracker",
                            "internal.MidiProcessor", "internal-private.DCTester", "interprocess.RemoteChReceiver"})
        ASSERT_TRUE(gwl::gui::testkit::addProcessorNode(view, key)) << key;
    const std::vector<char> everyKind = rig.host.getChunk();
    bases.emplace_back(everyKind.begin(), everyKind.end());
    writeSeed("every-built-in-kind", bases.back());
    // The same with a hosted plug-in and a Lua plug-in beside them.
    ASSERT_TRUE(gwl::gui::testkit::addPluginNode(view, "gain"));
    ASSERT_TRUE(gwl::gui::testkit::addScriptPluginNode(
        view, GRIDWELL_SOURCE_DIR "/processing/pluginTypes/tests/lua/keeps-data.lua"));
    const std::vector<char> withPlugins = rig.host.getChunk();
    bases.emplace_back(withPlugins.begin(), withPlugins.end());
    writeSeed("hosted-and-lua-plugins", bases.back());
    const std::size_t copies = campaignCopies(25);
    std::mt19937 random(campaignSeed());
    CampaignTally tally;
    for (const std::string& base : bases) {
        ASSERT_FALSE(base.empty());
        ChunkViewText parts;
        ASSERT_TRUE(gwl::gui::testkit::splitViewText(base, parts));
        ASSERT_EQ(load(rig, base).answer, static_cast<intptr_t>(base.size()));
        const std::size_t processors = shown<gc::GwlProcessorNode>(rig).size();
        ASSERT_GT(processors, 1u);
        for (std::size_t k = 0; k < copies; ++k) {
            const std::string chunk = gwl::gui::testkit::chunkWithViewText(parts, mutant(parts.text, random));
            for (const bool openFirst : {true, false}) campaignLoad(rig, chunk, openFirst, processors, tally);
        }
    }
    std::cout << "view text campaign: " << tally.loads << " loads, " << tally.refused << " refused, " << tally.slow
              << " over " << loadSecondsAllowed << " s (slowest " << tally.slowest << " s), most extra memory "
              << tally.mostExtraKilobytes << " kB, " << tally.unseen << " without a view of every processor"
              << std::endl;
    EXPECT_EQ(tally.refused, 0);
    EXPECT_EQ(tally.slow, 0);
    EXPECT_LT(tally.mostExtraKilobytes, extraKilobytesAllowed);
    EXPECT_EQ(tally.unseen, 0);
}

}  // namespace viewtextload
