// Redrawing a circuit of 100 processor nodes with their pins and their own first knobs, 100 more
// knobs, 200 connections between nodes and between knobs, and the flags of nodes and knobs in a
// headless window of 1280 × 800, built through the component factory and the circuit controller as
// the browser does (a new node's knobs placed beside it), against plain cairo drawing the same
// icons, discs, pin circles and pin numbers, the same lines from rim to rim in their styles' widths
// and dashes (those from nodes to their pins and knobs too), knob rings and handles, and flag poles
// and texts at the same places into an image of the same size over the same tiled background, in
// the same run. Goal: the full redraw at most 8 ms and at most 1.5 times the plain
// drawing. Everything drawn again is measured as the view draws it, its circuit's layer listed on
// the painting thread while the other cores the benchmark may use replay it in bands (the figure
// is the wall time), and on the painting thread alone, in the same run.
//
// The full redraw is the window painting the whole view again: with nothing changed inside it (as
// after a menu or a tooltip closed over it), after one knob turned and after one node moved, each
// copying the view's kept picture and drawing what changed; with the background drawn again under
// the circuit, which is composited from its kept layer; and with everything drawn again, nothing
// taken from the view's picture or the circuit's layer (as after the view scrolled). The empty view
// (every circuit component hidden) is measured too: the background's share of the redraw. The last
// benchmark adds 300 long connections and reports what the kept images of every component take,
// with and without their budget.
#include <benchmark/benchmark.h>

#include <cairo.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "Percentiles.h"
#include "gui/GwlComponentFactory.h"
#include "gui/GwlControl.h"
#include "gui/components/GwlCircuidView.h"
#include "gui/components/GwlConnection.h"
#include "gui/components/GwlFlag.h"
#include "gui/components/GwlIO.h"
#include "gui/components/GwlNode.h"
#include "gui/components/GwlParameter.h"
#include "gui/components/GwlSelection.h"
#include "gui/components/GwlProcessorNode.h"
#include "gui/components/ui/GwlLookAndFeel.h"
#include "gui/testing/ControllerRig.h"
#include "tarsel/com/EmbeddedResource.h"
#include "tarsel/glint/components/AContainer.h"
#include "tarsel/glint/components/RootPane.h"
#include "tarsel/glint/components/RedrawManager.h"
#include "tarsel/glint/components/SvgComponent.h"
#include "tarsel/glint/components/Knob.h"
#include "tarsel/glint/components/Viewport.h"
#include "tarsel/glint/components/ui/basic/BasicKnobUI.h"
#include "tarsel/glint/components/Window.h"
#include "tarsel/glint/BandPool.h"
#include "tarsel/glint/CairoSurface.h"
#include "tarsel/glint/IPattern.h"
#include "tarsel/glint/ISurface.h"
#include "tarsel/glint/KeptDrawing.h"
#include "tarsel/glint/components/windowImpl/AWindowImpl.h"
#include "tarsel/glint/components/windowImpl/HeadlessBackend.h"
#include "tarsel/glint/components/windowImpl/ManualGuiPump.h"
#include "tarsel/glint/components/ui/UIManager.h"
#include "tarsel/glint/components/windowImpl/NativeBackend.h"
#include "tarsel/glint/svg/graphicElements/Style.h"

using namespace std::chrono_literals;
using namespace tarsel::glint;
using namespace tarsel::glint::components;
using gwl::gui::components::GwlCircuidView;
using gwl::gui::components::GwlComponent;
using gwl::gui::components::GwlConnection;
using gwl::gui::components::GwlFlag;
using gwl::gui::components::GwlIO;
using gwl::gui::components::GwlNode;
using gwl::gui::components::GwlProcessorNode;

