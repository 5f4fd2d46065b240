// ctest-label: subsystem-20
// The circuit view's kept picture: after every kind of change of the circuit the window drawn from
// the picture is, pixel for pixel, the window drawn afresh; where nothing changed the picture is
// copied and nothing is drawn.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gui/ControllerMap.h"
#include "gui/GwlComponentFactory.h"
#include "gui/components/GwlCircuidView.h"
#include "gui/components/GwlConnection.h"
#include "gui/components/GwlIO.h"
#include "gui/components/GwlParameter.h"
#include "gui/components/GwlProcessorNode.h"
#include "gui/components/GwlSelection.h"
#include "gui/components/ui/GwlLookAndFeel.h"
#include "gui/testing/ShownCircuit.h"
#include "processing/IViewModelMap.h"
#include "processing/ModelInterfaces.h"
#include "tarsel/glint/components/Knob.h"
#include "tarsel/glint/components/RootPane.h"
#include "tarsel/glint/components/SvgComponent.h"
#include "tarsel/glint/components/Viewport.h"
#include "tarsel/glint/components/ui/UIManager.h"
#include "tarsel/glint/testing/PixelHelpers.h"

namespace circuitPictureTest {

using gwl::gui::components::GwlCircuidView;
using gwl::gui::components::GwlProcessorNode;
using tarsel::glint::Point2D;
using tarsel::glint::Rectangle;
using tarsel::glint::components::AComponent;
using tarsel::glint::testing::Canvas;

// Renders a live window's root pane into 800 by 600 canvases in memory and compares them pixel by
// pixel. PictureScene owns the window, the view, two nodes and their knobs, and its drawWindow
// makes the images that are compared. The flag of drawWindow decides whether the view's kept
// picture and kept layer survive into that rendering. Picture and layer also count the pixels they
// draw or copy; the counts keep growing, so a test reads them before a rendering and looks at the
// difference after it.
constexpr int width = 800, height = 600;

/// Two Volume nodes with their knobs on the visible part of a shown circuit, the knobs wired.
struct PictureScene {
    // Fatal gtest assertions can't be used in a constructor, so a missing window, node or knob
    // ends the test through an exception instead.
    PictureScene() {
        tarsel::glint::components::ui::UIManager::getInstance().installLookAndFeel(
            circuit.screen.window()->getRootPane(), gwl::gui::components::ui::GwlLookAndFeel::create());
        if (!circuit.screen.show()) throw std::runtime_error("the window did not show");
        view = circuit.view();
        control = circuit.control();
        auto& factory = gwl::gui::components::GwlComponentFactory::instance(view);
        for (int i = 0; i < 2; ++i) {
            auto node =
                std::dynamic_pointer_cast<GwlProcessorNode>(factory.getProcessorCreator("internal.Volume")(view));
            // The cast gives null both for a creator that returned nothing and for a component of
            // another class.
            if (!node) throw std::runtime_error("no Volume node");
            control->addProcessor(view, node);
            nodes.push_back(node);
        }
        // The scene starts with nothing selected, so a selection is no part of the compared
        // images.
        view->getSelection()->clearSelection();
        // Places are offsets from the view position, so they fall in the visible part wherever the
        // view is scrolled. With the view at (1000, 500) the first node goes to (1100, 580).
        const Point2D origin = view->getViewport()->getViewPosition();
        moveWithPins(nodes[0], Point2D(origin.x() + 100, origin.y() + 80));
        moveWithPins(nodes[1], Point2D(origin.x() + 500, origin.y() + 80));
        knobs = {knobOf(nodes[0]), knobOf(nodes[1])};
        if (!knobs[0] || !knobs[1]) throw std::runtime_error("no knobs");
        knobs[0]->setLocation(origin.x() + 150, origin.y() + 300);
        knobs[1]->setLocation(origin.x() + 450, origin.y() + 300);
        // Wired in this direction, turning the first knob drives the second, which the first row
        // of the change table relies on.
        control->connect(view, knobs[0], knobs[1]);
        circuit.screen.settle();
    }

    /// The knob that the controller made for the node's first parameter.
    std::shared_ptr<gwl::gui::components::GwlParameter> knobOf(const std::shared_ptr<GwlProcessorNode>& node) {
        gwl::processing::ModelObject::ParameterList parameters;
        // Goes from the node to its model, takes that model's first parameter and lets the rig's
        // map lead back to the view object. With no parameter, or a view object of another class,
        // the result is null and the constructor refuses the scene.
        gwl::gui::getModelObject<gwl::processing::IProcessor>(view, node)->getParameters("*", parameters);
        if (parameters.empty()) return nullptr;
        return std::dynamic_pointer_cast<gwl::gui::components::GwlParameter>(
            circuit.rig.map()->getViewObject(parameters[0]));
    }

