// ctest-label: subsystem-22
// Parameter rows of the scene browser on a running instance, with the test's clock: a gone
// parameter's row shows its name alone; a row's cell reads name, ":" and the display text with
// its bar; a knob turned in the circuit redraws the open browser once within 100 ms however many
// values came; a value dragged in a cell is set and reported, one that the parameter refuses is
// not, and the message shows the text it kept; a closed window ends its listeners; a window that
// is not shown is not redrawn; host automation on an audio-like thread allocates nothing.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "gui/GwlComponentFactory.h"
#include "gui/GwlControl.h"
#include "gui/components/GwlCircuidView.h"
#include "gui/components/GwlParameter.h"
#include "gui/components/GwlParameterLabel.h"
#include "gui/components/GwlProcessorNode.h"
#include "gui/components/browser/testing/BrowserCtrlRig.h"
#include "gui/testing/AddedNodes.h"
#include "processing/IModelController.h"
#include "processing/IViewModelMap.h"
#include "processing/ModelInterfaces.h"
#include "tarsel/com/AudioHandoff.h"
#include "tarsel/com/testing/AllocationCounter.h"

TARSEL_COUNT_OPERATOR_NEW();

namespace {

using namespace std::chrono_literals;
using gwl::gui::GwlControl;
using gwl::gui::components::BrowserNodeData;
using gwl::gui::components::GwlMainBrowser;
using gwl::gui::components::GwlParameterLabel;
using gwl::gui::components::GwlProcessorNode;

class ParameterCells : public ::testing::Test, public gwl::gui::testkit::BrowserCtrlRig {
protected:
    std::shared_ptr<GwlProcessorNode> addedProcessor(const std::string& type) {
        return gwl::gui::testkit::addProcessorNode(rig.view, type);
    }
    std::shared_ptr<gwl::processing::IParameter> hostParameter(int index) {
        return rig.model()->getHostParameter(index);
    }
    /// The cell of an entry as the renderer prepares it.
    std::shared_ptr<GwlParameterLabel> cellOf(const BrowserNodeData& entry) {
        auto cell = GwlParameterLabel::create();
        cell->setText(entry.name);
        if (entry.prepareCell) entry.prepareCell(cell);
        return cell;
    }
};

TEST_F(ParameterCells, AGoneParameterShowsItsNameAlone) {
    BrowserNodeData entry("old");
    auto parameter = hostParameter(3);
    std::weak_ptr<gwl::processing::IParameter> gone;
    ctrl->makeParameterEntry(entry, "Vanished", gone);
    EXPECT_EQ(entry.name, "Vanished");
    EXPECT_EQ(entry.kind, "parameter");
    EXPECT_FALSE(entry.hasChildren);
    EXPECT_FALSE(entry.prepareCell) << "no callbacks";
    EXPECT_FALSE(entry.setValue);
    EXPECT_EQ(cellOf(entry)->getText(), "Vanished");
}

TEST_F(ParameterCells, ACellShowsNameColonDisplayAndTheBar) {
    auto parameter = hostParameter(7);
    parameter->setValue(0.25f);
    BrowserNodeData entry;
    ctrl->makeParameterEntry(entry, "Host Parameter: 7", parameter);
    auto cell = cellOf(entry);
    EXPECT_EQ(cell->getText(), "Host Parameter: 7:" + parameter->getDisplay());
    EXPECT_DOUBLE_EQ(cell->getValue(), static_cast<double>(0.25f));
    // The entries of "Add Parameter" are such rows.
    const auto host = childNamed(ctrl->getAddParameterNode(), "Host Parameter");
    const BrowserNodeData listed = columns->getNodeValue(childNamed(host, "Host Parameter: 7"));
    EXPECT_EQ(cellOf(listed)->getText(), "Host Parameter: 7:" + parameter->getDisplay());
    EXPECT_TRUE(listed.action) << "adds a host knob";
}

TEST_F(ParameterCells, AKnobTurnedInTheCircuitRedrawsTheBrowserOnceWithin100ms) {
    auto volume = addedProcessor("internal.Volume");
    ASSERT_TRUE(volume);
    ASSERT_TRUE(select(0, "Main Scene"));  // lists the volume with its parameters
    screen.advance(200ms);
    const auto redrawsBefore = ctrl->getValueRedraws();
    std::shared_ptr<gwl::gui::components::GwlParameter> knob;
    for (const auto& weak : rig.view->getContentPane()->getComponents())
        if (auto k = std::dynamic_pointer_cast<gwl::gui::components::GwlParameter>(weak.lock())) knob = k;
    ASSERT_TRUE(knob);
    for (int i = 1; i <= 20; ++i) knob->getRangeModel()->setValue(i / 40.0);
    EXPECT_TRUE(ctrl->isRefreshPending());
    EXPECT_EQ(ctrl->getValueRedraws(), redrawsBefore) << "the listener draws nothing itself";
    screen.advance(110ms);
    EXPECT_EQ(ctrl->getValueRedraws(), redrawsBefore + 1) << "one redraw for twenty values";
    EXPECT_FALSE(ctrl->isRefreshPending());
    screen.advance(300ms);
    EXPECT_EQ(ctrl->getValueRedraws(), redrawsBefore + 1) << "nothing more without a change";
}

TEST_F(ParameterCells, ADraggedValueIsSetAndARefusedOneLeavesTheText) {
    auto parameter = hostParameter(2);
    BrowserNodeData entry;
    ctrl->makeParameterEntry(entry, "p", parameter);
    ASSERT_TRUE(entry.setValue);
    entry.setValue(0.75f);
    EXPECT_FLOAT_EQ(parameter->getValue(), 0.75f);
    EXPECT_EQ(status(), parameter->getName() + ": " + parameter->getDisplay());

    // An output parameter refuses what comes from outside.
    auto peak = addedProcessor("internal.PeakTracker");
    ASSERT_TRUE(peak);
    auto processor = std::dynamic_pointer_cast<gwl::processing::IProcessor>(rig.map()->getModelObject(peak));
    gwl::processing::ModelObject::ParameterList outputs;
    processor->getParameters("output parameter", outputs);
    ASSERT_FALSE(outputs.empty());
    auto output = outputs[0];
    ASSERT_TRUE(output->isOutputParameter());
    const float kept = output->getValue();
    const std::string keptText = output->getDisplay();
    BrowserNodeData refused;
    ctrl->makeParameterEntry(refused, "out", output);
    refused.setValue(kept == 1.0f ? 0.0f : 1.0f);
    EXPECT_EQ(output->getValue(), kept);
    EXPECT_EQ(status(), output->getName() + ": " + keptText);
}

TEST_F(ParameterCells, AClosedWindowEndsItsListeners) {
    auto parameter = hostParameter(0);
    EXPECT_GE(ctrl->getParameterListenerCount(), 512u) << "the host parameters of \"Add Parameter\"";
    parameter->setValue(0.4f);
    EXPECT_TRUE(ctrl->isRefreshPending());
    screen.advance(110ms);
    window->close();
    EXPECT_EQ(ctrl->getParameterListenerCount(), 0u);
    parameter->setValue(0.6f);
    EXPECT_FALSE(ctrl->isRefreshPending()) << "nothing queued";
    const auto redraws = ctrl->getValueRedraws();
    screen.advance(200ms);
    EXPECT_EQ(ctrl->getValueRedraws(), redraws);
}

TEST_F(ParameterCells, AWindowThatIsNotShownIsDroppedWithoutARedraw) {
    auto hidden = GwlMainBrowser::create(circuitWindow);
    EXPECT_FALSE(gwl::gui::components::RefreshBrowser::redrawShown(hidden));
    EXPECT_TRUE(gwl::gui::components::RefreshBrowser()(hidden)) << "done with it";
    EXPECT_TRUE(gwl::gui::components::RefreshBrowser()(std::weak_ptr<gwl::gui::components::GwlColumnBrowser>()));
    EXPECT_TRUE(gwl::gui::components::RefreshBrowser::redrawShown(window)) << "the open one is drawn";
}

TEST_F(ParameterCells, AutomationOnAnAudioLikeThreadAllocatesNothing) {
    long allocations = -1;
    std::thread([&] {
        const tarsel::com::audioHandoff::AudioScope audio;
        allocations = tarsel::com::testing::allocationCounter::countOnThisThread([&] {
            for (int round = 0; round < 50; ++round)
                for (int i = 0; i < 64; ++i) rig.host.setParameter(i, static_cast<float>(round) / 50.0f);
        });
    }).join();
    EXPECT_EQ(allocations, 0);
    EXPECT_TRUE(ctrl->isRefreshPending());
    const auto redraws = ctrl->getValueRedraws();
    screen.advance(110ms);
    EXPECT_EQ(ctrl->getValueRedraws(), redraws + 1);
}

}  // namespace
