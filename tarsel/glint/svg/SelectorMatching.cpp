/*
 * Resolves selector text against a scene graph in narrowing steps: a group is cut into selectors,
 * a selector into pieces, and each piece goes to the simple or the combinator matcher. All steps
 * append to the caller's list and none clears it, so earlier contents stay.
 */
#include "tarsel/glint/svg/SelectorMatching.h"

#include "tarsel/glint/svg/ValueGrammars.h"
#include "tarsel/glint/svg/ValueSyntax.h"
#include "tarsel/glint/svg/graphicElements/SceneGraph.h"

namespace tarsel::glint::svg {

using graphicElements::ElementList;

void selectByGroup(const std::string& groupText, const SceneGraphPtr& sceneGraph, ElementList& elements) {
    if (groupText.empty()) return;
    const std::string_view text = detail::trimmed(groupText);
    grammar::Match m;
    std::size_t from = 0;
    for (; grammar::searchSelectorSeparator(text, from, m); from = m.whole.end)
        selectBySelector(std::string(text.substr(from, m.whole.begin - from)), sceneGraph, elements);
    // The loop handles only text that has a separator after it. For "rect,#a" it selects "rect",
    // and the remaining "#a" is selected here; without a comma the whole text is.
    if (from < text.size()) selectBySelector(std::string(text.substr(from)), sceneGraph, elements);
}

void selectBySelector(const std::string& selectorText, const SceneGraphPtr& sceneGraph, ElementList& elements) {
    grammar::Match m;
    for (std::size_t from = 0; grammar::searchSelectorPiece(selectorText, from, m); from = m.whole.end) {
        const std::string first(m.group[0].of(selectorText));
        const std::string second(m.group[2].of(selectorText));
        // Group 1 is the combinator and group 2 the second name, which is empty when the piece is
        // a single simple selector.
        if (second.empty())
            selectBySimpleSelector(first, sceneGraph, elements);
        else
            selectByCombinator(first, std::string(m.group[1].of(selectorText)), second, sceneGraph, elements);
    }
}

void selectByCombinator(const std::string& first, const std::string& combinator, const std::string& second,
                        const SceneGraphPtr& sceneGraph, ElementList& elements) {
    // The check for an empty name also protects the call of front() below.
    if (second.empty() || !sceneGraph) return;
    // A combinator of white space alone trims to an empty text and so means descendants.
    const bool descendants = detail::trimmed(combinator) != ">";
    ElementList parents;
    selectBySimpleSelector(first, sceneGraph, parents);
    // Parents may be nested in each other: with "g rect", a rect inside two nested g elements is
    // appended once for each.
    for (const auto& parent : parents) {
        switch (second.front()) {
            case '*': sceneGraph->getChildren(parent, elements, true); break;
            case '#': sceneGraph->getChildrenById(parent, second, elements, descendants); break;
            case '.': sceneGraph->getChildrenByClass(parent, second, elements, descendants); break;
            default: sceneGraph->getChildrenByTag(parent, second, elements, descendants); break;
        }
    }
}

void selectBySimpleSelector(const std::string& simple, const SceneGraphPtr& sceneGraph, ElementList& elements) {
    if (simple.empty() || !sceneGraph) return;
    if (simple == "*") {
        graphicElements::SceneGraph::selectElements(simple, sceneGraph, elements);
    } else if (simple.front() == '#') {
        // An id adds at most one element, and the name is passed with its "#" still in front.
        if (auto element = sceneGraph->getElementById(simple)) elements.push_back(std::move(element));
    } else if (simple.front() == '.') {
        sceneGraph->getElementsByClass(simple, elements);
    } else {
        sceneGraph->getElementsByTag(simple, elements);
    }
}

}  // namespace tarsel::glint::svg
