// ctest-label: subsystem-20
// The knob journey, on a running instance inside a headless window with the plug-in's look and
// feel, by pointer input where the toolkit takes it: two Volume nodes with their first knobs; the
// pointer comes over the first knob, presses on the left of its ring and drags to the second
// knob, which wires the two parameters; a right click on the new connection opens its menu, the
// pointer rests on "add operator" until the operators show and clicks "Offset Operator" there;
// then the first knob is turned by a drag and the second parameter follows through the operator in
// the model. The window is drawn to a PNG, which shows the dashed connection between the knobs and
// a flag at each knob.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "gui/ControllerMap.h"
#include "gui/GwlComponentFactory.h"
#include "gui/components/GwlCircuidView.h"
#include "gui/components/GwlConcreteConnection.h"
#include "gui/components/GwlFlag.h"
#include "gui/components/GwlIO.h"
#include "gui/components/GwlParameter.h"
#include "gui/components/GwlSelection.h"
#include "gui/components/ui/GwlLookAndFeel.h"
#include "gui/components/ui/AGwlDualUI.h"
#include "gui/components/ui/GwlParameterUI.h"
#include "gui/testing/ShownCircuit.h"
#include "processing/IViewModelMap.h"
#include "processing/ModelInterfaces.h"
#include "tarsel/glint/CairoGlintFactory.h"
#include "tarsel/glint/components/Knob.h"
#include "tarsel/glint/components/Menu.h"
#include "tarsel/glint/components/MenuItem.h"
#include "tarsel/glint/components/PopupMenu.h"
#include "tarsel/glint/components/RootPane.h"
#include "tarsel/glint/components/Viewport.h"
#include "tarsel/glint/components/events/MouseEvent.h"
#include "tarsel/glint/components/windowImpl/HeadlessBackend.h"
#include "tarsel/glint/components/ui/UIManager.h"
#include "tarsel/glint/testing/PixelHelpers.h"