namespace {

constexpr int width = 1280, height = 800;
constexpr int columns = 10, rows = 10;
constexpr int connectionCount = 200;

/// The built-in kinds that need nothing outside the process, with the embedded image that the
/// look and feel binds to each ("" for none: the node is a disc).
struct Kind {
    const char* key;
    const char* image;
};
const Kind kinds[] = {
    {"internal.Volume", "images/volume_node.png"},         {"internal.Pan", "images/channel_split.png"},
    {"internal.InputStep", "images/step_adapter.png"},     {"internal.OutputStep", "images/step_adapter.png"},
    {"internal.InputSwitch(4, 0)", "images/oSwitch.png"},  {"internal.OutputSwitch", "images/oSwitch.png"},
    {"internal.ADSRTrigger", "images/adsr_trigger.png"},   {"internal.PeakTracker", "images/peak_tracker.png"},
    {"internal.MidiProcessor", "images/midiReceiver.png"}, {"internal-private.DCTester", ""},
};

std::shared_ptr<HeadlessBackend> headlessScreen() {
    auto screen = HeadlessBackend::create();
    setNativeBackend(screen);
    return screen;
}

/// One thing the plain drawing draws, in window coordinates.
struct Item {
    enum Shape { Icon, Disc, Pin, Line, Knob, Flag } shape;
    double x, y;                               // the icon's top-left corner, the circle's centre, a line's start, a
                                               // flag's bottom-left corner
    double radius = 0;                         // discs, pins and knobs
    bool filled = false;                       // an output pin's circle is filled; a line is dashed
    std::string text;                          // a pin's number, a flag's upper text
    cairo_surface_t* icon;                     // owned by the scene's icon table
    double x2 = 0, y2 = 0;                     // a line's end; a flag's width and height; a knob handle's centre
    double width = 0;                          // a line's width
    std::string lower;                         // a flag's lower text
    double rgba[4] = {0.66, 0.66, 0.66, 0.5};  // a line's colour, as its style has it
    std::vector<double> dash;                  // a line's dash, as its style has it
};

/// A component's centre in the content pane's coordinates.
Point2D centreOf(const std::shared_ptr<AComponent>& c) {
    return {c->getX() + c->getWidth() / 2, c->getY() + c->getHeight() / 2};
}

/// The open headless window showing the circuit, laid out and painted once, with the list of what
/// the plain drawing must draw.
struct CircuitScene {
    CircuitScene() {
        window = Window::create();
        window->setWindowBounds(Rectangle(0, 0, width, height));
        // The plug-in's look and feel, as the editor's window has it.
        ui::UIManager::getInstance().installLookAndFeel(window->getRootPane(),
                                                        gwl::gui::components::ui::GwlLookAndFeel::create());
        view = rig.view;
        view->setBounds(Rectangle(0, 0, width, height));
        window->getContentPane()->add(view);
        window->open();
        pump.advance(60ms);
        window->validate();
        build();
        window->validate();
        manager = RedrawManager::currentManager(view);
        view->redraw();
        manager->paintDirtyRegions();
    }
    ~CircuitScene() {
        for (auto& [name, surface] : icons) cairo_surface_destroy(surface);
    }

    /// 100 nodes through the factory and the controller, each moved with its pins to a cell of a
    /// 10 × 10 grid over the visible part of the pane.
    void build() {
        auto& factory = gwl::gui::components::GwlComponentFactory::instance(view);
        auto control = gwl::gui::GwlControl::instance(view);
        const Point2D origin = view->getViewport()->getViewPosition();
        const double cellW = double(width) / columns, cellH = double(height) / rows;
        for (int i = 0; i < columns * rows; ++i) {
            const Kind& kind = kinds[i % std::size(kinds)];
            auto made = factory.getProcessorCreator(kind.key)(view);
            auto node = std::dynamic_pointer_cast<GwlProcessorNode>(made);
            if (!node) throw std::runtime_error(std::string("no node for ") + kind.key);
            view->getSelection()->clearSelection();
            control->addProcessor(view, node);
            const double cx = origin.x() + (i % columns + 0.5) * cellW, cy = origin.y() + (i / columns + 0.5) * cellH;
            const double dx = cx - (node->getX() + node->getWidth() / 2),
                         dy = cy - (node->getY() + node->getHeight() / 2);
            auto move = [dx, dy](const std::shared_ptr<AComponent>& c) {
                c->setLocation(c->getX() + dx, c->getY() + dy);
            };
            move(node);
            for (const auto& pin : node->getInputs()) move(pin);
            for (const auto& pin : node->getOutputs()) move(pin);
            // The node's first knobs, selected with it, in a row below it to the left: where the
            // browser's click would have put them, not at the pane's corner.
            double along = 0;
            for (const auto& ref : view->getSelection()->getSelected()) {
                auto knob = std::dynamic_pointer_cast<gwl::gui::components::GwlParameter>(ref.lock());
                if (!knob) continue;
                knob->setLocation(origin.x() + (i % columns + 0.15) * cellW + along - knob->getWidth() / 2,
                                  origin.y() + (i / columns + 0.85) * cellH - knob->getHeight() / 2);
                along += 30;
                ownKnobs.push_back(knob);
            }
            view->getSelection()->clearSelection();
            nodes.push_back({node, kind.image});
        }
        // A knob beside each node, below and to the right of it.
        for (int i = 0; i < columns * rows; ++i) {
            auto knob = std::dynamic_pointer_cast<GwlNode>(factory.getParameterCreator()(view));
            if (!knob) throw std::runtime_error("no knob");
            control->addKnob(view, knob);
            const double cx = origin.x() + (i % columns + 0.85) * cellW, cy = origin.y() + (i / columns + 0.8) * cellH;
            knob->setLocation(cx - knob->getWidth() / 2, cy - knob->getHeight() / 2);
            knobs.push_back(knob);
        }
        // Audio connections along the rows where the pins allow them, then knob to knob until there
        // are 200.
        for (std::size_t i = 0; i + 1 < nodes.size() && connections.size() < connectionCount / 2; ++i) {
            const auto& from = nodes[i].node->getOutputs();
            const auto& to = nodes[i + 1].node->getInputs();
            if (from.empty() || to.empty()) continue;
            if (auto made = std::dynamic_pointer_cast<GwlConnection>(control->connect(view, from[0], to[0])))
                connections.push_back(made);
        }
        for (std::size_t step = 1; connections.size() < connectionCount && step < knobs.size(); ++step)
            for (std::size_t i = 0; i + step < knobs.size() && connections.size() < connectionCount; ++i)
                if (auto made =
                        std::dynamic_pointer_cast<GwlConnection>(control->connect(view, knobs[i], knobs[i + step])))
                    connections.push_back(made);
        if (connections.size() != connectionCount)
            throw std::runtime_error("made " + std::to_string(connections.size()) + " connections");
        for (const auto& child : view->getContentPane()->getComponents()) {
            if (auto flag = std::dynamic_pointer_cast<GwlFlag>(child.lock())) flags.push_back(flag);
            if (std::dynamic_pointer_cast<GwlConnection>(child.lock())) ++allConnections;
        }
    }

