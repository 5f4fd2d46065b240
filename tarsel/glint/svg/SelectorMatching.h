// CSS selectors as SVG style sheets use them: groups split at commas, each selector read as
// pieces of one simple selector ("*", "#id", ".class" or a whole word taken as a tag name) or of
// two joined by a combinator (">" selects children, any other descendants). Each piece selects on
// its own and the results are appended, duplicates kept. The first name of a piece matches
// exactly; the second is compared without regard to letter case.
#pragma once

#include <memory>
#include <string>

#include "tarsel/glint/svg/graphicElements/ISceneGraph.h"

namespace tarsel::glint::svg {

namespace graphicElements {
class SceneGraph;
}

using SceneGraphPtr = std::shared_ptr<graphicElements::SceneGraph>;

void selectByGroup(const std::string& groupText, const SceneGraphPtr& sceneGraph,
                   graphicElements::ElementList& elements);
void selectBySelector(const std::string& selectorText, const SceneGraphPtr& sceneGraph,
                      graphicElements::ElementList& elements);
void selectByCombinator(const std::string& first, const std::string& combinator, const std::string& second,
                        const SceneGraphPtr& sceneGraph, graphicElements::ElementList& elements);
void selectBySimpleSelector(const std::string& simple, const SceneGraphPtr& sceneGraph,
                            graphicElements::ElementList& elements);

}  // namespace tarsel::glint::svg
