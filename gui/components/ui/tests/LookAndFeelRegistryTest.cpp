// ctest-label: subsystem-20
// The delegate registry of the plug-in's look and feel: the toolkit's knob gets the plug-in's knob
// delegate, base classes get nothing, every processor class a dual delegate that uses the skin of
// the style folder when there is one and the drawn look when there is none, each window its own
// look and feel, and `dump` one "class => creator" line per registered class.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <typeinfo>
#include <vector>

#include "gui/components/GwlCircuidView.h"
#include "gui/components/GwlComponent.h"
#include "gui/components/GwlConcreteConnection.h"
#include "gui/components/GwlConcreteProcessor.h"
#include "gui/components/GwlConnection.h"
#include "gui/components/GwlFlag.h"
#include "gui/components/GwlIO.h"
#include "gui/components/GwlNode.h"
#include "gui/components/GwlParameter.h"
#include "gui/components/GwlPacket.h"
#include "gui/components/GwlParameterLabel.h"
#include "gui/components/GwlProcessorNode.h"
#include "gui/components/GwlSelection.h"
#include "gui/components/browser/BrowserComponent.h"
#include "gui/components/ui/AGwlDualUI.h"
#include "gui/components/ui/GwlBrowserListUI.h"
#include "gui/components/ui/GwlCircuidViewUI.h"
#include "gui/components/ui/GwlConnectionUI.h"
#include "gui/components/ui/GwlDualUI.h"
#include "gui/components/ui/GwlFlagUI.h"
#include "gui/components/ui/GwlIOUI.h"
#include "gui/components/ui/GwlKnobUI.h"
#include "gui/components/ui/GwlLookAndFeel.h"
#include "gui/components/ui/GwlPacketUI.h"
#include "gui/components/ui/GwlParameterLabelUI.h"
#include "gui/components/ui/GwlParameterUI.h"
#include "gui/components/ui/GwlProcessorNodeUI.h"
#include "gui/components/ui/GwlSelectionUI.h"
#include "gui/components/ui/GwlSvgIOUI.h"
#include "gui/components/ui/GwlSvgKnobUI.h"
#include "gui/components/ui/GwlSvgPluginUI.h"
#include "gui/components/ui/GwlSvgNodeUI.h"
#include "gui/testing/SkinRig.h"
#include "tarsel/glint/components/Knob.h"
#include "tarsel/glint/components/ui/basic/BasicLookAndFeel.h"

