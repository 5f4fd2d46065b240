// CSS style sheets of SVG documents (the text of `style` elements and of an xml-stylesheet
// file). A sheet is applied once, after the document is read: each rule completes the own
// Style of every element its selector selects, so a property an element already has is never
// replaced. There is no specificity: the first value that reaches an element wins.
#pragma once

#include <cstddef>
#include <list>
#include <memory>
#include <string>

namespace tarsel::glint::svg {

namespace graphicElements {
class SceneGraph;
}

struct StyleRule {
    /// As cut from the sheet (it may start with white space); trimmed when it is matched.
    std::string selector;
    /// Everything between the braces, for parseStyle.
    std::string declarations;
    friend bool operator==(const StyleRule&, const StyleRule&) = default;
};

using StyleRules = std::list<StyleRule>;

/// parseStyleSheet, then applyStyleRules.
void applyStyleSheet(const std::string& text, const std::shared_ptr<graphicElements::SceneGraph>& sceneGraph);
/// Appends the rules of the sheet, comments removed, in the order they stand.
void parseStyleSheet(const std::string& text, StyleRules& rules);
/// Selectors matched against elements by one application of rules, at most: a sheet of
/// thousands of rules over thousands of elements would otherwise take minutes.
inline constexpr std::size_t maximalSelectorVisits = std::size_t{1} << 20;

/// Each rule in order: its declarations fill what the selected elements' Styles leave unset;
/// an element without a Style of its own gets a copy of the rule's. Rules stop, with a message,
/// where they would pass maximalSelectorVisits.
void applyStyleRules(const StyleRules& rules, const std::shared_ptr<graphicElements::SceneGraph>& sceneGraph);

}  // namespace tarsel::glint::svg
