#include "tarsel/glint/svg/StyleSheet.h"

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
    const std::string sheet = withoutComments(detail::trimmed(text));
    grammar::Match m;
    for (std::size_t from = 0; grammar::searchStyleRule(sheet, from, m); from = m.whole.end)
        rules.push_back({std::string(m.group[0].of(sheet)), std::string(m.group[1].of(sheet))});
}

void applyStyleRules(const StyleRules& rules, const std::shared_ptr<graphicElements::SceneGraph>& sceneGraph) {
    if (!sceneGraph) return;
    for (const StyleRule& rule : rules) {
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
