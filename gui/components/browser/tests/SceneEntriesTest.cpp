// ctest-label: subsystem-22
// "Main Scene" of the scene browser on a running instance: what the circuit held before it was
// first selected is listed then, what is added later at once; a removed node loses its entry and
// its details; a built-in processor shows its parameters at once (groups other than "." as
// folders, no "presets"); a hosted plug-in's entry is empty until selected, then shows its
// parameters and "presets"; an operator added to a parameter connection moves its entry to the end
// with its details read anew; knobs go under "Parameter" and nodes under "Plugins" after the fixed
// entries; an added input rebuilds the details; pins, audio connections and the entry and exit get
// no entry.
#include <gtest/gtest.h>

#include <algorithm>
#include <list>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "gui/GwlComponentFactory.h"
#include "gui/GwlControl.h"
#include "gui/components/GwlCircuidView.h"
#include "gui/components/GwlConcreteConnection.h"
#include "gui/components/GwlConcreteProcessor.h"
#include "gui/components/GwlIO.h"
#include "gui/components/GwlParameter.h"
#include "gui/components/GwlProcessorNode.h"
#include "gui/components/browser/testing/BrowserCtrlRig.h"
#include "gui/testing/AddedNodes.h"
#include "processing/IViewModelMap.h"
#include "processing/ModelInterfaces.h"
#include "processing/pluginTypes/PluginInfo.h"
#include "processing/testing/HostingTestKit.h"

