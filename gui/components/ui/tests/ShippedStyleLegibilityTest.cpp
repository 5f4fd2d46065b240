// ctest-label: subsystem-21
// The look the project ships, read off the editor's pixels: flag texts stand out from the canvas
// (a contrast of at least 4.5:1), the underline runs through no text, the flags of one node's knobs
// never cover one another, and the status bar along the editor's bottom edge shows its text. With
// an output step, a MIDI receiver, a plug-in and a DC tester side by side no two flags meet, and
// the DC tester and the selection frame stand out from the canvas.
#include <gtest/gtest.h>

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "gui/components/GridwellEditor.h"
#include "gui/components/GwlCircuidView.h"
#include "gui/components/GwlFlag.h"
#include "gui/components/GwlParameter.h"
#include "gui/components/GwlProcessorNode.h"
#include "gui/components/GwlSelection.h"
#include "gui/components/GwlStatusBar.h"
#include "gui/components/ui/GwlFlagUI.h"
#include "gui/testing/AddedNodes.h"
#include "gui/testing/EditorRig.h"
#include "tarsel/glint/components/Label.h"
#include "tarsel/glint/components/Viewport.h"

namespace {

using gwl::gui::components::GwlCircuidView;
using gwl::gui::components::GwlFlag;
using tarsel::glint::Point2D;
using tarsel::glint::Rectangle;

/// The editor's picture as cairo reads it back from its PNG.
class Pixels {
public:
    explicit Pixels(const std::vector<unsigned char>& png) {
        struct Reader {
            const std::vector<unsigned char>& bytes;
            std::size_t at = 0;
        } reader{png};
        surface = cairo_image_surface_create_from_png_stream(
            [](void* closure, unsigned char* data, unsigned int length) {
                auto* r = static_cast<Reader*>(closure);
                if (r->at + length > r->bytes.size()) return CAIRO_STATUS_READ_ERROR;
                std::copy_n(r->bytes.begin() + static_cast<long>(r->at), length, data);
                r->at += length;
                return CAIRO_STATUS_SUCCESS;
            },
            &reader);
    }
    ~Pixels() { cairo_surface_destroy(surface); }
    Pixels(const Pixels&) = delete;
    Pixels& operator=(const Pixels&) = delete;

