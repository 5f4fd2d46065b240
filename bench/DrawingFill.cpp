// One full 800 x 600 frame: 500 rectangles, each filled with its own linear gradient, outlined
// and labelled with text, through the drawing layer; beside it the same frame in plain cairo
// calls, so that the layer's own cost shows.
#include <benchmark/benchmark.h>

#include <cairo.h>

#include <string>
#include <vector>

#include "tarsel/glint/CairoGlintFactory.h"
#include "tarsel/glint/CairoSurface.h"
#include "tarsel/glint/Graphics.h"

using namespace tarsel::glint;

namespace {

// Builds one list of boxes and paints it by two routes, the drawing layer and direct cairo calls,
// each on its own image of the same size. Both routes follow the same order for each box:
// gradient, rounded outline, fill, stroke, then the optional label. A change to one route has to
// be made in the other as well, or the two times no longer compare. Each runs with and without
// labels, so the cost of text can be read apart from that of shapes.
constexpr int width = 800, height = 600, count = 500;

struct Box {
    double x, y, w, h;
    ColorRGBA from, to;
    std::string label;
};

// A fixed, spread-out layout: 25 columns by 20 rows of overlapping boxes.
std::vector<Box> layout() {
    std::vector<Box> boxes;
    const char* names[] = {"red", "gold", "royalblue", "seagreen", "orchid", "tomato", "teal"};
    for (int i = 0; i < count; ++i) {
        // The integer division gives the row: i = 26 is column 1, row 1, at x = 28, y = 27. Steps
        // of 32 and 30 are smaller than the 40 by 36 box, so neighbours overlap; the outermost
        // boxes reach a little past the image, the last one ending at 804, 603. A different count
        // needs a different grid to fill the frame.
        const double x = (i % 25) * 32.0 - 4.0, y = (i / 25) * 30.0 - 3.0;
        boxes.push_back(
            {x, y, 40.0, 36.0, ColorRGBA(names[i % 7]), ColorRGBA(names[(i + 3) % 7]), "node " + std::to_string(i)});
    }
    return boxes;
}

void frameThroughTheLayer(IDrawContext& g, const std::vector<Box>& boxes, bool text) {
    IGlintFactory& factory = CairoGlintFactory::getInstance();
    // An opaque background hides the previous frame, so every iteration paints onto the same
    // start.
    g.setFillColor(ColorRGBA(1, 1, 1, 1));
    g.rect(Rectangle(0, 0, width, height));
    g.fill();
    g.setStrokeColor(ColorRGBA(0, 0, 0, 1));
    g.setStrokeWidth(1);
    g.setFont(Font("arial", 9, Font::SLANT_NORMAL, Font::WEIGHT_NORMAL));
    for (const Box& b : boxes) {
        // The end points are in frame coordinates, not relative to the box, so each box needs its
        // own gradient; for the first it runs from y = -3 down to y = 33.
        auto gradient = factory.createLinearPattern(Point2D(b.x, b.y), Point2D(b.x, b.y + b.h));
        gradient->addColorStop(b.from, 0.0);
        gradient->addColorStop(b.to, 1.0);
        g.setFillPattern(gradient);
        g.roundedRect(Rectangle(b.x, b.y, b.w, b.h), 4);
        // Keeps the path, so that the outline is stroked without building it again.
        g.fillPreserve();
        g.stroke();
        if (text) {
            // Replaces the gradient as the fill; the next box sets its own pattern before it
            // fills.
            g.setFillColor(ColorRGBA(0, 0, 0, 1));
            g.moveTo(Point2D(b.x + 3, b.y + 20));
            g.textPath(b.label);
            g.fill();
        }
    }
}

void BM_FrameThroughTheLayer(benchmark::State& state) {
    const bool text = state.range(0) != 0;
    const auto boxes = layout();
    auto image = CairoGlintFactory::getInstance().createImageSurface(width, height);
    auto ctx = CairoGlintFactory::getInstance().createContext(image);
    for (auto _ : state) {
        components::ScratchGraphics scope(ctx);  // one paint scope per frame, as a window paints
        frameThroughTheLayer(scope, boxes, text);
    }
    // The cast needs the context's surface to be a CairoSurface; for any other type it gives a
    // null pointer.
    cairo_surface_flush(std::dynamic_pointer_cast<CairoSurface>(ctx->getSurface())->getCairoSurface());
    // Counts boxes rather than frames, so the reported rate is boxes per second.
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_FrameThroughTheLayer)->Arg(1)->Arg(0)->ArgName("text")->Unit(benchmark::kMillisecond);

// The baseline: the same frame in direct cairo calls.
void BM_FramePlainCairo(benchmark::State& state) {
    const bool text = state.range(0) != 0;
    const auto boxes = layout();
    cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(image);
    for (auto _ : state) {
        cairo_save(cr);
        cairo_set_source_rgba(cr, 1, 1, 1, 1);
        cairo_rectangle(cr, 0, 0, width, height);
        cairo_fill(cr);
        cairo_set_line_width(cr, 1);
        cairo_select_font_face(cr, "arial", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
        cairo_set_font_size(cr, 9);
        for (const Box& b : boxes) {
            cairo_pattern_t* gradient = cairo_pattern_create_linear(b.x, b.y, b.x, b.y + b.h);
            cairo_pattern_add_color_stop_rgba(gradient, 0, b.from[0], b.from[1], b.from[2], b.from[3]);
            cairo_pattern_add_color_stop_rgba(gradient, 1, b.to[0], b.to[1], b.to[2], b.to[3]);
            const double r = 4, pi = 3.14159265358979323846;
            cairo_new_sub_path(cr);
            // Angles grow clockwise because y points down, so this arc turns the top right corner.
            // cairo joins each arc to the one before with a straight line, which draws the right,
            // bottom and left edges; closing the path adds the top.
            cairo_arc(cr, b.x + b.w - r, b.y + r, r, -pi / 2, 0);
            cairo_arc(cr, b.x + b.w - r, b.y + b.h - r, r, 0, pi / 2);
            cairo_arc(cr, b.x + r, b.y + b.h - r, r, pi / 2, pi);
            cairo_arc(cr, b.x + r, b.y + r, r, pi, 3 * pi / 2);
            cairo_close_path(cr);
            cairo_set_source(cr, gradient);
            cairo_fill_preserve(cr);
            // cairo has one source for fill and stroke, so black must be set again after each
            // gradient. The label below relies on it too.
            cairo_set_source_rgba(cr, 0, 0, 0, 1);
            cairo_stroke(cr);
            // Drops the creator's reference. The context let go of its own when the source became
            // black, so the gradient is freed here, once per box.
            cairo_pattern_destroy(gradient);
            if (text) {
                cairo_move_to(cr, b.x + 3, b.y + 20);
                cairo_text_path(cr, b.label.c_str());
                cairo_fill(cr);
            }
        }
        cairo_restore(cr);
    }
    cairo_surface_flush(image);
    cairo_destroy(cr);
    cairo_surface_destroy(image);
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_FramePlainCairo)->Arg(1)->Arg(0)->ArgName("text")->Unit(benchmark::kMillisecond);

}  // namespace
