// ctest-label: subsystem-22
// The details browsers the circuit controller opens on a running instance: a node named Delay
// shows one entry, "Delay parameters", whose selection enables the add button and opens its
// parameters, and "add to scene" on it does nothing; a hosted plug-in lists "presets" after its
// parameters, a built-in processor none; groups become folders; a parameter connection lists the
// parameters of its operators; a rename keeps the entry and the title; two windows of one
// processor list their own entries.
#include <gtest/gtest.h>

#include <algorithm>
#include <list>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "gui/ControllerWindows.h"
#include "gui/GwlComponentFactory.h"
#include "gui/GwlControl.h"
#include "gui/components/GwlCircuidView.h"
#include "gui/components/GwlParameter.h"
#include "gui/components/GwlProcessorNode.h"
#include "gui/components/GwlStatusBar.h"
#include "gui/components/browser/GwlDetailsBrowserCtrl.h"
#include "gui/components/browser/GwlMainBrowser.h"
#include "gui/components/browser/testing/BrowserCtrlRig.h"
#include "gui/testing/AddedNodes.h"
#include "processing/IViewModelMap.h"
#include "processing/ModelInterfaces.h"
#include "processing/pluginTypes/PluginInfo.h"
#include "processing/testing/HostingTestKit.h"

namespace {

using namespace std::chrono_literals;
using gwl::gui::GwlControl;
using gwl::gui::components::BrowserComponent;
using gwl::gui::components::GwlComponent;
using gwl::gui::components::GwlConnectionBrowser;
using gwl::gui::components::GwlProcessorBrowser;
using gwl::gui::components::GwlProcessorNode;
using DetailNames = std::vector<std::string>;

// Opens details windows on nodes and connections of a live circuit and compares the tree they show
// with the parameters and groups the model reports. A test adds a node to rig.view, opens its
// window through details(), and reads the tree with theEntry and namesIn. The expected names come
// from parameterNames, which asks the model object that rig.map() holds for the same component.
// Windows have to be put in opened, because the destructor closes them from that list.
class DetailsBrowser : public ::testing::Test, public gwl::gui::testkit::BrowserCtrlRig {
protected:
    ~DetailsBrowser() override {
        // A destructor body runs before the base classes are destroyed, so the windows close while
        // the rig's view and screen still exist.
        for (const auto& w : opened) w->close();
    }
    std::shared_ptr<gwl::gui::IGwlControl> control() { return GwlControl::instance(rig.view); }
    std::shared_ptr<GwlProcessorNode> addedProcessor(const std::string& type) {
        return gwl::gui::testkit::addProcessorNode(rig.view, type);
    }
    std::shared_ptr<GwlProcessorNode> addedPlugin(const std::string& kind) {
        return gwl::gui::testkit::addPluginNode(rig.view, kind);
    }
    std::shared_ptr<GwlProcessorBrowser> details(const std::shared_ptr<GwlProcessorNode>& node) {
        auto made = gwl::gui::controllerWindows::openProcessorDetailsWindow(rig.view, node);
        // A null window goes back to the caller unrecorded, since the destructor calls close on
        // whatever opened holds.
        if (!made) return made;
        opened.push_back(made);
        screen.advance(100ms);  // the native window shows
        made->validate();
        return made;
    }
    /// The names under a node of a details window's tree.
    static DetailNames namesIn(const std::shared_ptr<BrowserComponent>& tree, BrowserComponent::Node node) {
        std::vector<BrowserComponent::Node> children;
        tree->getChildren(node, children);
        DetailNames names;
        for (auto child : children) names.push_back(tree->getNodeValue(child).name);
        return names;
    }
    /// The one entry of a details window's first column.
    static BrowserComponent::Node theEntry(const std::shared_ptr<BrowserComponent>& tree) {
        std::vector<BrowserComponent::Node> children;
        tree->getChildren(tree->getRootNode(), children);
        // The ASSERT macros need a function returning void, so a wrong count is recorded here and
        // the test goes on. With no child the root stands in as a valid node.
        EXPECT_EQ(children.size(), 1u);
        return children.empty() ? tree->getRootNode() : children[0];
    }
    // Names come in the order the model lists them, and the tests expect the rows in that order
    // too. The group "." holds the parameters that stand directly under the entry; other groups
    // become folders. The component must already have a model object in the map.
    DetailNames parameterNames(const std::shared_ptr<GwlComponent>& component, const std::string& group) {
        gwl::processing::ModelObject::ParameterList list;
        rig.map()->getModelObject(component)->getParameters(group, list);
        DetailNames names;
        for (const auto& p : list) names.push_back(p->getName());
        return names;
    }