    bool ok() const { return cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS; }
    int width() const { return cairo_image_surface_get_width(surface); }
    int height() const { return cairo_image_surface_get_height(surface); }
    /// Relative luminance (WCAG) of the pixel, 0 outside the picture.
    double luminance(int x, int y) const {
        if (x < 0 || y < 0 || x >= width() || y >= height()) return 0.0;
        const unsigned char* p = cairo_image_surface_get_data(surface) +
                                 std::ptrdiff_t{y} * cairo_image_surface_get_stride(surface) + std::ptrdiff_t{4} * x;
        const auto linear = [](unsigned char c) {
            const double v = c / 255.0;
            return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * linear(p[2]) + 0.7152 * linear(p[1]) + 0.0722 * linear(p[0]);
    }
    /// The lightest and the darkest pixel of the rectangle (picture coordinates).
    std::pair<double, double> extremes(const Rectangle& r) const {
        double light = 0.0, dark = 1.0;
        for (int y = static_cast<int>(r.y); y < static_cast<int>(r.y + r.height); ++y)
            for (int x = static_cast<int>(r.x); x < static_cast<int>(r.x + r.width); ++x) {
                light = std::max(light, luminance(x, y));
                dark = std::min(dark, luminance(x, y));
            }
        return {light, dark};
    }

private:
    cairo_surface_t* surface = nullptr;
};

double contrast(double a, double b) { return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05); }

/// The rectangle in the picture of the editor's window.
Rectangle onPicture(const std::shared_ptr<tarsel::glint::components::AComponent>& component,
                    const std::shared_ptr<GwlCircuidView>& view, const Rectangle& local) {
    const Point2D origin = component->pointToScreen(Point2D(local.x, local.y));
    const Point2D corner = view->pointToScreen(Point2D(0, 0));
    return Rectangle(origin.x() - corner.x(), origin.y() - corner.y(), local.width, local.height);
}

bool overlaps(const Rectangle& a, const Rectangle& b) {
    return std::min(a.x + a.width, b.x + b.width) > std::max(a.x, b.x) &&
           std::min(a.y + a.height, b.y + b.height) > std::max(a.y, b.y);
}

TEST(ShippedStyleLegibility, FlagsReadClearlyApartFromTheirLinesAndEachOtherAndTheStatusBarShowsItsText) {
    gwl::gui::testkit::EditorRig rig;
    rig.useOurSkins();
    ASSERT_EQ(rig.open(), 1);
    rig.settle();
    const auto view = rig.editor().getCurrentView();
    // Three knobs on one node, and a plug-in's flags.
    const auto step = gwl::gui::testkit::addProcessorNode(view, "internal.OutputStep");
    ASSERT_TRUE(step);
    view->getSelection()->clearSelection();
    rig.settle();
    const Pixels pixels(rig.png("shipped-style-legibility.png"));
    ASSERT_TRUE(pixels.ok());
    // The canvas itself, just inside the shown area's corner.
    const double canvas = pixels.luminance(30, 40);

    std::vector<std::shared_ptr<GwlFlag>> flags;
    for (const auto& reference : view->getContentPane()->getComponents())
        if (auto flag = std::dynamic_pointer_cast<GwlFlag>(reference.lock())) flags.push_back(flag);
    ASSERT_EQ(flags.size(), 3u) << "the step's three knobs carry flags";
    double least = INFINITY;
    for (std::size_t i = 0; i < flags.size(); ++i) {
        const auto& flag = flags[i];
        const auto ui = std::dynamic_pointer_cast<gwl::gui::components::ui::GwlFlagUI>(flag->getUI());
        ASSERT_TRUE(ui);
        const double x0 = ui->getPoleOffset().x();
        const double line = ui->getUnderlineY();
        // The upper text lies above the underline, the lower one below it: the line meets neither.
        const double stroke = std::max(1.0, ui->getStyle().getStrokeWidth());
        EXPECT_LE(ui->getUpperTextSize().height, line - stroke / 2) << "flag " << i;
        EXPECT_GE(ui->getLineGap(), stroke / 2) << "the lower text starts below the line";
        // Each text as light against the canvas as the style asks for.
        const Rectangle upper =
            onPicture(flag, view, Rectangle(x0, 0, ui->getUpperTextSize().width, ui->getUpperTextSize().height));
        const Rectangle lower = onPicture(
            flag, view,
            Rectangle(x0, line + ui->getLineGap(), ui->getLowerTextSize().width, ui->getLowerTextSize().height));
        for (const Rectangle& text : {upper, lower}) {
            ASSERT_GT(text.width, 0.0);
            const double seen = contrast(pixels.extremes(text).first, canvas);
            least = std::min(least, seen);
            EXPECT_GE(seen, 4.5) << "flag " << i << " text at " << text.x << "," << text.y;
        }
        for (std::size_t j = i + 1; j < flags.size(); ++j)
            EXPECT_FALSE(overlaps(flag->getBounds(), flags[j]->getBounds())) << "flags " << i << " and " << j;
    }

    // The status bar along the bottom edge, with its text readable on its own background.
    const auto bar = view->getStatusBar();
    ASSERT_TRUE(bar->getParentComponent()) << "the bar is shown";
    EXPECT_TRUE(bar->isShowing());
    const Rectangle barOnPicture = onPicture(bar, view, Rectangle(0, 0, bar->getWidth(), bar->getHeight()));
    EXPECT_NEAR(barOnPicture.y + barOnPicture.height, pixels.height(), 1.0) << "at the editor's bottom edge";
    EXPECT_NEAR(barOnPicture.width, pixels.width(), 1.0);
    EXPECT_NEAR(barOnPicture.y, view->getHeight(), 1.0) << "under the canvas";
    const auto label = bar->getLabel();
    EXPECT_EQ(label->getText(), "Ready");
    const Rectangle text = onPicture(label, view, Rectangle(0, 0, label->getWidth(), label->getHeight()));
    const auto [light, dark] = pixels.extremes(text);
    EXPECT_GE(contrast(light, dark), 4.5) << "the bar's text stands out";
    std::printf("[ contrast ] flag texts at least %.1f:1 against the canvas, status bar text %.1f:1\n", least,
                contrast(light, dark));
}

TEST(ShippedStyleLegibility, NoTwoFlagsMeetAndTheDcTesterAndTheSelectionFrameStandOut) {
    gwl::gui::testkit::EditorRig rig;
    rig.useOurSkins();
    ASSERT_EQ(rig.open(), 1);
    rig.settle();
    const auto view = rig.editor().getCurrentView();
    // Each group lands clear of the ones before it; the plug-in node carries a flag of its own
    // beside its three knobs' flags.
    std::vector<std::shared_ptr<gwl::gui::components::GwlProcessorNode>> nodes;
    for (const char* type : {"internal.OutputStep", "internal.MidiProcessor", "internal-private.DCTester"}) {
        nodes.push_back(gwl::gui::testkit::addProcessorNode(view, type));
        ASSERT_TRUE(nodes.back()) << type;
    }
    const auto plugin = gwl::gui::testkit::addPluginNode(view, "gain");
    if (plugin) nodes.push_back(plugin);
    rig.settle();
    // The last group stays selected: its frame is drawn.
    const auto selection = view->getSelection();
    ASSERT_TRUE(selection->isVisible());
    const Pixels pixels(rig.png("shipped-style-flags-dc-frame.png"));
    ASSERT_TRUE(pixels.ok());
    const double canvas = pixels.luminance(30, 40);

    std::vector<std::shared_ptr<GwlFlag>> flags;
    for (const auto& reference : view->getContentPane()->getComponents())
        if (auto flag = std::dynamic_pointer_cast<GwlFlag>(reference.lock())) flags.push_back(flag);
    std::size_t knobs = 0;
    for (const auto& reference : view->getContentPane()->getComponents())
        if (std::dynamic_pointer_cast<gwl::gui::components::GwlParameter>(reference.lock())) ++knobs;
    EXPECT_GE(knobs, 6u) << "the step's and the receiver's three each";
    EXPECT_EQ(flags.size(), knobs + (plugin ? 1u : 0u)) << "one on each knob, and the plug-in's own";
    const Rectangle shown = view->getViewport()->getViewRect();
    for (std::size_t i = 0; i < flags.size(); ++i) {
        const Rectangle& a = flags[i]->getBounds();
        EXPECT_TRUE(a.x >= shown.x && a.y >= shown.y && a.x + a.width <= shown.x + shown.width &&
                    a.y + a.height <= shown.y + shown.height)
            << "flag " << flags[i]->getTarget()->getName() << " shown whole";
        for (std::size_t j = i + 1; j < flags.size(); ++j)
            EXPECT_FALSE(overlaps(a, flags[j]->getBounds()))
                << "flags of " << flags[i]->getTarget()->getName() << " and " << flags[j]->getTarget()->getName();
    }

    // The DC tester: its rim and its text against the canvas.
    const auto tester = nodes[2];
    const Rectangle disc = onPicture(tester, view, Rectangle(0, 0, tester->getWidth(), tester->getHeight()));
    const double testerContrast = contrast(pixels.extremes(disc).first, canvas);
    EXPECT_GE(testerContrast, 4.5) << "the DC tester is seen";

    // The frame's border: a strip along its top edge.
    const Rectangle frame = onPicture(selection, view, Rectangle(0, 0, selection->getWidth(), 3));
    const double frameContrast = contrast(pixels.extremes(frame).first, canvas);
    EXPECT_GE(frameContrast, 3.0) << "the selection frame is seen";
    std::printf("[ contrast ] DC tester %.1f:1, selection frame %.1f:1 against the canvas\n", testerContrast,
                frameContrast);
}

}  // namespace
