// ctest-label: subsystem-14
// Style sheets: the rules cut from a sheet, the elements each selector selects in a fixed
// document, and what applying sheets does to the elements' own Styles.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "tarsel/glint/svg/SelectorMatching.h"
#include "tarsel/glint/svg/StyleSheet.h"
#include "tarsel/glint/svg/SvgBasicShapes.h"
#include "tarsel/glint/svg/SvgRect.h"
#include "tarsel/glint/svg/SvgStyle.h"
#include "tarsel/glint/svg/testing/SvgDocument.h"

namespace {

using namespace tarsel::glint;
using namespace tarsel::glint::svg;
using namespace tarsel::glint::svg::graphicElements;
using tarsel::glint::svg::testing::SvgDocument;

TEST(StyleSheetRules, RulesCutFromSheets) {
    const std::vector<std::pair<std::string, StyleRules>> cases = {
        {"", {}},
        {"  /* only a comment */  ", {}},
        {"rect { fill: red } rect { fill: blue }", {{"rect ", " fill: red "}, {" rect ", " fill: blue "}}},
        {"/* rect { fill: red } */ circle { fill: blue }", {{" circle ", " fill: blue "}}},
        {"rect { fill: red } /* open", {{"rect ", " fill: red "}}},
        {"rect { fill: red", {}},
        {"a { b { fill: red } }", {{"a ", " b { fill: red "}}},
        {"x; rect { fill: red }", {{"x; rect ", " fill: red "}}},
        {"rect, circle { stroke: black }", {{"rect, circle ", " stroke: black "}}},
        {"g\n.x{}", {{"g\n.x", ""}}},
        {"{a}{b}", {{"{a}", "b"}}},
        {"r/**/ect{fill:red}/* a */ /* b */g{}", {{"rect", "fill:red"}, {" g", ""}}},
        {"\n\t rect {fill:red} \n", {{"rect ", "fill:red"}}},
        {"}{", {}},
    };
    for (const auto& [sheet, expected] : cases) {
        // Each sheet gets an empty list, so the comparison sees the rules of that sheet alone.
        StyleRules rules;
        parseStyleSheet(sheet, rules);
        EXPECT_EQ(rules, expected) << '"' << sheet << '"';
    }
}

/// <svg><g id="outer" class="a"><rect id="r1" class="x"/><g id="inner"><rect id="r2" class="x Y"/>
/// <circle id="c1"/></g></g><circle id="c2"/><text id="t"/><defs><rect id="hidden"/></defs></svg>
struct Sample {
    SvgDocument d;
    std::map<std::string, Element> byName;
    // Keyed by address, which stays valid because the document and byName hold the elements for
    // the life of the Sample.
    std::map<const IDrawable*, std::string> names;

    Sample() {
        // Parents have to be added before their children, and the order of these calls is the
        // document order in which the tests expect their results.
        const auto outer = put<SvgGroup>("g", "outer", "a", nullptr);
        put<SvgRect>("rect", "r1", "x", outer);
        const auto inner = put<SvgGroup>("g", "inner", "", outer);
        put<SvgRect>("rect", "r2", "x Y", inner);
        put<SvgCircle>("circle", "c1", "", inner);
        put<SvgCircle>("circle", "c2", "", nullptr);
        put<SvgText>("text", "t", "", nullptr);
        const auto defs = put<SvgDefs>("defs", "defs", "", nullptr);
        put<SvgRect>("rect", "hidden", "", defs);
        d.finish();
        // The root is not added through put, so it gets its name here; otherwise select would
        // report it as "?".
        names[d.root->getGraphicElement().get()] = "svg";
    }

    template <class T>
    std::shared_ptr<T> put(const std::string& tag, const std::string& id, const std::string& classes,
                           const std::shared_ptr<SvgObject>& parent) {
        tarsel::glint::svg::testing::Attributes attributes{{"id", id}};
        // An element without classes gets no class attribute at all, rather than an empty one.
        if (!classes.empty()) attributes.emplace_back("class", classes);
        auto object = d.add<T>(tag, attributes, parent);
        byName[id] = object->getGraphicElement();
        names[object->getGraphicElement().get()] = id;
        return object;
    }

