// ctest-label: subsystem-16
// The SVG component: Dummies over the ".glint" elements of a document, their names and lookups,
// bounds that follow layout and stretch, z numbers from the draw list and the hit test that prefers
// the topmost Dummy, selectors with combinators, reloading (the synchronised scene graph follows
// the new document), failed loads that keep what was there, Dummy styles, colours, visibility and
// models.
#include <gtest/gtest.h>

#include <cairo.h>

#include <cmath>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "tarsel/com/ArbitraryType.h"
#include "tarsel/glint/CairoDrawContext.h"
#include "tarsel/glint/components/ClientProperties.h"
#include "tarsel/glint/components/DefaultButtonModell.h"
#include "tarsel/glint/components/Panel.h"
#include "tarsel/glint/components/SolidBorder.h"
#include "tarsel/glint/components/SvgComponent.h"
#include "tarsel/glint/components/testing/ComponentProbe.h"
#include "tarsel/glint/components/testing/SvgSkins.h"
#include "tarsel/glint/svg/SvgObject.h"
#include "tarsel/glint/svg/graphicElements/SceneGraph.h"
#include "tarsel/glint/svg/graphicElements/Shapes.h"
#include "tarsel/glint/testing/RecordingDrawContext.h"

namespace {

using namespace tarsel::glint;
using namespace tarsel::glint::components;
using svg::graphicElements::ElementList;
using svg::graphicElements::SceneGraph;
using svg::graphicElements::Style;
using tarsel::glint::components::testing::document;
using tarsel::glint::components::testing::laidOut;
using tarsel::glint::components::testing::messageOf;
using tarsel::glint::components::testing::paint;

/// Three glint rectangles side by side (b also a "mark"), and one element of another class only.
const std::string threeGlints = document(100, 100,
                                         "<rect id='a' class='glint' x='0' y='0' width='10' height='10' fill='red'/>"
                                         "<rect id='b' class='glint mark' x='20' y='0' width='10' height='10'/>"
                                         "<rect id='c' class='glint' x='40' y='0' width='10' height='10'/>"
                                         "<rect id='d' class='mark' x='60' y='0' width='10' height='10'/>");

/// Two overlapping rectangles: `under` first, `over` drawn on top of it.
const std::string overlapping = document(100, 100,
                                         "<rect id='under' class='glint' x='10' y='10' width='50' height='50' "
                                         "fill='#0000ff' stroke='none'/>"
                                         "<rect id='over' class='glint' x='30' y='30' width='50' height='50' "
                                         "fill='#00ff00' stroke='none'/>");

/// Whether measured bounds cover `expected`, grown by at most `slack` on each side (the scene graph
/// measures a shape with its stroke, rounded out to whole pixels), with the same centre.
::testing::AssertionResult covers(const Rectangle& b, const Rectangle& expected, double slack) {
    // Rounding out to whole pixels can push one side further than the other and so move the
    // centre, by less than half a pixel. The limit of 0.6 lets that pass but still catches a shape
    // that sits a whole pixel away.
    const bool centred = std::abs((b.x + b.width / 2) - (expected.x + expected.width / 2)) < 0.6 &&
                         std::abs((b.y + b.height / 2) - (expected.y + expected.height / 2)) < 0.6;
    // Measured bounds may be larger than expected but not smaller. With an expected width of 60
    // and a slack of 2.5, widths from 60 to 65 pass and 59 fails.
    const bool sized = b.width >= expected.width && b.width <= expected.width + 2 * slack &&
                       b.height >= expected.height && b.height <= expected.height + 2 * slack;
    if (centred && sized) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << b.x << ", " << b.y << ", " << b.width << ", " << b.height
                                         << ") does not cover (" << expected.x << ", " << expected.y << ", "
                                         << expected.width << ", " << expected.height << ")";
}

// The Z_PROPERTY number of a component. Layout hands out 0 for the topmost Dummy and counts
// upwards from there, so the starting value of -1 can't be mistaken for a real number when the
// lookup leaves z alone.
int zOf(const std::shared_ptr<AComponent>& c) {
    int z = -1;
    getClientProperty(c, SvgComponent::Z_PROPERTY, z);
    return z;
}

// Covers the state before a document is set: the two UI creators are there from the start, while
// Dummies only appear once a document has been loaded.
TEST(SvgComponentTest, ANewComponentIsNamedHasNoLayoutAndItsCreators) {
    auto svg = SvgComponent::create();
    EXPECT_EQ(svg->getName(), "SvgComponent");
    EXPECT_EQ(svg->getLayout(), nullptr);
    EXPECT_TRUE(svg->hasUICreator(".glint-button"));
    EXPECT_TRUE(svg->hasUICreator(".glint-knob"));
    EXPECT_EQ(svg->getComponentCount(), 0u);
    EXPECT_EQ(svg->getPtr(), svg);
}

TEST(SvgComponentTest, WithoutADocumentLookupsThrowAndPaintingAndLayoutDoNothing) {
    auto svg = SvgComponent::create();
    // One message for six different calls: each of them needs the document and fails with the text
    // that names getSvgObject, whichever method was called.
    const std::string noDocument = "SvgComponent::getSvgObject NULL_PTR";
    SvgComponent::DummyList out;
    EXPECT_EQ(messageOf([&] { svg->getSvgObject(); }), noDocument);
    EXPECT_EQ(messageOf([&] { svg->getSvgSize(); }), noDocument);
    EXPECT_EQ(messageOf([&] { svg->getDummyById("#a"); }), noDocument);
    EXPECT_EQ(messageOf([&] { svg->getDummiesByClass(".glint", out); }), noDocument);
    EXPECT_EQ(messageOf([&] { svg->getSceneGraph(); }), noDocument);
    EXPECT_EQ(messageOf([&] { svg->updateZOrder(); }), noDocument);
    // A real size matters here. With an empty area, the layout and the blank canvas below would
    // prove nothing about the missing document.
    svg->setBounds(0, 0, 20, 20);
    EXPECT_NO_THROW(svg->doLayout());
    tarsel::glint::testing::Canvas canvas = paint(*svg);
    EXPECT_EQ(canvas.inkedPixels(), 0);
    // The wrapper is made once a document is there.
    svg->setSvgString(threeGlints);
    // The same call threw a few lines above. The failed attempt must not stop the wrapper from
    // being made later.
    EXPECT_NE(svg->getSceneGraph(), nullptr);
}

TEST(SvgComponentTest, EveryGlintElementGetsOneNamedDummyInDocumentOrder) {
    auto svg = SvgComponent::create();
    svg->setSvgString(threeGlints);
    ASSERT_EQ(svg->getComponentCount(), 3u);
    // A name is built from the id with a "#" in front and the class list with a "." before each
    // class and a blank after it, hence the blank before the closing quote. Element d has no
    // "glint" class and therefore no entry.
    const std::vector<std::string> names = {"<rect id='#a' class='.glint '/>", "<rect id='#b' class='.glint .mark '/>",
                                            "<rect id='#c' class='.glint '/>"};
    for (std::size_t i = 0; i < names.size(); ++i) EXPECT_EQ(svg->getComponent(i)->getName(), names[i]);

    // Lookups by id and class; the class lookup appends and skips elements without Dummies.
    EXPECT_EQ(svg->getDummyById("#b"), svg->getComponent(1));
    // Two different reasons for the same null: #d is in the document but has no Dummy, while
    // #nothing is not in the document at all. Callers can't tell them apart by the result.
    EXPECT_EQ(svg->getDummyById("#d"), nullptr);
    EXPECT_EQ(svg->getDummyById("#nothing"), nullptr);
    // The list starts with one null entry to show that the lookup appends instead of clearing.
    // Both b and d carry "mark", but only b has a Dummy, so the size goes from 1 to 2 and the
    // Dummy of b lands at index 1.
    SvgComponent::DummyList marks{nullptr};
    svg->getDummiesByClass(".mark", marks);
    ASSERT_EQ(marks.size(), 2u);
    EXPECT_EQ(marks[1], svg->getComponent(1));
    SvgComponent::DummyList none;
    svg->getDummiesByClass(".nothing", none);
    EXPECT_TRUE(none.empty());

    // The element behind a Dummy, and the Dummy of an element.
    const auto b = svg->getDummyById("#b");
    const auto element = SvgComponent::getDrawable(b);
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element, b->getElement());
    EXPECT_EQ(svg->getDummy(element), b);
    // getDrawable takes any component: null and a component that is not a Dummy both give null
    // instead of an error.
    EXPECT_EQ(SvgComponent::getDrawable(nullptr), nullptr);
    EXPECT_EQ(SvgComponent::getDrawable(SvgComponent::create()), nullptr);
    EXPECT_EQ(svg->getDummy(nullptr), nullptr);

