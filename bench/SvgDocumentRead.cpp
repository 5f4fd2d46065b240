// A 500-element skin (gradient-filled rects, circles, a pattern tile, uses of a group) read from
// text, and a full redraw of it at 512x512, against plain cairo drawing the same rects and circles
// with the same gradients on the same image in the same run.
#include <benchmark/benchmark.h>

#include <cairo.h>

#include <cmath>
#include <string>

#include "tarsel/glint/CairoGlintFactory.h"
#include "tarsel/glint/svg/SvgBuilder.h"
#include "tarsel/glint/svg/graphicElements/SceneGraph.h"

namespace {

using namespace tarsel::glint;

constexpr int shapes = 480;  // plus the defs and the uses: about 500 elements

struct Shape {
    double x, y, size;
    bool circle;
};

Shape shapeAt(int i) {
    return {static_cast<double>((i * 37) % 480), static_cast<double>((i * 53) % 480), 10.0 + i % 24, i % 3 == 0};
}

const std::string& skinText() {
    static const std::string text = [] {
        std::string t =
            "<svg width='512' height='512'><defs>"
            "<linearGradient id='g'><stop offset='0%' stop-color='red'/><stop offset='100%' stop-color='blue'/>"
            "</linearGradient><pattern id='p' width='8' height='8'><rect width='4' height='4' fill='black'/></pattern>"
            "<g id='knob'><circle cx='8' cy='8' r='6' fill='url(#g)'/><line x1='8' y1='8' x2='8' y2='2' "
            "stroke='white'/></g>"
            "</defs><rect width='512' height='512' fill='url(#p)'/>";
        for (int i = 0; i < shapes; ++i) {
            const Shape s = shapeAt(i);
            if (s.circle)
                t += "<circle cx='" + std::to_string(s.x + s.size / 2) + "' cy='" + std::to_string(s.y + s.size / 2) +
                     "' r='" + std::to_string(s.size / 2) + "' fill='url(#g)' stroke='black'/>";
            else
                t += "<rect x='" + std::to_string(s.x) + "' y='" + std::to_string(s.y) + "' width='" +
                     std::to_string(s.size) + "' height='" + std::to_string(s.size) +
                     "' fill='url(#g)' stroke='black'/>";
        }
        for (int i = 0; i < 10; ++i)
            t += "<use xlink:href='#knob' transform='translate(" + std::to_string(40 * i) + " 490)'/>";
        return t + "</svg>";
    }();
    return text;
}

void readSkin(benchmark::State& state) {
    for (auto _ : state) {
        auto root = svg::SvgBuilder().buildFromString(skinText());
        benchmark::DoNotOptimize(root);
    }
}
BENCHMARK(readSkin)->Unit(benchmark::kMillisecond);

void redrawSkin(benchmark::State& state) {
    const auto root = svg::SvgBuilder().buildFromString(skinText());
    auto& factory = CairoGlintFactory::getInstance();
    const auto image = factory.createImageSurface(512, 512);
    for (auto _ : state) {
        root->getSceneGraph()->draw(factory.createContext(image));
    }
}
BENCHMARK(redrawSkin)->Unit(benchmark::kMillisecond);

/// The same rects and circles, each with its own gradient fitted to it and a black outline.
void plainCairo(benchmark::State& state) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 512, 512);
    for (auto _ : state) {
        cairo_t* cr = cairo_create(surface);
        for (int i = 0; i < shapes; ++i) {
            const Shape s = shapeAt(i);
            cairo_pattern_t* g = cairo_pattern_create_linear(s.x, 0, s.x + s.size, 0);
            cairo_pattern_add_color_stop_rgba(g, 0, 1, 0, 0, 1);
            cairo_pattern_add_color_stop_rgba(g, 1, 0, 0, 1, 1);
            if (s.circle)
                cairo_arc(cr, s.x + s.size / 2, s.y + s.size / 2, s.size / 2, 0, 2 * M_PI);
            else
                cairo_rectangle(cr, s.x, s.y, s.size, s.size);
            cairo_set_source(cr, g);
            cairo_fill_preserve(cr);
            cairo_set_source_rgba(cr, 0, 0, 0, 1);
            cairo_set_line_width(cr, 1);
            cairo_stroke(cr);
            cairo_pattern_destroy(g);
        }
        cairo_destroy(cr);
    }
    cairo_surface_destroy(surface);
}
BENCHMARK(plainCairo)->Unit(benchmark::kMillisecond);

}  // namespace
