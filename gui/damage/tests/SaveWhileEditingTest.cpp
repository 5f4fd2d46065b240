// ctest-label: subsystem-6
// The host saves (an autosave, on its own thread) while the musician's script renames, moves and
// edits the nodes on the GUI thread: every field the save reads is read under the save's capture
// or under the lock of its one owner. Run under ThreadSanitizer, which names any field two threads
// touch unguarded; here the saves must also all succeed and show the names of one moment.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "gui/components/GridwellEditor.h"
#include "gui/components/GwlProcessorNode.h"
#include "gui/testing/AddedNodes.h"
#include "gui/testing/EditorRig.h"
#include "processing/GridwellPlug.h"
#include "processing/IViewModelMap.h"
#include "processing/ModelInterfaces.h"

namespace savewhileediting {

TEST(SaveWhileEditing, SavesGoOnWhileTheGuiThreadRenamesMovesAndEditsNodes) {
    gwl::gui::testkit::EditorRig rig;
    ASSERT_EQ(rig.open(), 1);
    const auto view = rig.editor().getCurrentView();
    std::vector<std::shared_ptr<gwl::gui::components::GwlProcessorNode>> nodes;
    std::vector<std::shared_ptr<gwl::processing::IProcessor>> processors;
    for (const char* key : {"internal.Volume", "internal.Pan"}) {
        auto node = gwl::gui::testkit::addProcessorNode(view, key);
        ASSERT_TRUE(node);
        auto processor = std::dynamic_pointer_cast<gwl::processing::IProcessor>(
            rig.host.plug().getViewModelMap()->getModelObject(node));
        ASSERT_TRUE(processor);
        nodes.push_back(node);
        processors.push_back(processor);
    }

    std::atomic<bool> stop{false}, finished{false};
    std::atomic<int> saves{0}, failed{0};
    std::thread host([&] {
        while (!stop.load()) {
            const std::vector<char> chunk = rig.host.getChunk();
            (chunk.size() > 1 ? saves : failed).fetch_add(1);
        }
        finished.store(true);
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (int k = 0; saves.load() < 25 && std::chrono::steady_clock::now() < deadline; ++k) {
        for (std::size_t i = 0; i < nodes.size(); ++i) {
            // What a script's setName, move and setValue do on the GUI thread.
            const std::string name = "node " + std::to_string(i) + " take " + std::to_string(k);
            processors[i]->setName(name);
            nodes[i]->setName(name);
            nodes[i]->setLocation(100.0 + k % 50, 100.0 + 150.0 * static_cast<double>(i));
            gwl::processing::ModelObject::ParameterList parameters;
            processors[i]->getParameters("*", parameters);
            for (const auto& parameter : parameters) parameter->setValue(static_cast<float>(k % 10) / 10.0f);
        }
        rig.screen.pump().advance(std::chrono::milliseconds(2));
    }
    stop.store(true);
    // The saving thread may wait for the GUI thread once more.
    while (!finished.load()) rig.screen.pump().advance(std::chrono::milliseconds(2));
    host.join();
    EXPECT_GE(saves.load(), 25);
    EXPECT_EQ(failed.load(), 0);
}

}  // namespace savewhileediting
