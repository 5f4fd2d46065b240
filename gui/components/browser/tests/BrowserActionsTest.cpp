// ctest-label: subsystem-22
// What selecting an entry and pressing "add to scene" do, on a scene browser over a running
// instance: an empty selection, a plain browser window (no buttons, nothing filled), a program
// entry applied on selection with "set <name>." and the add button left off, a leaf without an
// action, a creator that makes nothing, a throwing action's "Error:" box (the browser stays
// usable), a failing folder stopped at the selection, a knob for a processor's parameter (nothing
// once the parameter is gone), and the circuit view's components of a depth range.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <list>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "gui/GwlComponentFactory.h"
#include "gui/ProcessorDescriptions.h"
#include "gui/components/GwlCircuidView.h"
#include "gui/components/GwlProcessorNode.h"
#include "gui/components/browser/GwlColumnBrowser.h"
#include "gui/components/browser/testing/BrowserCtrlRig.h"
#include "processing/IViewModelMap.h"
#include "processing/ModelInterfaces.h"
#include "processing/testing/HostingTestKit.h"
#include "tarsel/glint/components/Label.h"

namespace {

using namespace std::chrono_literals;
using gwl::gui::components::BrowserComponent;
using gwl::gui::components::BrowserNodeData;
using gwl::gui::components::GwlCircuidView;
using gwl::gui::components::GwlColumnBrowser;
using gwl::gui::components::GwlMainBrowserCtrl;

class BrowserActions : public ::testing::Test, public gwl::gui::testkit::BrowserCtrlRig {
protected:
    /// Puts the entries under the root, after "Main Scene", and refills the columns.
    void rootEntries(const std::vector<BrowserNodeData>& entries) {
        for (const BrowserNodeData& entry : entries) columns->addNode(columns->getRootNode(), entry);
        columns->updateLists();
        window->validate();
    }
    /// The processor behind a node of the circuit.
    std::shared_ptr<gwl::processing::IProcessor> processorOf(
        const std::shared_ptr<gwl::gui::components::GwlComponent>& node) {
        return std::dynamic_pointer_cast<gwl::processing::IProcessor>(rig.map()->getModelObject(node));
    }
    /// Adds a node made by the factory through the controller, as the browser does.
    std::shared_ptr<gwl::gui::components::GwlProcessorNode> added(const std::string& type) {
        auto node = std::dynamic_pointer_cast<gwl::gui::components::GwlProcessorNode>(
            gwl::gui::components::GwlComponentFactory::instance().getProcessorCreator(type)(rig.view));
        if (node) ctrl->addProcessor([node](auto) { return node; });
        return node;
    }
    std::size_t boxes() { return shownBoxes().size(); }
};

TEST_F(BrowserActions, AnEmptySelectionDoesNothing) {
    auto add = window->getAddButton();
    add->setEnabled(true);
    add->setText("before");
    gwl::gui::components::onSelectionChanged(window);
    EXPECT_TRUE(add->isEnabled());
    EXPECT_EQ(add->getText(), "before");
    const std::size_t before = paneChildren();
    ctrl->onAddPressed();
    EXPECT_EQ(paneChildren(), before);
    EXPECT_EQ(status(), "Ready");
}

TEST_F(BrowserActions, APlainBrowserWindowFillsNothing) {
    std::shared_ptr<GwlColumnBrowser> plain = tarsel::glint::components::AComponent::create<GwlColumnBrowser>(
        std::shared_ptr<tarsel::glint::components::Window>());
    plain->initWindow();
    auto other = GwlMainBrowserCtrl::create();
    plain->setController(other);  // connects nothing: the window has no add button
    int runs = 0;
    auto c = plain->getBrowserComponent();
    c->addNode(c->getRootNode(), BrowserNodeData("folder", "folder", [&runs] {
                   ++runs;
                   return tarsel::com::ArbitraryPtr();
               }));
    c->updateLists();
    c->getColumnView()->getList(0)->setSelectedIndex(0);
    ASSERT_EQ(c->getSelectionPath().size(), 2u) << "the row is selected";
    gwl::gui::components::onSelectionChanged(plain);
    EXPECT_EQ(runs, 0) << "no folder is filled in a window that is no main browser";
    plain->close();
}

TEST_F(BrowserActions, AProgramIsAppliedOnSelection) {
    auto node = added("vst2x.Plugin('" + processing::testkit::fixture("gain") + "')");
    ASSERT_TRUE(node);
    auto processor = processorOf(node);
    ASSERT_TRUE(processor);
    ASSERT_EQ(processor->getNumPrograms(), 2);
    processor->setProgram(1);
    BrowserNodeData unity(""), second("");
    ctrl->makeProgramEntry(unity, "Unity", processor, 0);
    ctrl->makeProgramEntry(second, "second", processor, 1);
    EXPECT_EQ(unity.kind, "preset");
    EXPECT_TRUE(unity.hasChildren) << "applied on selection, like a folder";
    rootEntries({unity, second});

    auto add = window->getAddButton();
    ASSERT_TRUE(select(0, "Unity"));
    EXPECT_EQ(processor->getProgramName(0), "Unity");
    EXPECT_EQ(status(), "set Unity.");
    EXPECT_FALSE(add->isEnabled());
    ASSERT_TRUE(select(0, "second"));
    EXPECT_EQ(status(), "set " + processor->getProgramName(1) + ".");

    // A processor that is gone turns the entry into a no-op.
    BrowserNodeData orphan("");
    ctrl->makeProgramEntry(orphan, "gone", std::weak_ptr<gwl::processing::IProcessor>(), 0);
    window->showMessage("untouched");
    EXPECT_EQ(orphan.runAction(), nullptr);
    EXPECT_EQ(status(), "untouched");
}

TEST_F(BrowserActions, ALeafWithoutActionEnablesTheButtonAndDoesNothing) {
    rootEntries({BrowserNodeData("plain leaf")});
    ASSERT_TRUE(select(0, "plain leaf"));
    auto add = window->getAddButton();
    EXPECT_TRUE(add->isEnabled());
    EXPECT_EQ(add->getText(), "add to scene");
    const std::size_t before = paneChildren();
    screen.click(add);
    EXPECT_EQ(paneChildren(), before);
    EXPECT_EQ(status(), "Ready");
    EXPECT_EQ(boxes(), 0u);
}

TEST_F(BrowserActions, AnEntrysOwnActionTextGoesOnTheButton) {
    BrowserNodeData custom("custom", "processor", nullptr);
    custom.actionText = "insert";
    BrowserNodeData silent("silent", "processor", nullptr);
    silent.actionText.clear();
    rootEntries({custom, silent});
    ASSERT_TRUE(select(0, "custom"));
    EXPECT_EQ(window->getAddButton()->getText(), "insert");
    ASSERT_TRUE(select(0, "silent"));
    EXPECT_EQ(window->getAddButton()->getText(), "insert") << "an empty text leaves the previous one";
}

TEST_F(BrowserActions, ACreatorThatMakesNothingAddsNothing) {
    const std::size_t before = paneChildren();
    EXPECT_EQ(ctrl->addProcessor([](auto) { return std::shared_ptr<gwl::gui::components::GwlComponent>(); }), nullptr);
    EXPECT_EQ(ctrl->addKnob([](auto) { return std::shared_ptr<gwl::gui::components::GwlComponent>(); }), nullptr);
    EXPECT_EQ(
        ctrl->addHostKnob([](auto, std::uint32_t) { return std::shared_ptr<gwl::gui::components::GwlComponent>(); }, 3),
        nullptr);
    EXPECT_EQ(ctrl->addProcessor(nullptr), nullptr);
    EXPECT_EQ(paneChildren(), before);
    EXPECT_EQ(status(), "Ready");
}

TEST_F(BrowserActions, AThrowingActionShowsItsBoxAndTheBrowserStaysUsable) {
    rootEntries({BrowserNodeData("failing", "processor",
                                 []() -> tarsel::com::ArbitraryPtr { throw std::runtime_error("no such plug-in"); })});
    ASSERT_TRUE(select(0, "failing"));
    screen.click(window->getAddButton());
    ASSERT_EQ(boxes(), 1u);
    EXPECT_EQ(shownBoxes()[0].title, "Error:");
    EXPECT_EQ(shownBoxes()[0].text, "no such plug-in");
    EXPECT_EQ(shownBoxes()[0].kind, ::com::DialogKind::Warning);

    // Still usable: Volume is added from the same window.
    ASSERT_TRUE(select(0, "Main Scene"));
    ASSERT_TRUE(select(1, "Plugins"));
    ASSERT_TRUE(select(2, "Internal"));
    ASSERT_TRUE(select(3, gwl::gui::processorDisplayName("Volume")));
    const std::size_t before = paneChildren();
    screen.click(window->getAddButton());
    EXPECT_GT(paneChildren(), before);
    EXPECT_EQ(boxes(), 1u);
}

TEST_F(BrowserActions, AFailingFolderStopsAtTheSelection) {
    rootEntries({BrowserNodeData("broken folder", "folder", []() -> tarsel::com::ArbitraryPtr {
        throw std::runtime_error("folder unreadable");
    })});
    ASSERT_TRUE(select(0, "broken folder"));
    ASSERT_EQ(boxes(), 1u) << "the user selected it";
    EXPECT_EQ(shownBoxes()[0].text, "folder unreadable");
    EXPECT_FALSE(window->getAddButton()->isEnabled());
}

TEST_F(BrowserActions, AKnobForAProcessorsParameter) {
    auto node = added("internal.InputStep");
    ASSERT_TRUE(node);
    auto processor = processorOf(node);
    ASSERT_TRUE(processor);
    gwl::processing::ModelObject::ParameterList all, parameters;
    processor->getParameters("*", all);
    // A parameter that has no knob yet (the node came with knobs for some).
    for (const auto& parameter : all)
        if (!rig.map()->getViewObject(parameter)) parameters.push_back(parameter);
    ASSERT_FALSE(parameters.empty());
    const std::size_t before = paneChildren();
    ctrl->addParameterKnob(node, parameters[0]);
    EXPECT_GT(paneChildren(), before) << "the knob and its connection";
    EXPECT_TRUE(rig.map()->getViewObject(parameters[0]));
    EXPECT_EQ(status(), parameters[0]->getName() + " added to scene.");

    // The parameter is gone: nothing, not even a message.
    window->showMessage("untouched");
    const std::size_t after = paneChildren();
    ctrl->addParameterKnob(node, std::weak_ptr<gwl::processing::IParameter>());
    ctrl->addParameterKnob(std::weak_ptr<gwl::gui::components::GwlComponent>(), parameters[0]);
    EXPECT_EQ(paneChildren(), after);
    EXPECT_EQ(status(), "untouched");
}

TEST_F(BrowserActions, AKnobThatExistsIsNotReportedAsAdded) {
    auto node = added("internal.InputStep");
    ASSERT_TRUE(node);
    auto processor = processorOf(node);
    ASSERT_TRUE(processor);
    gwl::processing::ModelObject::ParameterList all;
    processor->getParameters("*", all);
    // The node came with knobs for some of its parameters; the browser offers them all.
    std::shared_ptr<gwl::processing::IParameter> knobbed;
    for (const auto& parameter : all)
        if (rig.map()->getViewObject(parameter)) knobbed = parameter;
    ASSERT_TRUE(knobbed);
    const std::size_t before = paneChildren();
    ctrl->addParameterKnob(node, knobbed);
    EXPECT_EQ(paneChildren(), before) << "no second knob";
    EXPECT_EQ(status(), knobbed->getName() + " has its knob in the scene already.");
}

TEST_F(BrowserActions, TheComponentsOfADepthRange) {
    auto pane = rig.view->getContentPane();
    std::vector<std::shared_ptr<tarsel::glint::components::Label>> mine;
    for (float z : {6.0f, 3.0f, 5.0f, 4.0f, 2.0f}) {
        auto label = tarsel::glint::components::Label::create();
        label->setName("z " + std::to_string(z));
        rig.view->addComponent(label, z, false);
        mine.push_back(label);
    }
    GwlCircuidView::ComponentList found;
    rig.view->getComponentsInZRange(found, 3.0f, 5.0f);
    std::size_t inRange = 0;
    for (const auto& weak : pane->getComponents()) {
        const float z = GwlCircuidView::zOf(weak.lock(), 1.17549435e-38f);
        if (z >= 3.0f && z <= 5.0f) ++inRange;
    }
    EXPECT_EQ(found.size(), inRange) << "every child from 3.0 to 5.0";
    float last = 3.0f;
    for (const auto& child : found) {
        const float z = GwlCircuidView::zOf(child, 0.0f);
        EXPECT_GE(z, last) << "ascending";
        EXPECT_LE(z, 5.0f);
        last = z;
    }
    auto has = [&found](const std::shared_ptr<tarsel::glint::components::AComponent>& c) {
        return std::find(found.begin(), found.end(), c) != found.end();
    };
    EXPECT_TRUE(has(mine[1]) && has(mine[2]) && has(mine[3]));
    EXPECT_FALSE(has(mine[0])) << "6.0 lies above";
    EXPECT_FALSE(has(mine[4])) << "2.0 lies below";

    // Every component lies below the range: nothing is in it.
    GwlCircuidView::ComponentList none;
    rig.view->getComponentsInZRange(none, 7.0f, 9.0f);
    EXPECT_TRUE(none.empty());
    // A range below every component holds nothing either.
    GwlCircuidView::ComponentList beneath;
    rig.view->getComponentsInZRange(beneath, -2.0f, -1.0f);
    EXPECT_TRUE(beneath.empty());
}

}  // namespace