namespace {

using gwl::gui::GwlControl;
using gwl::gui::components::BrowserComponent;
using gwl::gui::components::GwlComponent;
using gwl::gui::components::GwlProcessorNode;
using SceneNames = std::vector<std::string>;

// Compares the browser's tree with the circuit view and the view-model map behind it. Expected
// names come mostly from the model at run time, so a processor that gains a parameter does not
// break a test by that alone. Nodes of the tree are handles: tests keep one across a change and
// compare it afterwards to tell an entry that was made anew from one that stayed. Nothing is
// listed until "Main Scene" is selected, so each test makes that selection itself.
class SceneEntries : public ::testing::Test, public gwl::gui::testkit::BrowserCtrlRig {
protected:
    std::shared_ptr<gwl::gui::IGwlControl> control() { return GwlControl::instance(rig.view); }
    std::shared_ptr<GwlProcessorNode> addedProcessor(const std::string& type) {
        return gwl::gui::testkit::addProcessorNode(rig.view, type);
    }
    std::shared_ptr<GwlProcessorNode> addedPlugin(const std::string& kind) {
        return gwl::gui::testkit::addPluginNode(rig.view, kind);
    }
    /// The knobs the controller put into the circuit, in pane order.
    std::vector<std::shared_ptr<GwlComponent>> knobs() const {
        // The pane hands out weak references. One that has expired, or that points to something
        // other than a parameter, casts to null and is skipped, and the order of the rest is kept
        // because tests index into the result.
        std::vector<std::shared_ptr<GwlComponent>> found;
        for (const auto& weak : rig.view->getContentPane()->getComponents())
            if (auto knob = std::dynamic_pointer_cast<gwl::gui::components::GwlParameter>(weak.lock()))
                found.push_back(knob);
        return found;
    }
    /// The scene entries under a category, after its fixed entries.
    SceneNames sceneNames(BrowserComponent::Node category, std::size_t fixed) const {
        SceneNames names = childNames(category);
        // The fixed entries come first, so they are cut from the front: with fixed = 3, the names
        // Add Plugin, Internal, History, Volume leave just Volume. The clamp keeps the range
        // inside the vector when a category has fewer children than that, and the result is then
        // empty.
        names.erase(names.begin(), names.begin() + static_cast<std::ptrdiff_t>(std::min(fixed, names.size())));
        return names;
    }
    // The counts 3 and 2 are the entries that stand in the category before any scene entry: Add
    // Plugin, Internal and History here, Add Parameter and Connections for the knobs. A new fixed
    // entry changes these counts, and also the literal totals in the first test.
    SceneNames plugins() const { return sceneNames(ctrl->getPluginsNode(), 3); }
    SceneNames parameters() const { return sceneNames(ctrl->getParameterNode(), 2); }
    SceneNames connections() const { return sceneNames(ctrl->getParameterConnectionsNode(), 0); }
    /// The entry of a component under a category.
    BrowserComponent::Node entryOf(BrowserComponent::Node category, const std::shared_ptr<GwlComponent>& component) {
        std::vector<BrowserComponent::Node> children;
        columns->getChildren(category, children);
        // Matched by the object behind the entry and not by its name, so two nodes with equal
        // names are still told apart.
        for (auto child : children)
            if (columns->getNodeValue(child).object.lock() == component) return child;
        // This failure does not end the test. The category is returned so that the caller goes on
        // with a valid node, and its later expectations may fail as a consequence.
        ADD_FAILURE() << "no entry of " << component->getName();
        return category;
    }
    // The component must already be known to the map: parameterNames and the tests use the result
    // without a null check.
    std::shared_ptr<gwl::processing::ModelObject> modelOf(const std::shared_ptr<GwlComponent>& component) {
        return rig.map()->getModelObject(component);
    }
    /// The names of a model object's parameters of one group.
    SceneNames parameterNames(const std::shared_ptr<GwlComponent>& component, const std::string& group) {
        gwl::processing::ModelObject::ParameterList list;
        // The order in which the model delivers the parameters is kept, because the tests compare
        // whole lists and so check the order of the rows too.
        modelOf(component)->getParameters(group, list);
        SceneNames names;
        for (const auto& p : list) names.push_back(p->getName());
        return names;
    }
};

TEST_F(SceneEntries, BeforeAndAfterMainSceneIsSelectedAndARemoval) {
    // Added before the selection on purpose: the entry can then come only from reading the circuit
    // as it stands, while the Pan added later must arrive through the circuit's events.
    auto before = addedProcessor("internal.Volume");
    ASSERT_TRUE(before);
    EXPECT_TRUE(plugins().empty()) << "nothing is followed before the scene is listed";
    EXPECT_FALSE(ctrl->isSceneFilled());
    ASSERT_TRUE(select(0, "Main Scene"));
    EXPECT_TRUE(ctrl->isSceneFilled());
    EXPECT_EQ(plugins(), SceneNames{before->getName()}) << "listed after Add Plugin, Internal and History";
    // Only the numbers are compared, entries under the category against knobs on the pane, so the
    // test does not depend on how many knobs a processor brings.
    const std::size_t knobsBefore = parameters().size();
    EXPECT_EQ(knobsBefore, knobs().size()) << "the volume's knob is listed after Add Parameter and Connections";
    EXPECT_EQ(childNames(ctrl->getPluginsNode())[0], "Add Plugin");

    auto after = addedProcessor("internal.Pan");
    ASSERT_TRUE(after);
    EXPECT_EQ(plugins(), (SceneNames{before->getName(), after->getName()})) << "listed at once";
    EXPECT_EQ(parameters().size(), knobs().size());
    // Selecting in column 1 fills column 2, which is the list read next. Its five rows are the
    // three fixed entries, the Volume and the Pan.
    ASSERT_TRUE(select(1, "Plugins"));
    auto list = columns->getColumnView()->getList(2);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->size(), 5) << "the column shows them";

    // The row follows the node's name.
    const auto entry = entryOf(ctrl->getPluginsNode(), after);
    EXPECT_EQ(columns->getNodeValue(entry).objectId.empty(), false);

    const auto volumeEntry = entryOf(ctrl->getPluginsNode(), before);
    // Checked before the removal, so that what is removed is an entry with details below it and
    // not an empty one.
    ASSERT_FALSE(childNames(volumeEntry).empty()) << "a built-in processor's parameters at once";
    control()->removeComponents(rig.view, before);
    EXPECT_EQ(plugins(), SceneNames{after->getName()});
    // Counted on the tree itself, since plugins() cuts the fixed entries away: three fixed ones
    // and the Pan make four.
    EXPECT_EQ(columns->getNumChildren(ctrl->getPluginsNode()), 4);
}