    // The preferred size is the document's; the bounds wait for the parent's layout.
    EXPECT_EQ(svg->getPreferredSize(), Dimension(100, 100));
    EXPECT_EQ(svg->getSvgSize(), Dimension(100, 100));
    EXPECT_EQ(svg->getWidth(), 0.0);
}

TEST(SvgComponentTest, ANewDummyIsNamedAndAnElementWithoutClassesGetsAnEmptyClassList) {
    EXPECT_EQ(SvgComponent::Dummy::create()->getName(), "SvgComponent::Dummy");
    auto svg = SvgComponent::create();
    svg->setSvgString(document(10, 10, "<rect id='k1' width='5' height='5'/>"));
    const auto element = svg->getSvgObject()->getSceneGraph()->getElementById("#k1");
    // createDummy only builds and names the Dummy. It neither adds it as a child nor registers it
    // for the element, so getDummy still finds nothing; getOrCreateDummy is the call that does
    // both.
    const auto dummy = svg->createDummy(element);
    EXPECT_EQ(dummy->getName(), "<rect id='#k1' class=''/>");
    EXPECT_EQ(svg->getComponentCount(), 0u);  // made, not added
    EXPECT_EQ(svg->getDummy(element), nullptr);
}

TEST(SvgComponentTest, GetOrCreateDummyMakesOneDummyPerElementAndNoneForAGoneOne) {
    auto svg = SvgComponent::create();
    svg->setSvgString(document(10, 10, "<rect id='k1' width='5' height='5'/><rect id='k2' width='5' height='5'/>"));
    const auto graph = svg->getSvgObject()->getSceneGraph();
    const auto k1 = graph->getElementById("#k1");
    // These rectangles have no "glint" class, so loading made no Dummies for them. The count of 1
    // below comes from this call alone, and the repeated call returns the same object.
    const auto first = svg->getOrCreateDummy(k1);
    EXPECT_EQ(svg->getOrCreateDummy(k1), first);
    EXPECT_EQ(svg->getComponentCount(), 1u);
    EXPECT_EQ(svg->getOrCreateDummy(nullptr), nullptr);

    // The entry outlives its Dummy: no new Dummy for that element.
    const auto k2 = graph->getElementById("#k2");
    // Held weakly, so that the component is the only owner. A shared pointer in the test would
    // keep the Dummy alive after remove and the case would not arise.
    std::weak_ptr<SvgComponent::Dummy> gone = svg->getOrCreateDummy(k2);
    svg->remove(gone.lock());
    // The temporary from lock() is gone by now, so an expired pointer proves that the entry kept
    // for the element does not own its Dummy. Code that looks up an entry must therefore be ready
    // for a dead one.
    ASSERT_TRUE(gone.expired());
    EXPECT_EQ(svg->getOrCreateDummy(k2), nullptr);
    // Only the Dummy of k1 is left; the refused request for k2 added no child.
    EXPECT_EQ(svg->getComponentCount(), 1u);
}

