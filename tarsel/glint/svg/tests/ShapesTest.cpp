// ctest-label: subsystem-14
// Outlines of the graphic elements against cairo's own path of the same figure
// (cairo_copy_path, compared point by point), and the elements' bounds, text forms and clones.
#include <gtest/gtest.h>

#include <cairo.h>

#include <cmath>
#include <sstream>

#include "tarsel/glint/CairoDrawContext.h"
#include "tarsel/glint/CairoGlintFactory.h"
#include "tarsel/glint/Path.h"
#include "tarsel/glint/svg/PathData.h"
#include "tarsel/glint/svg/graphicElements/Path.h"
#include "tarsel/glint/svg/graphicElements/Shapes.h"

namespace {

using namespace tarsel::glint;
using namespace tarsel::glint::svg;
using namespace tarsel::glint::svg::graphicElements;
using units::Unit;

using Outline = std::vector<std::pair<int, std::vector<double>>>;

/// The path as cairo stores it: each entry a type and its points' coordinates.
Outline outlineOf(const cairo_path_t* path) {
    Outline out;
    // A header's length counts the header itself plus its points, so adding it lands on the next
    // header. A curve has length 4 and gives six coordinates, a move or line has length 2 and
    // gives two, and a close has length 1 and leaves the list empty.
    for (int i = 0; i < path->num_data; i += path->data[i].header.length) {
        const cairo_path_data_t& h = path->data[i];
        std::vector<double> coords;
        for (int k = 1; k < h.header.length; ++k) {
            coords.push_back(path->data[i + k].point.x);
            coords.push_back(path->data[i + k].point.y);
        }
        out.emplace_back(h.header.type, coords);
    }
    return out;
}

Outline outlineOf(const std::shared_ptr<IDrawContext>& ctx) {
    // The cast is what gives access to getCairoPath, and the local pointer holds the path object
    // while its entries are read.
    const auto path = std::dynamic_pointer_cast<CairoPath>(ctx->copyPath());
    return outlineOf(path->getCairoPath());
}

/// A context of our own and a plain cairo context, both on 200x200 images.
struct Pair {
    // Both contexts start with an empty path and the same image size, so a difference in the
    // outlines can come only from the calls made on them.
    std::shared_ptr<IDrawContext> ctx =
        CairoGlintFactory::getInstance().createContext(CairoGlintFactory::getInstance().createImageSurface(200, 200));
    // The surface has to be declared before the context: members are initialised in declaration
    // order, and cairo_create needs the finished surface.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 200, 200);
    cairo_t* cr = cairo_create(surface);
    ~Pair() {
        // The context holds its own reference to the surface, and the struct holds another from
        // creating it, so both have to be released.
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
    Outline reference() const {
        // The caller owns the path cairo_copy_path returns. Its entries are copied into the
        // Outline before it is destroyed, so the result does not point into freed memory.
        cairo_path_t* p = cairo_copy_path(cr);
        Outline o = outlineOf(p);
        cairo_path_destroy(p);
        return o;
    }
};

void expectSame(const Outline& got, const Outline& want, const std::string& what) {
    // The sizes are compared fatally because the loop indexes both lists with the same i. A failed
    // ASSERT leaves only this function; the calling test runs on to its next check.
    ASSERT_EQ(got.size(), want.size()) << what;
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].first, want[i].first) << what << " entry " << i;
        // The same guard one level down: a curve compared with a line would otherwise read past
        // the line's two coordinates.
        ASSERT_EQ(got[i].second.size(), want[i].second.size()) << what << " entry " << i;
        // Coordinates are compared with a tolerance because both sides compute control points and
        // arc ends in floating point, perhaps in a different order of operations.
        for (std::size_t k = 0; k < got[i].second.size(); ++k)
            EXPECT_NEAR(got[i].second[k], want[i].second[k], 1e-6) << what << " entry " << i << " coord " << k;
    }
}

std::shared_ptr<graphicElements::Path> pathOf(const std::string& d) {
    auto p = graphicElements::Path::create();
    // The instructions go straight into the new element, so the tests cover parser and element
    // together, from text to outline.
    parsePathData(d, p->instructions);
    return p;
}