    /// What the plain drawing draws, read from the circuit as it lies now: each node's icon centred
    /// in it (or a disc of radius 20), each pin's circle of radius 10 and its number.
    std::vector<Item> plainItems() {
        std::vector<Item> items;
        const Point2D origin = view->getViewport()->getViewPosition();
        for (const auto& [node, image] : nodes) {
            const double cx = node->getX() + node->getWidth() / 2 - origin.x();
            const double cy = node->getY() + node->getHeight() / 2 - origin.y();
            if (cairo_surface_t* icon = iconOf(image)) {
                const double w = cairo_image_surface_get_width(icon), h = cairo_image_surface_get_height(icon);
                items.push_back({Item::Icon, cx - w / 2, cy - h / 2, 0, false, {}, icon});
            } else {
                items.push_back({Item::Disc, cx, cy, 20, true, {}, nullptr});
            }
            auto pins = [&](const GwlProcessorNode::PinList& list, bool output) {
                for (const auto& pin : list)
                    items.push_back({Item::Pin, pin->getX() + pin->getWidth() / 2 - origin.x(),
                                     pin->getY() + pin->getHeight() / 2 - origin.y(), 10, output, pin->getDisplayText(),
                                     nullptr});
            };
            pins(node->getInputs(), false);
            pins(node->getOutputs(), true);
        }
        // Each knob's ring of a third of its width and its handle's disc of radius 5 where the
        // knob's delegate puts it for its value.
        for (const auto* list : {&knobs, &ownKnobs})
            for (const auto& node : *list) {
                auto parameter = std::dynamic_pointer_cast<gwl::gui::components::GwlParameter>(node);
                auto knob = parameter ? std::dynamic_pointer_cast<Knob>(parameter->getKnob()) : nullptr;
                auto look =
                    knob ? std::dynamic_pointer_cast<ui::basic::BasicKnobUI<DefaultBoundedRangeModel>>(knob->getUI())
                         : nullptr;
                if (!look) throw std::runtime_error("a knob without its delegate");
                const double kx = node->getX() + knob->getX() - origin.x(),
                             ky = node->getY() + knob->getY() - origin.y();
                Item item{
                    Item::Knob, kx + knob->getWidth() / 2, ky + knob->getHeight() / 2, knob->getWidth() / 3, false, {},
                    nullptr};
                const Point2D handle = look->handleCentre(knob->getValue());
                item.x2 = kx + handle.x();
                item.y2 = ky + handle.y();
                items.push_back(item);
            }
        // Lines from rim to rim, of every connection on the pane (also those from nodes to their
        // pins and knobs) in its kind's width and dash: plain drawing knows where the cores are and
        // needs no clip.
        for (const auto& child : view->getContentPane()->getComponents()) {
            auto connection = std::dynamic_pointer_cast<GwlConnection>(child.lock());
            if (!connection) continue;
            const Point2D a = centreOf(connection->getSource()), b = centreOf(connection->getTarget());
            const double length = std::hypot(b.x() - a.x(), b.y() - a.y());
            if (length == 0) continue;
            const double ux = (b.x() - a.x()) / length, uy = (b.y() - a.y()) / length;
            const auto rim = [](const std::shared_ptr<GwlComponent>& end) {
                auto node = std::dynamic_pointer_cast<GwlNode>(end);
                return node ? node->getCoreRadius() : 0.0;
            };
            const double ra = rim(connection->getSource()), rb = rim(connection->getTarget());
            // "gwl.gui.connection.IO" is drawn in "IOCn.style", and so on.
            const std::string kind = connection->getTypeId().substr(std::string("gwl.gui.connection.").size());
            tarsel::glint::svg::graphicElements::Style style;
            ui::UIManager::getInstance().getProperty(kind + "Cn.style", style);
            const auto dash = style.getDash();
            Item line{Item::Line, a.x() + ux * ra - origin.x(),   a.y() + uy * ra - origin.y(),
                      0,          dash && !dash->lengths.empty(), {},
                      nullptr};
            line.x2 = b.x() - ux * rb - origin.x();
            line.y2 = b.y() - uy * rb - origin.y();
            line.width = style.getStrokeWidth();
            if (line.filled) line.dash = dash->lengths;
            if (const auto paint = style.getStrokePattern()) {
                const auto colour = paint->getColor();
                for (int i = 0; i < 4; ++i) line.rgba[i] = colour[i];
                line.rgba[3] *= paint->getOpacity();
            }
            items.push_back(line);
        }
        for (const auto& flag : flags) {
            auto target = flag->getTarget();
            if (!target || !flag->isVisible()) continue;
            Item item{Item::Flag,
                      flag->getX() - origin.x(),
                      flag->getY() + flag->getHeight() - origin.y(),
                      0,
                      false,
                      target->getUpperFlagText(),
                      nullptr};
            item.x2 = flag->getWidth();
            item.y2 = flag->getHeight();
            item.lower = target->getLowerFlagText();
            items.push_back(item);
        }
        return items;
    }

