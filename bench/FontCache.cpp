// 1000 labels of 20 characters: through the font cache (one paint of the text's string image),
// through the glyph map with one cell copy per character, and with cairo's own text rendering of
// the same text, font and colour.
#include <benchmark/benchmark.h>

#include <cairo.h>

#include <string>

#include "tarsel/glint/CairoGlintFactory.h"
#include "tarsel/glint/FontCache.h"
#include "tarsel/glint/IDrawContext.h"

namespace {

using namespace tarsel::glint;

const std::string label = "Gridwell out 1 (L+R)";  // 20 characters
constexpr int labelsPerRun = 1000;

void fontCacheDrawText(benchmark::State& state) {
    IGlintFactory& factory = CairoGlintFactory::getInstance();
    const auto context = factory.createContext(factory.createImageSurface(400, 40));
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
BENCHMARK(fontCacheDrawText)->Unit(benchmark::kMicrosecond);

void fontCacheDrawTextByCharacters(benchmark::State& state) {
    IGlintFactory& factory = CairoGlintFactory::getInstance();
    const auto context = factory.createContext(factory.createImageSurface(400, 40));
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
BENCHMARK(fontCacheDrawTextByCharacters)->Unit(benchmark::kMicrosecond);

void cairoShowText(benchmark::State& state) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 400, 40);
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
BENCHMARK(cairoShowText)->Unit(benchmark::kMicrosecond);

}  // namespace