    static void moveWithPins(const std::shared_ptr<GwlProcessorNode>& node, const Point2D& at) {
        // The distance has to be taken before the node gets its new place, or it would be zero. A
        // node at (10, 10) sent to (110, 90) gives 100 and 80, so a pin at (5, 30) goes to (105,
        // 110) and keeps its offset from the node.
        const double dx = at.x() - node->getX(), dy = at.y() - node->getY();
        for (const auto* pins : {&node->getInputs(), &node->getOutputs()})
            for (const auto& pin : *pins) pin->setLocation(pin->getX() + dx, pin->getY() + dy);
        node->setLocation(at);
    }

    /// The window drawn into a new image: through the view's picture unless `afresh`, which forgets
    /// the picture and the circuit's layer first.
    std::shared_ptr<Canvas> drawWindow(bool afresh) {
        // Both have to go: with the picture alone cleared, the circuit could still be composited
        // from its layer, and the image would not be an independent reference.
        if (afresh) {
            view->getKeptPicture().clear();
            view->getKeptLayer().clear();
        }
        auto canvas = std::make_shared<Canvas>(width, height);
        // Drawing goes straight to the root pane, so pending layout is done here first.
        circuit.screen.window()->validate();
        circuit.screen.window()->getRootPane()->draw(canvas->ctx);
        return canvas;
    }

    // Declared first and so destroyed last: the pointers below are released while the window and
    // its rig still exist.
    gwl::gui::testkit::ShownCircuit circuit;
    std::shared_ptr<GwlCircuidView> view;
    std::shared_ptr<gwl::gui::IGwlControl> control;
    // Index i means the same pair in both lists: knobs[i] belongs to the first parameter of
    // nodes[i].
    std::vector<std::shared_ptr<GwlProcessorNode>> nodes;
    std::vector<std::shared_ptr<gwl::gui::components::GwlParameter>> knobs;
};

/// How many pixels differ between the images by more than `step` in some channel.
int differingPixels(const Canvas& a, const Canvas& b, int step = 0) {
    int n = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const auto p = a.at(x, y), q = b.at(x, y);
            int worst = 0;
            // The largest channel difference decides, alpha included. Differences of 0, 3, -9 and
            // 2 give 9, which counts at a step of 8 but not at 9; a step of 0 counts every
            // deviation.
            for (int d : {p.a - q.a, p.r - q.r, p.g - q.g, p.b - q.b}) worst = std::max(worst, std::abs(d));
            n += worst > step ? 1 : 0;
        }
    return n;
}

TEST(CircuitPicture, WhereNothingChangedTheWindowIsCopiedFromThePicture) {
    PictureScene scene;
    const auto first = scene.drawWindow(false);
    // A reference to the view's own picture, so the counts read after the second rendering are
    // current.
    const auto& picture = scene.view->getKeptPicture();
    const auto drawn = picture.drawnPixels(), copied = picture.copiedPixels();
    const auto again = scene.drawWindow(false);
    EXPECT_EQ(picture.drawnPixels(), drawn) << "nothing drawn again";
    EXPECT_EQ(picture.copiedPixels() - copied, std::uint64_t{width} * height) << "the whole view copied";
    EXPECT_EQ(differingPixels(*first, *again), 0);
    // The afresh rendering clears the picture, so it comes after the counts have been compared.
    EXPECT_EQ(differingPixels(*again, *scene.drawWindow(true)), 0);
    // Two buffers of 800 by 600 pixels at 4 bytes each make 3,840,000 bytes.
    EXPECT_EQ(picture.bytes(), std::size_t{2} * width * height * 4) << "the pixels drawn and the pixels under them";
}