    /// The embedded PNG of that file as a cairo image, read once.
    cairo_surface_t* iconOf(const std::string& file) {
        if (file.empty()) return nullptr;
        if (auto found = icons.find(file); found != icons.end()) return found->second;
        const tarsel::com::ResourceModule* module = tarsel::com::resources::plugin();
        for (std::size_t i = 0; i < module->count; ++i) {
            const tarsel::com::EmbeddedResource& r = module->resources[i];
            if (std::string_view(r.file) != file) continue;
            struct Reader {
                const unsigned char* at;
                std::size_t left;
            } reader{r.bytes, r.size};
            cairo_surface_t* surface = cairo_image_surface_create_from_png_stream(
                [](void* closure, unsigned char* data, unsigned int length) {
                    auto* from = static_cast<Reader*>(closure);
                    if (length > from->left) return CAIRO_STATUS_READ_ERROR;
                    std::memcpy(data, from->at, length);
                    from->at += length;
                    from->left -= length;
                    return CAIRO_STATUS_SUCCESS;
                },
                &reader);
            icons[file] = surface;
            return surface;
        }
        throw std::runtime_error("no embedded " + file);
    }

    /// Every circuit component of the pane shown or hidden.
    void showCircuit(bool on) {
        for (const auto& child : view->getContentPane()->getComponents())
            if (auto c = child.lock(); c && c != std::static_pointer_cast<AComponent>(view->getSelection()))
                c->setVisible(on);
    }

    /// Only the nodes and their pins shown (the circuit before knobs, connections and flags), or
    /// everything again.
    void showNodesAndPinsOnly(bool on) {
        showCircuit(!on);
        if (!on) return;
        for (const auto& [node, image] : nodes) {
            node->setVisible(true);
            for (const auto& pin : node->getInputs()) pin->setVisible(true);
            for (const auto& pin : node->getOutputs()) pin->setVisible(true);
        }
    }

    /// With GRIDWELL_BENCH_PNG set to a folder, what the window shows is written there as the
    /// name, to compare with the plain drawing's image.
    void savePng(const char* name) const {
        const char* folder = std::getenv("GRIDWELL_BENCH_PNG");
        if (!folder) return;
        void* handle = window->getWindowImpl()->getNativeHandle();
        screen->expose(handle, Rectangle(0, 0, width, height));
        screen->windowImage(handle)->writeToPng(std::string(folder) + "/" + name);
    }

    /// The bytes of what the window shows.
    std::vector<unsigned char> windowBytes() const {
        void* handle = window->getWindowImpl()->getNativeHandle();
        screen->expose(handle, Rectangle(0, 0, width, height));
        auto image = std::dynamic_pointer_cast<tarsel::glint::CairoSurface>(screen->windowImage(handle));
        cairo_surface_t* pixels = image ? image->getCairoSurface() : nullptr;
        if (!pixels) throw std::runtime_error("no window image");
        cairo_surface_flush(pixels);
        const unsigned char* data = cairo_image_surface_get_data(pixels);
        return {data, data + static_cast<std::ptrdiff_t>(cairo_image_surface_get_stride(pixels)) * height};
    }

