/*
 * Draws a pattern's children into an image and wraps it as a repeating paint. createPattern
 * measures the tile, then takes the one already drawn in the same resolving run or draws a new one
 * from a copy of the content. The tile and its two scales are kept together between calls, because
 * a reused image needs the scales it was drawn with. Where no tile can be made, the answer is a
 * NonePattern and not an empty pointer.
 */
#include "tarsel/glint/svg/SvgPattern.h"

#include <algorithm>
#include <cmath>

#include "tarsel/glint/CairoGlintFactory.h"
#include "tarsel/glint/svg/SvgRoot.h"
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
    // Written as a negation so that NaN gives 0 too; 99.7 becomes 99, and the cap is applied
    // before the cast so that a huge length cannot overflow the int.
    if (!(solved >= 1.0)) return 0;
    return static_cast<int>(std::min(std::trunc(solved), static_cast<double>(SvgPattern::maximalTileSide)));
}

}  // namespace

std::shared_ptr<IPattern> SvgPattern::createPattern() {
    const auto graph = getSceneGraph();
    const int tileHeight = tileSide(height);
    const int tileWidth = tileSide(width);
    if (!graph || tileWidth == 0 || tileHeight == 0) return std::make_shared<Style::NonePattern>();
    auto& factory = CairoGlintFactory::getInstance();
    const auto root = std::dynamic_pointer_cast<SvgRoot>(getRoot());
    const bool shared = tile && root && root->isResolving() && tileRun == root->resolutionRun();
    if (!shared) {
        const double area = static_cast<double>(tileWidth) * tileHeight;
        // Both sides shrink by the same root: 4096 by 1024 is four times the limit, so the factor
        // is 0.5 and the image 2048 by 512.
        const double shrink = area > static_cast<double>(maximalTilePixels)
                                  ? std::sqrt(static_cast<double>(maximalTilePixels) / area)
                                  : 1.0;
        const int pixelWidth = std::max(1, static_cast<int>(tileWidth * shrink));
        const int pixelHeight = std::max(1, static_cast<int>(tileHeight * shrink));
        // Dropped before the budget is asked, so a refusal leaves no old tile for a later call to
        // share.
        tile.reset();
        if (root &&
            !root->takeTilePixels(static_cast<std::uint64_t>(pixelWidth) * static_cast<std::uint64_t>(pixelHeight)))
            return std::make_shared<Style::NonePattern>();
        const auto tileGraph = SceneGraph::create();
        // The separate graph holds the pattern's content alone, so drawing it paints nothing else
        // of the document.
        copySubtree(graph, tileGraph, graph->getRelatedVertex(content));
        tile = factory.createImageSurface(pixelWidth, pixelHeight);
        // Taken from the whole pixels and not from the shrink factor, so the rounding of each side
        // is made up for.
        tileScaleX = static_cast<double>(pixelWidth) / tileWidth;
        tileScaleY = static_cast<double>(pixelHeight) / tileHeight;
        const auto context = factory.createContext(tile);
        if (pixelWidth != tileWidth || pixelHeight != tileHeight) context->scale(Point2D(tileScaleX, tileScaleY));
        tileGraph->draw(context);
        tileRun = root ? root->resolutionRun() : 0;
    }
    auto pattern = factory.createSurfacePattern(tile);
    if (!pattern) return std::make_shared<Style::NonePattern>();
    pattern->setExtend(IPattern::EXTEND_REPEAT);
    // The pattern's matrix leads from user space into the tile's units, the scale on into its pixels.
    const tarsel::math::Matrix3 toPixels = tarsel::math::scale2D(tileScaleX, tileScaleY);
    pattern->setMatrix(boost::numeric::ublas::prod(toPixels, patternTransform.matrix));
    return pattern;
}

}  // namespace tarsel::glint::svg