    // Kept as the base Window type, so that processor and connection windows share one list. The
    // shared pointers also keep the windows alive until the destructor has closed them.
    std::vector<std::shared_ptr<tarsel::glint::components::Window>> opened;
};

TEST_F(DetailsBrowser, ANodeNamedDelayShowsOneEntryThatAddsNothing) {
    auto node = addedProcessor("internal.PeakTracker");  // its knobs are of its output parameters
    ASSERT_TRUE(node);
    // The rename comes before the window opens, because title and entry name are fixed at opening
    // and do not follow a later rename.
    node->setName("Delay");
    auto window = details(node);
    ASSERT_TRUE(window);
    EXPECT_EQ(window->getTitle(), "Delay details");
    auto tree = window->getBrowserComponent();
    auto first = tree->getColumnView()->getList(0);
    ASSERT_EQ(first->size(), 1);
    EXPECT_EQ(first->getElementAt(0).value.name, "Delay parameters");
    EXPECT_EQ(first->getElementAt(0).value.kind, "default");
    auto ctrl = std::dynamic_pointer_cast<gwl::gui::components::GwlProcessorBrowserCtrl>(window->getController());
    ASSERT_TRUE(ctrl);
    EXPECT_EQ(ctrl->getProcessor(), node);

    first->setSelectedIndex(0);
    EXPECT_TRUE(window->getAddButton()->isEnabled()) << "a default entry enables the button";
    auto second = tree->getColumnView()->getList(1);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->size(), tree->getNumChildren(first->getElementAt(0).node)) << "the next column";
    const DetailNames flat = parameterNames(node, ".");
    ASSERT_FALSE(flat.empty());
    ASSERT_GT(second->size(), 0);
    // The ungrouped parameters lead the column, in the model's order. The row search below relies
    // on this: index i in listed is also row i of the column.
    EXPECT_EQ(second->getElementAt(0).value.name, flat[0]);
    const std::size_t before = paneChildren();
    screen.click(window->getAddButton());
    EXPECT_EQ(paneChildren(), before) << "the entry has no action";
    EXPECT_TRUE(shownBoxes().empty());

    // A parameter row adds its knob (one of a parameter that has none yet).
    gwl::processing::ModelObject::ParameterList listed;
    rig.map()->getModelObject(node)->getParameters(".", listed);
    int row = -1;
    // Stops at the first parameter without a view object, since row turns non-negative. If the
    // first has a knob and the second has none, row becomes 1; if none is without a knob, it stays
    // -1 and the assertion ends the test before row is used as an index.
    for (std::size_t i = 0; i < listed.size() && row < 0; ++i)
        if (!rig.map()->getViewObject(listed[i])) row = static_cast<int>(i);
    ASSERT_GE(row, 0);
    second->setSelectedIndex(row);
    screen.click(window->getAddButton());
    EXPECT_GT(paneChildren(), before);
    EXPECT_EQ(window->getStatusBar()->getLabel()->getText(),
              listed[static_cast<std::size_t>(row)]->getName() + " added to scene.");
    EXPECT_TRUE(rig.map()->getViewObject(listed[static_cast<std::size_t>(row)]));
}

TEST_F(DetailsBrowser, PresetsForAPluginWithProgramsOnly) {
    auto gain = addedPlugin("gain");
    auto synth = addedPlugin("synth");
    auto volume = addedProcessor("internal.Volume");
    ASSERT_TRUE(gain && synth && volume);
    struct Case {
        std::shared_ptr<GwlProcessorNode> node;
        bool presets;
    };
    // synth is a hosted plug-in too but expects no presets entry, so being hosted is not enough to
    // get one.
    for (const Case& c : {Case{gain, true}, Case{synth, false}, Case{volume, false}}) {
        SCOPED_TRACE(c.node->getName());
        auto window = details(c.node);
        auto tree = window->getBrowserComponent();
        const auto entry = theEntry(tree);
        // The whole child list is built in order: ungrouped parameters, then one name per group,
        // then presets. With p1 and p2 under "." and the groups ".", a and b, gain expects p1, p2,
        // a, b, presets, while volume would end at b.
        DetailNames expected = parameterNames(c.node, ".");
        std::set<std::string> groups;
        rig.map()->getModelObject(c.node)->getParameterGroups(groups);
        for (const std::string& group : groups)
            if (group != ".") expected.push_back(group);  // folders, in byte order
        if (c.presets) expected.push_back("presets");
        EXPECT_EQ(namesIn(tree, entry), expected);
    }
}