// Cairo has only cubic curves, so the quadratic is raised to a cubic: each control point lies two
// thirds of the way from its end point to the quadratic's control point. From (0,0) with control
// (5,10) to (10,0) this gives (3.33,6.67) and (6.67,6.67).
void quadTo(cairo_t* cr, double cx, double cy, double x, double y) {
    double x0, y0;
    // The start point is not passed in, so a move or another segment has to come before this call.
    cairo_get_current_point(cr, &x0, &y0);
    cairo_curve_to(cr, x0 + 2.0 / 3 * (cx - x0), y0 + 2.0 / 3 * (cy - y0), x + 2.0 / 3 * (cx - x),
                   y + 2.0 / 3 * (cy - y), x, y);
}

// Each case pairs path data with the cairo calls that must yield the same entries. The references
// use absolute coordinates worked out by hand, so an error in relative or reflected points cannot
// cancel out.
TEST(PathElement, SmoothAndRelativeCurves) {
    struct Case {
        const char* d;
        // A plain function pointer is enough because the lambdas below capture nothing.
        void (*reference)(cairo_t*);
    };
    // The first cases cover irregular input. Extra pairs after M become lines, a missing last
    // coordinate counts as 0, and a line without a current point acts as a move. S with no curve
    // before it takes the current point as its first control point. Further down, the unknown
    // command X is skipped with its number and reading resumes at the next L.
    const Case cases[] = {
        {"M 10 20 30 40", [](cairo_t* cr) { cairo_move_to(cr, 10, 20), cairo_line_to(cr, 30, 40); }},
        {"L 10 20 30", [](cairo_t* cr) { cairo_line_to(cr, 10, 20), cairo_line_to(cr, 30, 0); }},
        {"m 5 5 m 5 5", [](cairo_t* cr) { cairo_move_to(cr, 5, 5), cairo_move_to(cr, 10, 10); }},
        {"M 0 0 S 10 10 20 0", [](cairo_t* cr) { cairo_move_to(cr, 0, 0), cairo_curve_to(cr, 0, 0, 10, 10, 20, 0); }},
        {"M 0 0 C 0 10 10 10 10 0 S 20 -10 20 0",
         [](cairo_t* cr) {
             cairo_move_to(cr, 0, 0);
             cairo_curve_to(cr, 0, 10, 10, 10, 10, 0);
             // S reflects the previous second control point about the current point: (10,10) about
             // (10,0) gives (10,-10).
             cairo_curve_to(cr, 10, -10, 20, -10, 20, 0);
         }},
        {"M 0 0 Q 5 10 10 0 T 20 0 T 30 0",
         [](cairo_t* cr) {
             cairo_move_to(cr, 0, 0);
             quadTo(cr, 5, 10, 10, 0);
             // T has no control point of its own, so each is the reflection of the one before:
             // (5,10) about (10,0) gives (15,-10), and that about (20,0) gives (25,10).
             quadTo(cr, 15, -10, 20, 0);
             quadTo(cr, 25, 10, 30, 0);
         }},
        {"M 0 0 Q 5 10 10 0 S 15 5 20 0",
         [](cairo_t* cr) {
             cairo_move_to(cr, 0, 0);
             quadTo(cr, 5, 10, 10, 0);
             // Only a cubic hands its control point on to S. After the quadratic the first control
             // point is the current point (10,0), not the reflected (15,-10).
             cairo_curve_to(cr, 10, 0, 15, 5, 20, 0);
         }},
        {"M 0 0 c 0 10 10 10 10 0 s 10 -10 10 0",
         [](cairo_t* cr) {
             cairo_move_to(cr, 0, 0);
             cairo_curve_to(cr, 0, 10, 10, 10, 10, 0);
             // Relative coordinates count from the segment's start, not from the control point
             // before: 10 -10 measured from (10,0) is (20,-10).
             cairo_curve_to(cr, 10, -10, 20, -10, 20, 0);
         }},
        // Repeated groups: each relative group starts where the previous ended, and the smooth
        // forms reflect the previous group's control point.
        {"M 0 0 c 0 10 10 10 10 0 0 10 10 10 10 0 s 10 -10 10 0",
         [](cairo_t* cr) {
             cairo_move_to(cr, 0, 0);
             cairo_curve_to(cr, 0, 10, 10, 10, 10, 0);
             cairo_curve_to(cr, 10, 10, 20, 10, 20, 0);
             cairo_curve_to(cr, 20, -10, 30, -10, 30, 0);
         }},
        {"M 0 0 q 5 10 10 0 5 10 10 0 t 10 0",
         [](cairo_t* cr) {
             cairo_move_to(cr, 0, 0);
             quadTo(cr, 5, 10, 10, 0);
             // The second group starts at (10,0), so its control 5 10 becomes (15,10) and its end
             // (20,0); t then reflects that control to (25,-10).
             quadTo(cr, 15, 10, 20, 0);
             quadTo(cr, 25, -10, 30, 0);
         }},
        {"M 0 0 C 0 10 10 10 10 0 S 20 -10 20 0 30 10 30 0",
         [](cairo_t* cr) {
             cairo_move_to(cr, 0, 0);
             cairo_curve_to(cr, 0, 10, 10, 10, 10, 0);
             cairo_curve_to(cr, 10, -10, 20, -10, 20, 0);
             cairo_curve_to(cr, 20, 10, 30, 10, 30, 0);
         }},
        {"M 0 0 Q 5 10 10 0 T 20 0 30 0",
         [](cairo_t* cr) {
             cairo_move_to(cr, 0, 0);
             quadTo(cr, 5, 10, 10, 0);
             quadTo(cr, 15, -10, 20, 0);
             quadTo(cr, 25, 10, 30, 0);
         }},
        {"M 0 0 h 10 v 10 H 0 V 0 z l 5 5",
         [](cairo_t* cr) {
             cairo_move_to(cr, 0, 0);
             cairo_line_to(cr, 10, 0);
             cairo_line_to(cr, 10, 10);
             cairo_line_to(cr, 0, 10);
             cairo_line_to(cr, 0, 0);
             // Closing puts the current point back at the start of the subpath, here (0,0), so the
             // relative line that follows ends at (5,5).
             cairo_close_path(cr);
             cairo_rel_line_to(cr, 5, 5);
         }},
        {"M 0 0 L 1 1 X 4 L 2 2",
         [](cairo_t* cr) { cairo_move_to(cr, 0, 0), cairo_line_to(cr, 1, 1), cairo_line_to(cr, 2, 2); }},
        // Arcs: a zero radius is a line to the end point; equal end points draw nothing.
        {"M 0 0 A 0 5 0 0 1 20 0", [](cairo_t* cr) { cairo_move_to(cr, 0, 0), cairo_line_to(cr, 20, 0); }},
        {"M 3 4 A 5 5 0 0 1 3 4 L 1 1", [](cairo_t* cr) { cairo_move_to(cr, 3, 4), cairo_line_to(cr, 1, 1); }},
        {"M 0 0 A 10 10 0 0 1 20 0",
         [](cairo_t* cr) {
             cairo_move_to(cr, 0, 0);
             // Save and restore cover the matrix but not the path, so the arc stays in the path
             // after the translation is undone.
             cairo_save(cr);
             cairo_translate(cr, 10, 0);
             // The end points are 20 apart, twice the radius, so the centre is their midpoint
             // (10,0). Sweep flag 1 means growing angles, and as y points down the half circle
             // passes through (10,-10).
             cairo_arc(cr, 0, 0, 10, M_PI, 2 * M_PI);
             cairo_restore(cr);
         }},
        {"M 0 0 a 10 10 0 0 0 20 0",
         [](cairo_t* cr) {
             cairo_move_to(cr, 0, 0);
             cairo_save(cr);
             cairo_translate(cr, 10, 0);
             // With sweep flag 0 the angle falls from pi to 0, so the half circle passes through
             // (10,10) instead.
             cairo_arc_negative(cr, 0, 0, 10, M_PI, 2 * M_PI);
             cairo_restore(cr);
         }},
        {"", [](cairo_t*) {}},
    };
    for (const auto& c : cases) {
        // A new Pair for each case keeps the path of one case out of the next.
        Pair p;
        pathOf(c.d)->buildPath(p.ctx);
        c.reference(p.cr);
        expectSame(outlineOf(p.ctx), p.reference(), c.d);
    }
}

