// Opening the plug-in's editor in a host window of 1280 × 800 (headless) on a saved circuit of 100
// processor nodes with their pins and knobs: the view read back from the text its last close wrote,
// laid out and painted once. The same on an empty circuit (entry and exit only) in the same run.
// Goal: the 100-node open at most 150 ms. Each close, between two opens, is not measured.
// The 100-node open once more with our skins in the style folder, and a whole redraw of the open
// editor with the skins and with the drawn look (goal 8 ms), in the same run: of the view, as a
// scroll asks for, and of the window over the unchanged view, as after a menu closed over it. The
// redraws are timed on the wall clock, with the circuit's layer drawn in bands and on one thread.
#include <benchmark/benchmark.h>

#include <cairo.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "Percentiles.h"
#include "com/Settings.h"
#include "gui/GwlComponentFactory.h"
#include "gui/GwlControl.h"
#include "gui/components/GridwellEditor.h"
#include "gui/components/GwlCircuidView.h"
#include "gui/components/GwlProcessorNode.h"
#include "gui/components/GwlSelection.h"
#include "gui/components/ui/AGwlDualUI.h"
#include "gui/components/ui/GwlSvgComponentUI.h"
#include "gui/testing/CircuitViewRig.h"
#include "gui/testing/ShellHost.h"
#include "tarsel/glint/CairoSurface.h"
#include "tarsel/glint/KeptLayer.h"
#include "platform/vst2/AudioEffect.h"
#include "tarsel/glint/components/RedrawManager.h"
#include "tarsel/glint/components/RootPane.h"
#include "tarsel/glint/components/SvgComponent.h"
#include "tarsel/glint/components/Viewport.h"
#include "tarsel/glint/components/Window.h"
#include "tarsel/glint/components/windowImpl/AWindowImpl.h"
#include "tarsel/glint/components/windowImpl/HeadlessBackend.h"
#include "tarsel/glint/components/windowImpl/ManualGuiPump.h"
#include "tarsel/glint/components/windowImpl/NativeBackend.h"

using namespace std::chrono_literals;
using namespace tarsel::glint;
using namespace tarsel::glint::components;
using gwl::gui::components::GridwellEditor;
using gwl::gui::components::GwlProcessorNode;

namespace {

constexpr int width = 1280, height = 800;
constexpr int columns = 10, rows = 10;
const char* const kinds[] = {"internal.Volume",           "internal.Pan",           "internal.InputStep",
                             "internal.OutputStep",       "internal.ADSRTrigger",   "internal.PeakTracker",
                             "internal.OutputSwitch",     "internal.MidiProcessor", "internal-private.DCTester",
                             "internal.InputSwitch(4, 0)"};

std::shared_ptr<HeadlessBackend> editorScreen() {
    auto screen = HeadlessBackend::create();
    setNativeBackend(screen);
    return screen;
}

/// One instance whose editor opens in its own host window.
struct EditorInstance {
    explicit EditorInstance(HeadlessBackend& screen) {
        host.start(44100.0f, 64);
        hostWindow = screen.createHostWindow(Rectangle(0, 0, width, height));
    }
    GridwellEditor& editor() { return dynamic_cast<GridwellEditor&>(*AudioEffect::of(host.effect())->getEditor()); }
    void open() {
        if (host.dispatch(effEditOpen, 0, 0, hostWindow) != 1 || !editor().isOpen())
            throw std::runtime_error("the editor did not open");
    }
    /// Lays the open editor out and paints all of it, as the first paint after an open does.
    void firstPaint() {
        auto window = editor().getMainWindow();
        window->validate();
        auto view = editor().getCurrentView();
        RedrawManager::currentManager(view)->paintDirtyRegions();
    }
    void close() { host.dispatch(effEditClose); }

    gwl::gui::testkit::ShellHost host;
    void* hostWindow = nullptr;
};

struct EditorScene {
    EditorScene() {
        com::Settings::instance().setInt("editorWidth", width);
        com::Settings::instance().setInt("editorHeight", height);
        full.open();
        build();
        full.close();
        empty.open();
        empty.close();
        pump.advance(100ms);
    }

    /// 100 nodes made by the component factory and added by the controller, spread over a grid.
    void build() {
        auto view = full.editor().getCurrentView();
        auto& factory = gwl::gui::components::GwlComponentFactory::instance(view);
        auto control = gwl::gui::GwlControl::instance(view);
        const Point2D origin = view->getViewport()->getViewPosition();
        const double cellW = double(width) / columns, cellH = double(height) / rows;
        for (int i = 0; i < columns * rows; ++i) {
            const char* kind = kinds[i % std::size(kinds)];
            auto node = std::dynamic_pointer_cast<GwlProcessorNode>(factory.getProcessorCreator(kind)(view));
            if (!node) throw std::runtime_error(std::string("no node for ") + kind);
            view->getSelection()->clearSelection();
            view->getViewport()->setViewPosition(
                Point2D(origin.x() + (i % columns) * cellW, origin.y() + (i / columns) * cellH));
            control->addProcessor(view, node);
        }
        view->getViewport()->setViewPosition(origin);
        view->getSelection()->clearSelection();
        components = view->getContentPane()->getComponents().size();
    }