TEST(SvgComponentTest, UICreatorsRunForEveryClassOfTheElementInOrder) {
    auto svg = SvgComponent::create();
    std::vector<std::string> calls;
    // The creator for ".one" is registered first but runs last, because the order of the element's
    // class attribute decides: "glint two other one" gives "two", then "one". The recorded name
    // also shows that the Dummy is already named when a creator receives it.
    svg->setUICreator(".one", [&](std::shared_ptr<SvgComponent::Dummy> d) { calls.push_back("one " + d->getName()); });
    svg->setUICreator(".two", [&](std::shared_ptr<SvgComponent::Dummy>) { calls.push_back("two"); });
    svg->setSvgString(document(10, 10, "<rect id='x' class='glint two other one' width='5' height='5'/>"));
    EXPECT_EQ(calls, (std::vector<std::string>{"two", "one <rect id='#x' class='.glint .two .other .one '/>"}));

    // A creator that throws: the Dummy stays added and registered, the error passes on.
    auto failing = SvgComponent::create();
    // The throw comes out of setSvgString itself, so a caller sees the creator's error as a failed
    // load although the document and the Dummy are in place afterwards.
    failing->setUICreator(".bad", [](std::shared_ptr<SvgComponent::Dummy>) { throw std::runtime_error("refused"); });
    EXPECT_EQ(messageOf([&] { failing->setSvgString(document(10, 10, "<rect id='y' class='glint bad'/>")); }),
              "refused");
    EXPECT_EQ(failing->getComponentCount(), 1u);
    EXPECT_NE(failing->getDummyById("#y"), nullptr);
}

TEST(SvgComponentTest, BoundsFollowLayoutAndStretch) {
    const std::string doc = document(100, 100,
                                     "<rect id='r' class='glint' x='10' y='20' width='30' height='40' fill='red' "
                                     "stroke='none'/>");
    struct Case {
        bool stretch;
        double width, height;
        Rectangle expected;
    };
    // Stretching scales each axis on its own by component size over document size. At 200 by 100
    // the factors are 2 and 1, so x 10 becomes 20 and width 30 becomes 60 while y and height stay.
    // At 50 by 50 both factors are 0.5, which gives (5, 10, 15, 20).
    const std::vector<Case> cases = {
        {false, 100, 100, Rectangle(10, 20, 30, 40)},
        {false, 200, 100, Rectangle(10, 20, 30, 40)},  // not stretched: the document keeps its size
        {true, 200, 100, Rectangle(20, 20, 60, 40)},
        {true, 50, 50, Rectangle(5, 10, 15, 20)},
    };
    for (const Case& c : cases) {
        auto svg = SvgComponent::create();
        svg->setStretch(c.stretch);
        svg->setSvgString(doc);
        svg->setBounds(0, 0, c.width, c.height);
        // The Dummies get their bounds from the layout, so the size has to be set before this call
        // and the bounds read after it.
        svg->doLayout();
        // A slack of 2.5 on each side allows for the rounding out of the measured shape and is
        // still far smaller than the differences between the stretched and unstretched cases.
        EXPECT_TRUE(covers(svg->getDummyById("#r")->getBounds(), c.expected, 2.5))
            << c.width << " stretch " << c.stretch;
    }
}

TEST(SvgComponentTest, ADocumentWithoutSizeIsNotStretchedByADivisionByZero) {
    auto svg = SvgComponent::create();
    // Stretching is on and the component has a size, but the document states neither width, height
    // nor viewBox, so there is nothing to divide by. The rectangle has to keep its own 10, 10, 20,
    // 20.
    svg->setStretch(true);
    svg->setSvgString(
        "<svg xmlns='http://www.w3.org/2000/svg'><rect id='r' class='glint' x='10' y='10' "
        "width='20' height='20' stroke='none'/></svg>");
    svg->setBounds(0, 0, 100, 100);
    svg->doLayout();
    EXPECT_TRUE(covers(svg->getDummyById("#r")->getBounds(), Rectangle(10, 10, 20, 20), 1.5));
}

TEST(SvgComponentTest, ZeroWidthLeavesTheDocumentAloneButNumbersTheDummies) {
    // Width 0 gives no usable stretch factor. The numbering must happen all the same, since it
    // depends on the draw order and not on the size: the element drawn last gets 0, the one below
    // it 1.
    auto svg = laidOut(overlapping, 0, 100);
    EXPECT_EQ(zOf(svg->getDummyById("#over")), 0);
    EXPECT_EQ(zOf(svg->getDummyById("#under")), 1);
}

TEST(SvgComponentTest, TheTopmostDummyIsHitWhereTwoOverlap) {
    auto svg = laidOut(overlapping, 100, 100);
    const auto under = svg->getDummyById("#under");
    const auto over = svg->getDummyById("#over");
    EXPECT_EQ(zOf(over), 0);
    EXPECT_EQ(zOf(under), 1);
    struct Case {
        Point2D at;
        bool includeSelf;
        std::shared_ptr<AComponent> expected;
    };
    // The lower rectangle spans 10 to 60 on both axes and the upper one 30 to 80. So (40, 40) lies
    // in both, (15, 15) only in the first, (75, 75) only in the second and (95, 5) in neither.
    const std::vector<Case> cases = {
        {Point2D(40, 40), true, over},     // both: the one drawn on top
        {Point2D(15, 15), true, under},    // only the lower one
        {Point2D(75, 75), false, over},    // only the upper one
        {Point2D(95, 5), true, svg},       // none: the component itself
        {Point2D(500, 500), true, svg},    // also outside its bounds
        {Point2D(95, 5), false, nullptr},  // none, and not itself
    };
    for (const Case& c : cases)
        EXPECT_EQ(svg->findComponentAt(c.at, c.includeSelf), c.expected) << c.at.x() << "," << c.at.y();

    // Hidden or disabled Dummies are never hit.
    over->setEnabled(false);
    // The hit test goes on past the disabled upper Dummy to the one below it, although the upper
    // element is still drawn at this point.
    EXPECT_EQ(svg->findComponentAt(Point2D(40, 40), false), under);
    over->setEnabled(true);
    under->setVisible(false);
    // Only the lower Dummy covers (15, 15). Once it is hidden and the component itself is not
    // asked for, no answer is left and the result is null.
    EXPECT_EQ(svg->findComponentAt(Point2D(15, 15), false), nullptr);
}

