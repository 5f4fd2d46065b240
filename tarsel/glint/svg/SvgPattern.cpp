#include "tarsel/glint/svg/SvgPattern.h"

#include <cmath>

#include "tarsel/glint/CairoGlintFactory.h"
#include "tarsel/glint/svg/graphicElements/SceneGraph.h"
#include "tarsel/glint/svg/graphicElements/SubtreeCopy.h"

namespace tarsel::glint::svg {

using namespace graphicElements;

SvgPattern::SvgPattern() : content(Compound::create()) {}
SvgPattern::~SvgPattern() = default;

std::shared_ptr<SvgPattern> SvgPattern::create(const std::shared_ptr<SvgObject>& root) {
    return make<SvgPattern>(root);
}

namespace {

/// A side in whole pixels: negative, unset and tiny sides are 0, huge ones the cap.
int tileSide(const units::Unit& length) {
    const double solved = length.solve(nullptr, 100.0);
    if (!(solved >= 1.0)) return 0;
    return static_cast<int>(std::min(std::trunc(solved), static_cast<double>(SvgPattern::maximalTileSide)));
}

}  // namespace

std::shared_ptr<IPattern> SvgPattern::createPattern() {
    const auto graph = getSceneGraph();
    const int tileHeight = tileSide(height);
    const int tileWidth = tileSide(width);
    if (!graph || tileWidth == 0 || tileHeight == 0) return std::make_shared<Style::NonePattern>();
    const auto tile = SceneGraph::create();
    copySubtree(graph, tile, graph->getRelatedVertex(content));
    auto& factory = CairoGlintFactory::getInstance();
    const auto surface = factory.createImageSurface(tileWidth, tileHeight);
    tile->draw(factory.createContext(surface));
    auto pattern = factory.createSurfacePattern(surface);
    if (!pattern) return std::make_shared<Style::NonePattern>();
    pattern->setExtend(IPattern::EXTEND_REPEAT);
    pattern->setMatrix(patternTransform.matrix);
    return pattern;
}

}  // namespace tarsel::glint::svg
