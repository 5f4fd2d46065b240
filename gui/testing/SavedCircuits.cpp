#include "gui/testing/SavedCircuits.h"

#include <filesystem>
#include <iostream>
#include <memory>
#include <vector>

#include "gui/GwlControl.h"
#include "gui/components/GwlCircuidView.h"
#include "gui/components/GwlIO.h"
#include "gui/components/GwlProcessorNode.h"
#include "gui/components/GwlSelection.h"
#include "gui/components/ui/GwlSelectionUI.h"
#include "gui/testing/AddedNodes.h"
#include "gui/testing/EditorRig.h"
#include "tarsel/com/testing/TestFiles.h"

namespace gwl::gui::testkit {

namespace {

namespace gc = gwl::gui::components;
using NodePtr = std::shared_ptr<gc::GwlProcessorNode>;

const char* const debianEq = "/usr/lib/vst/3BandEQ-vst.so";
const char* const luaPlugin = GRIDWELL_SOURCE_DIR "/processing/pluginTypes/tests/lua/keeps-data.lua";

std::string chunkOf(EditorRig& rig) {
    const std::vector<char> chunk = rig.host.getChunk();
    return {chunk.begin(), chunk.end()};
}

/// The first component of class C that the view shows.
template <class C>
std::shared_ptr<C> shownOne(const IGwlControl::ViewPtr& view) {
    for (const auto& child : view->getContentPane()->getComponents())
        if (auto typed = std::dynamic_pointer_cast<C>(child.lock())) return typed;
    return nullptr;
}

/// Wires entry → each node's first input, its first output → the next node … → exit, as the
/// musician drags the wires between the pins shown; nodes without audio pins are left out of the
/// chain. False when a connection is refused.
bool wiredInAChain(EditorRig& rig, const std::vector<NodePtr>& nodes) {
    const auto view = rig.editor().getCurrentView();
    std::shared_ptr<gc::GwlComponent> from = shownOne<gc::GwlConcreteIO<gc::ioTypes::Entry>>(view);
    const std::shared_ptr<gc::GwlComponent> exit = shownOne<gc::GwlConcreteIO<gc::ioTypes::Exit>>(view);
    if (!from || !exit) return false;
    auto control = GwlControl::instance(view);
    for (const NodePtr& node : nodes) {
        if (!node) return false;
        if (node->getInputs().empty() || node->getOutputs().empty()) continue;
        if (!control->connect(view, from, node->getInput(0))) return false;
        from = node->getOutput(0);
    }
    return control->connect(view, from, exit) != nullptr;
}

/// The nodes of `keys` (built-in kinds or plug-ins as the browser names them) in a chain.
std::string chainChunk(EditorRig& rig, const std::vector<std::string>& keys) {
    std::vector<NodePtr> nodes;
    for (const std::string& key : keys) nodes.push_back(addProcessorNode(rig.editor().getCurrentView(), key));
    return wiredInAChain(rig, nodes) ? chunkOf(rig) : std::string();
}

std::string luaPluginChunk(EditorRig& rig) {
    return wiredInAChain(rig, {addScriptPluginNode(rig.editor().getCurrentView(), luaPlugin)}) ? chunkOf(rig)
                                                                                               : std::string();
}

/// A volume and a pan in a chain, packed as the selection's menu packs them.
std::string packetChunk(EditorRig& rig) {
    const auto view = rig.editor().getCurrentView();
    const std::vector<NodePtr> nodes = {addProcessorNode(view, "internal.Volume"),
                                        addProcessorNode(view, "internal.Pan")};
    if (!wiredInAChain(rig, nodes)) return {};
    gc::GwlSelection::SelectedList members(nodes.begin(), nodes.end());
    if (!gc::ui::GwlSelectionUI::makePacket(view, members)) return {};
    return chunkOf(rig);
}

/// Every built-in kind, a hosted fixture plug-in and a Lua plug-in.
std::string hostedAndLuaChunk(EditorRig& rig) {
    const auto view = rig.editor().getCurrentView();
    std::vector<NodePtr> nodes;
    for (const char* key :
         {"internal.Volume", "internal.Pan", "internal.InputStep", "internal.OutputStep", "internal.InputSwitch",
          "internal.OutputSwitch", "internal.ADSRTrigger", "internal.PeakTracker", "internal.MidiProcessor",
          "internal-private.DCTester", "interprocess.RemoteChReceiver"})
        nodes.push_back(addProcessorNode(view, key));
    nodes.push_back(addPluginNode(view, "gain"));
    nodes.push_back(addScriptPluginNode(view, luaPlugin));
    for (const NodePtr& node : nodes)
        if (!node) return {};
    // The volume, the hosted plug-in and the Lua plug-in carry the audio.
    return wiredInAChain(rig, {nodes[0], nodes[nodes.size() - 2], nodes.back()}) ? chunkOf(rig) : std::string();
}

}  // namespace

std::string demonstrationChunk(EditorRig& rig) { return chainChunk(rig, {"internal.Volume", "internal.Volume"}); }

std::vector<SavedCircuit> savedCircuits(EditorRig& rig) {
    const std::vector<char> emptyCircuit = rig.host.getChunk();
    std::vector<SavedCircuit> made;
    const auto add = [&](const char* name, std::string chunk) {
        if (chunk.empty())
            std::cerr << "the saved circuit '" << name << "' could not be built; it is left out\n";
        else
            made.push_back({name, std::move(chunk)});
        rig.host.setChunk(emptyCircuit);
    };
    add("demonstration", demonstrationChunk(rig));
    if (std::filesystem::exists(debianEq))
        add("3band-eq", chainChunk(rig, {std::string("vst2x.Plugin('") + debianEq + "')"}));
    add("lua-plugin", luaPluginChunk(rig));
    add("packet", packetChunk(rig));
    add("hosted-and-lua-plugins", hostedAndLuaChunk(rig));
    const std::vector<char> seed =
        tarsel::com::testing::fileBytes(GRIDWELL_SOURCE_DIR "/fuzz/corpus/fuzz_set_chunk/saved-with-editor-open");
    add("saved-with-editor-open", std::string(seed.begin(), seed.end()));
    return made;
}

}  // namespace gwl::gui::testkit