namespace LookAndFeelRegistryTest {

namespace gc = gwl::gui::components;
namespace ui = gwl::gui::components::ui;
namespace p = gwl::gui::components::processorTypes;
using gwl::gui::testkit::SkinRig;
using tarsel::glint::components::AComponent;
using tarsel::glint::components::DefaultBoundedRangeModel;
using tarsel::glint::components::Knob;
using tarsel::glint::components::ui::AComponentUI;
using tarsel::glint::components::ui::readableTypeName;

/// One processor class: how to make its node and what its dual's two delegates are.
struct ProcessorRow {
    std::string kind;
    std::function<std::shared_ptr<gc::GwlProcessorNode>()> make;
    std::function<std::shared_ptr<AComponentUI>(ui::GwlLookAndFeel&)> lookUp;
    std::function<bool(const std::shared_ptr<AComponentUI>&)> isSkinned;
    std::function<bool(const std::shared_ptr<AComponentUI>&)> isDrawn;
    std::string dumpLine;
};

template <class Kind, class Skin>
ProcessorRow rowOf() {
    using Node = gc::GwlConcreteProcessor<Kind>;
    using Drawn = ui::GwlProcessorNodeUI<Node>;
    using Dual = ui::GwlDualUI<Skin, Drawn>;
    return {Kind::typeName,
            [] { return Node::create(); },
            [](ui::GwlLookAndFeel& laf) { return laf.getUI<Node>(); },
            [](const std::shared_ptr<AComponentUI>& d) { return std::dynamic_pointer_cast<Skin>(d) != nullptr; },
            [](const std::shared_ptr<AComponentUI>& d) { return std::dynamic_pointer_cast<Drawn>(d) != nullptr; },
            readableTypeName(typeid(Node)) + " => " + readableTypeName(typeid(Dual))};
}

const std::vector<ProcessorRow>& processorRows() {
    static const std::vector<ProcessorRow> rows = {
        rowOf<p::Plugin, ui::GwlSvgPluginUI>(),
        rowOf<p::Volume, ui::GwlSvgProcessorUI>(),
        rowOf<p::Pan, ui::GwlSvgProcessorUI>(),
        rowOf<p::InStep, ui::GwlSvgProcessorUI>(),
        rowOf<p::OutStep, ui::GwlSvgProcessorUI>(),
        rowOf<p::InSwitch, ui::GwlSvgProcessorUI>(),
        rowOf<p::OutSwitch, ui::GwlSvgProcessorUI>(),
        rowOf<p::ADSR, ui::GwlSvgProcessorUI>(),
        rowOf<p::PeakTracker, ui::GwlSvgProcessorUI>(),
        rowOf<p::MIDIReceiver, ui::GwlSvgProcessorUI>(),
        rowOf<p::RemoteChReceiver, ui::GwlSvgProcessorUI>(),
        rowOf<p::DCTester, ui::GwlSvgProcessorUI>(),
    };
    return rows;
}

template <class Component, class UI>
std::string lineOf() {
    return readableTypeName(typeid(Component)) + " => " + readableTypeName(typeid(UI));
}

std::set<std::string> linesOf(const std::string& dump) {
    std::set<std::string> lines;
    std::istringstream in(dump);
    for (std::string line; std::getline(in, line);) lines.insert(line);
    return lines;
}

/// The type id under which the circuit knows a processor kind's node.
std::string typeIdOf(const std::string& kind) {
    if (kind == "RemoteChReceiver") return "gwl.gui.interprocess.RemoteChReceiver";
    if (kind == "DCTester") return "gwl.gui.internal-private.DCTester";
    if (kind == "Plugin") return "gwl.gui.vst2x.Plugin";
    return "gwl.gui.internal." + kind;
}

/// The current delegate of the dual a node was given by the look and feel, in a circuit view.
std::shared_ptr<AComponentUI> installedDelegate(const std::shared_ptr<gc::GwlProcessorNode>& node,
                                                const std::string& kind, SkinRig& skins,
                                                const std::shared_ptr<ui::GwlLookAndFeel>& laf) {
    node->setTypeId(typeIdOf(kind));
    auto view = skins.view.makeView();
    view->addComponent(node, 4.0f, false);
    node->installLookAndFeel(laf);
    const auto dual = std::dynamic_pointer_cast<ui::AGwlDualUI>(node->getUI());
    return dual ? dual->getCurrentUI() : nullptr;
}

TEST(LookAndFeelRegistry, TheToolkitsKnobGetsThePluginsKnobDelegate) {
    SkinRig skins(SkinRig::Skins::None);
    auto laf = ui::GwlLookAndFeel::create();
    EXPECT_TRUE(std::dynamic_pointer_cast<ui::GwlKnobUI<DefaultBoundedRangeModel>>(laf->getUI<Knob>()));
    const auto lines = linesOf(laf->dump());
    EXPECT_EQ(lines.count(lineOf<Knob, ui::GwlKnobUI<DefaultBoundedRangeModel>>()), 1u);
}

TEST(LookAndFeelRegistry, BaseClassesGetNoDelegate) {
    SkinRig skins(SkinRig::Skins::None);
    auto laf = ui::GwlLookAndFeel::create();
    EXPECT_FALSE(laf->getUI<gc::GwlComponent>());
    EXPECT_FALSE(laf->getUI<gc::GwlNode>());
    EXPECT_FALSE(laf->getUI<gc::GwlProcessorNode>());
    EXPECT_FALSE(laf->getUI<gc::GwlIO>());
    EXPECT_FALSE(laf->getUI<gc::GwlConnection>());
}

TEST(LookAndFeelRegistry, EachProcessorClassIsADualUsingOurSkinAndTheDrawnLookWithout) {
    SkinRig ours(SkinRig::Skins::Ours);
    auto laf = ui::GwlLookAndFeel::create();
    for (const ProcessorRow& row : processorRows()) {
        SCOPED_TRACE(row.kind);
        const auto made = std::dynamic_pointer_cast<ui::AGwlDualUI>(row.lookUp(*laf));
        ASSERT_TRUE(made);
        // A dual starts with the skinned delegate: making it reads nothing.
        EXPECT_TRUE(row.isSkinned(made->getCurrentUI()));
        EXPECT_TRUE(row.isSkinned(installedDelegate(row.make(), row.kind, ours, laf)));
    }
    SkinRig none(SkinRig::Skins::None);
    for (const ProcessorRow& row : processorRows()) {
        SCOPED_TRACE(row.kind);
        EXPECT_TRUE(row.isDrawn(installedDelegate(row.make(), row.kind, none, laf)));
    }
}

template <class Kind>
void expectPinDual(const std::shared_ptr<ui::GwlLookAndFeel>& laf, SkinRig& skins, bool skinned) {
    SCOPED_TRACE(Kind::typeId);
    auto pin = gc::GwlConcreteIO<Kind>::create();
    auto view = skins.view.makeView();
    view->addComponent(pin, 4.5f, false);
    pin->installLookAndFeel(laf);
    const auto dual = std::dynamic_pointer_cast<ui::GwlDualUI<ui::GwlSvgIOUI, ui::GwlIOUI<Kind>>>(pin->getUI());
    ASSERT_TRUE(dual);
    if (skinned)
        EXPECT_TRUE(std::dynamic_pointer_cast<ui::GwlSvgIOUI>(dual->getCurrentUI()));
    else
        EXPECT_TRUE(std::dynamic_pointer_cast<ui::GwlIOUI<Kind>>(dual->getCurrentUI()));
}

TEST(LookAndFeelRegistry, EachPinClassIsADualUsingOurSkinAndTheDrawnLookWithout) {
    namespace io = gc::ioTypes;
    for (const bool skinned : {true, false}) {
        SkinRig skins(skinned ? SkinRig::Skins::Ours : SkinRig::Skins::None);
        auto laf = ui::GwlLookAndFeel::create();
        expectPinDual<io::Input>(laf, skins, skinned);
        expectPinDual<io::Output>(laf, skins, skinned);
        expectPinDual<io::Entry>(laf, skins, skinned);
        expectPinDual<io::Exit>(laf, skins, skinned);
    }
}

TEST(LookAndFeelRegistry, TwoComponentsOfOneClassGetTwoDelegates) {
    SkinRig skins(SkinRig::Skins::None);
    auto laf = ui::GwlLookAndFeel::create();
    const auto first = laf->getUI<gc::GwlConcreteProcessor<p::Volume>>();
    const auto second = laf->getUI<gc::GwlConcreteProcessor<p::Volume>>();
    ASSERT_TRUE(first && second);
    EXPECT_NE(first, second);
}

TEST(LookAndFeelRegistry, TwoWindowsHoldTwoLookAndFeelsWithTheirOwnTables) {
    SkinRig skins(SkinRig::Skins::None);
    auto first = ui::GwlLookAndFeel::create();
    auto second = ui::GwlLookAndFeel::create();
    EXPECT_NE(first, second);
    EXPECT_EQ(first->dump(), second->dump());
    // A change to one table leaves the other as it was.
    first->registerComponentUI<gc::GwlNode, ui::GwlSvgProcessorUI>();
    EXPECT_TRUE(first->getUI<gc::GwlNode>());
    EXPECT_FALSE(second->getUI<gc::GwlNode>());
}

TEST(LookAndFeelRegistry, DumpHasOneLinePerRegisteredClass) {
    SkinRig skins(SkinRig::Skins::None);
    auto laf = ui::GwlLookAndFeel::create();
    const std::string dump = laf->dump();
    const auto lines = linesOf(dump);

    namespace c = gc::connectionTypes;
    namespace io = gc::ioTypes;
    using StdKnob = gc::contollerTypes::StdKnob;
    std::vector<std::string> expected;
    for (const ProcessorRow& row : processorRows()) expected.push_back(row.dumpLine);
    for (const std::string& line : {
             lineOf<gc::GwlConcreteParameter<StdKnob>, ui::GwlDualUI<ui::GwlSvgKnobUI, ui::GwlParameterUI<StdKnob>>>(),
             lineOf<Knob, ui::GwlKnobUI<DefaultBoundedRangeModel>>(),
             lineOf<gc::GwlConcreteConnection<c::IO>, ui::GwlConnectionUI<c::IO>>(),
             lineOf<gc::GwlConcreteConnection<c::ProcessorInput>, ui::GwlConnectionUI<c::ProcessorInput>>(),
             lineOf<gc::GwlConcreteConnection<c::ProcessorOutput>, ui::GwlConnectionUI<c::ProcessorOutput>>(),
             lineOf<gc::GwlConcreteConnection<c::ProcessorParameter>, ui::GwlConnectionUI<c::ProcessorParameter>>(),
             lineOf<gc::GwlConcreteConnection<c::Parameter>, ui::GwlConnectionUI<c::Parameter>>(),
             lineOf<gc::GwlConcreteConnection<c::ParameterOP>, ui::GwlConnectionUI<c::ParameterOP>>(),
             lineOf<gc::GwlConcreteIO<io::Input>, ui::GwlDualUI<ui::GwlSvgIOUI, ui::GwlIOUI<io::Input>>>(),
             lineOf<gc::GwlConcreteIO<io::Output>, ui::GwlDualUI<ui::GwlSvgIOUI, ui::GwlIOUI<io::Output>>>(),
             lineOf<gc::GwlConcreteIO<io::Entry>, ui::GwlDualUI<ui::GwlSvgIOUI, ui::GwlIOUI<io::Entry>>>(),
             lineOf<gc::GwlConcreteIO<io::Exit>, ui::GwlDualUI<ui::GwlSvgIOUI, ui::GwlIOUI<io::Exit>>>(),
             lineOf<gc::GwlFlag, ui::GwlFlagUI>(),
             lineOf<gc::BrowserColumnView, gc::BrowserColumnViewUI>(),
             lineOf<gc::BrowserColumnList, ui::GwlBrowserListUI>(),
             lineOf<gc::GwlParameterLabel, ui::GwlParameterLabelUI>(),
             lineOf<gc::GwlCircuidView, ui::GwlCircuidViewUI>(),
             lineOf<gc::GwlSelection, ui::GwlSelectionUI>(),
             lineOf<gc::GwlHover, ui::GwlHoverUI>(),
             lineOf<gc::GwlPacket, ui::GwlDualUI<ui::GwlSvgPacketUI, ui::GwlPacketUI>>(),
         })
        expected.push_back(line);
    for (const std::string& line : expected) EXPECT_EQ(lines.count(line), 1u) << line;

    // Every line is "class => creator"; the basic sixteen come first in the table, one of them
    // (the knob) taken over.
    for (const std::string& line : lines) EXPECT_NE(line.find(" => "), std::string::npos) << line;
    const auto basic = tarsel::glint::components::ui::basic::BasicLookAndFeel::create();
    EXPECT_EQ(linesOf(basic->dump()).size(), 16u);
    EXPECT_EQ(expected.size(), 32u);
    EXPECT_EQ(lines.size(), 16u + expected.size() - 1u);
    EXPECT_EQ(lines.size(), 47u);
}

}  // namespace LookAndFeelRegistryTest