TEST(SvgComponentTest, ZNumbersDecideTheHitAndTiesKeepTheEarlierChild) {
    auto svg = laidOut(overlapping, 100, 100);
    const auto under = svg->getDummyById("#under");
    const auto over = svg->getDummyById("#over");
    struct Case {
        tarsel::com::ArbitraryPtr underZ, overZ;
        std::shared_ptr<AComponent> expected;
    };
    // The lower number wins. The fourth row sets a missing number against 2147483646, one less
    // than the largest 32-bit int, and the missing one still loses. In the last row the text "0"
    // does not count as the number 0, so 9 wins.
    const std::vector<Case> cases = {
        {tarsel::com::createObject(3), tarsel::com::createObject(5), under},
        {tarsel::com::createObject(5), tarsel::com::createObject(3), over},
        {tarsel::com::createObject(4), tarsel::com::createObject(4), under},                // the earlier child
        {nullptr, tarsel::com::createObject(2147483646), over},                             // none loses
        {tarsel::com::createObject(std::string("0")), tarsel::com::createObject(9), over},  // not an int: none
    };
    for (const Case& c : cases) {
        // These values replace the numbers the layout gave. No layout runs between here and the
        // hit test, as it would number the Dummies anew.
        under->putClientProperty(SvgComponent::Z_PROPERTY, c.underZ);
        over->putClientProperty(SvgComponent::Z_PROPERTY, c.overZ);
        EXPECT_EQ(svg->findComponentAt(Point2D(40, 40), false), c.expected);
    }
}

TEST(SvgComponentTest, TheDocumentIsPaintedAndHidingADummyHidesItsElement) {
    auto svg = laidOut(overlapping, 100, 100);
    EXPECT_EQ(paint(*svg).at(40, 40), tarsel::glint::testing::GREEN);
    EXPECT_EQ(paint(*svg).at(15, 15), tarsel::glint::testing::BLUE);
    const auto over = svg->getDummyById("#over");
    over->setVisible(false);
    // The Dummy draws nothing itself, so hiding it only has a visible effect because the call is
    // passed on to the scene graph. With the upper element gone, (40, 40) shows the blue one
    // below.
    EXPECT_FALSE(svg->getSvgObject()->getSceneGraph()->isVisible(over->getElement()));
    EXPECT_EQ(paint(*svg).at(40, 40), tarsel::glint::testing::BLUE);
    over->setVisible(true);
    EXPECT_EQ(paint(*svg).at(40, 40), tarsel::glint::testing::GREEN);
}

