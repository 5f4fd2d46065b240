// 1000 labels of 20 characters, and of 200 (a long tooltip or list entry): through the font cache
// (one paint of the text's string image), through the glyph map with one cell copy per character,
// as labels fill their text (from kept coverage masks, and by filling the outlines as they did
// before), and with cairo's own text rendering of the same text, font and colour. Medians and 99th
// percentiles of 20 repetitions; the argument is the text's length.
#include <benchmark/benchmark.h>

#include <cairo.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Percentiles.h"
#include "tarsel/glint/CairoDrawContext.h"
#include "tarsel/glint/CairoGlintFactory.h"
#include "tarsel/glint/FontCache.h"
#include "tarsel/glint/IDrawContext.h"

namespace {

using namespace tarsel::glint;

constexpr int labelsPerRun = 1000;
constexpr int surfaceWidth = 1400;  // room for 200 characters at 11 points

/// The label of a benchmark: "Gridwell out 1 (L+R)" (20 characters) repeated to the length asked.
std::string labelOf(const benchmark::State& state) {
    const std::string twenty = "Gridwell out 1 (L+R)";
    std::string text;
    while (text.size() < static_cast<std::size_t>(state.range(0))) text += twenty;
    text.resize(static_cast<std::size_t>(state.range(0)));
    return text;
}

void percentiles(benchmark::internal::Benchmark* b) {
    b->Unit(benchmark::kMicrosecond)->Repetitions(20)->ReportAggregatesOnly(true)->Arg(20)->Arg(200);
    benchkit::addP99(b);
}

void fontCacheDrawText(benchmark::State& state) {
    const std::string label = labelOf(state);
    IGlintFactory& factory = CairoGlintFactory::getInstance();
    const auto context = factory.createContext(factory.createImageSurface(surfaceWidth, 40));
    context->setFont(Font("arial", 11, Font::SLANT_NORMAL, Font::WEIGHT_NORMAL));
    context->setFillColor(ColorRGBA(0, 0, 0, 1));
    FontCache& cache = FontCache::getInstance();
    cache.drawText(context, label);  // builds the glyph map outside the measurement
    for (auto _ : state) {
        for (int i = 0; i < labelsPerRun; ++i) {
            context->moveTo(Point2D(2, 2 + i % 20));
            cache.drawText(context, label);
        }
    }
    state.SetItemsProcessed(state.iterations() * labelsPerRun);
}
BENCHMARK(fontCacheDrawText)->Apply(percentiles);

void fontCacheDrawTextByCharacters(benchmark::State& state) {
    const std::string label = labelOf(state);
    IGlintFactory& factory = CairoGlintFactory::getInstance();
    const auto context = factory.createContext(factory.createImageSurface(surfaceWidth, 40));
    context->setFont(Font("arial", 11, Font::SLANT_NORMAL, Font::WEIGHT_NORMAL));
    context->setFillColor(ColorRGBA(0, 0, 0, 1));
    FontCache& cache = FontCache::getInstance();
    cache.drawTextByCharacters(context, label);
    for (auto _ : state) {
        for (int i = 0; i < labelsPerRun; ++i) {
            context->moveTo(Point2D(2, 2 + i % 20));
            cache.drawTextByCharacters(context, label);
        }
    }
    state.SetItemsProcessed(state.iterations() * labelsPerRun);
}
BENCHMARK(fontCacheDrawTextByCharacters)->Apply(percentiles);

/// The label's way: the text filled at the pen with the fill paint, from kept masks or by
/// filling the outlines every time.
void labelText(benchmark::State& state, bool fromMasks) {
    const std::string label = labelOf(state);
    IGlintFactory& factory = CairoGlintFactory::getInstance();
    const auto context = factory.createContext(factory.createImageSurface(surfaceWidth, 40));
    context->setFont(Font("arial", 11, Font::SLANT_NORMAL, Font::WEIGHT_NORMAL));
    context->setFillColor(ColorRGBA(0, 0, 0, 1));
    CairoDrawContext* cairo = CairoDrawContext::innermost(context.get());
    const auto draw = [&](int i) {
        context->moveTo(Point2D(2, 12 + i % 20));
        if (fromMasks) {
            cairo->fillText(label);
        } else {
            context->textPath(label);
            context->fill();
        }
    };
    draw(0);  // loads the font outside the measurement
    for (auto _ : state) {
        for (int i = 0; i < labelsPerRun; ++i) draw(i);
    }
    state.SetItemsProcessed(state.iterations() * labelsPerRun);
}
BENCHMARK_CAPTURE(labelText, fromMasks, true)->Apply(percentiles);
BENCHMARK_CAPTURE(labelText, byOutlines, false)->Apply(percentiles);

void cairoShowText(benchmark::State& state) {
    const std::string label = labelOf(state);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, surfaceWidth, 40);
    cairo_t* cr = cairo_create(surface);
    cairo_select_font_face(cr, "arial", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, 11);
    cairo_set_source_rgba(cr, 0, 0, 0, 1);
    cairo_move_to(cr, 2, 12);
    cairo_show_text(cr, label.c_str());  // loads the font outside the measurement
    for (auto _ : state) {
        for (int i = 0; i < labelsPerRun; ++i) {
            cairo_move_to(cr, 2, 12 + i % 20);
            cairo_show_text(cr, label.c_str());
        }
    }
    state.SetItemsProcessed(state.iterations() * labelsPerRun);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}
BENCHMARK(cairoShowText)->Apply(percentiles);

}  // namespace
