// One drag step of the selection in a circuit view of 1280 × 800 with the plug-in's look and
// feel, headless: 50 selected pins (drawn nodes) with the 25 connections between them, moved by
// the selection's listener as the toolkit hands it a drag event, then the window's redraw of what
// changed. Beside it, in the same run: 50 plain components on the same grid moved by the same
// step and the union of their old and new places redrawn once, the least any group move costs.
// The steps alternate between +1 and -1 so that the groups stay where they are.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "Percentiles.h"
#include "gui/GwlControl.h"
#include "gui/components/GwlCircuidView.h"
#include "gui/components/GwlConcreteConnection.h"
#include "gui/components/GwlIO.h"
#include "gui/components/GwlSelection.h"
#include "gui/components/ui/GwlLookAndFeel.h"
#include "gui/testing/CircuitViewRig.h"
#include "tarsel/glint/components/RedrawManager.h"
#include "tarsel/glint/components/RootPane.h"
#include "tarsel/glint/components/Viewport.h"
#include "tarsel/glint/components/Window.h"
#include "tarsel/glint/components/events/MouseEvent.h"
#include "tarsel/glint/components/ui/UIManager.h"
#include "tarsel/glint/components/windowImpl/HeadlessBackend.h"
#include "tarsel/glint/components/windowImpl/ManualGuiPump.h"
#include "tarsel/glint/components/windowImpl/NativeBackend.h"

using namespace std::chrono_literals;
using namespace tarsel::glint;
using namespace tarsel::glint::components;
using tarsel::glint::components::events::MouseEvent;
namespace gc = gwl::gui::components;

namespace {

constexpr int width = 1280, height = 800;
constexpr int members = 50;
using OutputPin = gc::GwlConcreteIO<gc::ioTypes::Output>;
using InputPin = gc::GwlConcreteIO<gc::ioTypes::Input>;
using Wire = gc::GwlConcreteConnection<gc::connectionTypes::IO>;

/// A plain component of a pin's size that draws nothing of its own.
struct PlainBlock : AComponent {};

/// The open headless window with a circuit view under the plug-in's look and feel.
struct DragScene {
    DragScene() {
        setNativeBackend(screen);
        window = Window::create();
        window->setWindowBounds(Rectangle(0, 0, width, height));
        window->getContentPane()->setLayout(nullptr);
        view = rig.makeView();
        view->setBounds(Rectangle(0, 0, width, height));
        window->getContentPane()->add(view);
        ui::UIManager::getInstance().installLookAndFeel(window->getRootPane(), gc::ui::GwlLookAndFeel::create());
        window->open();
        pump.advance(60ms);
        window->validate();
        manager = RedrawManager::currentManager(view);

        // Five rows of ten pins in the visible part, outputs and inputs in turn, each output
        // wired to the input beside it.
        const Point2D origin = view->getViewport()->getViewPosition();
        std::shared_ptr<gc::GwlIO> previous;
        for (int i = 0; i < members; ++i) {
            std::shared_ptr<gc::GwlIO> pin;
            if (i % 2 == 0)
                pin = OutputPin::create();
            else
                pin = InputPin::create();
            view->addComponent(pin, 4.5f, false);
            pin->setLocation(origin.x() + 100 + 100.0 * (i % 10), origin.y() + 100 + 100.0 * (i / 10));
            pins.push_back(pin);
            if (i % 2 == 1) {
                auto wire = Wire::create();
                wire->setSource(previous);
                wire->setTarget(pin);
                view->addComponent(wire, 5.0f, false);
                wires.push_back(wire);
            }
            previous = pin;
        }
        auto selection = view->getSelection();
        gc::GwlSelection::SelectedList list(pins.begin(), pins.end());
        selection->setSelection(list);

        // The plain group on the same grid, between the pins: its union is as large as the
        // selection's frame, so both redraw the same area.
        for (int i = 0; i < members; ++i) {
            auto block = AComponent::create<PlainBlock>();
            block->setBounds(Rectangle(origin.x() + 150 + 100.0 * (i % 10), origin.y() + 150 + 100.0 * (i / 10),
                                       pins[0]->getWidth(), pins[0]->getHeight()));
            view->addComponent(block, 4.0f, false);
            blocks.push_back(block);
        }
        view->redraw();
        manager->paintDirtyRegions();

        // The press that starts the drag, on the frame between the first two pins.
        grip = selection->pointToScreen(Point2D(pins[0]->getWidth() + 10, 5));
        send(MouseEvent::GLINT_MOUSE_PRESSED, grip);
    }

    void send(int type, const Point2D& onScreen) {
        auto selection = view->getSelection();
        const MouseEvent event(selection, selection->pointFromScreen(onScreen), MouseEvent::BUTTON_LEFT, type);
        selection->mouseEvents().notifyListeners(selection.get(), event);
    }

    std::shared_ptr<HeadlessBackend> screen = HeadlessBackend::create();
    ManualGuiPump pump;
    gwl::gui::testkit::CircuitViewRig rig;
    std::shared_ptr<Window> window;
    std::shared_ptr<gc::GwlCircuidView> view;
    std::shared_ptr<RedrawManager> manager;
    std::vector<std::shared_ptr<AComponent>> pins;
    std::vector<std::shared_ptr<AComponent>> wires;
    std::vector<std::shared_ptr<AComponent>> blocks;
    Point2D grip{0, 0};
};

DragScene& dragScene() {
    static DragScene* made = new DragScene();  // kept to the end: the toolkit outlives the benchmarks
    return *made;
}

void BM_SelectionDragStep(benchmark::State& state) {
    DragScene& s = dragScene();
    double dx = 1;
    Point2D pointer = s.grip;
    for (auto _ : state) {
        pointer = Point2D(pointer.x() + dx, pointer.y());
        s.send(MouseEvent::GLINT_MOUSE_DRAGGED, pointer);
        s.manager->paintDirtyRegions();
        dx = -dx;
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_SelectionDragStep)->Unit(benchmark::kMicrosecond)->Apply(benchkit::percentiles);

void BM_PlainComponentsMoveAndUnionRedraw(benchmark::State& state) {
    DragScene& s = dragScene();
    auto pane = s.view->getContentPane();
    double dx = 1;
    for (auto _ : state) {
        double left = 1e300, top = 1e300, right = -1e300, bottom = -1e300;
        for (const auto& block : s.blocks) {
            const Rectangle& b = block->getBounds();
            left = std::min(left, b.x);
            top = std::min(top, b.y);
            right = std::max(right, b.x + b.width + 1);
            bottom = std::max(bottom, b.y + b.height);
            block->setLocation(Point2D(b.x + dx, b.y));
        }
        pane->redraw(Rectangle(left - 1, top, right - left + 2, bottom - top));
        s.manager->paintDirtyRegions();
        dx = -dx;
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PlainComponentsMoveAndUnionRedraw)->Unit(benchmark::kMicrosecond)->Apply(benchkit::percentiles);

}  // namespace