TEST(CircuitPicture, AfterEveryKindOfChangeThePictureShowsWhatDrawingAfreshShows) {
    PictureScene scene;
    auto knobControl = [&scene](int i) {
        return std::dynamic_pointer_cast<tarsel::glint::components::Knob>(scene.knobs[i]->getEncapsulatedCtrl());
    };
    // Null until the row that adds the connection has run. The lambdas capture it by reference, so
    // the pointer row and the removal row see the value set there.
    std::shared_ptr<gwl::gui::components::GwlComponent> audio;  // the connection the table adds
    // The rows run in order on one scene and their effects add up, so a row may need an earlier
    // one. Moving the connection's rows apart or reordering them would leave audio null or already
    // removed.
    const std::vector<std::pair<std::string, std::function<void()>>> changes = {
        {"a knob turned (and the knob it drives)", [&] { knobControl(0)->setValue(0.9); }},
        {"a node moved with its pins",
         [&] {
             PictureScene::moveWithPins(scene.nodes[0],
                                        Point2D(scene.nodes[0]->getX() + 40, scene.nodes[0]->getY() + 25));
         }},
        {"a connection added",
         [&] {
             audio =
                 scene.control->connect(scene.view, scene.nodes[0]->getOutputs()[0], scene.nodes[1]->getInputs()[0]);
         }},
        {"the pointer over the connection",
         [&] {
             // The middle of the connection's bounds, turned into screen coordinates.
             scene.circuit.screen.movePointer(
                 audio->pointToScreen(Point2D(audio->getWidth() / 2, audio->getHeight() / 2)));
         }},
        {"the pointer away again", [&] { scene.circuit.screen.movePointer(Point2D(5, 590)); }},
        {"a connection removed", [&] { scene.control->removeComponents(scene.view, audio); }},
        {"a knob hidden", [&] { scene.knobs[1]->setVisible(false); }},
        {"a node moved while the view was hidden",
         [&] {
             // Hidden during the move and shown again before the rendering, so the picture has to
             // take in a change made while the view was not visible.
             scene.view->setVisible(false);
             PictureScene::moveWithPins(scene.nodes[1],
                                        Point2D(scene.nodes[1]->getX() - 60, scene.nodes[1]->getY() + 90));
             scene.view->setVisible(true);
         }},
        {"the view scrolled",
         [&] {
             const Point2D p = scene.view->getViewport()->getViewPosition();
             scene.view->getViewport()->setViewPosition(Point2D(p.x() + 37, p.y() + 21));
         }},
        {"the view made smaller", [&] { scene.view->setBounds(Rectangle(0, 0, 700, 500)); }},
    };
    for (const auto& [what, change] : changes) {
        SCOPED_TRACE(what);
        const auto before = scene.drawWindow(false);
        change();
        scene.circuit.screen.settle();
        // Must come before the afresh rendering, which throws away the picture this one is meant
        // to test.
        const auto kept = scene.drawWindow(false);
        const auto fresh = scene.drawWindow(true);
        // Proves that the row changed something visible, by more than 8 in a channel; otherwise
        // equal images would say nothing about the picture. The comparison below it allows no
        // deviation at all.
        EXPECT_GT(differingPixels(*before, *fresh, 8), 0) << "the change shows";
        EXPECT_EQ(differingPixels(*kept, *fresh), 0);
    }
}

TEST(CircuitPicture, ANewBackgroundIsDrawnUnderTheKeptCircuitWithoutDrawingTheCircuitAgain) {
    PictureScene scene;
    scene.drawWindow(false);
    const auto& layer = scene.view->getKeptLayer();
    const auto& picture = scene.view->getKeptPicture();
    const auto circuitDrawn = layer.drawnPixels();
    // With a count of zero the later check that the layer's count stayed the same would hold
    // without any layer in use.
    ASSERT_GT(circuitDrawn, 0u) << "the circuit is kept as a layer";
    const auto viewDrawn = picture.drawnPixels();
    scene.view->getBackgroundComponent()->redraw();
    const auto kept = scene.drawWindow(false);
    // The picture counts all 480,000 pixels as drawn even though the circuit's part of them comes
    // from the layer, whose own count has to stand still.
    EXPECT_EQ(picture.drawnPixels() - viewDrawn, std::uint64_t{width} * height) << "the whole view drawn again";
    EXPECT_EQ(layer.drawnPixels(), circuitDrawn) << "the circuit composited, not drawn";
    EXPECT_EQ(differingPixels(*kept, *scene.drawWindow(true)), 0);
    // A redraw of the view itself draws the circuit there again too.
    scene.view->redraw(Rectangle(100, 100, 50, 40));
    scene.drawWindow(false);
    EXPECT_GE(layer.drawnPixels() - circuitDrawn, 50u * 40u);
}

}  // namespace circuitPictureTest
