/*
 * Applies a style sheet to a scene graph in two steps: the text is parsed into rules of selector
 * and declarations, then each rule's declarations are read into a style that is given to the
 * selected elements. The steps can be called apart, so rules parsed once can serve several graphs.
 */
#include "tarsel/glint/svg/StyleSheet.h"

#include <algorithm>
#include <iostream>
#include <sstream>

#include "tarsel/glint/svg/SelectorMatching.h"
#include "tarsel/glint/svg/StyleDeclarations.h"
#include "tarsel/glint/svg/ValueGrammars.h"
#include "tarsel/glint/svg/ValueSyntax.h"
#include "tarsel/glint/svg/graphicElements/SceneGraph.h"

namespace tarsel::glint::svg {
namespace {

/// The text without its comments; a "/*" that is never closed stays.
std::string withoutComments(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    grammar::Match m;
    std::size_t from = 0;
    for (; grammar::searchComment(text, from, m); from = m.whole.end)
        out.append(text.substr(from, m.whole.begin - from));
    out.append(text.substr(from));
    return out;
}

}  // namespace

void applyStyleSheet(const std::string& text, const std::shared_ptr<graphicElements::SceneGraph>& sceneGraph) {
    StyleRules rules;
    parseStyleSheet(text, rules);
    applyStyleRules(rules, sceneGraph);
}

void parseStyleSheet(const std::string& text, StyleRules& rules) {
    if (text.empty()) return;
    // Comments go first, so that a brace inside one cannot be taken for part of a rule.
    const std::string sheet = withoutComments(detail::trimmed(text));
    grammar::Match m;
    for (std::size_t from = 0; grammar::searchStyleRule(sheet, from, m); from = m.whole.end)
        rules.push_back({std::string(m.group[0].of(sheet)), std::string(m.group[1].of(sheet))});
}

void applyStyleRules(const StyleRules& rules, const std::shared_ptr<graphicElements::SceneGraph>& sceneGraph) {
    if (!sceneGraph) return;
    // Each selector of a rule is matched against every element.
    const std::size_t elements = std::max<std::size_t>(1, sceneGraph->vertexCount());
    std::size_t visits = 0;
    for (const StyleRule& rule : rules) {
        // Two commas mean three selectors, so on a graph of 200 elements such a rule costs 600
        // visits.
        const std::size_t selectors =
            1 + static_cast<std::size_t>(std::count(rule.selector.begin(), rule.selector.end(), ','));
        // The cost is checked before any work, so a rule is applied whole or not at all. Reaching
        // the limit exactly is allowed. Rules applied before the stop keep their effect, and
        // cheaper ones after it are not tried.
        if (visits + selectors * elements > maximalSelectorVisits) {
            std::cerr << "svg: style rules would match selectors against elements more than " << maximalSelectorVisits
                      << " times: the rest of the rules are not applied\n";
            return;
        }
        visits += selectors * elements;
        // A new style for each rule keeps the declarations of one from reaching the elements of
        // the next.
        graphicElements::Style ruleStyle;
        std::istringstream in(rule.declarations);
        parseStyle(in, ruleStyle);
        graphicElements::ElementList selected;
        selectByGroup(rule.selector, sceneGraph, selected);
        for (const auto& element : selected) {
            if (const auto own = sceneGraph->getStyleRef(element))
                own->fillUnsetFrom(ruleStyle);
            else
                sceneGraph->setStyle(element, ruleStyle);
        }
    }
}

}  // namespace tarsel::glint::svg
