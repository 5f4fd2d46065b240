// ctest-label: subsystem-14
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include <boost/numeric/ublas/matrix.hpp>

#include "tarsel/glint/CairoGlintFactory.h"
#include "tarsel/glint/svg/graphicElements/SceneGraph.h"
#include "tarsel/glint/svg/graphicElements/Shapes.h"
#include "tarsel/glint/svg/testing/RecordingContext.h"
#include "tarsel/glint/testing/PixelHelpers.h"

namespace {

using namespace tarsel::glint;
using namespace tarsel::glint::svg;
using namespace tarsel::glint::svg::graphicElements;
using tarsel::glint::testing::Canvas;
using tarsel::glint::testing::Pixel;
using units::Unit;
using Calls = std::vector<std::string>;

// The sizes are in pixels, so the expected pixels and boxes can be worked out directly from the
// arguments.
std::shared_ptr<Rect> rect(double x, double y, double w, double h) {
    auto r = Rect::create();
    r->x = Unit(x, Unit::PIXEL);
    r->y = Unit(y, Unit::PIXEL);
    r->width = Unit(w, Unit::PIXEL);
    r->height = Unit(h, Unit::PIXEL);
    return r;
}

// Sets the fill alone; whatever else is unset can still come from the parents.
Style filled(const ColorRGBA& c) {
    Style s;
    s.setFillColor(c);
    return s;
}

/// A graph with a root and the given children connected in order.
struct Scene {
    std::shared_ptr<SceneGraph> graph = SceneGraph::create();
    std::shared_ptr<Compound> root = Compound::create();
    // The root is added first and so gets vertex 0; the elements added afterwards count up from 1.
    Scene() { graph->addElement(root); }
    template <class E>
    std::shared_ptr<E> add(std::shared_ptr<E> e, const Element& parent) {
        // The order matters: connectElements refuses an element the graph does not hold yet.
        graph->addElement(e);
        graph->connectElements(parent, e);
        return e;
    }
    template <class E>
    std::shared_ptr<E> add(std::shared_ptr<E> e) {
        return add(std::move(e), root);
    }
};

TEST(SceneGraphProcessList, TwoRectsAndARoot) {
    Scene s;
    s.add(rect(0, 0, 1, 1));
    s.add(rect(1, 1, 1, 1));
    const auto& list = s.graph->getProcessList();
    ASSERT_EQ(list.size(), 4u);
    Calls front;
    // The list is stored back to front: its first entry is the last step of the drawing. toString,
    // below, gives the steps in drawing order.
    for (const auto& e : list) front.push_back(e->toString());
    // A shape without children draws and restores in one step. The root has children between its
    // drawing and its restoring, so it takes two entries, which makes four in total.
    EXPECT_EQ(front, (Calls{"RestoreContextState", "DrawAndRestoreContextState(Rect)",
                            "DrawAndRestoreContextState(Rect)", "Draw(Compound)"}));
    EXPECT_EQ(
        s.graph->toString(),
        "{Draw(Compound), DrawAndRestoreContextState(Rect), DrawAndRestoreContextState(Rect), RestoreContextState}");
    EXPECT_EQ(SceneGraph::create()->toString(), "{}");
}

TEST(SceneGraphProcessList, NestedOrderAndDefs) {
    Scene s;
    auto a = s.add(Compound::create());
    auto a1 = s.add(Line::create(), a);
    auto b = s.add(rect(0, 0, 1, 1));
    // A defs subtree is not linked to its parent: never drawn.
    auto defs = Compound::create();
    // Added but not connected to the root. The text is connected to it, yet neither appears in the
    // list expected below.
    s.graph->addElement(defs);
    s.add(Text::create(), defs);
    // The inner group closes with its own RestoreContextState before the rect that follows it, so
    // what the group sets does not reach its sibling.
    EXPECT_EQ(s.graph->toString(),
              "{Draw(Compound), Draw(Compound), DrawAndRestoreContextState(Line), RestoreContextState, "
              "DrawAndRestoreContextState(Rect), RestoreContextState}");
    (void)a1;
    (void)b;
}

TEST(SceneGraphProcessList, AChildThatSharesItsOrderNumberIsStillDrawn) {
    // Gradients and their stops share one empty element; connecting it again elsewhere gives it
    // the order number of a sibling that was connected after it.
    Scene s;
    // Under the root, `shared` is child 0 and the rect child 1.
    auto shared = s.add(Compound::create());
    auto r = s.add(rect(2, 2, 6, 6));
    auto stops = Compound::create();
    s.graph->addElement(stops);
    s.graph->connectElements(stops, Compound::create());  // not in the graph: refused
    s.graph->addElement(Line::create());
    // The line just added is the last vertex. It takes order number 0 below `stops`, so that the
    // next connection hands out 1.
    s.graph->connectElements(stops, s.graph->getSceneElement(s.graph->vertexCount() - 1));
    s.graph->connectElements(stops, shared);  // shared now has order number 1, like the rect
    s.graph->setStyle(r, filled(ColorRGBA(1, 0, 0, 1)));
    // Both elements with number 1 must appear; a container keyed by the number alone would lose
    // one of them. `shared` has no children, so it prints as a single step.
    EXPECT_EQ(s.graph->toString(),
              "{Draw(Compound), DrawAndRestoreContextState(Compound), DrawAndRestoreContextState(Rect), "
              "RestoreContextState}");
    Canvas c(10, 10);
    s.graph->draw(c.ctx);
    // The rect covers 2 to 8 in both directions. Its colour here shows that it is painted and not
    // merely listed.
    EXPECT_EQ(c.at(5, 5), tarsel::glint::testing::RED);
}

TEST(SceneGraphDrawing, HiddenGroupsKeepSavesBalanced) {
    Scene s;
    auto group = s.add(Compound::create());
    s.graph->setTransformation(group, tarsel::math::translate2D(3, 0));
    auto inner = s.add(rect(0, 0, 2, 2), group);
    auto after = s.add(rect(6, 6, 2, 2));
    // The fill sits on the root, so both rects would be blue if they were drawn.
    s.graph->setStyle(s.root, filled(ColorRGBA(0, 0, 1, 1)));
    s.graph->setVisible(group, false);
    // Only the group was hidden; the answer for the child takes its parents into account.
    EXPECT_FALSE(s.graph->isVisible(inner));
    auto ctx = tarsel::glint::svg::testing::RecordingContext::create(10, 10);
    s.graph->draw(ctx);
    // The saves and restores must cancel out although the group's contents are skipped; otherwise
    // the state of the hidden group would leak into `after`.
    EXPECT_EQ(ctx->depth, 0);
    EXPECT_EQ(std::count(ctx->calls.begin(), ctx->calls.end(), "fill()"), 1);  // only the rect after the group
    // A child shown again under its hidden parent draws without the parent's transformation.
    s.graph->setVisible(inner, true);
    Canvas c(10, 10);
    s.graph->draw(c.ctx);
    // The rect stays at (0, 0)-(2, 2). With the group's shift of 3 it would cover (4, 1), which
    // the next line expects to be empty.
    EXPECT_EQ(c.at(1, 1), tarsel::glint::testing::BLUE);
    EXPECT_EQ(c.at(4, 1), tarsel::glint::testing::TRANSPARENT);
    EXPECT_EQ(c.at(7, 7), tarsel::glint::testing::BLUE);
    (void)after;
}

TEST(SceneGraphDrawing, FillStrokeInheritanceAndTransformations) {
    Scene s;
    auto group = s.add(Compound::create());
    Style groupStyle = filled(ColorRGBA(0, 1, 0, 1));
    s.graph->setStyle(group, groupStyle);
    s.graph->setTransformation(group, tarsel::math::translate2D(10, 0));
    auto child = s.add(rect(1, 0, 1, 1), group);
    s.graph->setTransformation(child, tarsel::math::scale2D(2, 2));
    // The half pixels put the outline of width 1 exactly on whole pixels: the left edge at 2.5
    // covers the column from 2 to 3, so the pixel tested below is pure red.
    auto stroked = s.add(rect(2.5, 10.5, 10, 5));
    Style strokeStyle;
    // An explicit empty fill, so that the inside of the shape stays transparent.
    strokeStyle.setFillColor(NULL_COLOR);
    strokeStyle.setStrokeColor(ColorRGBA(1, 0, 0, 1));
    strokeStyle.setStrokeWidth(1);
    s.graph->setStyle(stroked, strokeStyle);
    Canvas c(30, 30);
    s.graph->draw(c.ctx);
    // The child: (1, 0)-(2, 1) scaled by 2 inside the group's translation: (12, 0)-(14, 2).
    EXPECT_EQ(c.at(12, 0), tarsel::glint::testing::GREEN);
    EXPECT_EQ(c.at(13, 1), tarsel::glint::testing::GREEN);
    EXPECT_EQ(c.at(11, 0), tarsel::glint::testing::TRANSPARENT);
    EXPECT_EQ(c.at(14, 0), tarsel::glint::testing::TRANSPARENT);
    // calculateTransformation agrees: the child's (1, 0) lands on (12, 0).
    const auto m = s.graph->calculateTransformation(child);
    // The child's scale acts first and the group's shift second: 2 x 1 + 10 = 12. In the other
    // order it would be (1 + 10) x 2 = 22.
    EXPECT_EQ(m(0, 0) * 1 + m(0, 2), 12);
    EXPECT_EQ(m(1, 0) * 1 + m(1, 2), 0);
    // calculateStyle agrees: the child has the group's green fill.
    EXPECT_EQ(s.graph->calculateStyle(child).getFillPattern()->getColor(), ColorRGBA(0, 1, 0, 1));
    // The stroked rect: outline red, inside empty.
    EXPECT_EQ(c.at(2, 10), tarsel::glint::testing::RED);
    EXPECT_EQ(c.at(7, 12), tarsel::glint::testing::TRANSPARENT);
}

TEST(SceneGraphChanges, AnOwnTransformationSetToTheMatrixItHoldsIsNoChange) {
    Scene s;
    auto shape = s.add(rect(1, 1, 4, 4));
    // Both counters are read together because a changed matrix must move both, and an unchanged
    // one neither.
    const auto counts = [&]() { return std::make_pair(s.graph->changeCount(), s.graph->boundsChangeCount()); };
    Matrix negativeZero = tarsel::math::translate2D(2, 3);
    // Equal to the matrix before it under ==, since -0.0 == 0.0. The table still expects a change,
    // so the graph has to tell the two zeros apart.
    negativeZero(0, 1) = -0.0;
    struct Step {
        const char* what;
        Matrix matrix;
        bool changes;
    };
    // The steps build on one another: each is compared with the matrix the step before it left
    // behind.
    const Step steps[] = {
        {"the first own transformation", tarsel::math::translate2D(2, 3), true},
        {"the same matrix again", tarsel::math::translate2D(2, 3), false},
        {"a zero of the other sign", negativeZero, true},
        {"that one again", negativeZero, false},
        {"another matrix", tarsel::math::translate2D(4, 3), true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        const auto before = counts();
        // The answer is true even if nothing changes. False means that the graph does not hold the
        // element, as the last line of the test shows.
        EXPECT_TRUE(s.graph->setTransformation(shape, step.matrix));
        const auto after = counts();
        EXPECT_EQ(after.first != before.first, step.changes);
        EXPECT_EQ(after.second != before.second, step.changes);
        const Matrix now = s.graph->calculateTransformation(shape);
        EXPECT_EQ(now(0, 2), step.matrix(0, 2));
    }
    // Drawn where the last matrix put it: (1, 1) moved by (4, 3).
    Canvas c(20, 20);
    // Set after the loop, so the counts above come from transformations only.
    s.graph->setStyle(shape, filled(ColorRGBA(0, 1, 0, 1)));
    s.graph->draw(c.ctx);
    EXPECT_EQ(c.at(5, 4), tarsel::glint::testing::GREEN);
    // The matrix before the last one, a shift by (2, 3), would have covered this pixel, so a
    // drawing with an outdated matrix fails here.
    EXPECT_EQ(c.at(3, 4), tarsel::glint::testing::TRANSPARENT);
    EXPECT_FALSE(s.graph->setTransformation(rect(0, 0, 1, 1), tarsel::math::translate2D(2, 3)));
}

TEST(SceneGraphDrawing, GradientsAcrossARectAndALine) {
    Scene s;
    auto box = s.add(rect(10, 0, 20, 10));
    auto line = s.add(Line::create());
    line->x1 = Unit(10, Unit::PIXEL);
    line->y1 = Unit(20, Unit::PIXEL);
    line->x2 = Unit(30, Unit::PIXEL);
    line->y2 = Unit(20, Unit::PIXEL);
    // The gradient runs over a unit square and has to be mapped onto the shape that uses it. Each
    // call makes a new pattern, because drawing changes the pattern's matrix and the two shapes
    // need different ones.
    const auto gradient = [] {
        auto g = CairoGlintFactory::getInstance().createLinearPattern(Point2D(0, 0), Point2D(1, 0));
        g->addColorStop(ColorRGBA(1, 0, 0, 1), 0.0);
        g->addColorStop(ColorRGBA(0, 0, 1, 1), 1.0);
        return g;
    };
    Style boxStyle;
    boxStyle.setFillPattern(gradient());
    s.graph->setStyle(box, boxStyle);
    Style lineStyle;
    lineStyle.setStrokePattern(gradient());
    lineStyle.setStrokeWidth(4);
    s.graph->setStyle(line, lineStyle);
    // The pattern held by the graph itself, so the matrix read from it later is the one that
    // drawing has set.
    const auto boxPaint = s.graph->getStyleRef(box)->getFillPattern();
    const auto matrixBefore = boxPaint->getMatrix();

    Canvas first(40, 30);
    s.graph->draw(first.ctx);
    const auto probe = [](const Canvas& c, int x, int y) { return c.at(x, y); };
    // The box reaches from 10 to 30, so its first column has to be nearly red and column 29 nearly
    // blue.
    EXPECT_GT(probe(first, 10, 5).r, 200);
    EXPECT_LT(probe(first, 10, 5).b, 50);
    EXPECT_GT(probe(first, 29, 5).b, 200);
    // A horizontal line has no height, and mapping a unit square onto its bare geometry would be
    // singular. The colours must run along it all the same.
    EXPECT_GT(probe(first, 10, 20).r, 200);
    EXPECT_GT(probe(first, 29, 20).b, 200);
    const auto mapped = boxPaint->getMatrix();

    // Draw, invalidate, draw: the new entries start from the paint's own matrix again.
    s.graph->invalidate();
    Canvas second(40, 30);
    s.graph->draw(second.ctx);
    const auto again = boxPaint->getMatrix();
    // If the second drawing mapped the already mapped matrix once more, the scale would be applied
    // twice and these values would differ.
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k) EXPECT_DOUBLE_EQ(again(r, k), mapped(r, k));
    for (int y = 0; y < 30; y += 3)
        for (int x = 0; x < 40; x += 3) EXPECT_EQ(second.at(x, y), first.at(x, y)) << x << "," << y;
    // Makes sure that drawing changed the matrix at all; without that the comparison above would
    // prove nothing.
    EXPECT_NE(mapped(0, 0), matrixBefore(0, 0));
}

TEST(SceneGraphDrawing, ASingularTransformationDrawsNothingAndBreaksNothing) {
    Scene s;
    auto flat = s.add(Compound::create());
    // This matrix has no inverse, and the next shape gets one with a NaN. A cairo context given
    // such a matrix goes into a lasting error state and ignores later drawing, so neither may
    // reach it.
    s.graph->setTransformation(flat, tarsel::math::scale2D(0, 0));
    s.add(rect(0, 0, 5, 5), flat);
    auto nan = s.add(rect(0, 0, 5, 5));
    s.graph->setTransformation(nan, tarsel::math::translate2D(std::nan(""), 0));
    // Comes after both broken shapes, so it is painted only if the context is still usable.
    auto later = s.add(rect(5, 5, 5, 5));
    s.graph->setStyle(s.root, filled(ColorRGBA(1, 0, 0, 1)));
    auto ctx = tarsel::glint::svg::testing::RecordingContext::create(10, 10);
    s.graph->draw(ctx);
    EXPECT_EQ(ctx->depth, 0);
    // One fill for three rects: the two with unusable matrices are left out altogether.
    EXPECT_EQ(std::count(ctx->calls.begin(), ctx->calls.end(), "fill()"), 1);
    Canvas c(10, 10);
    s.graph->draw(c.ctx);
    EXPECT_EQ(c.at(7, 7), tarsel::glint::testing::RED);
    EXPECT_EQ(c.at(2, 2), tarsel::glint::testing::TRANSPARENT);
    (void)later;
}

TEST(SceneGraphBounds, TheExamples) {
    Scene s;
    auto parent = s.add(Compound::create());
    s.graph->setTransformation(parent, tarsel::math::translate2D(5, 5));
    auto inner = s.add(rect(0, 0, 10, 10), parent);
    Style wide;
    // A stroke of 4 reaches 2 beyond each edge, so a square from 0 to 10 measures from -2 to 12,
    // which is 14 wide.
    wide.setStrokeWidth(4);
    s.graph->setStyle(inner, wide);
    auto plain = s.add(rect(0, 0, 10, 10));
    s.graph->setStyle(plain, wide);
    auto turned = s.add(rect(0, 0, 10, 10));
    s.graph->setStyle(turned, wide);
    // Turning by 90 degrees sends (x, y) to (-y, x): the box from -2 to 12 becomes -12 to 2 across
    // and stays -2 to 12 down.
    s.graph->setTransformation(turned, tarsel::math::rotate2D(90));
    auto group = s.add(Compound::create());
    Style thin;
    thin.setStrokeWidth(2);
    // `second` inherits this width of 2 and measures 12. `first` has its own width of 6 and
    // measures 16.
    s.graph->setStyle(group, thin);
    auto first = s.add(rect(0, 0, 10, 10), group);
    Style six;
    six.setStrokeWidth(6);
    s.graph->setStyle(first, six);
    auto second = s.add(rect(0, 0, 10, 10), group);
    s.graph->setVisible(second, false);

    // Bounds exist only after update; until then the answer is the unset rectangle.
    EXPECT_EQ(s.graph->getBoundingBox(plain), Rectangle::unset());
    s.graph->update(Dimension(100, 100));
    // The tolerance absorbs rounding, above all from the rotation.
    const auto near = [](const Rectangle& a, const Rectangle& b) {
        return std::abs(a.x - b.x) < 1e-9 && std::abs(a.y - b.y) < 1e-9 && std::abs(a.width - b.width) < 1e-9 &&
               std::abs(a.height - b.height) < 1e-9;
    };
    EXPECT_PRED2(near, s.graph->getBoundingBox(plain), Rectangle(-2, -2, 14, 14));
    EXPECT_PRED2(near, s.graph->getBoundingBox(inner), Rectangle(3, 3, 14, 14));
    // The group has the box of its only child, with its own shift by (5, 5) already included.
    EXPECT_PRED2(near, s.graph->getBoundingBox(parent), Rectangle(3, 3, 14, 14));
    EXPECT_PRED2(near, s.graph->getBoundingBox(turned), Rectangle(-12, -2, 14, 14));
    EXPECT_PRED2(near, s.graph->getBoundingBox(first), Rectangle(-3, -3, 16, 16));
    EXPECT_PRED2(near, s.graph->getBoundingBox(second), Rectangle(-1, -1, 12, 12));  // hidden, still measured
    // A full cache stays as it is whatever the size.
    s.graph->computeBounds(Dimension(1, 1));
    EXPECT_PRED2(near, s.graph->getBoundingBox(plain), Rectangle(-2, -2, 14, 14));
}

TEST(SceneGraphRegistries, BuildingRules) {
    Scene s;
    auto a = Rect::create();
    EXPECT_TRUE(s.graph->addElement(a));
    EXPECT_FALSE(s.graph->addElement(a));
    EXPECT_FALSE(s.graph->connectElements(s.root, Rect::create()));
    auto b = s.add(Rect::create());
    auto c = s.add(Rect::create());
    s.graph->connectElements(s.root, a);
    // Vertex numbers follow the order of addition, not of connection: `a` was connected after the
    // others but is still number 1.
    EXPECT_EQ(s.graph->getRelatedVertex(a), 1u);
    EXPECT_EQ(s.graph->getRelatedVertex(Rect::create()), SceneGraph::noVertex);

    EXPECT_TRUE(s.graph->setIdName(a, "#k1"));
    // The answer is false because the name is taken, yet `b` keeps it as its own name. Looking it
    // up still leads to the first holder, `a`.
    EXPECT_FALSE(s.graph->setIdName(b, "#k1"));
    EXPECT_EQ(s.graph->getElementById("#k1"), a);
    EXPECT_EQ(s.graph->getIdName(b), "#k1");

    s.graph->setTransformation(b, tarsel::math::translate2D(1, 2));
    const auto ref = s.graph->getTransformationRef(b);
    const auto& built = s.graph->getProcessList();
    // Kept to compare addresses further down: the same entry at the front shows that a new matrix
    // did not rebuild the list.
    const auto* front = built.front().get();
    s.graph->setTransformation(b, tarsel::math::translate2D(3, 4));
    // The new values are written into the matrix object already handed out, so a holder of the
    // reference sees them at once.
    EXPECT_EQ(s.graph->getTransformationRef(b), ref);
    EXPECT_EQ((*ref)(0, 2), 3);
    EXPECT_EQ(s.graph->getProcessList().front().get(), front);  // not rebuilt

    auto style = std::make_shared<Style>();
    EXPECT_TRUE(s.graph->setStyleRef(c, style));
    EXPECT_EQ(s.graph->getStyleRef(c), style);
    EXPECT_FALSE(s.graph->setStyleRef(c, nullptr));
    // Asking for an element's own style or matrix gives unset values if it has none, whereas
    // calculateTransformation below gives the identity.
    EXPECT_EQ(s.graph->getStyle(a).getStrokeWidth(), UNSET_VALUE);
    EXPECT_EQ(s.graph->getTransformation(a)(1, 1), UNSET_VALUE);
    const auto id = s.graph->calculateTransformation(a);
    EXPECT_EQ(id(0, 0), 1);
    EXPECT_EQ(id(0, 2), 0);
    // Empty rather than false: a flag that was not set can be told from one that was switched off.
    EXPECT_FALSE(s.graph->getFlag(a, SceneGraph::HIDDEN_FLAG).has_value());

    auto empty = SceneGraph::create();
    EXPECT_FALSE(empty->getRootElement());
    // An element unknown to the graph is answered like one that has not been measured.
    EXPECT_EQ(empty->getBoundingBox(a), Rectangle::unset());
    auto ctx = tarsel::glint::svg::testing::RecordingContext::create();
    empty->draw(ctx);
    EXPECT_TRUE(ctx->calls.empty());
}

TEST(SceneGraphRegistries, CalculateStyleUnderDefs) {
    Scene s;
    Style rootStyle;
    rootStyle.setStrokeWidth(3);
    rootStyle.setFontSize(20);
    s.graph->setStyle(s.root, rootStyle);
    auto defs = Compound::create();
    // Added without a connection to the root, as a defs subtree is.
    s.graph->addElement(defs);
    Style defsStyle;
    defsStyle.setFontSize(9);
    s.graph->setStyle(defs, defsStyle);
    auto inner = s.add(Rect::create(), defs);
    Style own;
    own.setMiterLimit(4);
    s.graph->setStyle(inner, own);
    // The element's own limit of 4 comes first. The defs above it is passed over, and the stroke
    // width and font size come from the root.
    const Style got = s.graph->calculateStyle(inner);
    EXPECT_EQ(got.getMiterLimit(), 4);
    EXPECT_EQ(got.getStrokeWidth(), 3);
    EXPECT_EQ(got.getFontSize(), 20);  // the unlinked defs' own style is not on the chain
}

TEST(SceneGraphSelection, Tables) {
    auto s = std::make_shared<Scene>();
    auto& g = *s->graph;
    g.setTagName(s->root, "svg");
    auto a = s->add(Compound::create());
    g.setTagName(a, "g");
    auto a1 = s->add(rect(0, 0, 1, 1), a);
    g.setTagName(a1, "rect");
    auto b = s->add(rect(0, 0, 1, 1));
    g.setTagName(b, "rect");
    g.setIdName(b, "#k1");
    // Class names are stored with their dot, and ids with their hash sign, so the lookups below
    // must include them.
    g.addClass(a1, ".glint");
    g.addClass(a1, ".glint-knob");
    // Giving an element the same class twice is refused, as is a class for an element outside the
    // graph.
    EXPECT_FALSE(g.addClass(a1, ".glint"));
    g.addClass(b, ".glint");
    EXPECT_FALSE(g.addClass(Rect::create(), ".glint"));

    const std::shared_ptr<ISceneGraph> graph = s->graph;
    const auto select = [&](const std::string& selector) {
        ElementList out;
        SceneGraph::selectElements(selector, graph, out);
        return out;
    };
    // The order is that of addition, so `a1` precedes `b`. getChildren below goes breadth first
    // and answers `b` before `a1`.
    EXPECT_EQ(select("*"), (ElementList{s->root, a, a1, b}));
    EXPECT_EQ(select("#k1"), (ElementList{b}));
    // An unknown id gives one null entry, not an empty list as an unknown class or tag does, so a
    // caller has to check the entry itself.
    EXPECT_EQ(select("#nobody"), (ElementList{nullptr}));
    EXPECT_EQ(select(".glint"), (ElementList{a1, b}));
    EXPECT_EQ(select(".glint-knob"), (ElementList{a1}));
    // Selectors distinguish capitals; the getChildren lookups further down do not, so "RECT" finds
    // the rects there.
    EXPECT_EQ(select(".Glint"), ElementList{});
    EXPECT_EQ(select("rect"), (ElementList{a1, b}));
    EXPECT_EQ(select("Rect"), ElementList{});
    EXPECT_THROW(select(""), std::out_of_range);
    std::list<Element> listed;
    SceneGraph::selectElements("rect", graph, listed);
    EXPECT_EQ(listed.size(), 2u);

    std::vector<std::string> names;
    g.getClassNames(a1, names);
    EXPECT_EQ(names, (std::vector<std::string>{".glint", ".glint-knob"}));

    // `kind` picks the method: 0 plain, 1 by tag, 2 by class, 3 by id. `name` is not used for 0.
    const auto children = [&](const Element& e, bool recursive, int kind, const std::string& name) {
        ElementList out;
        if (kind == 0) g.getChildren(e, out, recursive);
        if (kind == 1) g.getChildrenByTag(e, name, out, recursive);
        if (kind == 2) g.getChildrenByClass(e, name, out, recursive);
        if (kind == 3) g.getChildrenById(e, name, out, recursive);
        return out;
    };
    EXPECT_EQ(children(s->root, true, 0, ""), (ElementList{a, b, a1}));  // breadth first
    EXPECT_EQ(children(s->root, false, 0, ""), (ElementList{a, b}));
    EXPECT_EQ(children(s->root, true, 1, "RECT"), (ElementList{b, a1}));
    EXPECT_EQ(children(s->root, false, 2, ".GLINT"), (ElementList{b}));
    EXPECT_EQ(children(s->root, true, 2, ".GLINT-knob"), (ElementList{a1}));
    // The dot is part of the name even where capitals are ignored; the same goes for the hash sign
    // of an id.
    EXPECT_EQ(children(s->root, true, 2, "glint"), ElementList{});
    EXPECT_EQ(children(s->root, true, 3, "#K1"), (ElementList{b}));
    EXPECT_EQ(children(s->root, true, 3, "k1"), ElementList{});
    EXPECT_EQ(children(Rect::create(), true, 0, ""), ElementList{});

    std::vector<SceneGraph::Vertex> sources;
    g.getChildVertices(g.getRelatedVertex(a1), SceneGraph::STYLE_CLASS, sources);
    // Classes are stored as edges of their own kind: `a1` has two classes and so two vertices
    // along STYLE_CLASS.
    EXPECT_EQ(sources.size(), 2u);
}

}  // namespace