    std::shared_ptr<HeadlessBackend> screen = editorScreen();
    ManualGuiPump pump;
    EditorInstance full{*screen};
    EditorInstance empty{*screen};
    gwl::gui::testkit::CircuitViewRig rig;  // after the instances, whose making reads the settings
    std::size_t components = 0;
};

EditorScene& editorScene() {
    static EditorScene* made = new EditorScene();  // kept to the end: the toolkit outlives the benchmarks
    return *made;
}

void measureOpen(benchmark::State& state, EditorInstance& instance) {
    EditorScene& s = editorScene();
    for (auto _ : state) {
        instance.open();
        instance.firstPaint();
        state.PauseTiming();
        state.counters["components"] =
            static_cast<double>(instance.editor().getCurrentView()->getContentPane()->getComponents().size());
        instance.close();
        s.pump.advance(60ms);
        state.ResumeTiming();
    }
}

void BM_EditorOpen100Nodes(benchmark::State& state) { measureOpen(state, editorScene().full); }
BENCHMARK(BM_EditorOpen100Nodes)->Unit(benchmark::kMillisecond)->Iterations(20)->Apply(benchkit::percentiles);

void BM_EditorOpenEmptyCircuit(benchmark::State& state) { measureOpen(state, editorScene().empty); }
BENCHMARK(BM_EditorOpenEmptyCircuit)->Unit(benchmark::kMillisecond)->Iterations(20)->Apply(benchkit::percentiles);

/// Our skins of nodes and pins in the rig's style folder while it lives.
struct OurSkins {
    explicit OurSkins(const std::filesystem::path& pluginFolder) {
        namespace fs = std::filesystem;
        const fs::path style = pluginFolder / "styles" / "default";
        for (const fs::directory_entry& entry :
             fs::directory_iterator(fs::path(GRIDWELL_SOURCE_DIR) / "styles" / "default")) {
            const fs::path name = entry.path().filename();
            if (name == "bg.svg" || name == "gwl.gui.default.Misc.svg") continue;
            fs::copy_file(entry.path(), style / name, fs::copy_options::overwrite_existing);
            copied.push_back(style / name);
        }
    }
    ~OurSkins() {
        std::error_code ignored;
        for (const auto& file : copied) std::filesystem::remove(file, ignored);
    }
    OurSkins(const OurSkins&) = delete;
    OurSkins& operator=(const OurSkins&) = delete;
    std::vector<std::filesystem::path> copied;
};

/// How many of the open view's components are drawn from a skin.
double skinnedComponents(EditorInstance& instance) {
    int skinned = 0;
    for (const auto& child : instance.editor().getCurrentView()->getContentPane()->getComponents()) {
        const auto component = child.lock();
        if (!component) continue;
        if (auto dual = std::dynamic_pointer_cast<gwl::gui::components::ui::AGwlDualUI>(component->getUI()))
            if (std::dynamic_pointer_cast<gwl::gui::components::ui::GwlSvgComponentUI>(dual->getCurrentUI())) ++skinned;
    }
    return skinned;
}

void BM_EditorOpen100NodesSkinned(benchmark::State& state) {
    EditorScene& s = editorScene();
    const OurSkins skins(s.rig.folder());
    measureOpen(state, s.full);
    s.full.open();
    state.counters["skinned"] = skinnedComponents(s.full);
    s.full.close();
    s.pump.advance(60ms);
}
BENCHMARK(BM_EditorOpen100NodesSkinned)->Unit(benchmark::kMillisecond)->Iterations(20)->Apply(benchkit::percentiles);

/// The paints of every skin below the component that copied their last drawing, and those that drew.
void countSkinPaints(const std::shared_ptr<AComponent>& component, std::size_t& copies, std::size_t& draws) {
    if (const auto skin = std::dynamic_pointer_cast<SvgComponent>(component)) {
        copies += skin->getDrawingCopies();
        draws += skin->getDrawingDraws();
    }
    if (const auto container = std::dynamic_pointer_cast<AContainer>(component))
        for (const auto& child : container->getComponents()) countSkinPaints(child.lock(), copies, draws);
}

/// What a redraw asks to paint again.
enum class RedrawOf {
    view,    // the view itself, as a scroll or a resize asks: everything in it is drawn again
    window,  // the window over an unchanged view, as after a menu or a tooltip closed over it
};

/// The bytes the editor's window shows.
std::vector<unsigned char> windowBytes(EditorScene& s) {
    void* handle = s.full.editor().getMainWindow()->getWindowImpl()->getNativeHandle();
    s.screen->expose(handle, Rectangle(0, 0, width, height));
    auto image = std::dynamic_pointer_cast<CairoSurface>(s.screen->windowImage(handle));
    cairo_surface_t* pixels = image ? image->getCairoSurface() : nullptr;
    if (!pixels) throw std::runtime_error("no window image");
    cairo_surface_flush(pixels);
    const unsigned char* data = cairo_image_surface_get_data(pixels);
    return {data, data + static_cast<std::ptrdiff_t>(cairo_image_surface_get_stride(pixels)) * height};
}

/// One whole redraw; a function of its own, so that a profiler can be told to count it alone
/// (valgrind --toggle-collect).
[[gnu::noinline]] void redrawOnce(RedrawOf what, AComponent& view, Window& window, RedrawManager& manager) {
    if (what == RedrawOf::view)
        view.redraw();
    else
        window.getRootPane()->redraw();
    manager.paintDirtyRegions();
}

/// A whole redraw of the open 100-node editor, with the circuit's layer drawn in bands on as many
/// threads as the pool holds, or on the painting thread alone (`bands` 1). The figure is the wall
/// time: the bands draw on other threads. A banded redraw of the view checks that the window shows
/// the bytes of a one-thread one.
void measureRedraw(benchmark::State& state, RedrawOf what, int bands = -1) {
    EditorScene& s = editorScene();
    s.full.open();
    s.full.firstPaint();
    auto view = s.full.editor().getCurrentView();
    auto window = s.full.editor().getMainWindow();
    auto manager = RedrawManager::currentManager(view);
    KeptLayer& layer = view->getKeptLayer();
    layer.setMostBands(bands);
    state.counters["skinned"] = skinnedComponents(s.full);
    std::size_t copiesBefore = 0, drawsBefore = 0;
    countSkinPaints(view, copiesBefore, drawsBefore);
    const std::uint64_t bandedBefore = layer.partsInBands();
    for (auto _ : state) redrawOnce(what, *view, *window, *manager);
    const double n = static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["bandedParts"] = static_cast<double>(layer.partsInBands() - bandedBefore) / n;
    std::size_t copies = 0, draws = 0;
    countSkinPaints(view, copies, draws);
    // The share of the skins' paints that copied their last drawing.
    if (copies + draws > copiesBefore + drawsBefore)
        state.counters["copied"] = double(copies - copiesBefore) / double(copies + draws - copiesBefore - drawsBefore);
    state.counters["skinPaints"] = double(copies + draws - copiesBefore - drawsBefore) / n;
    if (what == RedrawOf::view && bands != 1) {
        const std::vector<unsigned char> banded = windowBytes(s);
        layer.setMostBands(1);
        view->redraw();
        manager->paintDirtyRegions();
        const std::vector<unsigned char> alone = windowBytes(s);
        std::size_t differing = 0;
        for (std::size_t i = 0; i < banded.size() && i < alone.size(); ++i) differing += banded[i] != alone[i];
        state.counters["bytesApart"] = static_cast<double>(differing);
    }
    layer.setMostBands(-1);
    s.full.close();
    s.pump.advance(60ms);
}

/// 50 redraws a repetition, timed on the wall clock.
void redrawCase(benchmark::internal::Benchmark* b) {
    b->Unit(benchmark::kMillisecond)->Iterations(50)->UseRealTime();
    benchkit::percentiles(b);
}

void BM_Redraw100NodesSkinned(benchmark::State& state) {
    const OurSkins skins(editorScene().rig.folder());
    measureRedraw(state, RedrawOf::view);
}
BENCHMARK(BM_Redraw100NodesSkinned)->Apply(redrawCase);

void BM_Redraw100NodesDrawn(benchmark::State& state) { measureRedraw(state, RedrawOf::view); }
BENCHMARK(BM_Redraw100NodesDrawn)->Apply(redrawCase);

void BM_Redraw100NodesSkinnedOnOneThread(benchmark::State& state) {
    const OurSkins skins(editorScene().rig.folder());
    measureRedraw(state, RedrawOf::view, 1);
}
BENCHMARK(BM_Redraw100NodesSkinnedOnOneThread)->Apply(redrawCase);

void BM_Redraw100NodesDrawnOnOneThread(benchmark::State& state) { measureRedraw(state, RedrawOf::view, 1); }
BENCHMARK(BM_Redraw100NodesDrawnOnOneThread)->Apply(redrawCase);

void BM_WindowRedraw100NodesSkinned(benchmark::State& state) {
    const OurSkins skins(editorScene().rig.folder());
    measureRedraw(state, RedrawOf::window);
}
BENCHMARK(BM_WindowRedraw100NodesSkinned)->Apply(redrawCase);

void BM_WindowRedraw100NodesDrawn(benchmark::State& state) { measureRedraw(state, RedrawOf::window); }
BENCHMARK(BM_WindowRedraw100NodesDrawn)->Apply(redrawCase);

}  // namespace