TEST_F(SceneEntries, ABuiltInProcessorListsItsGroupsAndNoPresets) {
    ASSERT_TRUE(select(0, "Main Scene"));
    // Added after the scene is listed and never selected, so its details must be there without a
    // click.
    auto peak = addedProcessor("internal.PeakTracker");
    ASSERT_TRUE(peak);
    const auto entry = entryOf(ctrl->getPluginsNode(), peak);
    std::set<std::string> groups;
    modelOf(peak)->getParameterGroups(groups);
    // With "." alone the folder checks below would pass without having looked at a folder.
    ASSERT_GT(groups.size(), 1u) << "a processor with more groups than \".\"";
    SceneNames expected;
    // The parameters of "." come first wherever "." would sort, and the set then yields the other
    // groups in byte order. With parameters p and q in "." and the groups A and B, the expected
    // rows are p, q, A, B.
    if (groups.count(".")) expected = parameterNames(peak, ".");
    for (const std::string& group : groups)
        if (group != ".") expected.push_back(group);
    EXPECT_EQ(childNames(entry), expected) << "\".\" directly, the other groups as folders in byte order";
    for (const std::string& group : groups) {
        if (group == ".") continue;
        const auto folder = childNamed(entry, group);
        EXPECT_EQ(columns->getNodeValue(folder).kind, "folder");
        EXPECT_EQ(childNames(folder), parameterNames(peak, group));
        std::vector<BrowserComponent::Node> rows;
        columns->getChildren(folder, rows);
        for (auto row : rows) {
            EXPECT_EQ(columns->getNodeValue(row).kind, "parameter");
            EXPECT_TRUE(columns->getNodeValue(row).action) << "adds a knob";
        }
    }
    // Looks at the expected list, which the comparison above ties to the rows in the tree.
    EXPECT_EQ(std::count(expected.begin(), expected.end(), "presets"), 0);
}

TEST_F(SceneEntries, APluginsEntryIsEmptyUntilSelectedThenParametersAndPresets) {
    ASSERT_TRUE(select(0, "Main Scene"));
    auto gain = addedPlugin("gain");
    ASSERT_TRUE(gain);
    const auto entry = entryOf(ctrl->getPluginsNode(), gain);
    EXPECT_EQ(columns->getNodeValue(entry).kind, "folder");
    EXPECT_TRUE(childNames(entry).empty()) << "nothing read before it is selected";
    // The details are read when the entry itself is selected, and its row exists only in the
    // column that "Plugins" opens, so both selections are needed in this order.
    ASSERT_TRUE(select(1, "Plugins"));
    ASSERT_TRUE(select(2, gain->getName()));
    // The parameters of ".", then the plug-in's other groups as folders in byte order, then
    // "presets".
    SceneNames expected = parameterNames(gain, ".");
    std::set<std::string> groups;
    modelOf(gain)->getParameterGroups(groups);
    for (const std::string& group : groups)
        if (group != ".") expected.push_back(group);
    // Appended after the loop, not sorted in: "presets" stays last even if a group's name would
    // sort behind it.
    expected.push_back("presets");
    EXPECT_EQ(childNames(entry), expected);
    const auto presets = childNamed(entry, "presets");
    auto processor = std::dynamic_pointer_cast<gwl::processing::IProcessor>(modelOf(gain));
    ASSERT_TRUE(processor);
    ASSERT_EQ(columns->getNumChildren(presets), processor->getNumPrograms());
    EXPECT_EQ(childNames(presets)[0], processor->getProgramName(0));
    // Selected again: read once.
    ASSERT_TRUE(select(2, gain->getName()));
    // A second reading that appended to the entry would show the names twice here.
    EXPECT_EQ(childNames(entry), expected);
}

