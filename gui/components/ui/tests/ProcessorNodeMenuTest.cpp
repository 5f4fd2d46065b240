// ctest-label: subsystem-20
// The processor node's menu in an instance's circuit view, drawn and skinned alike: one table of
// kinds and entries ("remove", "add input"/"add output" where the processor can grow, "show details...", and the
// plug-in node's "open/close editor..." last), the plug-in node's 30 by 30 "(e)" button at its
// top-left corner, entries that reach the controller in place when chosen and do nothing once
// the node is gone, and "add input" chosen twice: two pins numbered by their position, each
// carried by a hover until a click in the window drops it.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gui/ControllerMenus.h"
#include "gui/GwlControl.h"
#include "gui/components/GwlCircuidView.h"
#include "gui/components/GwlConcreteProcessor.h"
#include "gui/components/GwlIO.h"
#include "gui/components/GwlMenuLabel.h"
#include "gui/components/GwlSelection.h"
#include "gui/components/ui/AGwlDualUI.h"
#include "gui/components/ui/GwlLookAndFeel.h"
#include "gui/components/ui/GwlProcessorNodeUI.h"
#include "gui/components/ui/GwlSvgComponentUI.h"
#include "gui/testing/MenuEntries.h"
#include "gui/testing/RecordingControl.h"
#include "gui/testing/ShownCircuit.h"
#include "gui/testing/SkinRig.h"
#include "processing/IViewModelMap.h"
#include "processing/ModelObject.h"
#include "tarsel/com/ArbitraryType.h"
#include "tarsel/glint/components/Button.h"
#include "tarsel/glint/components/MenuItem.h"
#include "tarsel/glint/components/PopupMenu.h"
#include "tarsel/glint/components/RootPane.h"
#include "tarsel/glint/components/events/ActionEvent.h"
#include "tarsel/glint/components/ui/UIManager.h"
#include "tarsel/glint/components/windowImpl/AWindowImpl.h"
#include "tarsel/glint/components/windowImpl/HeadlessBackend.h"

namespace ProcessorNodeMenuTest {

using namespace std::chrono_literals;
using gwl::gui::GwlControl;
using gwl::gui::IGwlControl;
using gwl::gui::components::GwlConcreteProcessor;
using gwl::gui::components::GwlHover;
using gwl::gui::components::GwlIO;
using gwl::gui::components::GwlMenuLabel;
using gwl::gui::components::GwlProcessorNode;
using gwl::gui::components::ui::GwlLookAndFeel;
using gwl::gui::components::ui::GwlProcessorNodeUI;
using tarsel::glint::Point2D;
using tarsel::glint::components::AComponent;
using tarsel::glint::components::Button;
using tarsel::glint::components::MenuItem;
using tarsel::glint::components::PopupMenu;
using tarsel::glint::components::events::MouseEvent;
using tarsel::glint::components::ui::UIManager;
namespace pt = gwl::gui::components::processorTypes;

/// Records what the node's entries ask of the controller; guards actions as the controller does.
class NodeMenuControl final : public gwl::gui::testkit::IdleControl {
public:
    std::vector<std::string> calls;
    std::vector<NodePtr> nodes;
    gwl::gui::GuardedAction createGuardedAction(ViewPtr view, ComponentPtr component,
                                                gwl::gui::ViewAction action) override {
        return gwl::gui::controllerMenus::createGuardedAction(view, component, std::move(action));
    }
    void showProcessorDetails(ViewPtr, NodePtr node) override { record("details", node); }
    void openCloseEditor(ViewPtr, NodePtr node) override { record("editor", node); }
    PinPtr addInput(ViewPtr, NodePtr node, bool withHover) override {
        record(withHover ? "input with hover" : "input", node);
        return nullptr;
    }
    PinPtr addOutput(ViewPtr, NodePtr node, bool withHover) override {
        record(withHover ? "output with hover" : "output", node);
        return nullptr;
    }
    void handleMouseEvent(const MouseEvent& event) override {
        calls.push_back("mouse " + std::to_string(event.getType()));
    }

private:
    void record(const std::string& what, const NodePtr& node) {
        calls.push_back(what);
        nodes.push_back(node);
    }
};

/// An instance's circuit view in a headless window with the plug-in's look and feel and no skins,
/// so that nodes get the drawn delegate; or with our skins, which the nodes are drawn from.
struct MenuCircuit {
    struct Emptied {
        Emptied() { UIManager::reset(); }
    } emptied;
    gwl::gui::testkit::ShownCircuit circuit;
    std::shared_ptr<GwlLookAndFeel> lookAndFeel = GwlLookAndFeel::create();

    explicit MenuCircuit(bool skinned = false) {
        if (skinned) gwl::gui::testkit::SkinRig::copyOurStyle(circuit.rig.circuit.folder() / "styles" / "default");
        UIManager::getInstance().installLookAndFeel(circuit.screen.window()->getRootPane(), lookAndFeel);
        circuit.screen.show();
    }
    ~MenuCircuit() { GwlControl::install(nullptr); }