TEST(SvgComponentTest, EveryChangeOfTheDrawingShowsOnTheNextPaintOfTheSameSurface) {
    // Painting again onto the same pixels copies the last drawing; each way to change it draws anew.
    auto svg = laidOut(document(100, 100,
                                "<rect id='under' class='glint' x='10' y='10' width='50' height='50' "
                                "fill='#0000ff' stroke='none'/>"
                                "<rect id='over' class='glint' x='30' y='30' width='50' height='50' "
                                "fill='#00ff00' stroke='none'/>"
                                "<text id='label' x='2' y='95' style='fill:#ff0000;font-size:12px'></text>"),
                       100, 100);
    tarsel::glint::testing::Canvas canvas(100, 100);
    // The clip is set inside save and restore so that the repaints don't pile up clips on the
    // shared canvas and each one starts from the same state.
    const auto repaint = [&]() {
        canvas.ctx->save();
        canvas.ctx->clip(Rectangle(0, 0, 100, 100));
        svg->paintComponent(canvas.ctx);
        canvas.ctx->restore();
    };
    // Wipes the pixels to transparent through the cairo context underneath. Without this, the old
    // picture would still be on the canvas and a repaint that drew nothing would go unnoticed.
    // Saving and restoring puts the normal operator back for the next repaint.
    const auto clearCanvas = [&]() {
        cairo_t* cr = CairoDrawContext::innermost(canvas.ctx.get())->getCairoContext();
        cairo_save(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
        cairo_paint(cr);
        cairo_restore(cr);
    };
    repaint();
    clearCanvas();
    repaint();
    // The first repaint draws and the second copies. This has to hold before the changes are
    // tried: if nothing were ever copied, a fresh draw after each change would prove nothing.
    ASSERT_EQ(svg->getDrawingCopies(), 1u);
    EXPECT_EQ(canvas.at(40, 40), tarsel::glint::testing::GREEN);

    const auto over = svg->getDummyById("#over");
    const auto graph = svg->getSvgObject()->getSceneGraph();
    // The cast to Text gives access to the text member, which a later row writes directly. A null
    // here would mean that the id belongs to another kind of element.
    const auto label = std::dynamic_pointer_cast<svg::graphicElements::Text>(graph->getElementById("#label"));
    ASSERT_NE(label, nullptr);
    // One way to change the drawing and the pixel that shows it. A negative x means that no single
    // pixel is checked and the amount of ink is compared instead.
    struct Change {
        const char* what;
        std::function<void()> change;
        int x, y;
        tarsel::glint::testing::Pixel expected;
    };
    // The rows run in order and build on each other. The fourth hides the upper element through
    // the scene graph and nothing shows it again, so the last row sees only the lower rectangle
    // and the text. Reordering the rows changes the expected pixels.
    const Change changes[] = {
        {"a Dummy hidden", [&]() { over->setVisible(false); }, 40, 40, tarsel::glint::testing::BLUE},
        {"shown again", [&]() { over->setVisible(true); }, 40, 40, tarsel::glint::testing::GREEN},
        {"a Dummy's style",
         [&]() {
             Style style = over->getStyle();
             style.setFillColor(ColorRGBA(1.0, 0.0, 0.0, 1.0));
             over->setStyle(style);
         },
         40, 40, tarsel::glint::testing::RED},
        {"the scene graph's visibility", [&]() { graph->setVisible(over->getElement(), false); }, 40, 40,
         tarsel::glint::testing::BLUE},
        {"an element changed in place, then a redraw",
         [&]() {
             // This writes into the element without going through the graph or the component, so
             // the redraw after it is what announces the change.
             label->text = "MMMMMMMM";
             svg->redraw();
         },
         -1, -1, tarsel::glint::testing::TRANSPARENT},
        {"a lower layout, stretched",
         [&]() {
             // The height factor becomes 60 / 100 = 0.6, so the lower rectangle moves from 10 to
             // 60 up to 6 to 36. The pixel at y 45 was blue before and is now clear. The upper one
             // would reach from 18 to 48 but is still hidden.
             svg->setStretch(true);
             svg->setSize(100, 60);
             svg->doLayout();
         },
         40, 45, tarsel::glint::testing::TRANSPARENT},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        // Both values are read before the change, since they are the state that the repaint is
        // compared with.
        const int inkedBefore = canvas.inkedPixels();
        const std::size_t draws = svg->getDrawingDraws();
        c.change();
        clearCanvas();
        repaint();
        // Exactly one new drawing for each row, also for the last one, where three calls change
        // the component before it is painted again.
        EXPECT_EQ(svg->getDrawingDraws(), draws + 1);
        if (c.x >= 0)
            EXPECT_EQ(canvas.at(c.x, c.y), c.expected);
        else
            EXPECT_GT(canvas.inkedPixels(), inkedBefore);  // the text shows
    }
}

TEST(SvgComponentTest, HidingAGroupsDummyHidesItsDescendants) {
    auto svg = laidOut(document(50, 50,
                                "<g id='g' class='glint'><rect id='inner' x='0' y='0' width='20' height='20' "
                                "fill='red' stroke='none'/></g>"),
                       50, 50);
    const auto group = svg->getDummyById("#g");
    ASSERT_NE(group, nullptr);
    int visibility = 0;
    // Counts only visibility events, as other properties of the Dummy report through the same
    // source. The second setVisible(false) changes nothing and must not be reported.
    group->propertyEvents().addEventListener([&](void*, const tarsel::com::events::PropertyChanged& e) {
        if (e.name == AComponent::VISIBILITY_PROPERTY) ++visibility;
    });
    group->setVisible(false);
    group->setVisible(false);  // the same again: nothing
    EXPECT_EQ(visibility, 1);
    const auto graph = svg->getSvgObject()->getSceneGraph();
    // The inner rectangle has no "glint" class and so no Dummy of its own. It can only have become
    // invisible through the group above it.
    EXPECT_FALSE(graph->isVisible(graph->getElementById("#inner")));
    EXPECT_EQ(paint(*svg).at(10, 10), tarsel::glint::testing::TRANSPARENT);
}

TEST(SvgComponentTest, ReloadingReplacesTheDummiesAndRebindsTheSynchronisedSceneGraph) {
    auto svg = laidOut(threeGlints, 100, 100);
    // Fetched before the reload and kept, as a user of the component would do. The test depends on
    // this being the old pointer and not one asked for afterwards.
    const auto wrapper = svg->getSceneGraph();
    // A weak pointer, because the check below is that the component lets go of its old Dummies
    // when the new document arrives. A shared one would keep this Dummy alive.
    std::weak_ptr<SvgComponent::Dummy> old = svg->getDummyById("#a");
    svg->setSvgString(overlapping);
    EXPECT_TRUE(old.expired());
    EXPECT_EQ(svg->getComponentCount(), 2u);
    EXPECT_EQ(svg->getDummyById("#a"), nullptr);
    EXPECT_NE(svg->getDummyById("#over"), nullptr);

    // The same wrapper now reaches the new document: a change through it shows in the pixels.
    EXPECT_EQ(svg->getSceneGraph(), wrapper);
    svg->doLayout();
    const auto over = svg->getDummyById("#over")->getElement();
    // The element comes from the new document while the wrapper was fetched under the old one. If
    // the wrapper still reached the old graph, the red fill would not arrive at (40, 40), where
    // this rectangle lies on top.
    Style red = wrapper->getStyle(over);
    red.setFillColor(ColorRGBA(1, 0, 0, 1));
    ASSERT_TRUE(wrapper->setStyle(over, red));
    EXPECT_EQ(paint(*svg).at(40, 40), tarsel::glint::testing::RED);
}

TEST(SvgComponentTest, AFileThatCannotBeReadShowsTheFallbackAndKeepsTheDummies) {
    auto svg = laidOut(threeGlints, 100, 100);
    // Set by hand to a value that is neither the old document's 100 by 100 nor the fallback's 50
    // by 50. A failed load that touched the preferred size would show up.
    svg->setPreferredSize(Dimension(70, 70));
    // The error is passed on to the caller and the fallback is shown as well: after the throw the
    // component has a document of 50 by 50, and the pixel in its middle is black.
    EXPECT_THROW(svg->setSvgFile(tarsel::glint::components::testing::skinPath("no-such-skin.svg")), std::exception);
    EXPECT_EQ(svg->getComponentCount(), 3u);
    EXPECT_EQ(svg->getPreferredSize(), Dimension(70, 70));
    EXPECT_EQ(svg->getSvgSize(), Dimension(50, 50));
    svg->doLayout();
    EXPECT_EQ(paint(*svg).at(25, 25), tarsel::glint::testing::BLACK);
}

TEST(SvgComponentTest, DamagedTextThrowsAndLeavesNothingToDrawButKeepsTheDummies) {
    // The last text has a NUL inside. Its length is passed explicitly because a string made from
    // the bare literal would end at that character, and the parser would not meet it.
    const std::vector<std::string> damaged = {
        "<svg width='10' height='10'><rect class='glint'></svg>",
        "not svg at all",
        "",
        std::string("<svg width='10'>\0<rect/></svg>", 28),
    };
    for (const std::string& text : damaged) {
        // A new component for each text, so that every failure starts from a loaded document with
        // three Dummies.
        auto svg = laidOut(threeGlints, 100, 100);
        EXPECT_THROW(svg->setSvgString(text), std::exception);
        EXPECT_EQ(svg->getComponentCount(), 3u);
        EXPECT_EQ(svg->getPreferredSize(), Dimension(100, 100));
        EXPECT_NO_THROW(svg->doLayout());
        EXPECT_EQ(paint(*svg).inkedPixels(), 0);
        // Here the lookup fails as it does before a first load. Unlike an unreadable file, damaged
        // text brings no fallback, so the Dummies are still children but can't be found by id
        // until another document is loaded.
        EXPECT_EQ(messageOf([&] { svg->getDummyById("#a"); }), "SvgComponent::getSvgObject NULL_PTR");
    }
}

TEST(SvgComponentTest, SkinFilesLoad) {
    for (const char* name : {"button.svg", "knob.svg"}) {
        auto svg = SvgComponent::create();
        ASSERT_NO_THROW(svg->setSvgFile(tarsel::glint::components::testing::skinPath(name))) << name;
        EXPECT_GT(svg->getComponentCount(), 1u) << name;
    }
}

TEST(SvgComponentTest, SelectorsResolveSimpleStepsAndCombinators) {
    auto svg = SvgComponent::create();
    svg->setSvgString(document(100, 100,
                               "<g id='g1'><rect id='r1' class='a'/><g id='g2'><rect id='r2' class='a'/>"
                               "<rect id='r3' class='A'/></g></g>"
                               "<rect id='r4' class='a'/><circle id='c1' r='2'/>"));
    const auto graph = svg->getSvgObject()->getSceneGraph();
    // Turns a result into one string, so that order, repeats and empty entries are all compared at
    // once. A null entry becomes "-", which keeps it apart from a result with no entries.
    const auto idsOf = [&](const std::string& selector) {
        ElementList out;
        resolveSelector(selector, graph, out);
        std::string ids;
        for (const auto& e : out) ids += (e ? graph->getIdName(e) : std::string("-")) + " ";
        return ids;
    };
    struct Case {
        std::string selector, ids;
    };
    // With g2 listed first, "g > .a" gives the children r2 and r3 of g2, then r1 of g1. "g .a"
    // also goes below g1's children and meets r2 and r3 again, so they appear twice: results are
    // not made unique. r4 lies in no g and is left out.
    const std::vector<Case> cases = {
        {".a", "#r1 #r2 #r4 "},
        {"#r3", "#r3 "},
        {"#none", "- "},  // an id no element carries: one empty entry
        // The tag index lists g2 before g1 (an element is registered once its subtree is read).
        {"g > .a", "#r2 #r3 #r1 "},  // children of every g, class compared without case
        {"g >.a", "#r2 #r3 #r1 "},
        {"g .a", "#r2 #r3 #r1 #r2 #r3 "},  // all descendants, breadth first
        {"g + .a", "#r2 #r3 #r1 #r2 #r3 "},
        {"g ~ .a", "#r2 #r3 #r1 #r2 #r3 "},
        {"g> .a", ""},                          // the ">" belongs to the name
        {"g > *", "#r2 #r3 #r1 #g2 #r2 #r3 "},  // "*" takes every descendant, also with ">"
        {"g rect", "#r2 #r3 #r1 #r2 #r3 "},
        {"g rect circle", "#r2 #r3 #r1 #r2 #r3 #c1 "},
        {"g\trect", ""},  // a tab: two simple selectors, "g" then "rect"... see below
        {".A", "#r3 "},   // simple selectors match exactly
        {"RECT", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        // The ids column of this row is not used. The expectation is put together from two
        // separate lookups instead: all g elements, followed by all rect elements.
        if (c.selector == "g\trect") {
            EXPECT_EQ(idsOf(c.selector), idsOf("g") + idsOf("rect"));
            continue;
        }
        EXPECT_EQ(idsOf(c.selector), c.ids) << "'" << c.selector << "'";
    }
    ElementList out;
    EXPECT_THROW(SceneGraph::selectElements("", graph, out), std::out_of_range);
}

TEST(SvgComponentTest, DummyStylesChangeTheElementAndTheDummysColours) {
    auto svg = laidOut(document(50, 50,
                                "<g id='g' stroke='#0000ff' stroke-width='4'><rect id='r' class='glint' x='10' "
                                "y='10' width='20' height='20' fill='#00ff00'/></g>"),
                       50, 50);
    const auto dummy = svg->getDummyById("#r");
    ASSERT_NE(dummy, nullptr);
    int background = 0, foreground = 0;
    // The listener is added before any colour is read, so the counts below would also include an
    // event fired by a mere query.
    dummy->propertyEvents().addEventListener([&](void*, const tarsel::com::events::PropertyChanged& e) {
        if (e.name == AComponent::BACKGROUND_PROPERTY) ++background;
        if (e.name == AComponent::FOREGROUND_PROPERTY) ++foreground;
    });
    // The colours come from the element's Style, inherited stroke included, and are kept.
    const auto green = dummy->getBackground();
    // This first query is what makes the Dummy keep its colours, so it has to come before the
    // style is changed through the graph.
    ASSERT_NE(green, nullptr);
    EXPECT_EQ(green->getColor(), ColorRGBA(0, 1, 0, 1));
    EXPECT_EQ(dummy->getForeground()->getColor(), ColorRGBA(0, 0, 1, 1));
    Style changedBehind = dummy->getStyle();
    changedBehind.setFillColor(ColorRGBA(1, 1, 0, 1));
    svg->getSvgObject()->getSceneGraph()->setStyle(dummy->getElement(), changedBehind);
    // Compares the pattern object and not just its colour. A change made directly on the graph
    // gets past the Dummy, which goes on answering green until its own setters are used.
    EXPECT_EQ(dummy->getBackground(), green);

    // setStyle: the drawing turns red, "background" fires once for the same Style set twice.
    Style red = dummy->getStyle();
    red.setFillColor(ColorRGBA(1, 0, 0, 1));
    dummy->setStyle(red);
    dummy->setStyle(red);
    // Read after both setStyle calls, so a count of 1 means that the second, equal Style was not
    // reported again.
    EXPECT_EQ(background, 1);
    EXPECT_EQ(foreground, 1);
    EXPECT_EQ(dummy->getBackground(), red.getFillPattern());
    EXPECT_EQ(paint(*svg).at(20, 20), tarsel::glint::testing::RED);

    // setBackground makes the inherited stroke the element's own: the group's later change does
    // not reach it.
    dummy->setBackground(ColorRGBA(0, 0, 1, 1));
    EXPECT_EQ(paint(*svg).at(20, 20), tarsel::glint::testing::BLUE);
    const auto graph = svg->getSvgObject()->getSceneGraph();
    const auto group = graph->getElementById("#g");
    Style groupStyle = graph->getStyle(group);
    groupStyle.setStrokeColor(ColorRGBA(1, 0, 0, 1));
    graph->setStyle(group, groupStyle);
    // The group's stroke is red by now. Blue here shows that the rectangle no longer inherits it
    // and holds the value it had when its background was set.
    EXPECT_EQ(graph->calculateStyle(dummy->getElement()).getStrokePattern()->getColor(), ColorRGBA(0, 0, 1, 1));
    dummy->setForeground(ColorRGBA(0, 1, 0, 1));
    EXPECT_EQ(graph->getStyleRef(dummy->getElement())->getStrokePattern()->getColor(), ColorRGBA(0, 1, 0, 1));
    EXPECT_EQ(dummy->getStyleRef(), graph->getStyleRef(dummy->getElement()));
}

TEST(SvgComponentTest, DummyMisuseGivesItsMessages) {
    auto svg = laidOut(threeGlints, 100, 100);
    const auto kept = svg->getDummyById("#a");
    // This one has neither a parent nor an element. Its cases expect the message about the missing
    // component, so that check has to come before the one for the element.
    auto orphan = SvgComponent::Dummy::create();
    const std::string gone = "SvgComponent::Dummy related object == NULL";
    const std::string outside = "SvgComponent::Dummy is in no SvgComponent";
    struct Case {
        std::string what, expected;
        std::function<void()> run;
    };
    // A Dummy of the component whose element is gone.
    auto unbound = SvgComponent::Dummy::create();
    // Being added gets this Dummy past the check for a component, so that its cases reach the
    // second message. It was created by hand and has no element behind it.
    svg->add(unbound);
    const std::vector<Case> cases = {
        {"style of a Dummy outside", outside, [&] { orphan->getStyle(); }},
        {"set style outside", outside, [&] { orphan->setStyle(Style()); }},
        {"background outside", outside, [&] { orphan->getBackground(); }},
        {"hide outside", outside, [&] { orphan->setVisible(false); }},
        {"style without element", gone, [&] { unbound->getStyle(); }},
        {"style ref without element", gone, [&] { unbound->getStyleRef(); }},
        {"set style without element", gone, [&] { unbound->setStyle(Style()); }},
        {"background without element", gone, [&] { unbound->setBackground(ColorRGBA(1, 0, 0, 1)); }},
        {"foreground without element", gone, [&] { unbound->getForeground(); }},
    };
    // The row's text is printed on a mismatch, since the two messages alone don't tell which call
    // went wrong.
    for (const Case& c : cases) EXPECT_EQ(messageOf(c.run), c.expected) << c.what;
    EXPECT_TRUE(orphan->isVisible());  // nothing changed
    // Hiding a Dummy whose element is gone hides only the Dummy.
    unbound->setVisible(false);
    EXPECT_FALSE(unbound->isVisible());
    EXPECT_NE(kept, nullptr);
}

TEST(SvgComponentTest, DummiesAnswerColourQueriesWithoutAStyleAndTheirPaintingThrowsNothing) {
    // The painting of a component's children asks every child for its colours: Dummies without a
    // style to ask answer "unset" instead of throwing.
    auto svg = laidOut(threeGlints, 100, 100);
    const auto a = svg->getDummyById("#a");
    // More than a check: asking now makes this Dummy keep its red, which the last row below relies
    // on once the document is gone.
    EXPECT_EQ(a->getBackgroundColor(), ColorRGBA(1, 0, 0, 1));
    auto unbound = SvgComponent::Dummy::create();
    svg->add(unbound);
    auto orphan = SvgComponent::Dummy::create();
    const auto b = svg->getDummyById("#b");  // never asked before the document goes
    // The failed load removes the document but keeps the Dummies. That puts b in a component with
    // nothing to ask for a style.
    EXPECT_THROW(svg->setSvgString("not svg at all"), std::exception);
    struct Case {
        const char* what;
        std::shared_ptr<SvgComponent::Dummy> dummy;
        ColorRGBA background;
    };
    // Three different reasons for having no style, each answered with UNSET_COLOR, and one Dummy
    // that was asked in time and still gives its red.
    const std::vector<Case> cases = {
        {"outside", orphan, UNSET_COLOR},
        {"element gone", unbound, UNSET_COLOR},
        {"no document", b, UNSET_COLOR},
        {"asked before: kept", a, ColorRGBA(1, 0, 0, 1)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.dummy->getBackgroundColor(), c.background) << c.what;
        EXPECT_NO_THROW(c.dummy->getForegroundColor()) << c.what;
    }
    EXPECT_EQ(orphan->getForegroundColor(), UNSET_COLOR);
    tarsel::glint::testing::Canvas canvas(100, 100);
    EXPECT_NO_THROW(svg->paintChildren(canvas.ctx));
    EXPECT_EQ(canvas.inkedPixels(), 0);  // the Dummies draw nothing
}

/// A class made from a Dummy that paints itself: the child walk must not take it for a bare Dummy.
class PaintingDummy : public SvgComponent::Dummy {
public:
    // Has to be set before the first paint, because draw writes to it without a check. It is
    // shared with the test and the Leaf, so one list holds the order of both.
    tarsel::glint::components::testing::Log log;
    // Fills the whole Dummy from (0, 0), because the walk has already moved the context to the
    // child's location.
    void draw(std::shared_ptr<IDrawContext> context) override {
        log->push_back("paint " + getName());
        context->setFillColor(ColorRGBA(0, 1, 0, 1));
        context->rect(Rectangle(0, 0, getWidth(), getHeight()));
        context->fill();
    }

protected:
    // The constructor is protected, and AComponent::create<PaintingDummy>() has to reach it.
    friend class AComponent;
    PaintingDummy() = default;
};

TEST(SvgComponentTest, TheChildWalkLeavesOutOnlyTheDummiesThatDrawNothing) {
    // The walk over a skin's children skips the bare Dummies; anything else among them still paints.
    namespace probe = tarsel::glint::components::testing;
    const probe::Log log = std::make_shared<std::vector<std::string>>();
    auto svg = laidOut(threeGlints, 100, 100);
    tarsel::glint::testing::Canvas bare(100, 100);
    svg->paintChildren(bare.ctx);
    // The base line: three bare Dummies leave no ink, so all the ink on the next canvas comes from
    // the two children added below.
    EXPECT_EQ(bare.inkedPixels(), 0);

    const auto leaf = probe::make<probe::Leaf>("leaf", Rectangle(60, 60, 10, 10), log);
    svg->add(leaf);
    auto made = AComponent::create<PaintingDummy>();
    made->setName("made");
    made->setBounds(Rectangle(80, 80, 10, 10));
    made->log = log;
    svg->add(made);
    tarsel::glint::testing::Canvas mixed(100, 100);
    svg->paintChildren(mixed.ctx);
    // The log shows the order in which the children were painted: "made" was added after "leaf"
    // and comes first.
    EXPECT_EQ(*log, (std::vector<std::string>{"paint made", "paint leaf"}));  // the last child first
    EXPECT_EQ(mixed.at(65, 65), tarsel::glint::testing::BLUE);
    EXPECT_EQ(mixed.at(85, 85), tarsel::glint::testing::GREEN);
    EXPECT_EQ(mixed.at(5, 5).a, 0);  // the bare Dummy over #a drew nothing
    // Two children of 10 by 10 pixels that don't overlap: 2 * 100 = 200. A single extra pixel from
    // a bare Dummy would break the sum.
    EXPECT_EQ(mixed.inkedPixels(), 200);

    // Only the bare ones are left again: nothing is painted.
    svg->remove(leaf);
    svg->remove(made);
    // Emptied so that an entry found after the next walk can only come from that walk.
    log->clear();
    tarsel::glint::testing::Canvas again(100, 100);
    svg->paintChildren(again.ctx);
    EXPECT_TRUE(log->empty());
    EXPECT_EQ(again.inkedPixels(), 0);
}

TEST(SvgComponentTest, ADummyIsWalkedOnceItHasChildrenOrABorderAndNotAfter) {
    // Whether a Dummy draws anything follows its children and its border, also after a first walk:
    // the walk moves to each child it draws, and only there.
    auto svg = laidOut(threeGlints, 100, 100);
    const auto dummy = svg->getDummyById("#c");
    ASSERT_NE(dummy, nullptr);
    // Paints the children into a recording context and returns only its "translate" calls. Since
    // the walk moves to each child it draws, this shows which children it visited, even if they
    // leave no pixels.
    const auto walked = [&] {
        auto recording = std::make_shared<tarsel::glint::testing::RecordingDrawContext>();
        svg->paintChildren(recording);
        return recording->callsNamed("translate");
    };
    // The expected call is built from the Dummy's own location, because the measured bounds can
    // differ from the x and y in the document.
    const std::vector<std::string> none,
        toC = {"translate(" + tarsel::glint::testing::RecordingDrawContext::text(dummy->getLocation()) + ")"};
    EXPECT_EQ(walked(), none);
    const auto leaf = AComponent::create<Panel>();
    dummy->add(leaf);
    EXPECT_EQ(walked(), toC);
    dummy->remove(leaf);
    EXPECT_EQ(walked(), none);
    dummy->add(leaf);
    // The second way to lose a child: removeAll must make the Dummy count as bare again just as
    // remove does.
    dummy->removeAll();
    EXPECT_EQ(walked(), none);
    // A border is enough without any child, and taking it away again must also be noticed although
    // the Dummy has been walked before.
    dummy->setBorder(SolidBorder::create());
    EXPECT_EQ(walked(), toC);
    dummy->setBorder(nullptr);
    EXPECT_EQ(walked(), none);
}

TEST(SvgComponentTest, ADummysModelIsReadByItsExactType) {
    auto dummy = SvgComponent::Dummy::create();
    EXPECT_EQ(dummy->getModel<DefaultButtonModell>(), nullptr);
    std::vector<std::string> changes;
    dummy->propertyEvents().addEventListener(
        [&](void*, const tarsel::com::events::PropertyChanged& e) { changes.push_back(e.name); });
    auto model = std::make_shared<DefaultButtonModell>();
    dummy->setModel(model);
    EXPECT_EQ(dummy->getModel<DefaultButtonModell>(), model);
    // Asking for another type gives null instead of a wrongly typed pointer, and the stored model
    // stays as it is.
    EXPECT_EQ(dummy->getModel<int>(), nullptr);
    dummy->setModel(std::make_shared<int>(4));
    EXPECT_EQ(dummy->getModel<DefaultButtonModell>(), nullptr);
    // One event for each of the two setModel calls; the reads in between report nothing.
    EXPECT_EQ(changes, (std::vector<std::string>{"property model", "property model"}));
}

}  // namespace