    std::shared_ptr<HeadlessBackend> screen = headlessScreen();
    ManualGuiPump pump;
    gwl::gui::testkit::ControllerRig rig;
    std::shared_ptr<Window> window;
    std::shared_ptr<GwlCircuidView> view;
    std::shared_ptr<RedrawManager> manager;
    struct Placed {
        std::shared_ptr<GwlProcessorNode> node;
        std::string image;
    };
    std::vector<Placed> nodes;
    std::vector<std::shared_ptr<GwlNode>> knobs;
    std::vector<std::shared_ptr<GwlNode>> ownKnobs;  // made with the nodes
    std::vector<std::shared_ptr<GwlConnection>> connections;
    std::vector<std::shared_ptr<GwlFlag>> flags;
    int allConnections = 0;  // also those from nodes to their pins and knobs
    std::map<std::string, cairo_surface_t*> icons;
};

CircuitScene& circuitScene() {
    static CircuitScene* made = new CircuitScene();  // kept to the end: the toolkit outlives the benchmarks
    return *made;
}

/// The pixels of the view's picture and of the circuit's layer drawn again per redraw, from the
/// counts at the start of a benchmark.
struct DrawnPixels {
    explicit DrawnPixels(CircuitScene& s)
        : scene(s), view(s.view->getKeptPicture().drawnPixels()), circuit(s.view->getKeptLayer().drawnPixels()) {}
    void count(benchmark::State& state) const {
        const double n = static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
        state.counters["viewDrawnPx"] = static_cast<double>(scene.view->getKeptPicture().drawnPixels() - view) / n;
        state.counters["circuitDrawnPx"] = static_cast<double>(scene.view->getKeptLayer().drawnPixels() - circuit) / n;
    }
    CircuitScene& scene;
    std::uint64_t view, circuit;
};

/// The counts of the scene and the bytes its kept images and the view's picture take.
void countScene(benchmark::State& state, const CircuitScene& s) {
    state.counters["nodes"] = static_cast<double>(s.nodes.size());
    state.counters["knobs"] = static_cast<double>(s.knobs.size() + s.ownKnobs.size());
    state.counters["connections"] = static_cast<double>(s.connections.size());
    state.counters["lines"] = static_cast<double>(s.allConnections);
    state.counters["flags"] = static_cast<double>(s.flags.size());
    state.counters["keptKB"] = static_cast<double>(tarsel::glint::KeptDrawing::keptBytes()) / 1024;
    state.counters["pictureKB"] = static_cast<double>(s.view->getKeptPicture().bytes()) / 1024;
    state.counters["layerKB"] = static_cast<double>(s.view->getKeptLayer().bytes()) / 1024;
}

/// The window paints the whole view again with nothing changed inside it, as after a menu or a
/// tooltip closed over it.
void BM_CircuitFullRedraw(benchmark::State& state) {
    CircuitScene& s = circuitScene();
    const DrawnPixels drawn(s);
    for (auto _ : state) {
        s.window->getRootPane()->redraw();
        s.manager->paintDirtyRegions();
        benchmark::ClobberMemory();
    }
    drawn.count(state);
    countScene(state, s);
}
BENCHMARK(BM_CircuitFullRedraw)->Unit(benchmark::kMicrosecond)->Apply(benchkit::percentiles);

/// The same after one knob of a node turned (one wired to nothing else: a knob wired on turns the
/// knobs it drives as well).
void BM_CircuitFullRedrawOneKnobTurned(benchmark::State& state) {
    CircuitScene& s = circuitScene();
    const DrawnPixels drawn(s);
    auto parameter = std::dynamic_pointer_cast<gwl::gui::components::GwlParameter>(s.ownKnobs[45]);
    auto knob = parameter ? std::dynamic_pointer_cast<Knob>(parameter->getKnob()) : nullptr;
    if (!knob) throw std::runtime_error("no knob to turn");
    const double before = knob->getValue();
    bool up = false;
    for (auto _ : state) {
        up = !up;
        knob->setValue(up ? 0.8 : 0.2);
        s.window->getRootPane()->redraw();
        s.manager->paintDirtyRegions();
        benchmark::ClobberMemory();
    }
    knob->setValue(before);
    s.manager->paintDirtyRegions();
    drawn.count(state);
    countScene(state, s);
}
BENCHMARK(BM_CircuitFullRedrawOneKnobTurned)->Unit(benchmark::kMicrosecond)->Apply(benchkit::percentiles);

/// The same after one node moved with its pins (its connections follow).
void BM_CircuitFullRedrawOneNodeMoved(benchmark::State& state) {
    CircuitScene& s = circuitScene();
    const DrawnPixels drawn(s);
    const auto& node = s.nodes[44].node;
    auto shift = [&node](double dx) {
        auto move = [dx](const std::shared_ptr<AComponent>& c) { c->setLocation(c->getX() + dx, c->getY()); };
        move(node);
        for (const auto& pin : node->getInputs()) move(pin);
        for (const auto& pin : node->getOutputs()) move(pin);
    };
    bool right = false;
    for (auto _ : state) {
        right = !right;
        shift(right ? 10 : -10);
        s.window->getRootPane()->redraw();
        s.manager->paintDirtyRegions();
        benchmark::ClobberMemory();
    }
    if (right) shift(-10);
    s.manager->paintDirtyRegions();
    drawn.count(state);
    countScene(state, s);
}
BENCHMARK(BM_CircuitFullRedrawOneNodeMoved)->Unit(benchmark::kMicrosecond)->Apply(benchkit::percentiles);

/// Everything drawn again, nothing taken from the view's picture or the circuit's layer (as after
/// the view scrolled, or the style changed).
void redrawEverything(CircuitScene& s) {
    s.view->getKeptPicture().invalidateAll();
    s.view->getKeptLayer().invalidateAll();
    s.view->getBackgroundComponent()->redraw();
    s.manager->paintDirtyRegions();
}

/// Everything drawn again as the view draws it: the circuit's layer in bands on as many threads
/// as the pool holds (the figure is the wall time). The banded window shows the bytes of the
/// one-thread one.
void BM_CircuitRedrawEverything(benchmark::State& state) {
    CircuitScene& s = circuitScene();
    const DrawnPixels drawn(s);
    const std::uint64_t before = s.view->getKeptLayer().partsInBands();
    for (auto _ : state) {
        redrawEverything(s);
        benchmark::ClobberMemory();
    }
    const double n = static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["bandedParts"] = static_cast<double>(s.view->getKeptLayer().partsInBands() - before) / n;
    drawn.count(state);
    countScene(state, s);
    const std::vector<unsigned char> banded = s.windowBytes();
    s.view->getKeptLayer().setMostBands(1);
    redrawEverything(s);
    const std::vector<unsigned char> alone = s.windowBytes();
    s.view->getKeptLayer().setMostBands(-1);
    redrawEverything(s);
    std::size_t differing = 0;
    for (std::size_t i = 0; i < banded.size() && i < alone.size(); ++i) differing += banded[i] != alone[i];
    state.counters["bands"] = tarsel::glint::BandPool::shared().bands();
    state.counters["bytesApart"] = static_cast<double>(differing);
}
BENCHMARK(BM_CircuitRedrawEverything)->Unit(benchmark::kMicrosecond)->UseRealTime()->Apply(benchkit::percentiles);

/// The same with the circuit's layer drawn on the painting thread alone: the one-thread figure of
/// the same run.
void BM_CircuitRedrawEverythingOnOneThread(benchmark::State& state) {
    CircuitScene& s = circuitScene();
    const DrawnPixels drawn(s);
    s.view->getKeptLayer().setMostBands(1);
    for (auto _ : state) {
        redrawEverything(s);
        benchmark::ClobberMemory();
    }
    s.view->getKeptLayer().setMostBands(-1);
    drawn.count(state);
}
BENCHMARK(BM_CircuitRedrawEverythingOnOneThread)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime()
    ->Apply(benchkit::percentiles);

/// The background drawn again under the circuit, which did not change (as when the background's
/// pattern moves on its own).
void BM_CircuitRedrawBackgroundChanged(benchmark::State& state) {
    CircuitScene& s = circuitScene();
    const DrawnPixels drawn(s);
    for (auto _ : state) {
        s.view->getBackgroundComponent()->redraw();
        s.manager->paintDirtyRegions();
        benchmark::ClobberMemory();
    }
    drawn.count(state);
    countScene(state, s);
}
BENCHMARK(BM_CircuitRedrawBackgroundChanged)->Unit(benchmark::kMicrosecond)->Apply(benchkit::percentiles);

void BM_EmptyViewFullRedraw(benchmark::State& state) {
    CircuitScene& s = circuitScene();
    s.showCircuit(false);
    for (auto _ : state) {
        s.view->getBackgroundComponent()->redraw();
        s.manager->paintDirtyRegions();
        benchmark::ClobberMemory();
    }
    s.showCircuit(true);
}
BENCHMARK(BM_EmptyViewFullRedraw)->Unit(benchmark::kMicrosecond)->Apply(benchkit::percentiles);

void BM_NodesAndPinsFullRedraw(benchmark::State& state) {
    CircuitScene& s = circuitScene();
    s.showNodesAndPinsOnly(true);
    for (auto _ : state) {
        redrawEverything(s);
        benchmark::ClobberMemory();
    }
    s.savePng("nodes-redraw.png");
    s.showNodesAndPinsOnly(false);
    redrawEverything(s);
    s.savePng("circuit-redraw.png");
}
BENCHMARK(BM_NodesAndPinsFullRedraw)->Unit(benchmark::kMicrosecond)->Apply(benchkit::percentiles);

/// The plain drawing of the items into an image of the window's size, each frame from scratch.
void plainDrawing(benchmark::State& state, const std::vector<Item>& items, const char* png) {
    cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    // The background of the style's bg.svg: a tile of 120 repeated, darkened at the top and bottom.
    cairo_surface_t* tile = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 120, 120);
    {
        cairo_t* cr = cairo_create(tile);
        cairo_set_source_rgb(cr, 0x17 / 255.0, 0x21 / 255.0, 0x2b / 255.0);
        cairo_paint(cr);
        cairo_set_source_rgb(cr, 0x1b / 255.0, 0x27 / 255.0, 0x33 / 255.0);
        cairo_rectangle(cr, 0, 0, 60, 60);
        cairo_rectangle(cr, 60, 60, 60, 60);
        cairo_fill(cr);
        cairo_set_source_rgb(cr, 0x3a / 255.0, 0x5a / 255.0, 0x74 / 255.0);
        cairo_rectangle(cr, 0, 0, 12, 12);
        cairo_fill(cr);
        cairo_destroy(cr);
    }
    cairo_pattern_t* tiles = cairo_pattern_create_for_surface(tile);
    cairo_pattern_set_extend(tiles, CAIRO_EXTEND_REPEAT);
    cairo_pattern_t* edges = cairo_pattern_create_linear(0, 0, 0, height);
    cairo_pattern_add_color_stop_rgba(edges, 0.0, 0, 0, 0, 0.6);
    cairo_pattern_add_color_stop_rgba(edges, 0.03, 0, 0, 0, 0.0);
    cairo_pattern_add_color_stop_rgba(edges, 0.97, 0, 0, 0, 0.0);
    cairo_pattern_add_color_stop_rgba(edges, 1.0, 0, 0, 0, 0.6);
    cairo_font_face_t* font = cairo_toy_font_face_create("arial", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    const double blue[3] = {0.352, 0.76, 1.0};
    for (auto _ : state) {
        cairo_t* cr = cairo_create(target);
        cairo_set_source(cr, tiles);
        cairo_paint(cr);
        cairo_set_source(cr, edges);
        cairo_paint(cr);
        cairo_set_font_face(cr, font);
        cairo_set_font_size(cr, 10);
        for (const Item& item : items) {
            switch (item.shape) {
                case Item::Icon:
                    cairo_set_source_surface(cr, item.icon, item.x, item.y);
                    cairo_rectangle(cr, item.x, item.y, cairo_image_surface_get_width(item.icon),
                                    cairo_image_surface_get_height(item.icon));
                    cairo_fill(cr);
                    break;
                case Item::Disc:
                    cairo_arc(cr, item.x, item.y, item.radius, 0, 2 * 3.141592653589793);
                    cairo_set_source_rgb(cr, 0, 0, 0);
                    cairo_fill(cr);
                    break;
                case Item::Pin:
                    cairo_arc(cr, item.x, item.y, item.radius, 0, 2 * 3.141592653589793);
                    cairo_set_source_rgb(cr, blue[0], blue[1], blue[2]);
                    cairo_stroke(cr);
                    cairo_arc(cr, item.x, item.y, item.radius, 0, 2 * 3.141592653589793);
                    if (item.filled)
                        cairo_set_source_rgb(cr, blue[0], blue[1], blue[2]);
                    else
                        cairo_set_source_rgba(cr, 0, 0, 0, 0);
                    cairo_fill(cr);
                    if (!item.text.empty()) {
                        cairo_text_extents_t extents;
                        cairo_text_extents(cr, item.text.c_str(), &extents);
                        cairo_move_to(cr, item.x - extents.width / 2 - extents.x_bearing,
                                      item.y - extents.height / 2 - extents.y_bearing);
                        cairo_set_source_rgb(cr, 1, 1, 1);
                        cairo_show_text(cr, item.text.c_str());
                    }
                    break;
                case Item::Line:
                    cairo_move_to(cr, item.x, item.y);
                    cairo_line_to(cr, item.x2, item.y2);
                    cairo_set_line_width(cr, item.width);
                    cairo_set_source_rgba(cr, item.rgba[0], item.rgba[1], item.rgba[2], item.rgba[3]);
                    cairo_set_dash(cr, item.dash.data(), static_cast<int>(item.dash.size()), 0);
                    cairo_stroke(cr);
                    cairo_set_dash(cr, nullptr, 0, 0);
                    cairo_set_line_width(cr, 2);
                    break;
                case Item::Knob:
                    cairo_arc(cr, item.x, item.y, item.radius, 0, 2 * 3.141592653589793);
                    cairo_set_source_rgb(cr, blue[0], blue[1], blue[2]);
                    cairo_stroke(cr);
                    cairo_arc(cr, item.x2, item.y2, 5, 0, 2 * 3.141592653589793);
                    cairo_fill(cr);
                    break;
                case Item::Flag:
                    cairo_set_line_width(cr, 1);
                    cairo_set_source_rgb(cr, 0.66, 0.66, 0.66);
                    cairo_move_to(cr, item.x, item.y);
                    cairo_line_to(cr, item.x + 15, item.y - item.y2 + 16);
                    cairo_line_to(cr, item.x + item.x2, item.y - item.y2 + 16);
                    cairo_stroke(cr);
                    cairo_set_font_size(cr, 13);
                    cairo_move_to(cr, item.x + 15, item.y - item.y2 + 12);
                    cairo_show_text(cr, item.text.c_str());
                    cairo_move_to(cr, item.x + 15, item.y - item.y2 + 30);
                    cairo_show_text(cr, item.lower.c_str());
                    cairo_set_font_size(cr, 10);
                    cairo_set_line_width(cr, 2);
                    break;
            }
        }
        cairo_destroy(cr);
        cairo_surface_flush(target);
        benchmark::ClobberMemory();
    }
    if (const char* folder = std::getenv("GRIDWELL_BENCH_PNG"))
        cairo_surface_write_to_png(target, (std::string(folder) + "/" + png).c_str());
    cairo_font_face_destroy(font);
    cairo_pattern_destroy(edges);
    cairo_pattern_destroy(tiles);
    cairo_surface_destroy(tile);
    cairo_surface_destroy(target);
    state.counters["items"] = static_cast<double>(items.size());
}

void BM_PlainCairo(benchmark::State& state) { plainDrawing(state, circuitScene().plainItems(), "circuit-plain.png"); }
BENCHMARK(BM_PlainCairo)->Unit(benchmark::kMicrosecond)->Apply(benchkit::percentiles);

void BM_PlainCairoNodesAndPins(benchmark::State& state) {
    std::vector<Item> items = circuitScene().plainItems();
    std::erase_if(items, [](const Item& item) {
        return item.shape != Item::Icon && item.shape != Item::Disc && item.shape != Item::Pin;
    });
    plainDrawing(state, items, "nodes-plain.png");
}
BENCHMARK(BM_PlainCairoNodesAndPins)->Unit(benchmark::kMicrosecond)->Apply(benchkit::percentiles);

/// 300 pairs of knobs more, each pair wired by a connection of about 230 × 230 pixels (under the
/// most pixels an image may hold), once; the bytes the kept images take then without a budget.
double addLongConnections(CircuitScene& s) {
    static double uncapped = -1;
    if (uncapped >= 0) return uncapped;
    auto& factory = gwl::gui::components::GwlComponentFactory::instance(s.view);
    auto control = gwl::gui::GwlControl::instance(s.view);
    const Point2D origin = s.view->getViewport()->getViewPosition();
    for (int i = 0; i < 300; ++i) {
        std::shared_ptr<GwlNode> ends[2];
        for (auto& end : ends) {
            end = std::dynamic_pointer_cast<GwlNode>(factory.getParameterCreator()(s.view));
            if (!end) throw std::runtime_error("no knob");
            control->addKnob(s.view, end);
        }
        const double x = origin.x() + 20 + (i % 30) * 34, y = origin.y() + 20 + (i / 30) * 50;
        ends[0]->setLocation(x, y);
        ends[1]->setLocation(x + 230, y + 230 - (i / 30) * 40);
        if (!control->connect(s.view, ends[0], ends[1])) throw std::runtime_error("not wired");
    }
    s.window->validate();
    tarsel::glint::KeptDrawing::setBudget(std::size_t(-1));
    redrawEverything(s);
    uncapped = static_cast<double>(tarsel::glint::KeptDrawing::keptBytes()) / 1024;
    tarsel::glint::KeptDrawing::setBudget(tarsel::glint::KeptDrawing::defaultBudget);
    return uncapped;
}

/// What kept images take on a circuit of hundreds of long connections, everything drawn again
/// each time: under the default budget (0) and without one (1). Registered after the benchmarks
/// of the circuit itself, which it changes.
void BM_LongConnectionsRedrawEverything(benchmark::State& state) {
    CircuitScene& s = circuitScene();
    const double uncapped = addLongConnections(s);
    if (state.range(0) == 1) tarsel::glint::KeptDrawing::setBudget(std::size_t(-1));
    for (auto _ : state) {
        redrawEverything(s);
        benchmark::ClobberMemory();
    }
    state.counters["uncappedKB"] = uncapped;
    state.counters["keptKB"] = static_cast<double>(tarsel::glint::KeptDrawing::keptBytes()) / 1024;
    tarsel::glint::KeptDrawing::setBudget(tarsel::glint::KeptDrawing::defaultBudget);
}
BENCHMARK(BM_LongConnectionsRedrawEverything)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMicrosecond)
    ->Apply(benchkit::percentiles);

}  // namespace