TEST_F(SceneEntries, AnOperatorMovesItsConnectionsEntryToTheEnd) {
    ASSERT_TRUE(select(0, "Main Scene"));
    ASSERT_TRUE(addedProcessor("internal.Volume"));
    ASSERT_TRUE(addedProcessor("internal.Pan"));
    ASSERT_TRUE(addedProcessor("internal.InputSwitch"));
    auto all = knobs();
    // Three knobs are needed for two connections: 0 to 1 and 1 to 2.
    ASSERT_GE(all.size(), 3u);
    auto first = control()->connect(rig.view, all[0], all[1]);
    auto second = control()->connect(rig.view, all[1], all[2]);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(connections(), (SceneNames{first->getName(), second->getName()}));
    const auto firstEntry = entryOf(ctrl->getParameterConnectionsNode(), first);
    EXPECT_EQ(childNames(firstEntry), parameterNames(first, "."));

    control()->addOperator(rig.view, first, "Offset Operator");
    EXPECT_EQ(connections(), (SceneNames{second->getName(), first->getName()})) << "moved to the end";
    const auto moved = entryOf(ctrl->getParameterConnectionsNode(), first);
    // The old handle is only compared, never read again, since its entry is gone from the tree.
    EXPECT_NE(moved, firstEntry) << "made anew";
    std::set<std::string> groups;
    modelOf(first)->getParameterGroups(groups);
    std::size_t shown = 0;
    // The parameters of "." stand directly in the entry and count one by one, while another group
    // counts as one folder whatever it holds: two parameters in "." and one more group give three
    // rows.
    for (const std::string& group : groups) shown += group == "." ? parameterNames(first, ".").size() : 1;
    EXPECT_EQ(childNames(moved).size(), shown) << "the operator's parameters read anew";

    // Removing the connection removes its entry; its key is free again.
    control()->removeComponents(rig.view, first);
    EXPECT_EQ(connections(), SceneNames{second->getName()});
}

TEST_F(SceneEntries, AnAddedInputRebuildsTheDetails) {
    ASSERT_TRUE(select(0, "Main Scene"));
    auto node = addedProcessor("internal.InputSwitch");
    ASSERT_TRUE(node);
    auto processor = std::dynamic_pointer_cast<gwl::processing::IProcessor>(modelOf(node));
    ASSERT_TRUE(processor && processor->canAddInput());
    const auto entry = entryOf(ctrl->getPluginsNode(), node);
    std::vector<BrowserComponent::Node> before;
    // The handles are kept, not the names: rebuilt details may carry the same names, and only a
    // new handle shows that they were made again.
    columns->getChildren(entry, before);
    const std::size_t pluginsBefore = plugins().size();
    const std::size_t parametersBefore = parameters().size();
    ASSERT_TRUE(control()->addInput(rig.view, node, false)) << "a pin: no scene entry";
    std::vector<BrowserComponent::Node> after;
    columns->getChildren(entry, after);
    ASSERT_FALSE(after.empty());
    EXPECT_NE(after.front(), before.front()) << "the details were made anew";
    EXPECT_EQ(childNames(entry).size(), after.size());
    EXPECT_EQ(plugins().size(), pluginsBefore);
    EXPECT_EQ(parameters().size(), parametersBefore);
}

TEST_F(SceneEntries, PinsAudioConnectionsEntryAndExitGetNoEntry) {
    ASSERT_TRUE(select(0, "Main Scene"));
    auto ends = control()->createEntryAndExit(rig.view);
    auto volume = addedProcessor("internal.Volume");
    ASSERT_TRUE(volume && ends.first && ends.second);
    // Taken after the volume is added, so its node and its knob are in both lists and only the
    // wiring could change them.
    const SceneNames pluginsBefore = plugins();
    const SceneNames parametersBefore = parameters();
    auto in = control()->connect(rig.view, ends.first, volume->getInput(0));
    auto out = control()->connect(rig.view, volume->getOutput(0), ends.second);
    ASSERT_TRUE(in && out);
    EXPECT_EQ(plugins(), pluginsBefore);
    EXPECT_EQ(parameters(), parametersBefore);
    EXPECT_TRUE(connections().empty()) << "audio connections are not parameter connections";
}

TEST_F(SceneEntries, TheControllersEndStopsTheFollowing) {
    ASSERT_TRUE(select(0, "Main Scene"));
    auto volume = addedProcessor("internal.Volume");
    ASSERT_TRUE(volume);
    std::weak_ptr<gwl::gui::components::GwlMainBrowserCtrl> weak = ctrl;
    // The window and the fixture each hold the controller, so both must let go. If it then still
    // lived, something else, such as a listener on the circuit, would be owning it.
    window->setController(nullptr);
    ctrl.reset();
    EXPECT_TRUE(weak.expired());
    // The circuit's events and the node's removal reach no controller.
    EXPECT_TRUE(addedProcessor("internal.Pan"));
    // The volume had an entry in the tree of the controller that is gone, so its removal also
    // exercises what was connected for that entry.
    control()->removeComponents(rig.view, volume);
}

}  // namespace