namespace gwl::gui {
namespace knobJourneyTest {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using components::GwlCircuidView;
using components::GwlFlag;
using components::GwlProcessorNode;
using tarsel::glint::Point2D;
using tarsel::glint::Rectangle;
using tarsel::glint::components::AComponent;
using tarsel::glint::components::events::MouseEvent;
using tarsel::glint::testing::Canvas;
using tarsel::glint::testing::Pixel;
using Knob = components::GwlConcreteParameter<components::contollerTypes::StdKnob>;
using ParameterConnection = components::GwlConcreteConnection<components::connectionTypes::Parameter>;

/// The knob that the controller made for the node's first parameter.
std::shared_ptr<Knob> firstKnobOf(testkit::ShownCircuit& circuit, const std::shared_ptr<GwlProcessorNode>& node) {
    processing::ModelObject::ParameterList parameters;
    getModelObject<processing::IProcessor>(circuit.view(), node)->getParameters("*", parameters);
    if (parameters.empty()) return nullptr;
    return std::dynamic_pointer_cast<Knob>(circuit.rig.map()->getViewObject(parameters[0]));
}

/// The flag that labels the component on the view's pane; empty when there is none.
std::shared_ptr<GwlFlag> flagOf(const std::shared_ptr<GwlCircuidView>& view,
                                const std::shared_ptr<AComponent>& target) {
    for (const auto& ref : view->getContentPane()->getComponents()) {
        auto flag = std::dynamic_pointer_cast<GwlFlag>(ref.lock());
        if (flag && flag->getTarget() == target) return flag;
    }
    return nullptr;
}

/// The knob-to-knob connection from `source` on the view's pane; empty when there is none.
std::shared_ptr<ParameterConnection> connectionFrom(const std::shared_ptr<GwlCircuidView>& view,
                                                    const std::shared_ptr<AComponent>& source) {
    for (const auto& ref : view->getContentPane()->getComponents()) {
        auto connection = std::dynamic_pointer_cast<ParameterConnection>(ref.lock());
        if (connection && connection->getSource() == source) return connection;
    }
    return nullptr;
}

/// The entry of a menu (or of a submenu of it) with this text.
std::shared_ptr<tarsel::glint::components::MenuItem> entryOf(
    const std::shared_ptr<tarsel::glint::components::PopupMenu>& menu, const std::string& text) {
    if (!menu) return nullptr;
    for (std::size_t i = 0; i < menu->getComponentCount(); ++i) {
        auto item = std::dynamic_pointer_cast<tarsel::glint::components::MenuItem>(menu->getComponent(i));
        if (item && item->getText() == text) return item;
    }
    return nullptr;
}

/// Moves the node to `at` and its pins along with it.
void moveWithPins(const std::shared_ptr<GwlProcessorNode>& node, const Point2D& at) {
    const double dx = at.x() - node->getX(), dy = at.y() - node->getY();
    for (const auto* pins : {&node->getInputs(), &node->getOutputs()})
        for (const auto& pin : *pins) pin->setLocation(pin->getX() + dx, pin->getY() + dy);
    node->setLocation(at);
}

/// The window drawn afresh into an image.
std::shared_ptr<Canvas> drawWindow(testkit::ShownCircuit& circuit, int width, int height) {
    auto canvas = std::make_shared<Canvas>(width, height);
    circuit.screen.window()->validate();
    circuit.screen.window()->getRootPane()->draw(canvas->ctx);
    return canvas;
}

/// How many pixels differ between the two images inside the area (in window coordinates).
int differingPixels(const Canvas& a, const Canvas& b, const Rectangle& area) {
    int n = 0;
    for (int y = int(area.y); y < int(area.y + area.height); ++y)
        for (int x = int(area.x); x < int(area.x + area.width); ++x) n += a.at(x, y) == b.at(x, y) ? 0 : 1;
    return n;
}

TEST(KnobJourney, TwoKnobsWiredThroughAnOffsetOperatorFollowEachOtherAndAreDrawn) {
    constexpr int width = 800, height = 600;
    testkit::ShownCircuit circuit;
    auto view = circuit.view();
    auto control = circuit.control();
    tarsel::glint::components::ui::UIManager::getInstance().installLookAndFeel(
        circuit.screen.window()->getRootPane(), components::ui::GwlLookAndFeel::create());
    ASSERT_TRUE(circuit.screen.show());

    // Two Volume nodes with their knobs, moved apart on the visible part of the circuit.
    auto& factory = components::GwlComponentFactory::instance(view);
    std::vector<std::shared_ptr<GwlProcessorNode>> nodes;
    for (int i = 0; i < 2; ++i) {
        auto node = std::dynamic_pointer_cast<GwlProcessorNode>(factory.getProcessorCreator("internal.Volume")(view));
        ASSERT_TRUE(node);
        control->addProcessor(view, node);
        nodes.push_back(node);
    }
    view->getSelection()->clearSelection();
    const Point2D origin = view->getViewport()->getViewPosition();
    auto first = firstKnobOf(circuit, nodes[0]), second = firstKnobOf(circuit, nodes[1]);
    ASSERT_TRUE(first && second);
    moveWithPins(nodes[0], Point2D(origin.x() + 100, origin.y() + 80));
    moveWithPins(nodes[1], Point2D(origin.x() + 500, origin.y() + 80));
    first->setLocation(origin.x() + 150, origin.y() + 300);
    second->setLocation(origin.x() + 450, origin.y() + 300);
    circuit.screen.settle();
    // The knob node's dual delegate uses the drawn one: the plug-in folder holds no skins.
    const auto dual = std::dynamic_pointer_cast<components::ui::AGwlDualUI>(first->getUI());
    ASSERT_TRUE(dual);
    ASSERT_TRUE(std::dynamic_pointer_cast<components::ui::GwlParameterUI<components::contollerTypes::StdKnob>>(
        dual->getCurrentUI()));
    ASSERT_EQ(first->getSize(), tarsel::glint::Dimension(55, 55));
    const auto firstKnob = std::dynamic_pointer_cast<tarsel::glint::components::Knob>(first->getEncapsulatedCtrl());
    ASSERT_TRUE(firstKnob);

    // Wiring: over the first knob, then onto the left of its ring, press, drag to the second knob.
    circuit.screen.movePointer(first->pointToScreen(Point2D(27.5, 27.5)));
    circuit.screen.pump().advance(200ms);
    circuit.screen.movePointer(first->pointToScreen(Point2D(8, 27.5)));
    circuit.screen.pressLeft();
    circuit.screen.movePointer(first->pointToScreen(Point2D(100, 27.5)));
    circuit.screen.movePointer(second->pointToScreen(Point2D(27.5, 27.5)));
    circuit.screen.releaseLeft();
    circuit.screen.settle();
    auto connection = connectionFrom(view, first);
    ASSERT_TRUE(connection) << "the drag from the connector zone wired the knobs";
    EXPECT_EQ(connection->getTarget(), second);
    auto modelConnection = getModelObject<processing::IParameterConnection>(view, connection);
    ASSERT_TRUE(modelConnection);
    EXPECT_EQ(first->getLocation(), Point2D(origin.x() + 150, origin.y() + 300)) << "the knob node stayed";

    // The connection's menu, opened by a right click on its middle, adds an "Offset Operator": the
    // pointer rests on "add operator" until its submenu opens and clicks the operator there.
    const Rectangle line = connection->getBounds();
    circuit.screen.movePointer(connection->pointToScreen(Point2D(line.width / 2, line.height / 2)));
    circuit.screen.headless()->pressButton(MouseEvent::BUTTON_RIGHT);
    circuit.screen.headless()->releaseButton(MouseEvent::BUTTON_RIGHT);
    circuit.screen.settle();
    auto menu = connection->getComponentPopupMenu();
    ASSERT_TRUE(menu);
    ASSERT_TRUE(menu->isPopupVisible()) << "a right click on the line opens its menu";
    std::shared_ptr<tarsel::glint::components::Menu> operators;
    for (std::size_t i = 0; i < menu->getComponentCount() && !operators; ++i) {
        auto submenu = std::dynamic_pointer_cast<tarsel::glint::components::Menu>(menu->getComponent(i));
        if (submenu && submenu->getText() == "add operator") operators = submenu;
    }
    ASSERT_TRUE(operators);
    circuit.screen.movePointer(
        operators->pointToScreen(Point2D(operators->getWidth() / 2, operators->getHeight() / 2)));
    circuit.screen.pump().advance(600ms);
    circuit.screen.settle();
    ASSERT_TRUE(operators->isPopupMenuVisible()) << "resting on \"add operator\" opens the operators";
    auto offset = entryOf(operators->getPopupMenu(), "Offset Operator");
    ASSERT_TRUE(offset);
    circuit.screen.movePointer(offset->pointToScreen(Point2D(offset->getWidth() / 2, offset->getHeight() / 2)));
    circuit.screen.pressLeft();
    circuit.screen.releaseLeft();
    circuit.screen.settle();
    EXPECT_FALSE(menu->isPopupVisible()) << "the choice closes the menu";
    ASSERT_EQ(modelConnection->getNumOperators(), 1u);
    processing::ModelObject::ParameterList offsets;
    modelConnection->getParameters("Offset Operator", offsets);
    ASSERT_EQ(offsets.size(), 1u);
    offsets[0]->setValue(0.4f);  // the second value is the first one less 0.1

    // Turning the first knob: over it, press, 40 pixels down.
    auto from = getModelObject<processing::IParameter>(view, first);
    auto to = getModelObject<processing::IParameter>(view, second);
    from->setValue(0.9f);
    EXPECT_NEAR(to->getValue(), 0.8f, 1e-6f);
    circuit.screen.settle();
    EXPECT_NEAR(firstKnob->getValue(), 0.9, 1e-6);
    const Point2D knobCentre = first->pointToScreen(Point2D(27.5, 27.5));
    circuit.screen.movePointer(knobCentre);
    circuit.screen.pressLeft();
    circuit.screen.movePointer(Point2D(knobCentre.x(), knobCentre.y() + 20));
    circuit.screen.movePointer(Point2D(knobCentre.x(), knobCentre.y() + 40));
    circuit.screen.releaseLeft();
    circuit.screen.settle();
    EXPECT_NEAR(firstKnob->getValue(), 0.7, 1e-6);
    EXPECT_NEAR(from->getValue(), 0.7f, 1e-6f);
    EXPECT_NEAR(to->getValue(), 0.6f, 1e-6f) << "the second parameter follows through the operator";

    // The window as drawn, the same without the connection, and without the flags.
    circuit.screen.movePointer(Point2D(width - 5, height - 5));
    circuit.screen.pump().advance(400ms);
    const auto shown = drawWindow(circuit, width, height);
    // Kept in the build folder for a look; written beside it first, so that two runs at once
    // never leave half a file.
    const fs::path png = fs::path(GRIDWELL_BINARY_DIR) / "knob-journey.png";
    const fs::path written = png.string() + "." + std::to_string(::getpid());
    ASSERT_EQ(shown->image->writeToPng(written.string()), 0);
    EXPECT_GT(fs::file_size(written), 1000u);
    fs::rename(written, png);

    const auto toWindow = [&](const std::shared_ptr<AComponent>& c) {
        const Point2D at = c->pointToScreen(Point2D(0, 0));
        const Point2D windowAt = circuit.screen.window()->getRootPane()->pointToScreen(Point2D(0, 0));
        return Rectangle(at.x() - windowAt.x(), at.y() - windowAt.y(), c->getWidth(), c->getHeight());
    };
    connection->setVisible(false);
    const auto withoutConnection = drawWindow(circuit, width, height);
    connection->setVisible(true);
    // The dashes along the straight line between the knobs: runs of changed pixels with gaps.
    const Rectangle firstArea = toWindow(first), secondArea = toWindow(second);
    const double y = firstArea.y + 27.5;
    int changed = 0, runs = 0;
    bool inRun = false;
    for (int x = int(firstArea.x + 27.5 + 12); x < int(secondArea.x + 27.5 - 12); ++x) {
        const bool differs = !(shown->at(x, int(y)) == withoutConnection->at(x, int(y)));
        changed += differs ? 1 : 0;
        if (differs && !inRun) ++runs;
        inRun = differs;
    }
    EXPECT_GT(changed, 100) << "the connection is drawn between the knobs";
    EXPECT_GE(runs, 10) << "in dashes";
    EXPECT_LT(changed, int(secondArea.x - firstArea.x) - 40) << "with gaps between the dashes";

    for (const auto& knob : {first, second}) {
        auto flag = flagOf(view, knob);
        ASSERT_TRUE(flag);
        flag->setVisible(false);
        const auto withoutFlag = drawWindow(circuit, width, height);
        flag->setVisible(true);
        EXPECT_GT(differingPixels(*shown, *withoutFlag, toWindow(flag)), 50) << "the flag is drawn";
    }
}

}  // namespace knobJourneyTest
}  // namespace gwl::gui
