// 10,000 attributes of a skin set through the setter registry (name lookup, class test, text
// conversion), against typed `set` calls with the same values already converted, in the same
// run: what converting attribute text costs when a skin is loaded.
#include <benchmark/benchmark.h>

#include <string>
#include <utility>
#include <vector>

#include "tarsel/glint/svg/SvgAttributeTable.h"
#include "tarsel/glint/svg/SvgAttributeValues.h"
#include "tarsel/glint/svg/SvgBasicShapes.h"
#include "tarsel/glint/svg/SvgRect.h"
#include "tarsel/glint/svg/SvgRoot.h"
#include "tarsel/glint/svg/graphicElements/SceneGraph.h"

namespace {

using namespace tarsel::glint;
using namespace tarsel::glint::svg;

// Both benchmarks take their amount of work per pass from this number, and it is also the item
// count behind the reported rates.
constexpr int attributeCount = 10000;

/// The attributes of rects and paths as skins write them, cycled to 10,000.
const std::vector<std::pair<std::string, std::string>>& attributes() {
    // Built once, on the first call; later calls return the same vector, so the reference stays
    // valid and no strings are built again.
    static const std::vector<std::pair<std::string, std::string>> all = [] {
        const std::vector<std::pair<std::string, std::string>> pattern = {
            {"x", "10.5"},
            {"y", "20"},
            {"width", "100px"},
            {"height", "50%"},
            {"rx", "4"},
            {"fill", "#a0b0c0"},
            {"stroke", "darkgrey"},
            {"stroke-width", "1.5"},
            {"opacity", "0.8"},
            {"class", "knob face"},
            {"transform", "translate(10,20) rotate(45)"},
            {"style", "fill:red;stroke-width:2"},
        };
        // The current size picks the next entry, so the pattern repeats in order: at size 12 the
        // index is 0 and "x" comes round again. 10,000 is 833 full cycles and 4 more, so the list
        // ends with "height".
        std::vector<std::pair<std::string, std::string>> out;
        while (static_cast<int>(out.size()) < attributeCount) out.push_back(pattern[out.size() % pattern.size()]);
        return out;
    }();
    return all;
}

// Members are initialised in the order they are declared, and each one needs the one above it: the
// root is made from the graph and the rect from the root. Keep this order.
struct Document {
    std::shared_ptr<graphicElements::SceneGraph> graph = graphicElements::SceneGraph::create();
    std::shared_ptr<SvgRoot> root = SvgRoot::create(graph, true);
    std::shared_ptr<SvgRect> rect = SvgRect::create(root);
};

void throughTheRegistry(benchmark::State& state) {
    // The registry is filled before the loop, so the time covers lookups and conversions but not
    // registration.
    SvgAttributeSetters setters;
    registerSvgAttributes(setters);
    // One rect takes every pass, so after the first cycle the setters replace attributes that have
    // been set before.
    Document d;
    for (auto _ : state) {
        for (const auto& [name, value] : attributes()) setters.setAttribute(d.rect.get(), name, value);
        // Makes the compiler treat memory as read and written here, so it cannot drop stores whose
        // results nothing reads.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * attributeCount);
}
BENCHMARK(throughTheRegistry)->Unit(benchmark::kMicrosecond);

void typedCalls(benchmark::State& state) {
    using tarsel::xml::AttributeValue;
    // The same values, converted once before the run.
    const units::Unit x = AttributeValue<units::Unit>::read("10.5");
    const units::Unit y = AttributeValue<units::Unit>::read("20");
    const units::Unit width = AttributeValue<units::Unit>::read("100px");
    const units::Unit height = AttributeValue<units::Unit>::read("50%");
    const auto matrix = AttributeValue<tarsel::math::Matrix3>::read("translate(10,20) rotate(45)");
    const auto style = AttributeValue<graphicElements::Style>::read("fill:red;stroke-width:2");
    // These four go to `set` as text, so whatever it does with that text stays inside the timed
    // loop.
    const std::string fill = "#a0b0c0", stroke = "darkgrey", opacity = "0.8", classes = "knob face";
    Document d;
    SvgRect& r = *d.rect;
    for (auto _ : state) {
        // One round makes the twelve calls of one pattern cycle, in the order of the list in
        // attributes(). A new entry there needs its call here and a larger step, or the two
        // benchmarks stop doing the same work.
        for (int i = 0; i < attributeCount; i += 12) {
            r.set(x, SvgRect::X_tag());
            r.set(y, SvgRect::Y_tag());
            r.set(width, SvgRect::WIDTH_tag());
            r.set(height, SvgRect::HEIGHT_tag());
            r.set(4.0, SvgRect::RX_tag());
            r.set(fill, SvgObject::Fill_tag());
            r.set(stroke, SvgObject::Stroke_tag());
            r.set(1.5, SvgObject::StrokeWidth_tag());
            r.set(opacity, SvgObject::OpacityStyle_tag());
            r.set(classes, SvgObject::Class_tag());
            r.set(matrix, SvgObject::Transform_tag());
            r.set(style, SvgObject::Style_tag());
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * attributeCount);
}
BENCHMARK(typedCalls)->Unit(benchmark::kMicrosecond);

}  // namespace