TEST(PathElement, TextFormCloneAndState) {
    auto p = pathOf("M1 2L3 4");
    p->userData = "data";
    EXPECT_EQ(p->toString(), "Path");
    const auto copy = std::dynamic_pointer_cast<graphicElements::Path>(p->clone());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->instructions, p->instructions);
    EXPECT_EQ(copy->userData, "data");
    // The clone has to answer with itself; a self reference copied along with the other members
    // would still lead to the original.
    EXPECT_EQ(copy->getSelf(), copy);
    EXPECT_NE(copy.get(), p.get());
}

TEST(Shapes, LineAndRectOutlines) {
    {
        Pair p;
        auto line = Line::create();
        line->x1 = Unit(10, Unit::PIXEL);
        line->y1 = Unit(20, Unit::PIXEL);
        line->x2 = Unit(30, Unit::PIXEL);
        line->y2 = Unit(20, Unit::PIXEL);
        line->buildPath(p.ctx);
        cairo_move_to(p.cr, 10, 20);
        cairo_line_to(p.cr, 30, 20);
        expectSame(outlineOf(p.ctx), p.reference(), "line");
    }
    {
        Pair p;
        // Unset coordinates count as 0, and the line still writes both its move and its line
        // entry.
        Line::create()->buildPath(p.ctx);
        cairo_move_to(p.cr, 0, 0);
        cairo_line_to(p.cr, 0, 0);
        expectSame(outlineOf(p.ctx), p.reference(), "unset line");
    }
    auto rect = Rect::create();
    rect->x = Unit(10, Unit::PIXEL);
    rect->y = Unit(10, Unit::PIXEL);
    rect->width = Unit(100, Unit::PIXEL);
    rect->height = Unit(50, Unit::PIXEL);
    // Drawn twice to show that a rectangle with square corners gives the same path each time and
    // never stores an outline.
    for (int draw = 0; draw < 2; ++draw) {
        Pair p;
        rect->buildPath(p.ctx);
        cairo_rectangle(p.cr, 10, 10, 100, 50);
        expectSame(outlineOf(p.ctx), p.reference(), "square rect");
        EXPECT_FALSE(rect->outline);
    }
    // Rounding needs both radii; with one of them 0 the plain rectangle is drawn.
    rect->setCornerRadii(5, 0);
    {
        Pair p;
        rect->buildPath(p.ctx);
        cairo_rectangle(p.cr, 10, 10, 100, 50);
        expectSame(outlineOf(p.ctx), p.reference(), "one radius");
    }
    rect->setCornerRadii(5, 5);
    Outline first;
    {
        Pair p;
        rect->buildPath(p.ctx);
        first = outlineOf(p.ctx);
        ASSERT_TRUE(rect->outline);
        ASSERT_FALSE(first.empty());
        EXPECT_EQ(first.front().first, CAIRO_PATH_MOVE_TO);
        // The outline starts after the first corner, at x + radius = 10 + 5, and the top edge runs
        // to 10 + 100 - 5 = 105.
        EXPECT_EQ(first.front().second, (std::vector<double>{15, 10}));
        EXPECT_EQ(first[1].second, (std::vector<double>{105, 10}));
        // The last entry is the curve of the last corner. Its coordinates 4 and 5 are the end
        // point, which must meet the start at (15,10).
        EXPECT_NEAR(first.back().second[4], 15, 1e-9);
        EXPECT_NEAR(first.back().second[5], 10, 1e-9);
    }
    {
        // The second draw replays the cached outline, even under another clip.
        Pair p;
        // The clip lies wholly outside the rectangle, which begins at (10,10). The comparison also
        // needs clip() to use up its own path, or that path would show up as extra entries.
        p.ctx->rect(Rectangle(0, 0, 5, 5));
        p.ctx->clip();
        rect->buildPath(p.ctx);
        expectSame(outlineOf(p.ctx), first, "cached rounded rect");
        Pair q;
        rect->clone()->draw(q.ctx);
        const auto clone = std::dynamic_pointer_cast<Rect>(rect->clone());
        // A clone takes over the stored outline together with the radii.
        EXPECT_EQ(clone->outline, rect->outline);
        EXPECT_EQ(clone->getCornerRadii(), (std::pair<double, double>(5, 5)));
    }
    EXPECT_EQ(Line::create()->toString(), "Line");
    EXPECT_EQ(rect->toString(), "Rect");
}

