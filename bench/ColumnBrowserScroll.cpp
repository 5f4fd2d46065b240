// A column browser of 4 columns of 1,000 entries each (a tree of 4,000 nodes, the path 4 deep) in a
// 700 × 400 headless window with the basic look and feel: one tick of its scroll animation (the
// updater moves the view, then the window's dirty region is painted: the visible rows of every
// column showing) against plain cairo drawing the same visible rows of text in the same run; and
// updateLists, which refills all 4 columns.
#include <benchmark/benchmark.h>

#include "Percentiles.h"

#include <cairo.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "tarsel/glint/ISurface.h"
#include "tarsel/glint/components/RedrawManager.h"
#include "tarsel/glint/components/RootPane.h"
#include "tarsel/glint/components/StringColumnBrowser.h"
#include "tarsel/glint/components/Window.h"
#include "tarsel/glint/components/windowImpl/HeadlessBackend.h"
#include "tarsel/glint/components/windowImpl/ManualGuiPump.h"
#include "tarsel/glint/components/windowImpl/Win32BufferedDraw.h"

using namespace std::chrono_literals;
using namespace tarsel::glint;
using namespace tarsel::glint::components;

namespace {

// Sets up one browser scene, built on first use and shared by the benchmarks below, and times
// scrolling and refilling it beside a hand-written cairo loop. The scene does the costly work
// once: it fills the tree, opens the path by selecting entries, lets the animation finish and
// paints until nothing is left dirty. The timed loops then change the browser and, for scrolling,
// paint what became dirty. The cairo loop takes its cell sizes from the live list, so it needs the
// scene too, though it draws on a surface of its own.
constexpr int perColumn = 1000;
constexpr int columns = 4;

// Used for the tree nodes and for the cairo baseline, so both draw the same strings: column 2, row
// 5 gives "column 2 entry 5".
std::string browserText(int column, int i) {
    return "column " + std::to_string(column) + " entry " + std::to_string(i);
}

struct BrowserScene {
    BrowserScene() {
        // The backend has to be in place before the window is created. The members with
        // initialisers, screen and pump among them, are ready before this body runs.
        setNativeBackend(screen);
        window = Window::create();
        window->setWindowBounds(Rectangle(0, 0, 700, 400));
        window->getContentPane()->setLayout(nullptr);
        browser = StringColumnBrowser::create();
        browser->setBounds(0, 0, 700, 400);
        window->getContentPane()->add(browser);
        StringColumnBrowser::Node parent = browser->getRootNode();
        for (int c = 0; c < columns; ++c) {
            StringColumnBrowser::Node first = parent;
            for (int i = 0; i < perColumn; ++i) {
                const auto node = browser->addNode(parent, browserText(c, i));
                // Only the first entry of a column gets children, so the tree grows by 1,000 nodes
                // per level instead of multiplying: 4 levels make 4,000 nodes.
                if (i == 0) first = node;
            }
            parent = first;
        }
        window->open();
        pump.advance(60ms);
        window->validate();
        browser->updateLists();
        // Selecting entry 0 opens the column of its children, so columns 0 to 2 are selected in
        // turn; the entries of column 3 have no children to open.
        for (int c = 0; c < columns - 1; ++c) browser->getColumnView()->getList(c)->setSelectedIndex(0);
        pump.advance(500ms);  // the scroll to the last column ends
        buffer = Win32BufferedDraw::createBackBuffer(700, 400);
        window->getRootPane()->setSurface(buffer);
        window->getRootPane()->draw(window->getRootPane()->getDrawContext());
        manager = RedrawManager::currentManager(browser);
        animation = browser->getScrollAnimation();
        // Clears what the set-up left dirty, so that the first timed tick does not pay for it.
        manager->paintDirtyRegions();
    }
    std::shared_ptr<HeadlessBackend> screen = HeadlessBackend::create();
    ManualGuiPump pump;
    std::shared_ptr<Window> window;
    std::shared_ptr<StringColumnBrowser> browser;
    std::shared_ptr<IImageSurface> buffer;
    std::shared_ptr<RedrawManager> manager;
    std::shared_ptr<StringColumnBrowser::ScrollAnimation> animation;
};

BrowserScene& browserScene() {
    static BrowserScene* made = new BrowserScene();  // kept to the end: the toolkit outlives the benchmarks
    return *made;
}

void BM_ScrollAnimationTickOf4Columns(benchmark::State& state) {
    BrowserScene& s = browserScene();
    float x = 100;
    for (auto _ : state) {
        // Alternates 110, 100, 110 and so on, so that each tick differs from the one before and
        // has something to move. Both values are exact in a float, which makes the comparison
        // reliable.
        x = x == 100 ? 110 : 100;
        s.animation->update(x);
        s.manager->paintDirtyRegions();
        benchmark::ClobberMemory();
    }
    state.counters["columns"] = s.browser->getColumnView()->getNumLists();
}
BENCHMARK(BM_ScrollAnimationTickOf4Columns)->Unit(benchmark::kMicrosecond)->Apply(benchkit::percentiles);

void BM_BaselineCairoSameVisibleTexts(benchmark::State& state) {
    BrowserScene& s = browserScene();
    const auto list = s.browser->getColumnView()->getList(0);
    const double rowHeight = list->getFixedCellHeight();
    const double width = list->getFixedCellWidth();
    // The extra row covers one cut off at the bottom edge: a row height of 18 gives 22 whole rows
    // and 23 drawn. Height and width are divisors here and must be positive.
    const int rows = static_cast<int>(400 / rowHeight) + 1;
    const int shown = static_cast<int>(700 / width) + 1;  // the columns that meet the view
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 700, 400);
    cairo_t* cr = cairo_create(surface);
    cairo_select_font_face(cr, "arial", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, 16);
    for (auto _ : state) {
        cairo_save(cr);
        cairo_set_source_rgb(cr, 0.68, 0.85, 0.9);
        cairo_paint(cr);
        for (int c = 0; c < shown; ++c) {
            // The first column starts 50 pixels left of the surface, so it is partly cut off, as
            // in a scrolled view.
            const double left = c * (width + 12) - 50;
            for (int r = 0; r < rows; ++r) {
                const double y = r * rowHeight;
                cairo_rectangle(cr, left, y, width, rowHeight);
                cairo_set_source_rgb(cr, 0.9, 0.9, 0.98);
                cairo_fill(cr);
                cairo_set_source_rgb(cr, 0, 0, 0);
                // cairo places text by its baseline, not its top: for a row 20 high this is 15
                // below the row's top edge.
                cairo_move_to(cr, left + 2, y + rowHeight * 0.5 + 5);
                cairo_show_text(cr, browserText(c, r).c_str());
            }
        }
        cairo_restore(cr);
        // Inside the loop, so that any drawing cairo still holds back is counted in the frame's
        // time.
        cairo_surface_flush(surface);
        benchmark::ClobberMemory();
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}
BENCHMARK(BM_BaselineCairoSameVisibleTexts)->Unit(benchmark::kMicrosecond)->Apply(benchkit::percentiles);

void BM_UpdateListsOf4Columns(benchmark::State& state) {
    BrowserScene& s = browserScene();
    for (auto _ : state) {
        s.browser->updateLists();
        benchmark::ClobberMemory();
    }
    // Painting stays outside the loop, so the time is that of the refill alone, and no dirty
    // region is left for a later run.
    s.manager->paintDirtyRegions();
}
BENCHMARK(BM_UpdateListsOf4Columns)->Unit(benchmark::kMicrosecond)->Apply(benchkit::percentiles);

}  // namespace
