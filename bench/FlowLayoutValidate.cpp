// Validating a panel of 1,000 children after a width change (the flow layout places every child
// through the component setters, under the locks) against the bare arithmetic: GenFlowLayout
// placing the same 1,000 rectangles.
#include <benchmark/benchmark.h>

#include <vector>

#include "tarsel/glint/GenericFormatter.h"
#include "tarsel/glint/components/AComponent.h"
#include "tarsel/glint/components/AContainer.h"
#include "tarsel/glint/components/FlowLayout.h"
#include "tarsel/glint/components/Panel.h"

namespace {

using namespace tarsel::glint;
using namespace tarsel::glint::components;

constexpr int children = 1000;

class Box : public AComponent {};

// Both remainders are taken before the multiplication, so widths run from 20 to 38 in steps of 3
// and heights from 10 to 18 in steps of 2. Child 9 gets 20 + 2 * 3 = 26 by 10 + 4 * 2 = 18, and
// the pairs repeat after 35 children.
Dimension sizeOf(int i) { return {20.0 + i % 7 * 3, 10.0 + i % 5 * 2}; }

void panelValidateAfterWidthChange(benchmark::State& state) {
    auto panel = Panel::create();
    for (int i = 0; i < children; ++i) {
        auto child = AComponent::create<Box>();
        child->setPreferredSize(sizeOf(i));
        panel->addImpl(ComponentRef(std::shared_ptr<AComponent>(child)), -1, nullptr);
    }
    panel->setBounds(0, 0, 800, 600);
    // Validated once before the loop, so the first layout of the new children is not timed.
    panel->validate();
    double width = 800;
    for (auto _ : state) {
        // Alternates 801, 800, 801 and so on, so every pass sets a width that differs from the
        // last one.
        width = width == 800 ? 801 : 800;
        panel->setSize(width, 600);  // invalidates the panel
        panel->validate();
        benchmark::DoNotOptimize(panel->getComponent(children - 1)->getBounds());
    }
    state.SetItemsProcessed(state.iterations() * children);
}
BENCHMARK(panelValidateAfterWidthChange)->Unit(benchmark::kMicrosecond);

void genFlowLayoutSameRectangles(benchmark::State& state) {
    using Formatter =
        genFormatter::GenericFormatter<Rectangle, genFormatter::RectangleAccess, genFormatter::GenFlowLayout>;
    std::vector<Rectangle> boxes(children);
    // Takes its sizes from sizeOf as the panel's children do, which keeps the two benchmarks
    // comparable.
    for (int i = 0; i < children; ++i) boxes[i] = Rectangle(0, 0, sizeOf(i).width, sizeOf(i).height);
    double width = 800;
    for (auto _ : state) {
        width = width == 800 ? 801 : 800;
        // Made anew in each pass, so its setup and the 1,000 addComponent calls are timed along
        // with the layout.
        Formatter f;
        f.setAlignment(genFormatter::CENTER);
        f.hgap = 5;
        f.vgap = 5;
        // 790 or 791, in step with the alternating width.
        f.setWidth(width - 10);
        for (Rectangle& r : boxes) f.addComponent(&r);
        f.layout();
        benchmark::DoNotOptimize(boxes.back());
    }
    state.SetItemsProcessed(state.iterations() * children);
}
BENCHMARK(genFlowLayoutSameRectangles)->Unit(benchmark::kMicrosecond);

}  // namespace