TEST(Shapes, TextAndCompound) {
    auto text = Text::create();
    text->text = "Hi";
    text->x = Unit(10, Unit::PIXEL);
    text->y = Unit(20, Unit::PIXEL);
    EXPECT_EQ(text->toString(), "Text[Hi]");
    EXPECT_EQ(Text::create()->toString(), "Text[]");
    {
        Pair p;
        text->buildPath(p.ctx);
        // These are the values a Text without font settings must fall back to: arial, normal slant
        // and weight, size 11. The element's x and y are where the text's baseline starts.
        cairo_select_font_face(p.cr, "arial", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
        cairo_set_font_size(p.cr, 11);
        cairo_move_to(p.cr, 10, 20);
        cairo_text_path(p.cr, "Hi");
        expectSame(outlineOf(p.ctx), p.reference(), "text");
    }
    {
        Pair p;
        Text::create()->buildPath(p.ctx);
        // Empty text adds no glyphs but still moves to its position, with unset coordinates taken
        // as 0.
        cairo_move_to(p.cr, 0, 0);
        expectSame(outlineOf(p.ctx), p.reference(), "empty text");
    }
    text->userData = "u";
    const auto copy = std::dynamic_pointer_cast<Text>(text->clone());
    EXPECT_EQ(copy->text, "Hi");
    EXPECT_EQ(copy->x, text->x);
    EXPECT_EQ(copy->userData, "u");
    EXPECT_EQ(copy->getSelf(), copy);

    auto group = Compound::create();
    EXPECT_EQ(group->toString(), "Compound");
    // A group without children has nothing to measure, so it returns the unset rectangle even when
    // given no context.
    EXPECT_EQ(group->getBoundingBox(nullptr), Rectangle::unset());
    EXPECT_TRUE(std::dynamic_pointer_cast<Compound>(group->clone()));
}

TEST(Shapes, BoundingBoxTakesWidthColoursAndMatrix) {
    auto line = Line::create();
    // Only x2 is set, so the line runs from (0,0) to (10,0).
    line->x2 = Unit(10, Unit::PIXEL);
    const auto ctx =
        CairoGlintFactory::getInstance().createContext(CairoGlintFactory::getInstance().createImageSurface(50, 50));
    ctx->setStrokeWidth(2);
    ctx->setStrokeColor(ColorRGBA(0, 0, 0, 1));
    // The stroke spreads half its width to either side: a width of 2 gives height 2 and y = -1.
    // The flat line ends add nothing to the width of 10.
    const Rectangle box = line->getBoundingBox(ctx);
    EXPECT_NEAR(box.width, 10, 1e-9);
    EXPECT_NEAR(box.height, 2, 1e-9);
    EXPECT_NEAR(box.y, -1, 1e-9);
    ctx->translate(Point2D(5, 5));
    const Rectangle moved = line->getBoundingBox(ctx);
    EXPECT_NEAR(moved.x, box.x + 5, 1e-9);
    EXPECT_NEAR(moved.y, box.y + 5, 1e-9);
    // Measuring must leave the caller's context as it was.
    EXPECT_EQ(ctx->getStrokeWidth(), 2);
}

}  // namespace
