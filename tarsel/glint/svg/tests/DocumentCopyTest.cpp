// ctest-label: subsystem-14
// A copy of a document read once against the document read afresh: the same pixels and the same
// answers, and every id, class, use copy, paint and picture store of the copy belongs to the copy,
// so a change of one copy (Style in place, geometry, visibility, transformation) leaves the
// original and every other copy as they were, while Styles that the document shares between an
// element and its use copy stay shared inside the copy. A layout at the size of the last measures
// again only after a change that may move bounds; a copy of a laid-out document brings its bounds.
#include <gtest/gtest.h>

#include <cairo.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tarsel/glint/CairoGlintFactory.h"
#include "tarsel/glint/CairoSurface.h"
#include "tarsel/glint/svg/Image.h"
#include "tarsel/glint/svg/graphicElements/Arc.h"
#include "tarsel/glint/svg/graphicElements/Image.h"
#include "tarsel/glint/svg/graphicElements/PaintCopy.h"
#include "tarsel/glint/svg/graphicElements/RefElement.h"
#include "tarsel/glint/svg/graphicElements/SceneGraph.h"
#include "tarsel/glint/svg/graphicElements/Shapes.h"

namespace documentCopyTest {

using namespace tarsel::glint;
using svg::graphicElements::Element;
using svg::graphicElements::ElementList;
using svg::graphicElements::SceneGraph;
using svg::graphicElements::Style;

// Checks copying and layout of an SVG image on one small document that is parsed from a string
// again for each use. The helpers render an image to a list of pixels, count the pixels that
// differ, tell whether a graph owns an element, and lay the image out to read one ellipse's box.
// The copy tests compare a copy with a separately parsed document, then change one copy and look
// at the rest. The layout tests move the ellipse behind the graph's back, so that an old box
// proves that nothing was measured. The size here equals the document's own, so user units and
// pixels coincide.
constexpr int width = 64, height = 44;

/// A gradient and a pattern paint, a transformed group of Dummy elements used once more, a text,
/// an ellipse and a picture that cannot be had (it draws the placeholder).
const std::string document =
    "<svg width='64' height='44' xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink'>"
    "<defs>"
    "<linearGradient id='fade'><stop offset='0' stop-color='#ff0000'/>"
    "<stop offset='1' stop-color='#0000ff' stop-opacity='0.5'/></linearGradient>"
    "<pattern id='dots' width='6' height='6'><circle cx='3' cy='3' r='2' fill='#00aa00'/></pattern>"
    "</defs>"
    "<g id='knob' class='glint turn' transform='translate(2,3)'>"
    "<circle id='ring' class='glint' cx='10' cy='10' r='8' style='fill:url(#fade);stroke:#222222;stroke-width:2'/>"
    "<rect id='tick' x='8' y='1' width='5' height='7' fill='url(#dots)' fill-opacity='0.8'/>"
    "</g>"
    "<use id='twin' xlink:href='#knob' transform='translate(30,0)'/>"
    "<ellipse id='egg' cx='50' cy='36' rx='9' ry='5' style='fill:#3366cc;fill-opacity:0.6;stroke:none'/>"
    "<text id='label' x='3' y='40' style='font-size:9px;font-family:arial;fill:#111111'>Ab</text>"
    "<image id='picture' x='40' y='2' width='6' height='6' xlink:href='missing.png'/>"
    "</svg>";

// Parses anew at each call, so a result can serve as a reference that has no connection with an
// image under test or with its copies.
std::shared_ptr<svg::Image> read() {
    auto image = svg::Image::create();
    image->loadString(document);
    return image;
}

/// The document laid out at its size and drawn onto white.
std::vector<std::uint32_t> pixelsOf(svg::Image& image) {
    auto& factory = CairoGlintFactory::getInstance();
    const auto surface = factory.createImageSurface(width, height);
    const auto ctx = factory.createContext(surface);
    // An opaque white ground gives the translucent parts of the document the same colour beneath
    // them in each rendering; without it the comparison would rest on what a new surface holds.
    ctx->setFillColor(ColorRGBA(1, 1, 1, 1));
    ctx->rect(Rectangle(0, 0, width, height));
    ctx->fill();
    // The layout comes before the drawing, and it leaves its mark on the image: bounds read after
    // this helper are those of a 64 by 44 layout.
    image.setSize(Dimension(width, height), false);
    image.draw(ctx);
    cairo_surface_t* s = dynamic_cast<CairoSurface&>(*surface).getCairoSurface();
    // Cairo may still hold drawing back, so the surface has to be flushed before its memory is
    // read directly.
    cairo_surface_flush(s);
    const unsigned char* data = cairo_image_surface_get_data(s);
    // Rows are stepped by the stride, since cairo may pad them beyond 4 bytes times the width.
    const int stride = cairo_image_surface_get_stride(s);
    std::vector<std::uint32_t> out;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            out.push_back(
                *reinterpret_cast<const std::uint32_t*>(data + std::ptrdiff_t{y} * stride + std::ptrdiff_t{4} * x));
    // Row by row without padding: the pixel (x, y) is at y * 64 + x, and there are 64 * 44 = 2816
    // of them.
    return out;
}

// Counts whole pixels, however small or large their difference. The second list must be at least
// as long as the first, because the loop runs over the first one's length.
int differingPixels(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
    int n = 0;
    for (std::size_t i = 0; i < a.size(); ++i) n += a[i] != b[i];
    return n;
}

/// Whether the element is one of the graph's own.
bool inGraph(const SceneGraph& graph, const Element& element) {
    // Null is answered with false before the graph is asked, so a failed lookup by id also counts
    // as not being in the graph.
    return element && graph.getRelatedVertex(element) != SceneGraph::noVertex;
}

ElementList allOf(const std::shared_ptr<SceneGraph>& graph) {
    ElementList all;
    SceneGraph::selectElements("*", graph, all);
    return all;
}

TEST(DocumentCopy, DrawsAndAnswersAsTheDocumentReadAfresh) {
    const auto original = read();
    // Taken before the original has been laid out or drawn, so the copy has to do both for itself.
    const auto copy = original->copy();
    const auto fresh = read();
    const auto copied = copy->getSceneGraph();
    const auto freshGraph = fresh->getSceneGraph();

    // Rendering also lays out the three images at the same size, which the comparisons of bounds
    // further down depend on; keep it ahead of them.
    const auto expected = pixelsOf(*fresh);
    EXPECT_EQ(differingPixels(pixelsOf(*copy), expected), 0);
    EXPECT_EQ(differingPixels(pixelsOf(*original), expected), 0);  // the original draws as before
    EXPECT_EQ(copied->toString(), freshGraph->toString());
    EXPECT_EQ(copied->vertexCount(), freshGraph->vertexCount());
    EXPECT_EQ(copy->getSvgRoot()->getBounds(), fresh->getSvgRoot()->getBounds());
    for (const char* id : {"#knob", "#ring", "#tick", "#twin", "#egg", "#label", "#picture"}) {
        SCOPED_TRACE(id);
        const Element mine = copied->getElementById(id);
        // An assertion that ends the test, since the lines below would otherwise ask about an
        // element that was not found.
        ASSERT_TRUE(inGraph(*copied, mine));
        // The same element must be unknown to the original's graph; being found in the copy's
        // graph alone would not exclude an element that both hold.
        EXPECT_FALSE(inGraph(*original->getSceneGraph(), mine));
        EXPECT_EQ(copied->getBoundingBox(mine), freshGraph->getBoundingBox(freshGraph->getElementById(id)));
        EXPECT_EQ(copied->getTagName(mine), freshGraph->getTagName(freshGraph->getElementById(id)));
    }
    ElementList glint, freshGlint;
    copied->getElementsByClass(".glint", glint);
    freshGraph->getElementsByClass(".glint", freshGlint);
    // The number of matches is taken from the fresh document and not written out, so the test does
    // not fix how many elements of the use copy carry the class.
    ASSERT_EQ(glint.size(), freshGlint.size());
    for (const Element& e : glint) EXPECT_TRUE(inGraph(*copied, e));
    EXPECT_EQ(copy->getSvgRoot()->getGraphicElement(), copied->getRootElement());
}

TEST(DocumentCopy, EverythingItReferencesIsItsOwn) {
    const auto original = read();
    const auto copy = original->copy();
    const auto graph = copy->getSceneGraph();
    const auto theirs = original->getSceneGraph();
    // Counted so that the checks inside the conditions below cannot pass merely because no element
    // of that kind turned up.
    int refs = 0, pictures = 0, paints = 0;
    for (const Element& e : allOf(graph)) {
        EXPECT_FALSE(inGraph(*theirs, e));
        if (const auto ref = std::dynamic_pointer_cast<svg::graphicElements::RefElement>(e)) {
            ++refs;
            // Holds for references to elements of the copy; one that is null or still points into
            // the original fails.
            EXPECT_TRUE(inGraph(*graph, ref->getReference())) << ref->toString();
        }
        if (const auto picture = std::dynamic_pointer_cast<svg::graphicElements::Image>(e)) {
            ++pictures;
            EXPECT_EQ(picture->store, copy->getSvgRoot()->getPictureStore());
            EXPECT_NE(picture->store, original->getSvgRoot()->getPictureStore());
        }
        // The Style is a value of its own, but its paints are shared pointers, so comparing the
        // pointers shows whether two documents hold the same paint object.
        const Style mine = graph->getStyle(e);
        for (const auto& paint : {mine.getFillPattern(), mine.getStrokePattern()}) {
            // The default fill paint is one object that copying hands back as it is, so finding it
            // in both documents is expected.
            if (!paint || paint == Style::DEFAULT_STYLE().getFillPattern()) continue;
            ++paints;
            // Each paint is held against the fills and strokes of all of the original's elements,
            // because a paint left shared could sit on a different element there.
            for (const Element& other : allOf(theirs)) {
                const Style s = theirs->getStyle(other);
                EXPECT_NE(s.getFillPattern(), paint);
                EXPECT_NE(s.getStrokePattern(), paint);
            }
        }
    }
    EXPECT_GE(refs, 3);  // the use and its copies of the group's elements
    EXPECT_EQ(pictures, 1);
    // A paint is counted once for each element and role that holds it. The markup names five by
    // itself: the ring's fill and stroke, and the fills of the tick, the egg and the label.
    EXPECT_GE(paints, 4);
}

TEST(DocumentCopy, ChangingOneCopyLeavesTheOthers) {
    const auto original = read();
    const auto changed = original->copy();
    const auto other = original->copy();
    const auto expected = pixelsOf(*read());
    // Shows that the copy starts out equal, and also has it laid out and drawn once, so the
    // changes below must show on an image that has already been rendered.
    ASSERT_EQ(differingPixels(pixelsOf(*changed), expected), 0);

    const auto graph = changed->getSceneGraph();
    // The ways delegates change a skin: a Style in place, a whole Style, the geometry of an
    // element, its visibility and a transformation.
    graph->getStyleRef(graph->getElementById("#egg"))->setFillColor(ColorRGBA(0, 0, 0, 1));
    // This is a separate value: the new stroke width reaches the graph through setStyle and not
    // before.
    Style ring = graph->getStyle(graph->getElementById("#ring"));
    ring.setStrokeWidth(5);
    graph->setStyle(graph->getElementById("#ring"), ring);
    // Written straight into the element, so the graph learns nothing of it; the invalidate below
    // covers this change too.
    std::dynamic_pointer_cast<svg::graphicElements::Text>(graph->getElementById("#label"))->text = "Zz";
    graph->setVisible(graph->getElementById("#picture"), false);
    graph->setTransformation(graph->getElementById("#knob"), tarsel::math::translate2D(5, 1));
    graph->invalidate();
    // Far more than stray edge pixels: the ellipse with radii 9 and 5 alone covers about 3.14 * 9
    // * 5 = 141 pixels, and it turns from blue to black.
    EXPECT_GT(differingPixels(pixelsOf(*changed), expected), 100);

    EXPECT_EQ(differingPixels(pixelsOf(*other), expected), 0);
    EXPECT_EQ(differingPixels(pixelsOf(*original), expected), 0);
    // A copy made after the sibling was changed must still start from the untouched original.
    EXPECT_EQ(differingPixels(pixelsOf(*original->copy()), expected), 0);
}

TEST(DocumentCopy, StylesSharedInsideTheDocumentStaySharedInsideTheCopy) {
    const auto original = read();
    const auto copy = original->copy();
    const auto graph = copy->getSceneGraph();
    // The use copy of the ring shares the ring's Style: a change in place shows on both.
    const Element ring = graph->getElementById("#ring");
    ElementList twins;
    graph->getChildren(graph->getElementById("#twin"), twins, true);
    std::shared_ptr<svg::graphicElements::RefElement> twinRing;
    for (const Element& e : twins) {
        const auto ref = std::dynamic_pointer_cast<svg::graphicElements::RefElement>(e);
        // The ring's counterpart is recognised by what it refers to, as the copies under the use
        // are not looked up by an id of their own.
        if (ref && ref->getReference() == ring) twinRing = ref;
    }
    ASSERT_TRUE(twinRing);
    graph->getStyleRef(ring)->setStrokeWidth(7);
    // Nothing was set on the use copy, so it can read 7 only through a Style it shares with the
    // ring.
    EXPECT_EQ(graph->getStyle(twinRing).getStrokeWidth(), 7);
    const auto theirs = original->getSceneGraph();
    // The original still has the 2 of its markup: sharing ends at the border of the document.
    EXPECT_EQ(theirs->getStyle(theirs->getElementById("#ring")).getStrokeWidth(), 2);
}

TEST(DocumentCopy, PaintsCopyTheirKindAndState) {
    auto& factory = CairoGlintFactory::getInstance();
    auto solid = factory.createSolidPattern(ColorRGBA(0.2, 0.4, 0.6, 0.8));
    auto faded = factory.createSolidPattern(ColorRGBA(0.2, 0.4, 0.6, 0.8));
    // Same colour as the pattern before it but another opacity, so a copy that carried over the
    // colour alone would fail.
    faded->setOpacity(0.3);
    auto linear = factory.createLinearPattern(Point2D(1, 2), Point2D(30, 4));
    linear->addColorStop(ColorRGBA(1, 0, 0, 1), 0.0);
    linear->addColorStop(ColorRGBA(0, 0, 1, 0.5), 1.0);
    // Opacity, matrix and extend are given distinctive values here, so that a copy left at a new
    // pattern's defaults would differ.
    linear->setOpacity(0.5);
    linear->setMatrix(tarsel::math::translate2D(3, -2));
    linear->setExtend(IPattern::EXTEND_REFLECT);
    auto radial = factory.createRadialPattern(Point2D(5, 5), 1, Point2D(6, 6), 9);
    radial->addColorStop(ColorRGBA(0, 1, 0, 1), 0.5);
    const std::shared_ptr<IPattern> none = std::make_shared<Style::NonePattern>();
    for (const std::shared_ptr<IPattern>& paint :
         std::vector<std::shared_ptr<IPattern>>{solid, faded, linear, radial, none}) {
        const auto copy = svg::graphicElements::copyPaint(paint);
        ASSERT_TRUE(copy);
        EXPECT_NE(copy, paint);
        EXPECT_EQ(copy->getColor(), paint->getColor());
        EXPECT_EQ(copy->getOpacity(), paint->getOpacity());
        EXPECT_EQ(copy->getExtend(), paint->getExtend());
        EXPECT_EQ(copy->getBounds(), paint->getBounds());
        const auto m = copy->getMatrix(), n = paint->getMatrix();
        for (std::size_t r = 0; r < 3; ++r)
            for (std::size_t c = 0; c < 3; ++c) EXPECT_EQ(m(r, c), n(r, c));
        if (const auto gradient = std::dynamic_pointer_cast<IGradient>(paint)) {
            ColorStops theirs, mine;
            gradient->getColorStops(theirs);
            std::dynamic_pointer_cast<IGradient>(copy)->getColorStops(mine);
            ASSERT_EQ(mine.size(), theirs.size());
            for (std::size_t i = 0; i < mine.size(); ++i) {
                // Alpha may come out of a multiplication with the opacity and gets a tolerance;
                // the offset is expected back exactly.
                EXPECT_NEAR(mine[i].get<0>().alpha(), theirs[i].get<0>().alpha(), 1e-12);
                EXPECT_EQ(mine[i].get<1>(), theirs[i].get<1>());
            }
            // Back at opacity 1 the copy shows the stops as they were added.
            copy->setOpacity(1.0);
            mine.clear();
            std::dynamic_pointer_cast<IGradient>(copy)->getColorStops(mine);
            // The last stop is the blue one with alpha 0.5 for the linear gradient and the single
            // green one with alpha 1 for the radial. Had the copy taken the blue stop over already
            // faded by the opacity 0.5, it would show 0.25 here.
            EXPECT_NEAR(mine.back().get<0>().alpha(), paint == linear ? 0.5 : 1.0, 1e-12);
        }
    }
    // The exception to the rule above: the default paint comes back as the same object, and null
    // comes back as null.
    EXPECT_EQ(svg::graphicElements::copyPaint(Style::DEFAULT_STYLE().getFillPattern()),
              Style::DEFAULT_STYLE().getFillPattern());
    EXPECT_FALSE(svg::graphicElements::copyPaint(nullptr));
}

/// The bounds of the ellipse after a layout at the document's size.
Rectangle eggBounds(svg::Image& image) {
    // Lays out without drawing; the graph is then fetched from the image again, so the helper also
    // works after another document has been loaded.
    image.setSize(Dimension(width, height), false);
    const auto graph = image.getSceneGraph();
    return graph->getBoundingBox(graph->getElementById("#egg"));
}

TEST(DocumentLayout, ALayoutMeasuresAgainOnlyAfterAChangeThatMayMoveBounds) {
    using Change = void (*)(SceneGraph&, const Element&);
    struct Case {
        const char* name;
        Change change;
        // Whether the layout after the change is expected to compute bounds again, judged by the
        // ellipse's box.
        bool measures;
    };
    // What counts is the kind of call, not whether bounds really move: a translation by (0, 0) and
    // a Style handed out but not written to both measure, while setting an equal Style does not.
    // The lambdas capture nothing, as they must to convert to a plain function pointer.
    const Case cases[] = {
        {"nothing", [](SceneGraph&, const Element&) {}, false},
        {"visibility", [](SceneGraph& g, const Element& e) { g.setVisible(e, false); }, false},
        {"a class", [](SceneGraph& g, const Element& e) { g.addClass(e, ".more"); }, false},
        {"bounds invalidated", [](SceneGraph& g, const Element&) { g.invalidateBounds(); }, true},
        {"everything invalidated", [](SceneGraph& g, const Element&) { g.invalidate(); }, true},
        {"the same Style again", [](SceneGraph& g, const Element& e) { g.setStyle(e, g.getStyle(e)); }, false},
        {"a shape's opacities",
         [](SceneGraph& g, const Element& e) {
             Style s = g.getStyle(e);
             s.setFillOpacity(0.0);
             s.setStrokeOpacity(0.0);
             s.setFillColor(ColorRGBA(0, 1, 0, 1));
             g.setStyle(e, s);
         },
         false},
        {"a shape's own Style completed from its ancestors'",
         [](SceneGraph& g, const Element& e) { g.setStyle(e, g.calculateStyle(e)); }, false},
        {"a shape's stroke width",
         [](SceneGraph& g, const Element& e) {
             Style s = g.getStyle(e);
             s.setStrokeWidth(3.0);
             g.setStyle(e, s);
         },
         true},
        {"a text's own font",
         [](SceneGraph& g, const Element&) {
             // The change is made on the label while the ellipse is the one observed, so one
             // element's font is expected to have the other measured again as well.
             const Element label = g.getElementById("#label");
             Style s = g.getStyle(label);
             s.setFontFamily("serif");
             g.setStyle(label, s);
         },
         true},
        {"an ellipse's font, which it does not draw with",
         [](SceneGraph& g, const Element& e) {
             Style s = g.getStyle(e);
             s.setFontSize(30.0);
             g.setStyle(e, s);
         },
         false},
        {"a group's opacities",
         [](SceneGraph& g, const Element&) {
             // Unlike the same change on a shape above, an opacity on a group is expected to
             // measure.
             const Element group = g.getElementById("#knob");
             Style s = g.getStyle(group);
             s.setFillOpacity(0.0);
             g.setStyle(group, s);
         },
         true},
        {"a Style handed out", [](SceneGraph& g, const Element& e) { g.getStyleRef(e); }, true},
        {"a transformation",
         [](SceneGraph& g, const Element& e) { g.setTransformation(e, tarsel::math::translate2D(0, 0)); }, true},
        {"an element added",
         [](SceneGraph& g, const Element&) { g.addElement(svg::graphicElements::Compound::create()); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new document for each case, so no invalidation is carried over from the case before.
        const auto image = read();
        const Rectangle before = eggBounds(*image);
        const auto graph = image->getSceneGraph();
        const Element egg = graph->getElementById("#egg");
        // Moved in place, unseen by the graph: only a layout that measures sees it.
        std::dynamic_pointer_cast<svg::graphicElements::Arc>(egg)->centerX =
            svg::units::Unit(20, svg::units::Unit::PIXEL);
        c.change(*graph, egg);
        const Rectangle after = eggBounds(*image);
        if (c.measures) {
            // The centre goes from 50 to 20, which takes the box 30 to the left. The stroke width
            // of 3 reaches 1.5 beyond the outline, within the tolerance of 2.
            EXPECT_NEAR(after.x, before.x - 30, 2.0);  // a wider stroke grows the box a little
        } else {
            // The old box although the centre has moved: exact equality shows that the layout kept
            // what it had.
            EXPECT_EQ(after, before);
        }
    }
}

TEST(DocumentLayout, AnotherSizeOrStretchMeasuresAgain) {
    const auto image = read();
    const Rectangle unstretched = eggBounds(*image);
    // Twice the size with stretching: the ellipse, 18 wide between its extremes, should come out
    // 36 wide.
    image->setSize(Dimension(2 * width, 2 * height), true);
    const auto graph = image->getSceneGraph();
    const Rectangle doubled = graph->getBoundingBox(graph->getElementById("#egg"));
    EXPECT_NEAR(doubled.width, 2 * unstretched.width, 1e-9);
    image->setSize(Dimension(2 * width, 2 * height), false);  // the root keeps its stretch
    EXPECT_EQ(graph->getBoundingBox(graph->getElementById("#egg")), doubled);
}

TEST(DocumentLayout, ACopyOfALaidOutDocumentComesWithItsBounds) {
    const auto original = read();
    const Rectangle laidOut = eggBounds(*original);
    const auto copy = original->copy();
    const auto graph = copy->getSceneGraph();
    const Element egg = graph->getElementById("#egg");
    // Read before the copy has had any layout of its own, so the box can only have come along with
    // the copying.
    EXPECT_EQ(graph->getBoundingBox(egg), laidOut);
    // A layout at the same size keeps them; a change of the copy is measured at the next one.
    std::dynamic_pointer_cast<svg::graphicElements::Arc>(egg)->centerX = svg::units::Unit(20, svg::units::Unit::PIXEL);
    copy->setSize(Dimension(width, height), false);
    // The centre has moved already, but the size is the same and the graph was not told, so the
    // box that was brought along stays.
    EXPECT_EQ(graph->getBoundingBox(egg), laidOut);
    graph->invalidateBounds();
    copy->setSize(Dimension(width, height), false);
    // Only the centre changed, with no stroke to widen the box, so the shift is 30 almost exactly.
    EXPECT_NEAR(graph->getBoundingBox(egg).x, laidOut.x - 30, 1e-9);
    EXPECT_EQ(eggBounds(*original), laidOut);
    // A document read anew into the image is measured anew.
    original->loadString(document);
    // The box matches because the markup is the same; bounds from the earlier document must not be
    // needed for it.
    EXPECT_EQ(eggBounds(*original), laidOut);
}

}  // namespace documentCopyTest