TEST_F(DetailsBrowser, GroupsBecomeFolders) {
    auto peak = addedProcessor("internal.PeakTracker");
    ASSERT_TRUE(peak);
    auto tree = details(peak)->getBrowserComponent();
    const auto entry = theEntry(tree);
    std::set<std::string> groups;
    rig.map()->getModelObject(peak)->getParameterGroups(groups);
    std::vector<BrowserComponent::Node> children;
    tree->getChildren(entry, children);
    std::size_t folders = 0;
    for (auto child : children) {
        const auto& value = tree->getNodeValue(child);
        if (value.kind != "folder") continue;
        ++folders;
        EXPECT_TRUE(groups.count(value.name)) << value.name;
        EXPECT_EQ(namesIn(tree, child), parameterNames(peak, value.name));
    }
    // The loop checks just the folders it finds, so this total catches a group without one. A set
    // counts "." as 0 or 1: the groups "." and a give 2 - 1 = 1 folder.
    EXPECT_EQ(folders, groups.size() - groups.count("."));
}

TEST_F(DetailsBrowser, AParameterConnectionListsItsOperatorsParameters) {
    ASSERT_TRUE(addedProcessor("internal.Volume"));
    ASSERT_TRUE(addedProcessor("internal.Pan"));
    std::vector<std::shared_ptr<GwlComponent>> knobs;
    for (const auto& weak : rig.view->getContentPane()->getComponents())
        if (auto k = std::dynamic_pointer_cast<gwl::gui::components::GwlParameter>(weak.lock())) knobs.push_back(k);
    ASSERT_GE(knobs.size(), 2u);
    auto connection = control()->connect(rig.view, knobs[0], knobs[1]);
    ASSERT_TRUE(connection);
    const std::size_t ownParameters = parameterNames(connection, ".").size();
    // The operator is in place before the window opens, so the tree under test is the one built at
    // opening, not an update of an open one.
    control()->addOperator(rig.view, connection, "Offset Operator");
    auto window = gwl::gui::controllerWindows::openConnectionDetailsWindow(rig.view, connection);
    ASSERT_TRUE(window);
    opened.push_back(window);
    EXPECT_EQ(window->getTitle(), connection->getName() + " details");
    auto tree = window->getBrowserComponent();
    const auto entry = theEntry(tree);
    std::set<std::string> groups;
    rig.map()->getModelObject(connection)->getParameterGroups(groups);
    std::size_t expected = 0;
    // The conditional is evaluated before +=, so a group adds either its parameter count or 1 for
    // its folder. Three parameters under "." and one operator group give 3 + 1 = 4.
    for (const std::string& group : groups) expected += group == "." ? parameterNames(connection, ".").size() : 1;
    EXPECT_EQ(namesIn(tree, entry).size(), expected);
    EXPECT_GT(expected, ownParameters) << "the operator brings parameters of its own";
    // The operator's group is a folder holding its parameter.
    std::vector<BrowserComponent::Node> children;
    tree->getChildren(entry, children);
    const auto folder = std::find_if(children.begin(), children.end(), [&tree](BrowserComponent::Node child) {
        return tree->getNodeValue(child).name == "Offset Operator";
    });
    ASSERT_NE(folder, children.end());
    EXPECT_EQ(tree->getNodeValue(*folder).kind, "folder");
    EXPECT_EQ(namesIn(tree, *folder), DetailNames{"offset"});
}

TEST_F(DetailsBrowser, ARenameKeepsTheTitleAndTwoWindowsListTheirOwn) {
    auto node = addedProcessor("internal.Pan");
    ASSERT_TRUE(node);
    // A copy made before the rename; asking the node later would give the new name.
    const std::string name = node->getName();
    auto one = details(node);
    auto two = details(node);
    ASSERT_TRUE(one && two);
    EXPECT_NE(one, two);
    node->setName("Renamed");
    for (const auto& window : {one, two}) {
        EXPECT_EQ(window->getTitle(), name + " details");
        auto tree = window->getBrowserComponent();
        EXPECT_EQ(tree->getNodeValue(theEntry(tree)).name, name + " parameters");
    }
    EXPECT_NE(one->getBrowserComponent(), two->getBrowserComponent());
    EXPECT_NE(one->getController(), two->getController());
}

}  // namespace