    /// The node paired with the model processor of `key`, added to the view by the controller.
    template <class Tag>
    std::shared_ptr<GwlConcreteProcessor<Tag>> added(const std::string& key) {
        auto node = circuit.makeNode<Tag>(key);
        // The kind's skin, as the component factory names it.
        const std::string package = *Tag::packageName ? Tag::packageName : "vst2x";
        node->setTypeId("gwl.gui." + package + "." + Tag::typeName);
        circuit.control()->addProcessor(circuit.view(), node);
        return node;
    }
};

std::vector<std::string> entriesOf(const std::shared_ptr<PopupMenu>& menu) {
    return gwl::gui::testkit::menuEntries(menu);
}

void choose(const std::shared_ptr<PopupMenu>& menu, const std::string& text) {
    EXPECT_TRUE(gwl::gui::testkit::chooseEntry(menu, text)) << text;
}

std::shared_ptr<Button> editorButtonOf(const std::shared_ptr<GwlProcessorNode>& node) {
    for (const auto& child : node->getComponents())
        if (auto button = std::dynamic_pointer_cast<Button>(child.lock())) return button;
    return nullptr;
}

TEST(ProcessorNodeMenu, EachKindOffersWhatItsProcessorCanDo) {
    struct Row {
        std::string name;
        std::function<std::shared_ptr<GwlProcessorNode>(MenuCircuit&)> make;
        std::vector<std::string> entries;
        std::vector<std::string> calls;  // choosing every entry but "remove", in order
    };
    const std::vector<Row> rows = {
        {"input switch",
         [](MenuCircuit& c) { return c.added<pt::InSwitch>("internal.InputSwitch"); },
         {"title", "remove", "add input", "show details..."},
         {"input with hover", "details"}},
        {"input step",
         [](MenuCircuit& c) { return c.added<pt::InStep>("internal.InputStep"); },
         {"title", "remove", "add input", "show details..."},
         {"input with hover", "details"}},
        {"output step",
         [](MenuCircuit& c) { return c.added<pt::OutStep>("internal.OutputStep"); },
         {"title", "remove", "add output", "show details..."},
         {"output with hover", "details"}},
        {"volume",
         [](MenuCircuit& c) { return c.added<pt::Volume>("internal.Volume"); },
         {"title", "remove", "show details..."},
         {"details"}},
        // The menu depends on the view's class and the processor's pins: a plug-in node paired
        // with a built-in processor stands for a hosted plug-in here.
        {"plug-in",
         [](MenuCircuit& c) { return c.added<pt::Plugin>("internal.Volume"); },
         {"title", "remove", "show details...", "open/close editor..."},
         {"details", "editor"}},
        {"no processor in the model",
         [](MenuCircuit& c) {
             auto node = GwlConcreteProcessor<pt::InSwitch>::create();
             node->setTypeId("gwl.gui.internal.InputSwitch");
             c.circuit.view()->addComponent(node, 4.0f, false);
             return node;
         },
         {"title", "remove"},
         {}},
    };
    // The shipped look offers what the drawn one does.
    for (const bool skinned : {false, true})
        for (const Row& row : rows) {
            SCOPED_TRACE(row.name + (skinned ? ", skinned" : ", drawn"));
            MenuCircuit shown(skinned);
            auto node = row.make(shown);
            const auto dual = std::dynamic_pointer_cast<gwl::gui::components::ui::AGwlDualUI>(node->getUI());
            ASSERT_TRUE(dual);
            EXPECT_EQ(
                std::dynamic_pointer_cast<gwl::gui::components::ui::GwlSvgComponentUI>(dual->getCurrentUI()) != nullptr,
                skinned);
            auto menu = node->getComponentPopupMenu();
            ASSERT_EQ(entriesOf(menu), row.entries);
            auto recording = std::make_shared<NodeMenuControl>();
            GwlControl::install(recording);
            for (const std::string& entry : row.entries)
                if (entry != "title" && entry != "remove") choose(menu, entry);
            EXPECT_EQ(recording->calls, row.calls);
            for (const auto& asked : recording->nodes) EXPECT_EQ(asked, node);
        }
}

TEST(ProcessorNodeMenu, ThePluginNodeCarriesTheEditorButtonAtItsCorner) {
    MenuCircuit shown;
    auto plugin = shown.added<pt::Plugin>("internal.Volume");
    auto button = editorButtonOf(plugin);
    ASSERT_TRUE(button);
    EXPECT_EQ(button->getBounds(), tarsel::glint::Rectangle(0, 0, 30, 30));
    EXPECT_EQ(button->getTooltipText(), "click the (e) to open/close plug's editor.");
    EXPECT_EQ(button->getFont().size, 25.0);
    bool drawRect = true;
    tarsel::com::getValue(button->getClientProperty("Button.drawRect"), drawRect);
    EXPECT_FALSE(drawRect);
    EXPECT_TRUE(button->getInheritsPopupMenu());
    EXPECT_FALSE(editorButtonOf(shown.added<pt::Volume>("internal.Volume")));

    auto recording = std::make_shared<NodeMenuControl>();
    GwlControl::install(recording);
    button->fireActionPerformed(tarsel::glint::components::events::ActionEvent(button));
    button->mouseEvents().notifyListeners(
        button.get(), MouseEvent(button, Point2D(5, 5), MouseEvent::BUTTON_RIGHT, MouseEvent::GLINT_MOUSE_CLICKED));
    button->mouseEvents().notifyListeners(
        button.get(), MouseEvent(button, Point2D(5, 5), MouseEvent::BUTTON_LEFT, MouseEvent::GLINT_MOUSE_PRESSED));
    EXPECT_EQ(recording->calls, (std::vector<std::string>{"editor", "mouse 1"}));
    ASSERT_EQ(recording->nodes.size(), 1u);
    EXPECT_EQ(recording->nodes[0], plugin);

    // A second installation keeps one button.
    plugin->installLookAndFeel(shown.lookAndFeel);
    int buttons = 0;
    for (const auto& child : plugin->getComponents())
        buttons += std::dynamic_pointer_cast<Button>(child.lock()) ? 1 : 0;
    EXPECT_EQ(buttons, 1);
}

TEST(ProcessorNodeMenu, AStaleMenusEntriesDoNothing) {
    MenuCircuit shown;
    auto node = shown.circuit.makeNode<pt::InSwitch>("internal.InputSwitch");
    auto delegate = GwlProcessorNodeUI<GwlConcreteProcessor<pt::InSwitch>>::create();
    auto menu = delegate->createPopupMenu(node, shown.circuit.view());
    ASSERT_EQ(entriesOf(menu), (std::vector<std::string>{"title", "remove", "add input", "show details..."}));
    auto map = shown.circuit.rig.map();
    map->unregisterPair(node, map->getModelObject(node));
    std::weak_ptr<GwlProcessorNode> gone = node;
    node.reset();
    ASSERT_TRUE(gone.expired());
    auto recording = std::make_shared<NodeMenuControl>();
    GwlControl::install(recording);
    for (const char* entry : {"remove", "add input", "show details..."}) choose(menu, entry);
    EXPECT_TRUE(recording->calls.empty());
}

TEST(ProcessorNodeMenu, AddInputTwiceGivesTwoNumberedPinsEachCarriedByAHover) {
    MenuCircuit shown;
    auto node = shown.added<pt::InSwitch>("internal.InputSwitch");
    const auto view = shown.circuit.view();
    const std::size_t before = node->getInputs().size();
    auto* backend = shown.circuit.screen.headless().get();
    void* handle = shown.circuit.screen.window()->getWindowImpl()->getNativeHandle();
    const auto hoverOnPane = [&]() -> std::shared_ptr<GwlHover> {
        for (const auto& child : view->getContentPane()->getComponents())
            if (auto hover = std::dynamic_pointer_cast<GwlHover>(child.lock())) return hover;
        return nullptr;
    };
    for (std::size_t added = 1; added <= 2; ++added) {
        SCOPED_TRACE(added);
        choose(node->getComponentPopupMenu(), "add input");
        ASSERT_EQ(node->getInputs().size(), before + added);
        std::shared_ptr<GwlIO> pin = node->getInputs().back();
        EXPECT_EQ(pin->getDisplayText(), std::to_string(before + added));
        auto hover = hoverOnPane();
        ASSERT_TRUE(hover);
        ASSERT_EQ(hover->getSelected().size(), 1u);
        EXPECT_EQ(hover->getSelected().front().lock(), pin);
        // The pin follows the pointer, then stays where the click leaves it.
        backend->movePointerTo(handle, 200.0 + 50.0 * static_cast<double>(added), 150);
        shown.circuit.screen.pump().advance(20ms);
        const Point2D centre = pin->pointToScreen(Point2D(pin->getWidth() / 2, pin->getHeight() / 2));
        // Within the half pixel by which the view's viewport is inset.
        EXPECT_NEAR(centre.x(), 200.0 + 50.0 * static_cast<double>(added), 0.5);
        EXPECT_NEAR(centre.y(), 150.0, 0.5);
        backend->pressButton(MouseEvent::BUTTON_LEFT);
        backend->releaseButton(MouseEvent::BUTTON_LEFT);
        shown.circuit.screen.pump().advance(20ms);
        EXPECT_FALSE(hoverOnPane());
        EXPECT_EQ(pin->pointToScreen(Point2D(pin->getWidth() / 2, pin->getHeight() / 2)), centre);
    }
}

}  // namespace ProcessorNodeMenuTest