    std::vector<std::string> select(const std::string& group) {
        ElementList found;
        selectByGroup(group, d.graph, found);
        std::vector<std::string> out;
        // Order and repeats are kept as found. Checking with count first keeps the lookup from
        // adding an empty name for an unknown element.
        for (const auto& e : found) out.push_back(names.count(e.get()) ? names[e.get()] : "?");
        return out;
    }
};

// Results are lists, not sets: an element comes up once for every ancestor that leads to it. In "g
// rect" r2 appears twice, below outer and again below inner.
TEST(StyleSheetSelectors, WhatEachSelectorSelects) {
    // The defs element separates the two ways of searching. The first selector of a group looks
    // through all elements, so #hidden is found, while a search downwards from svg does not reach
    // it.
    Sample s;
    using V = std::vector<std::string>;
    // Case counts for the first selector but not for those after it: RECT selects nothing, g RECT
    // does. The signs +, ~ and >> act like a blank, meaning any depth below. A > restricts the
    // search to direct children and needs a blank before it but none after. Groups are split at
    // commas, and empty ones are skipped.
    const std::vector<std::pair<std::string, V>> cases = {
        {"rect", {"r1", "r2", "hidden"}},
        {"RECT", {}},
        {"g RECT", {"r1", "r2", "r2"}},  // below outer, and below inner again
        {"*", {"svg", "outer", "r1", "inner", "r2", "c1", "c2", "t", "defs", "hidden"}},
        {"g > *", {"r1", "inner", "r2", "c1", "r2", "c1"}},
        {"#r1", {"r1"}},
        {"#missing", {}},
        {"g #R2", {"r2", "r2"}},
        {"#hidden", {"hidden"}},
        {"svg #hidden", {}},
        {".x", {"r1", "r2"}},
        {".y", {}},
        {"g .y", {"r2", "r2"}},
        {"rect.x", {}},
        {"rect#r1", {}},
        {"g rect, circle", {"r1", "r2", "r2", "c1", "c2"}},
        {"circle,,text", {"c1", "c2", "t"}},
        {", text", {"t"}},
        {"text ,", {"t"}},
        {"g + circle", {"c1", "c1"}},
        {"g ~ circle", {"c1", "c1"}},
        {"g >> circle", {"c1", "c1"}},
        {"g>circle", {}},
        {"g> circle", {}},
        {"g >circle", {"c1"}},
        {"#outer > circle", {}},
        {"#inner > circle", {"c1"}},
        {"g >", {"outer", "inner"}},
        {"g\tcircle", {"outer", "inner", "c1", "c2"}},
        {"g\ncircle", {"outer", "inner", "c1", "c2"}},
        {"svg g text", {"outer", "inner", "t"}},
        {"#outer > #inner > circle", {"inner"}},
        {"*x", {}},
        {"", {}},
        {"   ", {}},
    };
    // Selecting does not change the document, so a single Sample serves all cases.
    for (const auto& [selector, expected] : cases) EXPECT_EQ(s.select(selector), expected) << '"' << selector << '"';
}

// An element without a Style and a Style without a fill both give UNSET_COLOR; a test that has to
// tell them apart must ask getStyleRef itself.
ColorRGBA fillOf(const SvgDocument& d, const Element& e) {
    const auto s = d.graph->getStyleRef(e);
    return s && s->getFillPattern() ? s->getFillPattern()->getColor() : UNSET_COLOR;
}

ColorRGBA strokeOf(const SvgDocument& d, const Element& e) {
    const auto s = d.graph->getStyleRef(e);
    return s && s->getStrokePattern() ? s->getStrokePattern()->getColor() : UNSET_COLOR;
}

TEST(StyleSheetApplied, FirstValueWinsAndOwnAttributesStay) {
    // The three rectangles differ in what they set themselves: a fill, nothing, and a stroke. What
    // an element sets itself comes before any sheet.
    SvgDocument d;
    const auto own = d.add<SvgRect>("rect", {{"fill", "lime"}});
    const auto plain = d.add<SvgRect>("rect", {});
    const auto styled = d.add<SvgRect>("rect", {{"stroke", "white"}});
    // Two style elements, the first wins where both set a property; an unset property is
    // filled by the second.
    d.add<SvgStyle>("style", {}, nullptr, "rect { fill: red } rect { fill: blue; stroke: black }");
    d.add<SvgStyle>("style", {}, nullptr, "/* later */ rect { fill: yellow; stroke-width: 3 }");
    // The sheets take effect here, once all elements are in the document.
    d.finish();
    EXPECT_EQ(fillOf(d, own->getGraphicElement()), ColorRGBA(0, 1, 0, 1));
    // The own fill does not shut out the rules; the stroke was unset, so the first sheet's black
    // fills it.
    EXPECT_EQ(strokeOf(d, own->getGraphicElement()), ColorRGBA(0, 0, 0, 1));
    // Red comes from the first rule of the first sheet. The blue of the rule after it and the
    // yellow of the second sheet both find the fill already set.
    EXPECT_EQ(fillOf(d, plain->getGraphicElement()), ColorRGBA(1, 0, 0, 1));
    EXPECT_EQ(strokeOf(d, styled->getGraphicElement()), ColorRGBA(1, 1, 1, 1));
    // The first sheet has no stroke width, so the second one supplies it.
    EXPECT_EQ(d.graph->getStyle(plain->getGraphicElement()).getStrokeWidth(), 3);
    // An xml-stylesheet file comes last: it only fills what is still unset.
    applyStyleSheet("rect { fill: white; font-size: 20 }", d.graph);
    EXPECT_EQ(fillOf(d, plain->getGraphicElement()), ColorRGBA(1, 0, 0, 1));
    EXPECT_EQ(d.graph->getStyle(plain->getGraphicElement()).getFontSize(), 20);
}

TEST(StyleSheetApplied, ElementsWithoutAStyleGetACopyOfTheRules) {
    SvgDocument d;
    const auto a = d.add<SvgCircle>("circle", {});
    const auto b = d.add<SvgCircle>("circle", {});
    d.finish();
    // A rule without declarations still gives each selected element a Style, though one with
    // nothing set.
    applyStyleSheet("circle { }", d.graph);
    ASSERT_TRUE(d.graph->getStyleRef(a->getGraphicElement()));
    // The elements now have a Style, so this sheet takes the other route and fills the unset
    // stroke in it.
    applyStyleSheet("circle { stroke: red }", d.graph);
    EXPECT_EQ(strokeOf(d, a->getGraphicElement()), ColorRGBA(1, 0, 0, 1));
    // Each element holds its own Style: changing one leaves the other.
    d.graph->getStyleRef(a->getGraphicElement())->setStrokeWidth(9);
    // If both circles shared the Style made from the rule, b would report the width 9 as well.
    EXPECT_NE(d.graph->getStyle(b->getGraphicElement()).getStrokeWidth(), 9);
}

TEST(StyleSheetApplied, NothingWithoutRulesOrGraph) {
    SvgDocument d;
    const auto rect = d.add<SvgRect>("rect", {});
    d.finish();
    // The last sheet does yield a rule, but its selector "x; rect" matches no element.
    for (const char* sheet : {"", "   ", "/* x */", "rect { fill: red", "x; rect { fill: red }"})
        applyStyleSheet(sheet, d.graph);
    // Not even an empty Style may be created when nothing was selected.
    EXPECT_FALSE(d.graph->getStyleRef(rect->getGraphicElement()));
    // A valid rule with no graph to apply it to must simply return.
    applyStyleSheet("rect { fill: red }", nullptr);
}

TEST(StyleSheetApplied, AStyleElementReachesElementsAfterIt) {
    SvgDocument d;
    const auto style = d.add<SvgStyle>("style", {{"stroke-width", "2"}}, nullptr, ".k { fill: blue }");
    const auto later = d.add<SvgRect>("rect", {{"class", "k"}});
    // Neither adding the style element nor the class attribute gives the rectangle a Style; that
    // waits for finish().
    EXPECT_FALSE(d.graph->getStyleRef(later->getGraphicElement()));
    d.finish();
    // Because the sheet is applied at the end, its place before the rectangle does not matter.
    EXPECT_EQ(fillOf(d, later->getGraphicElement()), ColorRGBA(0, 0, 1, 1));
    // The style element keeps its text after the rules have been applied.
    EXPECT_EQ(style->getText(), ".k { fill: blue }");
}

}  // namespace
