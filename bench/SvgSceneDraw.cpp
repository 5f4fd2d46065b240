// A 1,000-element scene (groups, paths, rects, text, gradients) drawn into 800x600 through the
// scene graph, warm (process list built, gradients mapped) and right after invalidate (list
// rebuilt, gradients mapped again), against plain cairo drawing the same shapes with the same
// paints in the same run.
#include <benchmark/benchmark.h>

#include <cairo.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "tarsel/glint/CairoGlintFactory.h"
#include "tarsel/glint/svg/PathData.h"
#include "tarsel/glint/svg/graphicElements/Path.h"
#include "tarsel/glint/svg/graphicElements/SceneGraph.h"
#include "tarsel/glint/svg/graphicElements/Shapes.h"

namespace {

using namespace tarsel::glint;
using namespace tarsel::glint::svg;
using namespace tarsel::glint::svg::graphicElements;
using units::Unit;

constexpr int groups = 100;
// Kinds cycle as i % 4, so a group holds three plain rects, two paths, two texts and two gradient
// rects. The root compound comes on top of the 1,000.
constexpr int perGroup = 9;  // with the groups themselves: 1,000 elements

// One shape, read by both the scene builder and the plain cairo loop, so that the two sides draw
// identical geometry.
struct Item {
    int kind;  // 0 rect, 1 path, 2 text, 3 gradient rect
    double x, y, w, h;
    ColorRGBA colour;
};

// Shape i of group g sits at g * perGroup + i, so group 2 starts at index 18. Readers rely on this
// by counting k up across groups.
struct Layout {
    std::vector<std::pair<double, double>> offsets;  // per group
    std::vector<Item> items;                         // perGroup per group
};

// Built once on first use from a fixed seed and then shared by the benchmarks of the run. Sizes
// lie between 5 and 60, so no width or height is zero, which the gradient matrix in plainCairo
// divides by.
const Layout& layout() {
    static const Layout l = [] {
        Layout out;
        std::mt19937 random(5);
        std::uniform_real_distribution<double> pos(0, 700), size(5, 60), c(0, 1);
        for (int g = 0; g < groups; ++g) {
            out.offsets.emplace_back(pos(random) / 10, pos(random) / 10);
            for (int i = 0; i < perGroup; ++i)
                out.items.push_back({i % 4, pos(random), pos(random) * 0.8, size(random), size(random),
                                     ColorRGBA(c(random), c(random), c(random), 1)});
        }
        return out;
    }();
    return l;
}

// The 'q' coordinates are relative to the end of the line. With x 10, y 20, w 30, h 40 the path
// goes to (40, 20), curves with control point (45, 60) to (10, 60) and closes. The minus sign is
// put straight before w, so w must not be negative.
std::string pathText(const Item& it) {
    return "M " + std::to_string(it.x) + " " + std::to_string(it.y) + " l " + std::to_string(it.w) + " 0 q 5 " +
           std::to_string(it.h) + " -" + std::to_string(it.w) + " " + std::to_string(it.h) + " z";
}

// Runs from 0 to 1 in x, whatever rect it will fill; fitting it is left to the drawing. Each call
// makes a new pattern, so no two rects share one.
std::shared_ptr<ILinearPattern> gradient() {
    auto g = CairoGlintFactory::getInstance().createLinearPattern(Point2D(0, 0), Point2D(1, 0));
    g->addColorStop(ColorRGBA(1, 0, 0, 1), 0);
    g->addColorStop(ColorRGBA(0, 0, 1, 1), 1);
    return g;
}

std::shared_ptr<SceneGraph> buildScene() {
    auto graph = SceneGraph::create();
    auto root = Compound::create();
    graph->addElement(root);
    std::size_t k = 0;
    for (int g = 0; g < groups; ++g) {
        auto group = Compound::create();
        graph->addElement(group);
        graph->connectElements(root, group);
        graph->setTransformation(group,
                                 tarsel::math::translate2D(layout().offsets[g].first, layout().offsets[g].second));
        Style groupStyle;
        groupStyle.setStrokeWidth(1);
        graph->setStyle(group, groupStyle);
        for (int i = 0; i < perGroup; ++i, ++k) {
            const Item& it = layout().items[k];
            std::shared_ptr<GraphicElement> e;
            Style s;
            s.setFillColor(it.colour);
            if (it.kind == 0 || it.kind == 3) {
                auto r = Rect::create();
                r->x = Unit(it.x, Unit::PIXEL);
                r->y = Unit(it.y, Unit::PIXEL);
                r->width = Unit(it.w, Unit::PIXEL);
                r->height = Unit(it.h, Unit::PIXEL);
                e = r;
                if (it.kind == 3) s.setFillPattern(gradient());
            } else if (it.kind == 1) {
                auto p = graphicElements::Path::create();
                parsePathData(pathText(it), p->instructions);
                s.setStrokeColor(ColorRGBA(0, 0, 0, 1));
                e = p;
            } else {
                auto t = Text::create();
                t->x = Unit(it.x, Unit::PIXEL);
                t->y = Unit(it.y, Unit::PIXEL);
                t->text = "Gridwell";
                e = t;
            }
            graph->addElement(e);
            graph->connectElements(group, e);
            graph->setStyle(e, s);
        }
    }
    return graph;
}

void sceneGraphWarm(benchmark::State& state) {
    auto graph = buildScene();
    auto surface = CairoGlintFactory::getInstance().createImageSurface(800, 600);
    auto ctx = CairoGlintFactory::getInstance().createContext(surface);
    // This draw is outside the timed loop, which therefore measures only repeat draws.
    graph->draw(ctx);
    for (auto _ : state) graph->draw(ctx);
}
BENCHMARK(sceneGraphWarm)->Unit(benchmark::kMicrosecond);

void sceneGraphAfterInvalidate(benchmark::State& state) {
    auto graph = buildScene();
    auto surface = CairoGlintFactory::getInstance().createImageSurface(800, 600);
    auto ctx = CairoGlintFactory::getInstance().createContext(surface);
    for (auto _ : state) {
        // Invalidating inside the loop makes every pass pay for the rebuild; done once before it,
        // only the first pass would.
        graph->invalidate();
        graph->draw(ctx);
    }
}
BENCHMARK(sceneGraphAfterInvalidate)->Unit(benchmark::kMicrosecond);

void plainCairo(benchmark::State& state) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 800, 600);
    cairo_t* cr = cairo_create(surface);
    cairo_select_font_face(cr, "arial", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, 11);
    std::vector<cairo_pattern_t*> gradients;
    for (const Item& it : layout().items) {
        if (it.kind != 3) continue;
        cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, 1, 0);
        cairo_pattern_add_color_stop_rgba(g, 0, 1, 0, 0, 1);
        cairo_pattern_add_color_stop_rgba(g, 1, 0, 0, 1, 1);
        cairo_matrix_t m;
        // A pattern matrix takes user space to pattern space. The translation acts before the
        // scale already in m, so with x 100 and w 50 the rect's edges give (100 - 100) / 50 = 0
        // and (150 - 100) / 50 = 1.
        cairo_matrix_init_scale(&m, 1 / it.w, 1 / it.h);
        cairo_matrix_translate(&m, -it.x, -it.y);
        cairo_pattern_set_matrix(g, &m);
        gradients.push_back(g);
    }
    for (auto _ : state) {
        // gi walks the gradients in the order the setup loop stored them, one per kind 3 item, and
        // must restart together with k on each pass.
        std::size_t k = 0, gi = 0;
        for (int g = 0; g < groups; ++g) {
            cairo_save(cr);
            cairo_translate(cr, layout().offsets[g].first, layout().offsets[g].second);
            cairo_set_line_width(cr, 1);
            for (int i = 0; i < perGroup; ++i, ++k) {
                const Item& it = layout().items[k];
                cairo_save(cr);
                // Has to follow the group's translation, because cairo fixes a pattern to the user
                // space in force at cairo_set_source; set earlier, the gradient would miss the
                // offset.
                if (it.kind == 3)
                    cairo_set_source(cr, gradients[gi++]);
                else
                    cairo_set_source_rgba(cr, it.colour.red(), it.colour.green(), it.colour.blue(), 1);
                if (it.kind == 0 || it.kind == 3) {
                    cairo_rectangle(cr, it.x, it.y, it.w, it.h);
                    cairo_fill(cr);
                } else if (it.kind == 1) {
                    cairo_move_to(cr, it.x, it.y);
                    cairo_rel_line_to(cr, it.w, 0);
                    double x0, y0;
                    cairo_get_current_point(cr, &x0, &y0);
                    // cairo has no quadratic curve, so the 'q' of pathText becomes a cubic whose
                    // control points lie two thirds of the way from each end to (5, h). With w 30
                    // and h 40 they are (3.33, 26.67) and (-6.67, 40), and the end is (-30, 40).
                    cairo_rel_curve_to(cr, 2.0 / 3 * 5, 2.0 / 3 * it.h, -it.w + 2.0 / 3 * (5 + it.w),
                                       it.h - 2.0 / 3 * 0, -it.w, it.h);
                    cairo_close_path(cr);
                    // Keeps the path for the black outline; cairo_fill would clear it and leave
                    // nothing to stroke.
                    cairo_fill_preserve(cr);
                    cairo_set_source_rgba(cr, 0, 0, 0, 1);
                    cairo_stroke(cr);
                } else {
                    cairo_move_to(cr, it.x, it.y);
                    cairo_text_path(cr, "Gridwell");
                    cairo_fill(cr);
                }
                cairo_restore(cr);
            }
            cairo_restore(cr);
        }
    }
    for (auto* g : gradients) cairo_pattern_destroy(g);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}
BENCHMARK(plainCairo)->Unit(benchmark::kMicrosecond);

}  // namespace
