// ctest-label: subsystem-15
// The element objects and their attribute setters: every (class, attribute) pair of the table
// with a text and the value it gives, the class test, the order rules of "style", stops, opacity
// and dash values, the document root, points lists and the drawn shapes.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <sstream>

#include <boost/numeric/ublas/matrix.hpp>

#include "tarsel/glint/CairoGlintFactory.h"
#include "tarsel/glint/svg/SvgBasicShapes.h"
#include "tarsel/glint/svg/SvgPatternBase.h"
#include "tarsel/glint/svg/SvgPolyline.h"
#include "tarsel/glint/svg/SvgRect.h"
#include "tarsel/glint/svg/SvgStyle.h"
#include "tarsel/glint/svg/testing/SvgDocument.h"
#include "tarsel/glint/testing/PixelHelpers.h"

namespace {

using namespace tarsel::glint;
using namespace tarsel::glint::svg;
using namespace tarsel::glint::svg::graphicElements;
using tarsel::glint::svg::testing::Attributes;
using tarsel::glint::svg::testing::SvgDocument;
using tarsel::glint::testing::Canvas;
using units::Unit;
using namespace pathInstruction;

// A missing pattern becomes UNSET_COLOR, so a comparison can tell "no paint" from a real colour
// without dereferencing null. strokeColour follows the same rule.
ColorRGBA fillColour(const Style& s) { return s.getFillPattern() ? s.getFillPattern()->getColor() : UNSET_COLOR; }
ColorRGBA strokeColour(const Style& s) { return s.getStrokePattern() ? s.getStrokePattern()->getColor() : UNSET_COLOR; }

/// A paint object of the tests: its pattern is a solid colour.
class SolidPaint : public SvgPatternBase {
public:
    SolidPaint() = default;
    static std::shared_ptr<SolidPaint> create(const std::shared_ptr<SvgObject>& root) { return make<SolidPaint>(root); }
    // A paint has no node of its own in the scene graph, so it can be reached only through the id
    // that a url(#...) names.
    std::shared_ptr<graphicElements::GraphicElement> getGraphicElement() const override { return nullptr; }
    std::shared_ptr<IPattern> createPattern() override {
        // Counts the calls, so a test can tell when a pattern was requested and how many requests
        // reached this object.
        ++made;
        return CairoGlintFactory::getInstance().createSolidPattern(ColorRGBA(0, 1, 0, 1));
    }
    int made = 0;
};

// ---- the setter table ----

struct SetterCase {
    const char* tag;
    const char* attribute;
    const char* text;
    // Runs straight after the setter, with no finish() in between, so it sees what the setter
    // itself did and nothing that waits for the end of the build.
    std::function<void(SvgDocument&, const std::shared_ptr<SvgObject>&)> check;
};

// Creates an object that knows the document's root but is not added to the drawing tree. "svg" is
// the exception: it hands back the root that already exists, so those cases change the document
// itself. An unlisted tag throws, so a typing mistake in the table fails loudly instead of passing
// a null on.
std::shared_ptr<SvgObject> makeFor(SvgDocument& d, const std::string& tag) {
    if (tag == "rect") return SvgRect::create(d.root);
    if (tag == "line") return SvgLine::create(d.root);
    if (tag == "text") return SvgText::create(d.root);
    if (tag == "path") return SvgPath::create(d.root);
    if (tag == "circle") return SvgCircle::create(d.root);
    if (tag == "ellipse") return SvgEllipse::create(d.root);
    if (tag == "polyline") return SvgPolyline::create(d.root);
    if (tag == "polygon") return SvgPolygon::create(d.root);
    if (tag == "stop") return SvgColorStop::create(d.root);
    if (tag == "g") return SvgGroup::create(d.root);
    if (tag == "svg") return d.root;
    throw std::logic_error("no class for " + tag);
}

// Index 0 is x, 1 is y, 2 is width, and any other value gives height. The object must be one whose
// element is a Rect.
Unit rectField(const std::shared_ptr<SvgObject>& o, int i) {
    const auto r = std::dynamic_pointer_cast<Rect>(o->getGraphicElement());
    return i == 0 ? r->x : i == 1 ? r->y : i == 2 ? r->width : r->height;
}

// Circles and ellipses share the Arc element, so one helper serves both. Which of the two shapes
// is drawn depends on whether radiusY has been given.
std::shared_ptr<Arc> arcOf(const std::shared_ptr<SvgObject>& o) {
    return std::dynamic_pointer_cast<Arc>(o->getGraphicElement());
}

std::shared_ptr<Line> lineOf(const std::shared_ptr<SvgObject>& o) {
    return std::dynamic_pointer_cast<Line>(o->getGraphicElement());
}

std::shared_ptr<Text> textOf(const std::shared_ptr<SvgObject>& o) {
    return std::dynamic_pointer_cast<Text>(o->getGraphicElement());
}

// Paths, polylines and polygons all end up as a Path element holding a list of instructions, which
// is why the checks for "d" and "points" both come through here.
std::shared_ptr<graphicElements::Path> pathOf(const std::shared_ptr<SvgObject>& o) {
    return std::dynamic_pointer_cast<graphicElements::Path>(o->getGraphicElement());
}

// Asks the graph for the style by element. The tests use getStyleRef instead when they need to
// know whether the element has a style of its own, as that one can be null.
Style styleOf(SvgDocument& d, const std::shared_ptr<SvgObject>& o) { return d.graph->getStyle(o->getGraphicElement()); }

// Runs the table one case at a time. To cover a new attribute, add a row here, and add a branch to
// makeFor as well if its tag is new.
TEST(SvgAttributeSetters, EachClassAndAttributeGivesItsValue) {
    const Unit px5(5, Unit::PIXEL);
    // The length checks depend on the document scale of 90 units to the inch. A pica is a sixth of
    // an inch, which is 15 units, so "2pc" gives 30.
    const std::vector<SetterCase> cases = {
        {"svg", "width", "10cm", [](SvgDocument& d, auto) { EXPECT_NEAR(d.root->getBounds().width, 354.3307, 1e-9); }},
        {"svg", "height", "2pc", [](SvgDocument& d, auto) { EXPECT_DOUBLE_EQ(d.root->getBounds().height, 30); }},
        {"svg", "viewBox", "0 0 1000 500",
         [](SvgDocument& d, auto) { EXPECT_EQ(d.root->getViewBox(), Rectangle(0, 0, 1000, 500)); }},
        {"rect", "stroke-width", "2.5px",
         [](SvgDocument& d, auto o) { EXPECT_EQ(styleOf(d, o).getStrokeWidth(), 2.5); }},
        {"rect", "stroke", " RED ",
         [](SvgDocument& d, auto o) { EXPECT_EQ(strokeColour(styleOf(d, o)), ColorRGBA(1, 0, 0, 1)); }},
        {"rect", "fill", "#abc",
         [](SvgDocument& d, auto o) {
             // In the three-digit form each digit is doubled: a becomes 0xaa, which is 170, and
             // 170 / 255 is the red part.
             EXPECT_EQ(fillColour(styleOf(d, o)), ColorRGBA(0xaa / 255.0, 0xbb / 255.0, 0xcc / 255.0, 1));
         }},
        {"rect", "id", "box",
         [](SvgDocument& d, auto o) { EXPECT_EQ(d.graph->getElementById("#box"), o->getGraphicElement()); }},
        {"rect", "class", "a b",
         [](SvgDocument& d, auto o) {
             // The graph appends the names to the caller's vector, and each one carries a leading
             // dot, as a style sheet selector would write it.
             std::vector<std::string> names;
             d.graph->getClassNames(o->getGraphicElement(), names);
             EXPECT_EQ(names, (std::vector<std::string>{".a", ".b"}));
         }},
        {"rect", "transform", "translate(10 0) scale(2)",
         [](SvgDocument& d, auto o) {
             // The third column holds the translation. The rightmost operation acts on the point
             // first: x = 1 is scaled to 2 and then moved to 12. The opposite order would give (1
             // + 10) * 2 = 22, so this value also pins the order.
             const auto m = d.graph->getTransformation(o->getGraphicElement());
             EXPECT_DOUBLE_EQ(m(0, 0) * 1 + m(0, 2), 12);  // (1, 0) ends at (12, 0)
             EXPECT_DOUBLE_EQ(m(1, 0) * 1 + m(1, 2), 0);
         }},
        {"rect", "opacity", "50%",
         [](SvgDocument& d, auto o) {
             // A Style has no single opacity value. The attribute is written to both the fill and
             // the stroke opacity, and both have to be checked.
             EXPECT_EQ(styleOf(d, o).getFillOpacity(), 0.5);
             EXPECT_EQ(styleOf(d, o).getStrokeOpacity(), 0.5);
         }},
        {"rect", "stroke-opacity", "0.25",
         [](SvgDocument& d, auto o) { EXPECT_EQ(styleOf(d, o).getStrokeOpacity(), 0.25); }},
        {"rect", "fill-opacity", ".75",
         [](SvgDocument& d, auto o) { EXPECT_EQ(styleOf(d, o).getFillOpacity(), 0.75); }},
        {"rect", "style", "stroke-width:3;fill:blue",
         [](SvgDocument& d, auto o) {
             // One attribute text carries two declarations, and both must arrive. A parser that
             // stopped at the first semicolon would still pass the width check, but not the one
             // for the colour.
             EXPECT_EQ(styleOf(d, o).getStrokeWidth(), 3);
             EXPECT_EQ(fillColour(styleOf(d, o)), ColorRGBA(0, 0, 1, 1));
         }},
        {"rect", "stroke-dashoffset", "3",
         [](SvgDocument& d, auto o) {
             // Stops the case here when there is no dash, since the next lines dereference it. An
             // offset alone creates a dash whose list of lengths is empty.
             ASSERT_TRUE(styleOf(d, o).getDash());
             EXPECT_EQ(styleOf(d, o).getDash()->offset, 3);
             EXPECT_EQ(styleOf(d, o).getDash()->size(), 0u);
         }},
        {"rect", "stroke-dasharray", "5,2",
         [](SvgDocument& d, auto o) {
             EXPECT_EQ(styleOf(d, o).getDash()->lengths, (std::vector<double>{5, 2}));
         }},
        {"rect", "font-family", "'Noto Sans', serif",
         [](SvgDocument& d, auto o) { EXPECT_EQ(styleOf(d, o).getFontFamily(), "'Noto Sans', serif"); }},
        {"rect", "font-size", "14px", [](SvgDocument& d, auto o) { EXPECT_EQ(styleOf(d, o).getFontSize(), 14); }},
        {"rect", "font-weight", "BOLD",
         [](SvgDocument& d, auto o) { EXPECT_EQ(styleOf(d, o).getFontWeight(), Font::WEIGHT_BOLD); }},
        {"rect", "font-style", "italic",
         [](SvgDocument& d, auto o) { EXPECT_EQ(styleOf(d, o).getFontSlant(), Font::SLANT_ITALIC); }},
        {"rect", "stroke-linecap", "Round",
         [](SvgDocument& d, auto o) { EXPECT_EQ(styleOf(d, o).getLineCap(), IDrawContext::LINE_CAP_ROUND); }},
        {"rect", "stroke-linejoin", "bevel",
         [](SvgDocument& d, auto o) { EXPECT_EQ(styleOf(d, o).getLineJoin(), IDrawContext::LINE_JOIN_BEVEL); }},
        {"rect", "stroke-miterlimit", "7", [](SvgDocument& d, auto o) { EXPECT_EQ(styleOf(d, o).getMiterLimit(), 7); }},
        {"rect", "user-data", "knob:1",
         [](SvgDocument&, auto o) { EXPECT_EQ(o->getGraphicElement()->userData, "knob:1"); }},
        {"line", "x1", "1in", [](SvgDocument&, auto o) { EXPECT_EQ(lineOf(o)->x1, Unit(1, Unit::INCH)); }},
        {"line", "y1", "2mm", [](SvgDocument&, auto o) { EXPECT_EQ(lineOf(o)->y1, Unit(2, Unit::MILLIMETER)); }},
        {"line", "x2", "100%", [](SvgDocument&, auto o) { EXPECT_EQ(lineOf(o)->x2, Unit(100, Unit::PERCENT)); }},
        {"line", "y2", "4", [](SvgDocument&, auto o) { EXPECT_EQ(lineOf(o)->y2, Unit(4, Unit::PIXEL)); }},
        {"rect", "x", "5", [px5](SvgDocument&, auto o) { EXPECT_EQ(rectField(o, 0), px5); }},
        {"rect", "y", "6pt", [](SvgDocument&, auto o) { EXPECT_EQ(rectField(o, 1), Unit(6, Unit::POINT)); }},
        {"rect", "width", "50%", [](SvgDocument&, auto o) { EXPECT_EQ(rectField(o, 2), Unit(50, Unit::PERCENT)); }},
        {"rect", "height", "", [](SvgDocument&, auto o) { EXPECT_EQ(rectField(o, 3), Unit(0, Unit::NONE)); }},
        {"rect", "rx", "4px",
         [](SvgDocument&, auto o) {
             // With "rx" alone the second radius stays 0. The value of rx is not copied to ry at
             // this level.
             EXPECT_EQ(std::dynamic_pointer_cast<Rect>(o->getGraphicElement())->getCornerRadii(),
                       std::make_pair(4.0, 0.0));
         }},
        {"rect", "ry", "abc",
         [](SvgDocument&, auto o) {
             // An unreadable number is read as 0, so the radii look as if the attribute had not
             // been given.
             EXPECT_EQ(std::dynamic_pointer_cast<Rect>(o->getGraphicElement())->getCornerRadii(),
                       std::make_pair(0.0, 0.0));
         }},
        {"text", "x", "10", [](SvgDocument&, auto o) { EXPECT_EQ(textOf(o)->x, Unit(10, Unit::PIXEL)); }},
        {"text", "y", "2pt", [](SvgDocument&, auto o) { EXPECT_EQ(textOf(o)->y, Unit(2, Unit::POINT)); }},
        // "e" belongs to numbers: "2em" is the number "2e" (unreadable, 0) and the suffix "m".
        {"text", "x", "2em", [](SvgDocument&, auto o) { EXPECT_EQ(textOf(o)->x, Unit(0, Unit::PIXEL)); }},
        {"path", "d", "M1 2L3 4z",
         [](SvgDocument&, auto o) {
             // Each instruction pairs its own numbers with a command. Closing the path needs no
             // numbers, hence the empty list.
             EXPECT_EQ(pathOf(o)->instructions,
                       (PathInstructions{{{1, 2}, MOVETO_ABS}, {{3, 4}, LINETO_ABS}, {{}, CLOSEPATH}}));
         }},
        {"circle", "cx", "1in", [](SvgDocument&, auto o) { EXPECT_EQ(arcOf(o)->centerX, Unit(1, Unit::INCH)); }},
        {"circle", "cy", "3", [](SvgDocument&, auto o) { EXPECT_EQ(arcOf(o)->centerY, Unit(3, Unit::PIXEL)); }},
        {"circle", "r", "50%",
         [](SvgDocument&, auto o) {
             EXPECT_EQ(arcOf(o)->radiusX, Unit(50, Unit::PERCENT));
             // "r" fills radiusX and leaves radiusY with the type NONE. That type is what marks
             // the arc as a circle, so writing the radius to both fields would change how a
             // percentage is resolved.
             EXPECT_EQ(arcOf(o)->radiusY.type, Unit::NONE);
         }},
        {"ellipse", "cx", "1", [](SvgDocument&, auto o) { EXPECT_EQ(arcOf(o)->centerX, Unit(1, Unit::PIXEL)); }},
        {"ellipse", "cy", "2", [](SvgDocument&, auto o) { EXPECT_EQ(arcOf(o)->centerY, Unit(2, Unit::PIXEL)); }},
        {"ellipse", "rx", "3", [](SvgDocument&, auto o) { EXPECT_EQ(arcOf(o)->radiusX, Unit(3, Unit::PIXEL)); }},
        {"ellipse", "ry", "auto", [](SvgDocument&, auto o) { EXPECT_EQ(arcOf(o)->radiusY, Unit(0, Unit::PIXEL)); }},
        {"polyline", "points", "0,0 10,0 10,10",
         [](SvgDocument&, auto o) {
             // The first point appears twice, once as the move and again at the head of the line
             // list. The three points therefore give six numbers after the move, not four.
             EXPECT_EQ(pathOf(o)->instructions,
                       (PathInstructions{{{0, 0}, MOVETO_ABS}, {{0, 0, 10, 0, 10, 10}, LINETO_ABS}}));
         }},
        {"polygon", "points", "0,0 10,0 10,10",
         [](SvgDocument&, auto o) {
             // Same instructions as for the polyline, plus the closing one. This is the whole
             // difference between the two classes here.
             EXPECT_EQ(pathOf(o)->instructions,
                       (PathInstructions{{{0, 0}, MOVETO_ABS}, {{0, 0, 10, 0, 10, 10}, LINETO_ABS}, {{}, CLOSEPATH}}));
         }},
        {"stop", "offset", "50%",
         [](SvgDocument&, auto o) { EXPECT_EQ(std::dynamic_pointer_cast<SvgColorStop>(o)->getOffset(), 0.5); }},
        {"stop", "stop-color", "#ff0000",
         [](SvgDocument&, auto o) {
             // The alpha of 1 comes from the stop's default opacity, since the text names no
             // opacity.
             EXPECT_EQ(std::dynamic_pointer_cast<SvgColorStop>(o)->getColor(), ColorRGBA(1, 0, 0, 1));
         }},
        {"stop", "stop-opacity", "0.3",
         [](SvgDocument&, auto o) { EXPECT_EQ(std::dynamic_pointer_cast<SvgColorStop>(o)->getColor().alpha(), 0.3); }},
        // The common attributes reach every class that has an element, a group among them.
        {"g", "stroke-width", "4", [](SvgDocument& d, auto o) { EXPECT_EQ(styleOf(d, o).getStrokeWidth(), 4); }},
        {"svg", "font-family", "serif",
         [](SvgDocument& d, auto o) { EXPECT_EQ(styleOf(d, o).getFontFamily(), "serif"); }},
    };
    for (const auto& c : cases) {
        // The lambdas do not know which row they belong to. The trace adds tag, attribute and text
        // to each failure message inside this pass of the loop.
        SCOPED_TRACE(std::string(c.tag) + " " + c.attribute + "=\"" + c.text + "\"");
        // A new document for each row keeps ids, styles and root sizes of one case from leaking
        // into the next.
        SvgDocument d;
        const auto object = makeFor(d, c.tag);
        // The setter table takes a raw pointer, so the shared pointer above has to stay alive
        // across this call and the check that follows.
        d.setters.setAttribute(object.get(), c.attribute, c.text);
        c.check(d, object);
    }
}

TEST(SvgAttributeSetters, ASetterLeavesOtherClassesAlone) {
    SvgDocument d;
    // Each of these names belongs to some other shape. "rx" is the delicate one, because an
    // ellipse stores it in the same Arc field that a circle uses for "r".
    const auto circle = d.add<SvgCircle>("circle", {{"x", "5"}, {"width", "7"}, {"rx", "3"}, {"points", "1 2"}});
    EXPECT_EQ(arcOf(circle)->centerX, Unit());
    EXPECT_EQ(arcOf(circle)->radiusX, Unit());
    const auto rect =
        d.add<SvgRect>("rect", {{"r", "5"}, {"cx", "1"}, {"x1", "1"}, {"d", "M 1 1"}, {"viewBox", "0 0 9 9"}});
    EXPECT_EQ(rectField(rect, 0), Unit());
    // A "viewBox" on a child must not travel up to the root, even though the rect knows its root.
    EXPECT_EQ(d.root->getViewBox(), Rectangle(0, 0, 0, 0));
    const auto group = d.add<SvgGroup>("g", {{"width", "100"}});
    // The same goes for "width": a group has no size, and the document's size must not pick up the
    // value.
    EXPECT_EQ(d.root->getBounds(), Rectangle(0, 0, 0, 0));
    // Several setters share "x"; exactly one acts on a rect.
    const auto& all = d.setters.getAttributeSetters();
    // One name may be registered for several classes, so a lookup gives several entries and the
    // class test chooses among them. The number has to be changed when another class gains an "x".
    EXPECT_EQ(all.count("x"), 4u);  // the rect's, the text's, the image's and the pattern's
    EXPECT_EQ(all.count("width"), 4u);
}

TEST(SvgAttributeSetters, UnknownNamesAreSkipped) {
    SvgDocument d;
    // Names are compared with their case, so "Fill" and "FILL" are not "fill".
    const auto rect = d.add<SvgRect>("rect", {{"Fill", "red"}, {"href", "x"}, {"bogus", "1"}, {"FILL", "blue"}});
    // A null reference shows more than an unset fill would: the skipped names did not even cause
    // an empty Style to be created for the element.
    EXPECT_FALSE(d.graph->getStyleRef(rect->getGraphicElement()));
}

/// An object of the tests that records every value it is handed.
class Recorder : public SvgObject {
public:
    // An empty type that carries no data. It serves to choose the overload of set, so two
    // properties with the same value type can still be told apart.
    struct Note_tag {};
    Recorder() = default;
    static std::shared_ptr<Recorder> create(const std::shared_ptr<SvgObject>& root) { return make<Recorder>(root); }
    std::shared_ptr<graphicElements::GraphicElement> getGraphicElement() const override { return nullptr; }
    using SvgObject::set;
    // Both overloads share the tag and differ in the value type, so the type given at registration
    // decides which one runs. The using-declaration above them keeps the base class's overloads
    // visible, which these two would otherwise hide.
    virtual void set(const std::string& value, const Note_tag&) { notes.push_back("text " + value); }
    // std::to_string writes a double with six decimals, which is why the test expects "25.000000".
    virtual void set(const double& value, const Note_tag&) { notes.push_back("number " + std::to_string(value)); }
    std::vector<std::string> notes;
};

TEST(SvgAttributeSetters, ANameRegisteredTwiceActsTwiceInOrder) {
    SvgAttributeSetters setters;
    // The registrations alternate between text and number, so the order of the notes shows whether
    // entries with an equal name keep the order in which they were registered.
    setters.registerAttribute<std::string, Recorder::Note_tag, Recorder>("note");
    setters.registerAttribute<double, Recorder::Note_tag, Recorder>("note");
    setters.registerAttribute<std::string, Recorder::Note_tag, Recorder>("note");
    const auto r = Recorder::create(nullptr);
    // The text form receives the value untouched, including the leading space, so its note has two
    // spaces after "text". The number form skips the space, reads 2.5e1 as 25 and stops at the x.
    setters.setAttribute(r.get(), "note", " 2.5e1x");
    EXPECT_EQ(r->notes, (std::vector<std::string>{"text  2.5e1x", "number 25.000000", "text  2.5e1x"}));
    // Another class is left alone by all three.
    const auto rect = SvgRect::create(nullptr);
    // A rect is not a Recorder, so all three entries must fail their class test here rather than
    // call set on the wrong type.
    setters.setAttribute(rect.get(), "note", "1");
    setters.setAttribute(r.get(), "Note", "1");
    // Still the three notes from the first call: neither the rect nor the capitalised name added
    // one.
    EXPECT_EQ(r->notes.size(), 3u);
}

TEST(SvgAttributeSetters, DoublesStartAtZeroAndKeywordsAtUnset) {
    EXPECT_EQ(tarsel::xml::AttributeValue<double>::read("abc"), 0.0);
    // Leading blanks are skipped, the exponent is used, and the unit after the number is ignored.
    EXPECT_EQ(tarsel::xml::AttributeValue<double>::read(" -4.5e1px"), -45.0);
    // An unknown keyword gives -1, a value outside the enumeration that stands for "unset". Code
    // that switches on these enumerations has to expect it.
    EXPECT_EQ(tarsel::xml::AttributeValue<Font::Slant>::read("oblique"), static_cast<Font::Slant>(-1));
    EXPECT_EQ(tarsel::xml::AttributeValue<IDrawContext::LineCapStyle>::read("flat"),
              static_cast<IDrawContext::LineCapStyle>(-1));
    EXPECT_EQ(tarsel::xml::AttributeValue<IDrawContext::LineJoin>::read(""), static_cast<IDrawContext::LineJoin>(-1));
    // Weight differs from the other keywords: a text it does not know gives the normal weight, not
    // -1.
    EXPECT_EQ(tarsel::xml::AttributeValue<Font::Weight>::read("600"), Font::WEIGHT_NORMAL);
    // The empty text is read as opaque black, which is why fill="" paints black in the Paints test
    // below.
    EXPECT_EQ(tarsel::xml::AttributeValue<ColorRGBA>::read(""), ColorRGBA(0, 0, 0, 1));
    EXPECT_EQ(tarsel::xml::AttributeValue<std::list<double>>::read("x"), std::list<double>{});
    // An unreadable transform gives the identity, so applying it leaves the element where it was.
    // A zero matrix would collapse it.
    const auto identity = tarsel::xml::AttributeValue<tarsel::math::Matrix3>::read("nonsense");
    EXPECT_EQ(identity(0, 0), 1.0);
    EXPECT_EQ(identity(0, 2), 0.0);
    // An unknown slant on an element leaves its slant unset, to be inherited.
    SvgDocument d;
    // The second value does not leave the first in place. "oblique" is read as -1 and stored over
    // the italic.
    const auto rect = d.add<SvgRect>("rect", {{"font-style", "italic"}, {"font-style", "oblique"}});
    EXPECT_EQ(d.styleOf(*rect).getFontSlant(), static_cast<Font::Slant>(-1));
}

// ---- the "style" attribute and the order of attributes ----

TEST(SvgObjectStyle, TheStyleAttributeGivesTheSameStyleBeforeOrAfterOtherAttributes) {
    const Attributes presentation = {{"fill", "blue"}, {"stroke", "black"}, {"stroke-width", "4"}, {"opacity", "0.5"}};
    const std::pair<std::string, std::string> style{"style", "fill:red; stroke-width:2"};
    // With plain "last one wins" handling this order would end with a blue fill and a width of 4.
    // It is the order that shows the declarations outrank the attributes that come after them.
    Attributes before{style};
    before.insert(before.end(), presentation.begin(), presentation.end());
    Attributes after = presentation;
    after.push_back(style);
    // Puts the declarations between the attributes, so the fill comes before them and the stroke
    // width after them in one and the same element.
    Attributes middle = {presentation[0], presentation[1], style, presentation[2], presentation[3]};
    for (const auto& order : {before, after, middle}) {
        SvgDocument d;
        const auto rect = d.add<SvgRect>("rect", order);
        const Style s = d.styleOf(*rect);
        EXPECT_EQ(fillColour(s), ColorRGBA(1, 0, 0, 1));    // the declaration wins
        EXPECT_EQ(s.getStrokeWidth(), 2);                   // the declaration wins
        EXPECT_EQ(strokeColour(s), ColorRGBA(0, 0, 0, 1));  // other attributes stay
        EXPECT_EQ(s.getFillOpacity(), 0.5);
    }
}

TEST(SvgObjectStyle, OpacitySetsBothAndALaterFillOpacityOnlyTheFill) {
    SvgDocument d;
    // "opacity" writes 0.5 to both values, then "fill-opacity" replaces just the fill's. The two
    // are not multiplied, which would give 0.1.
    const auto rect = d.add<SvgRect>("rect", {{"opacity", "0.5"}, {"fill-opacity", "0.2"}});
    EXPECT_EQ(d.styleOf(*rect).getFillOpacity(), 0.2);
    EXPECT_EQ(d.styleOf(*rect).getStrokeOpacity(), 0.5);
}

TEST(SvgObjectStyle, OpacityTexts) {
    // Without a percent sign the number is stored as it stands: "50" gives 50, neither divided by
    // 100 nor limited to 1. An exponent is not accepted here, although the reader for plain
    // doubles takes one.
    const std::vector<std::pair<const char*, double>> cases = {
        {"0.5", 0.5},
        {"50%", 0.5},
        {"50", 50},
        {"1", 1},
        {" .25 ", 0.25},
        {"1e-1", UNSET_VALUE},
        // Unreadable texts leave the Style as it was (unset here).
        {"-1", UNSET_VALUE},
        {"half", UNSET_VALUE},
        {"", UNSET_VALUE},
        {"5%%", UNSET_VALUE},
    };
    // The expected value applies to both opacities, because a rejected text must leave the two
    // alike.
    for (const auto& [text, expected] : cases) {
        SvgDocument d;
        const auto rect = d.add<SvgRect>("rect", {{"opacity", text}});
        EXPECT_EQ(d.styleOf(*rect).getFillOpacity(), expected) << '"' << text << '"';
        EXPECT_EQ(d.styleOf(*rect).getStrokeOpacity(), expected) << '"' << text << '"';
    }
}

TEST(SvgObjectStyle, DashTexts) {
    struct Case {
        const char* text;
        std::vector<double> lengths;
    };
    // "none" and all zeros give a dash without lengths (no dashing); "" and a negative entry
    // change nothing, so only the offset's own empty dash is there.
    const std::vector<Case> cases = {{"5,2", {5, 2}}, {"none", {}}, {"0 0", {}}, {"", {}}, {"5 -1", {}}};
    for (const auto& c : cases) {
        SvgDocument d;
        // The offset comes first so that a dash already exists. Its value of 3 must then survive
        // whatever the array text does to the lengths.
        const auto rect = d.add<SvgRect>("rect", {{"stroke-dashoffset", "3"}, {"stroke-dasharray", c.text}});
        const auto dash = d.styleOf(*rect).getDash();
        ASSERT_TRUE(dash) << c.text;  // the offset made one in every case
        EXPECT_EQ(dash->offset, 3) << c.text;
        EXPECT_EQ(dash->lengths, c.lengths) << c.text;
    }
    // Without an offset first, an unusable array leaves no dash at all.
    SvgDocument d;
    // One negative entry rejects the whole array. The valid 5 is not kept, and no empty dash is
    // created.
    const auto rect = d.add<SvgRect>("rect", {{"stroke-dasharray", "5 -1"}});
    EXPECT_FALSE(d.styleOf(*rect).getDash());
}

TEST(SvgObjectStyle, Paints) {
    struct Case {
        const char* text;
        ColorRGBA fill;  // UNSET_COLOR: no fill of its own
        bool none;
    };
    // There are three outcomes: a solid colour, an explicit "none", and no fill of the element's
    // own. The last group holds forms that this reader does not take, such as four hex digits,
    // rgb() and currentColor.
    const std::vector<Case> cases = {
        {"red", ColorRGBA(1, 0, 0, 1), false}, {" RED ", ColorRGBA(1, 0, 0, 1), false},
        {"", ColorRGBA(0, 0, 0, 1), false},    {"#00ff00", ColorRGBA(0, 1, 0, 1), false},
        {"none", UNSET_COLOR, true},           {"#abcd", UNSET_COLOR, false},
        {"nocolour", UNSET_COLOR, false},      {"rgb(1,2,3)", UNSET_COLOR, false},
        {"currentColor", UNSET_COLOR, false},  {"url(#missing)", UNSET_COLOR, false},
    };
    for (const auto& c : cases) {
        SvgDocument d;
        const auto rect = d.add<SvgRect>("rect", {{"fill", c.text}});
        // Needed for the url row, because references are looked up at the end of the build.
        // Without it the missing id would not have been searched for at all.
        d.finish();
        const auto own = d.graph->getStyleRef(rect->getGraphicElement());
        // The element may have no Style at all when its text was rejected, so the reference is
        // tested before use.
        const auto paint = own ? own->getFillPattern() : nullptr;
        if (c.none) {
            ASSERT_TRUE(paint) << c.text;
            // "none" is stored as a pattern object of its own type. A null pattern would look the
            // same as a fill that was not given.
            EXPECT_TRUE(std::dynamic_pointer_cast<Style::NonePattern>(paint)) << c.text;
        } else if (c.fill == UNSET_COLOR) {
            EXPECT_FALSE(paint) << c.text;
        } else {
            ASSERT_TRUE(paint) << c.text;
            EXPECT_EQ(paint->getColor(), c.fill) << c.text;
        }
    }
}

TEST(SvgObjectStyle, PropertiesWithoutAnElementOrGraphDoNothing) {
    SvgDocument d;
    // This object has no graphic element, so there is nowhere to store a style or a transform. The
    // setters must notice that and return.
    const auto style = d.add<SvgStyle>("style", {{"stroke-width", "2"}, {"fill", "red"}, {"transform", "scale(2)"}});
    EXPECT_FALSE(style->getGraphicElement());
    const auto loose = SvgRect::create(nullptr);
    // Without a scene graph there is no place for the fill, whereas "user-data" is stored in the
    // element itself and so is kept even here.
    d.setters.setAttribute(loose.get(), "fill", "red");
    d.setters.setAttribute(loose.get(), "user-data", "kept");
    EXPECT_EQ(loose->getGraphicElement()->userData, "kept");
    EXPECT_FALSE(loose->getSceneGraph());
}

TEST(SvgObjectStyle, FontSizeMustBePositiveAndFinite) {
    // "x" is read as 0 and fails with the zero, while "1e400" is beyond the range of a double. A
    // rejected size leaves the value unset rather than replacing it with a default.
    for (const char* text : {"0", "-3", "1e400", "x"}) {
        SvgDocument d;
        const auto rect = d.add<SvgRect>("rect", {{"font-size", text}});
        EXPECT_EQ(d.styleOf(*rect).getFontSize(), UNSET_VALUE) << text;
    }
}

// ---- names ----

TEST(SvgObjectNames, ClassesIdsAndTags) {
    SvgDocument d;
    const auto rect = d.add<SvgRect>("rect", {{"class", "a  b"}, {"id", "x"}});
    std::vector<std::string> names;
    d.graph->getClassNames(rect->getGraphicElement(), names);
    // The text is split at every single space, not at runs of spaces. Two spaces in a row
    // therefore produce an empty name, which shows up as a bare dot.
    EXPECT_EQ(names, (std::vector<std::string>{".a", ".", ".b"}));
    EXPECT_EQ(d.graph->getTagName(rect->getGraphicElement()), "rect");
    EXPECT_EQ(rect->getIdName(), "#x");
    const auto stop = d.add<SvgColorStop>("stop", {{"id", "s"}, {"class", "c"}});
    EXPECT_EQ(stop->getIdName(), "#s");
    // The stop keeps its id for lookups among the objects, but the scene graph knows nothing under
    // that name.
    EXPECT_EQ(d.graph->getElementById("#s"), nullptr);
}

// ---- containers ----

TEST(SvgContainers, DefsAreInTheGraphButNotDrawn) {
    SvgDocument d;
    const auto defs = d.add<SvgDefs>("defs", {});
    const auto group = d.add<SvgGroup>("g", {{"id", "a"}}, defs);
    const auto hidden = d.add<SvgRect>("rect", {{"width", "10"}, {"height", "10"}, {"fill", "red"}}, group);
    const auto outer = d.add<SvgGroup>("g", {});
    // A second defs, this time inside a visible group, checks that hidden content is left out at
    // any depth and not just directly below the root.
    const auto innerDefs = d.add<SvgDefs>("defs", {}, outer);
    d.add<SvgRect>("rect", {{"width", "10"}, {"height", "10"}, {"fill", "red"}}, innerDefs);
    const auto empty = d.add<SvgGroup>("g", {});
    d.finish();
    EXPECT_EQ(d.graph->getElementById("#a"), group->getGraphicElement());
    ElementList below;
    // The last argument asks for all levels, so the rect inside the group is listed too, after its
    // parent. Starting at the defs element itself still shows its content.
    d.graph->getChildren(defs->getGraphicElement(), below, true);
    EXPECT_EQ(below, (ElementList{group->getGraphicElement(), hidden->getGraphicElement()}));
    ElementList reached;
    d.graph->getChildren(d.graph->getRootElement(), reached, true);
    // Neither defs element is reached from the root, nor is anything below them. The id lookup
    // above works all the same, so shared content can be named without being drawn.
    EXPECT_EQ(reached, (ElementList{outer->getGraphicElement(), empty->getGraphicElement()}));
    Canvas c(20, 20);
    d.graph->draw(c.ctx);
    // Either red rect would ink 100 pixels if it were drawn, so zero covers both.
    EXPECT_EQ(c.inkedPixels(), 0);
}

// ---- the root ----

TEST(SvgRoot, DocumentSize) {
    // At 90 units to the inch a point is 1.25 units, so 12pt gives 15. A percentage has nothing to
    // refer to at the top level and gives 0. A negative size is passed on as it is.
    const std::vector<std::pair<const char*, double>> cases = {
        {"10cm", 354.3307}, {"1in", 90}, {"12pt", 15}, {"2pc", 30}, {"100", 100}, {"100px", 100},
        {"50%", 0},         {"3em", 0},  {"-5", -5},   {"auto", 0}, {"", 0},
    };
    for (const auto& [text, expected] : cases) {
        SvgDocument d;
        d.finish({{"width", text}, {"height", text}});
        // The tolerance is tight enough to pin the factor for centimetres. Computing 10 / 2.54 *
        // 90 gives about 354.330709, which is some 0.000009 away from the expected value and would
        // fail.
        EXPECT_NEAR(d.root->getBounds().width, expected, 1e-9) << text;
        EXPECT_NEAR(d.root->getBounds().height, expected, 1e-9) << text;
        EXPECT_EQ(d.root->getBounds().x, 0);
    }
}

TEST(SvgRoot, ViewBoxIsStoredOnly) {
    const std::vector<std::pair<const char*, Rectangle>> cases = {
        {"0 0 1000 500", {0, 0, 1000, 500}}, {"0,0,10,10", {0, 0, 0, 0}}, {"10 10 5 5", {0, 0, 0, 0}},
        {"-1 0 10 10", {0, 0, 0, 0}},        {"1 2 3", {0, 0, 0, 0}},     {"2 2 4 6", {2, 2, 2, 4}},
    };
    for (const auto& [text, expected] : cases) {
        SvgDocument d;
        d.finish({{"width", "100"}, {"height", "50"}, {"viewBox", text}});
        EXPECT_EQ(d.root->getViewBox(), expected) << text;
        // Whatever the viewBox text yields, the bounds still come from width and height alone.
        EXPECT_EQ(d.root->getBounds(), Rectangle(0, 0, 100, 50)) << text;
    }
}

TEST(SvgRoot, InitialStyleHasNoStroke) {
    SvgDocument d;
    const Style s = d.styleOf(*d.root);
    // The document starts with a black fill but no stroke, so shapes without attributes are filled
    // and not outlined.
    EXPECT_FALSE(s.getStrokePattern());
    EXPECT_EQ(fillColour(s), ColorRGBA(0, 0, 0, 1));
    EXPECT_EQ(s.getFontFamily(), "arial");
    EXPECT_EQ(s.getFontSize(), 11);
    // The second argument decides whether the root gets the initial style. With false the element
    // has no Style at all, as a nested root needs.
    const auto bare = SvgRoot::create(SceneGraph::create(), false);
    EXPECT_FALSE(bare->getSceneGraph()->getStyleRef(bare->getGraphicElement()));
}

TEST(SvgRoot, RequestsWaitForPostBuild) {
    SvgDocument d;
    // The element comes before the paint it names.
    const auto rect = d.add<SvgRect>("rect", {{"fill", "url(#p)"}, {"stroke", "url(#p)"}});
    const auto paint = SolidPaint::create(d.root);
    d.apply(*paint, {{"id", "p"}});
    // Makes the paint known to the root, which is what lets an id be resolved to it. It is not
    // added as a child, because a paint is not drawn.
    d.root->subObjectCreated(paint, "pattern");
    EXPECT_FALSE(d.graph->getStyleRef(rect->getGraphicElement()));
    EXPECT_EQ(paint->made, 0);
    d.finish();
    // One pattern for the fill and one for the stroke: each request asks the paint object anew,
    // and no pattern is shared between them.
    EXPECT_EQ(paint->made, 2);
    EXPECT_EQ(fillColour(d.styleOf(*rect)), ColorRGBA(0, 1, 0, 1));
    EXPECT_EQ(strokeColour(d.styleOf(*rect)), ColorRGBA(0, 1, 0, 1));
    // After the build a request is answered before the setter returns.
    const auto late = d.add<SvgRect>("rect", {{"fill", "url(#p)"}});
    // The count goes from 2 to 3 without another finish(), so nothing is left waiting in a queue
    // that no later step would empty.
    EXPECT_EQ(paint->made, 3);
    EXPECT_EQ(fillColour(d.styleOf(*late)), ColorRGBA(0, 1, 0, 1));
}

TEST(SvgRoot, DuplicateMissingAndNonPaintIds) {
    SvgDocument d;
    const auto first = SolidPaint::create(d.root);
    d.apply(*first, {{"id", "p"}});
    d.root->subObjectCreated(first, "pattern");
    const auto second = SolidPaint::create(d.root);
    d.apply(*second, {{"id", "p"}});
    d.root->subObjectCreated(second, "pattern");
    const auto target = d.add<SvgRect>("rect", {{"id", "r"}, {"fill", "blue"}});
    const auto a = d.add<SvgRect>("rect", {{"fill", "url(#p)"}});
    const auto b = d.add<SvgRect>("rect", {{"fill", "blue"}, {"stroke", "url(#missing)"}});
    // The blue fill comes first so that there is something to lose. "url(#r)" names a rect, which
    // makes no paint, and "url(p)" lacks the hash sign. Both must leave the blue in place.
    const auto c = d.add<SvgRect>("rect", {{"fill", "blue"}, {"fill", "url(#r)"}, {"fill", "url(p)"}});
    d.finish();
    EXPECT_EQ(first->made, 1);
    // With two objects under one id the first to be announced answers, and the second is not asked
    // at all.
    EXPECT_EQ(second->made, 0);
    EXPECT_EQ(fillColour(d.styleOf(*a)), ColorRGBA(0, 1, 0, 1));
    EXPECT_FALSE(d.styleOf(*b).getStrokePattern());
    EXPECT_EQ(fillColour(d.styleOf(*c)), ColorRGBA(0, 0, 1, 1));
    // Two paints and four rects. The second paint is kept in the list despite its duplicate id,
    // and the root does not count itself.
    EXPECT_EQ(d.root->getObjects().size(), 6u);
}

TEST(SvgRoot, AUrlPaintOnTheTopElementIsQueuedOnTheRootItself) {
    SvgDocument d;
    const auto paint = SolidPaint::create(d.root);
    d.apply(*paint, {{"id", "p"}});
    d.root->subObjectCreated(paint, "pattern");
    // The top element's attributes arrive last, together with the end of the build. The root
    // therefore has to handle a request for itself just as it handles those of its children.
    d.finish({{"fill", "url(#p)"}, {"id", "top"}});
    EXPECT_EQ(fillColour(d.styleOf(*d.root)), ColorRGBA(0, 1, 0, 1));
    // A url naming the root itself finds an object that makes no paint: the fill stays.
    d.apply(*d.root, {{"fill", "url(#top)"}});
    EXPECT_EQ(fillColour(d.styleOf(*d.root)), ColorRGBA(0, 1, 0, 1));
}

TEST(SvgRoot, ObjectsLiveAsLongAsTheRoot) {
    std::weak_ptr<SvgObject> rect;
    std::weak_ptr<SvgObject> root;
    {
        SvgDocument d;
        // The rect names itself as its paint, and further down the root names the rect. Both are
        // likely places for owning pointers to form a cycle, which would keep the objects alive
        // after the document is gone.
        rect = d.add<SvgRect>("rect", {{"fill", "url(#self)"}, {"id", "self"}});
        d.finish({{"fill", "url(#self)"}});
        root = d.root;
        // The test holds just a weak pointer, so it must be the document that keeps the rect alive
        // at this point.
        EXPECT_FALSE(rect.expired());
    }
    EXPECT_TRUE(rect.expired());
    // Checked apart from the rect, since an object that owned its root would keep the root alive
    // even if the test's own pointers were gone.
    EXPECT_TRUE(root.expired());
}

TEST(SvgRoot, NestedSvgIsAPlainContainer) {
    SvgDocument d;
    // False leaves out the initial style, so the nested element does not reset the values it would
    // inherit from the outer document.
    const auto nested = SvgRoot::create(std::static_pointer_cast<SvgObject>(d.root), false);
    d.apply(*nested, {{"width", "500"}});
    d.root->subObjectCreated(nested, "svg");
    // Announcing the object records it, and adding it places it in the tree. Both steps are needed
    // for its children to be drawn.
    d.root->add(nested);
    d.add<SvgRect>("rect", {{"width", "4"}, {"height", "4"}}, nested);
    d.finish({{"width", "20"}, {"height", "20"}});
    EXPECT_EQ(d.root->getBounds().width, 20);
    EXPECT_EQ(nested->getBounds().width, 500);
    // The root of a nested svg is the outermost one, not itself, so ids and requests are handled
    // in one place for the whole document.
    EXPECT_EQ(nested->getRoot(), d.root);
    Canvas c(20, 20);
    d.graph->draw(c.ctx);
    // 4 x 4 pixels, filled with the black inherited from the outer root. The nested width of 500
    // neither scales nor moves them.
    EXPECT_EQ(c.inkedPixels(), 16);
}

// ---- stops ----

TEST(SvgColorStop, OffsetsOpacitiesAndColours) {
    // A bare number above 1 counts as a percentage, so "50" gives 0.5 while "1" stays 1. The
    // result is kept between 0 and 1: "250" ends at 1 and "-1" at 0.
    const std::vector<std::pair<const char*, double>> offsets = {
        {"0.5", 0.5}, {"50%", 0.5}, {"50", 0.5},      {"1", 1}, {"-1", 0}, {"100%", 1},
        {"1%", 0.01}, {"250", 1},   {" 0.25 ", 0.25}, {"x", 0}, {"", 0},
    };
    for (const auto& [text, expected] : offsets) {
        const auto stop = SvgColorStop::create(nullptr);
        // Calls the overload directly, without the attribute table, and on a stop without a root.
        // Reading the offset must need neither.
        stop->set(std::string(text), SvgColorStop::Offset_tag());
        EXPECT_DOUBLE_EQ(stop->getOffset(), expected) << text;
    }
    // Opacity follows another rule than the offset: "50" is not read as a percentage but limited
    // to 1. Texts that cannot be read, "-1" among them, leave the default of 1.
    const std::vector<std::pair<const char*, double>> opacities = {
        {"0.5", 0.5}, {"50%", 0.5}, {"50", 1}, {"1", 1}, {"-1", 1}, {"x", 1}, {"0", 0},
    };
    for (const auto& [text, expected] : opacities) {
        const auto stop = SvgColorStop::create(nullptr);
        stop->set(std::string(text), SvgColorStop::Opacity_tag());
        EXPECT_DOUBLE_EQ(stop->getColor().alpha(), expected) << text;
    }
    SvgDocument d;
    // Colour and opacity combine in either order; unreadable colours keep the colour.
    const auto a = d.add<SvgColorStop>("stop", {{"stop-opacity", "0.3"}, {"stop-color", "#ff0000"}});
    const auto b = d.add<SvgColorStop>("stop", {{"stop-color", "#ff0000"}, {"stop-opacity", "0.3"}});
    // The three texts after the red are a reference, a keyword and a colour with too few digits.
    // None of them is a usable stop colour, so the red has to survive all three.
    const auto c = d.add<SvgColorStop>(
        "stop", {{"stop-color", "#ff0000"}, {"stop-color", "url(#x)"}, {"stop-color", "none"}, {"stop-color", "#12"}});
    // The empty text is not treated as unreadable: it is read as black and replaces the red. The
    // opacity of 0.4 is kept apart from the colour and survives the change.
    const auto e =
        d.add<SvgColorStop>("stop", {{"stop-color", "#ff0000"}, {"stop-opacity", "0.4"}, {"stop-color", ""}});
    const auto plain = d.add<SvgColorStop>("stop", {});
    EXPECT_EQ(a->getColor(), ColorRGBA(1, 0, 0, 0.3));
    EXPECT_EQ(b->getColor(), ColorRGBA(1, 0, 0, 0.3));
    EXPECT_EQ(c->getColor(), ColorRGBA(1, 0, 0, 1));
    EXPECT_EQ(e->getColor(), ColorRGBA(0, 0, 0, 0.4));
    EXPECT_EQ(plain->getColor(), ColorRGBA(0, 0, 0, 1));
    EXPECT_EQ(plain->getOffset(), 0);
}

// ---- points ----

TEST(SvgPolyline, PointsToPathInstructions) {
    struct Case {
        std::list<double> points;
        bool closed;
        PathInstructions expected;
    };
    // A single number gives a move with 0 for the missing y, while the line list keeps the lone 5.
    // An empty list gives no instructions at all, not even the closing one when closed is true.
    const std::vector<Case> cases = {
        {{10, 10, 20, 20, 30, 10}, false, {{{10, 10}, MOVETO_ABS}, {{10, 10, 20, 20, 30, 10}, LINETO_ABS}}},
        {{10, 10, 20, 20, 30, 10},
         true,
         {{{10, 10}, MOVETO_ABS}, {{10, 10, 20, 20, 30, 10}, LINETO_ABS}, {{}, CLOSEPATH}}},
        {{5}, false, {{{5, 0}, MOVETO_ABS}, {{5}, LINETO_ABS}}},
        {{}, true, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(pointsToInstructions(c.points, c.closed), c.expected);
    SvgDocument d;
    // An empty or unreadable list leaves the points that are already there. They are not cleared,
    // so the first value still counts.
    const auto line = d.add<SvgPolyline>("polyline", {{"points", "1 2 3 4"}, {"points", ""}, {"points", "no"}});
    EXPECT_EQ(pathOf(line)->instructions, (PathInstructions{{{1, 2}, MOVETO_ABS}, {{1, 2, 3, 4}, LINETO_ABS}}));
    const auto empty = d.add<SvgPolygon>("polygon", {{"points", ""}});
    EXPECT_TRUE(pathOf(empty)->instructions.empty());
}

// ---- drawn shapes ----

struct Drawn {
    SvgDocument d;
    Canvas canvas{60, 60};
    void draw() {
        // The document gets the size of the canvas. Shapes have to be added before draw() is
        // called, because this call also ends the build.
        d.finish({{"width", "60"}, {"height", "60"}});
        d.graph->draw(canvas.ctx);
    }
};

TEST(SvgShapesDrawn, RectCircleEllipseLinePathAndText) {
    Drawn s;
    s.d.add<SvgRect>("rect", {{"x", "2"}, {"y", "2"}, {"width", "10"}, {"height", "5"}, {"fill", "red"}});
    s.d.add<SvgCircle>("circle", {{"cx", "30"}, {"cy", "10"}, {"r", "5"}, {"fill", "#00f"}});
    s.d.add<SvgEllipse>("ellipse", {{"cx", "50"}, {"cy", "10"}, {"rx", "8"}, {"ry", "3"}, {"fill", "lime"}});
    // The half in y centres the stroke on pixel row 30. At a whole number it would straddle two
    // rows and give each half the colour. The 100% is resolved against the clip width of 60.
    s.d.add<SvgLine>("line", {{"x1", "0"}, {"y1", "30.5"}, {"x2", "100%"}, {"y2", "30.5"}, {"stroke", "red"}});
    s.d.add<SvgPath>("path", {{"d", "M 40 40 h 10 v 10 h -10 z"}, {"fill", "blue"}});
    s.d.add<SvgPolygon>("polygon", {{"points", "2,40 12,40 12,50 2,50"}, {"fill", "lime"}});
    // The y is that of the baseline, so the letters stand above 55. No fill is given, and the ink
    // comes from the document's black.
    s.d.add<SvgText>("text", {{"x", "20"}, {"y", "55"}, {"font-size", "12"}}, nullptr, "Hg");
    s.draw();
    const auto& c = s.canvas;
    EXPECT_EQ(c.at(3, 3), tarsel::glint::testing::RED);
    // The rect spans x 2 to 12 and y 2 to 7, so this is its last covered pixel at the lower right.
    EXPECT_EQ(c.at(11, 6), tarsel::glint::testing::RED);
    EXPECT_EQ(c.at(12, 8).a, 0);
    EXPECT_EQ(c.at(30, 10), tarsel::glint::testing::BLUE);
    EXPECT_EQ(c.at(33, 10), tarsel::glint::testing::BLUE);
    // The circle ends at y = 10 + 5 = 15, so row 16 must be empty.
    EXPECT_EQ(c.at(30, 16).a, 0);
    EXPECT_EQ(c.at(50, 10), tarsel::glint::testing::GREEN);
    EXPECT_EQ(c.at(44, 10), tarsel::glint::testing::GREEN);  // radius x 8
    EXPECT_EQ(c.at(50, 14).a, 0);                            // radius y 3
    EXPECT_EQ(c.at(59, 30).r, 255);                          // the line reaches the clip's right edge
    EXPECT_EQ(c.at(45, 45), tarsel::glint::testing::BLUE);
    EXPECT_EQ(c.at(7, 45), tarsel::glint::testing::GREEN);
    // The text draws black ink (the document's fill) somewhere below its baseline's top.
    int ink = 0;
    // The window holds nothing but the text: the polygon ends at x = 12 and the path starts at x =
    // 40. The limit of 10 pixels is low because the shape of the letters depends on the fonts
    // installed.
    for (int y = 42; y < 60; ++y)
        for (int x = 20; x < 40; ++x) ink += c.at(x, y).a > 0;
    EXPECT_GT(ink, 10);
}

TEST(SvgShapesDrawn, PercentRadii) {
    // A circle of r 50% in a 200x100 clip: 0.5 * sqrt(200^2 + 100^2) / sqrt(2).
    Canvas c(200, 100);
    const auto arc = Arc::create();
    // Leaves radiusY unset, so the arc is a circle and its percentage refers to the diagonal. The
    // length sqrt(50000) is about 223.61, divided by sqrt(2) it is 158.11, and half of that gives
    // a radius of about 79.06.
    arc->radiusX = Unit(50, Unit::PERCENT);
    arc->buildPath(c.ctx);
    const Rectangle circle = c.ctx->pathExtents();
    // cairo's extents of an arc are those of its curves: close to the circle, not exact.
    EXPECT_NEAR(circle.width / 2, 0.5 * std::sqrt(200.0 * 200 + 100 * 100) / std::sqrt(2.0), 0.01);
    // A new context keeps the circle's path out of the second measurement.
    Canvas second(200, 100);
    // With both radii given, each percentage refers to its own side: 50% of 200 is a radius of
    // 100, and 50% of 100 is a radius of 50. The extents are twice that.
    arc->radiusY = Unit(50, Unit::PERCENT);
    arc->buildPath(second.ctx);
    const Rectangle ellipse = second.ctx->pathExtents();
    EXPECT_NEAR(ellipse.width, 200, 0.01);
    EXPECT_NEAR(ellipse.height, 100, 0.01);
}

TEST(SvgShapesDrawn, ZeroRadiiDrawNothingAndLeaveTheContextUsable) {
    // Zero, negative, empty and out-of-range texts must all end in a circle that is not drawn.
    for (const char* r : {"0", "-5", "", "1e400"}) {
        Drawn s;
        s.d.add<SvgCircle>("circle", {{"cx", "10"}, {"cy", "10"}, {"r", r}, {"fill", "red"}, {"stroke", "red"}});
        // Here one radius is zero and the other is not. Scaling a cairo context by zero on either
        // axis puts it in an error state, after which it draws nothing more.
        s.d.add<SvgEllipse>("ellipse", {{"cx", "10"}, {"cy", "10"}, {"rx", "5"}, {"ry", "0"}, {"fill", "red"}});
        s.d.add<SvgEllipse>("ellipse", {{"cx", "10"}, {"cy", "10"}, {"rx", "0"}, {"ry", "5"}, {"fill", "red"}});
        s.d.add<SvgRect>("rect", {{"x", "40"}, {"y", "40"}, {"width", "5"}, {"height", "5"}, {"fill", "blue"}});
        s.draw();
        EXPECT_EQ(s.canvas.at(10, 10).a, 0) << r;
        // This rect is drawn after the empty shapes, so its blue shows that none of them left the
        // context in an error state.
        EXPECT_EQ(s.canvas.at(42, 42), tarsel::glint::testing::BLUE) << r;
    }
}

TEST(SvgShapesDrawn, AnEllipseWithoutRyIsACircleUntilRyComes) {
    SvgDocument d;
    const auto e = d.add<SvgEllipse>("ellipse", {{"rx", "10"}});
    Canvas circle(100, 100);
    arcOf(e)->buildPath(circle.ctx);
    // Height 20 from "rx" alone: the one radius of 10 is used for both directions.
    EXPECT_NEAR(circle.ctx->pathExtents().height, 20, 0.01);
    Canvas ellipse(100, 100);
    // Setting "ry" on the same object afterwards must still take effect, so the circle is decided
    // when the path is built and not when "rx" is read.
    d.apply(*e, {{"ry", "5"}});
    arcOf(e)->buildPath(ellipse.ctx);
    EXPECT_NEAR(ellipse.ctx->pathExtents().height, 10, 0.01);
}

TEST(SvgShapes, ArcCloneIsIndependent) {
    const auto arc = Arc::create();
    arc->centerX = Unit(1, Unit::PIXEL);
    arc->radiusX = Unit(4, Unit::PIXEL);
    arc->userData = "u";
    const auto copy = std::dynamic_pointer_cast<Arc>(arc->clone());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->centerX, arc->centerX);
    EXPECT_EQ(copy->userData, "u");
    EXPECT_EQ(copy->toString(), "Arc");
    // A copied element must refer to itself. If the self reference were copied along with the
    // other fields, the clone would hand out the original.
    EXPECT_EQ(copy->getSelf(), copy);
    copy->radiusX = Unit(9, Unit::PIXEL);
    // Changing the clone's radius must not reach the original, so the fields are held by value and
    // not shared.
    EXPECT_EQ(arc->radiusX, Unit(4, Unit::PIXEL));
    const auto compound = Compound::create();
    compound->userData = "group";
    // The user data belongs to elements in general, so a group's clone has to carry it over just
    // as an arc's does.
    EXPECT_EQ(compound->clone()->userData, "group");
}

}  // namespace
