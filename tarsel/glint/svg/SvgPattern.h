// The object of pattern elements: its children form a tile, drawn into an image of the pattern's
// width and height and repeated over every shape whose fill or stroke names it. The paints
// resolved together once a document is read share one tile (each still gets a paint of its own);
// a paint set later draws the tile anew. Each side of the tile is cut to whole units and capped,
// a tile of more than maximalTilePixels is drawn smaller and stretched back by the paint's matrix,
// and the tiles of a document draw from its budget of pixels (SvgRoot), so no document makes the
// reader allocate more than a few megabytes; a tile without area paints nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "tarsel/glint/ISurface.h"
#include "tarsel/glint/svg/SvgPatternBase.h"
#include "tarsel/glint/svg/TransformList.h"
#include "tarsel/glint/svg/Units.h"

namespace tarsel::glint::svg {

class SvgPattern : public SvgPatternBase {
public:
    struct X_tag {};
    struct Y_tag {};
    struct Width_tag {};
    struct Height_tag {};
    struct Transform_tag {};
    /// The largest side of a tile, in pixels.
    static constexpr int maximalTileSide = 4096;
    /// The most pixels a tile is drawn with (4 MB as 32-bit pixels).
    static constexpr std::uint64_t maximalTilePixels = std::uint64_t{1} << 20;

    static std::shared_ptr<SvgPattern> create(const std::shared_ptr<SvgObject>& root);
    ~SvgPattern() override;
    std::shared_ptr<graphicElements::GraphicElement> getGraphicElement() const override { return content; }
    /// The tile, drawn anew, as a repeating paint with the pattern transform.
    std::shared_ptr<IPattern> createPattern() override;

    using SvgObject::set;
    virtual void set(const SvgPatternMatrix& value, const Transform_tag&) { patternTransform = value; }
    virtual void set(const units::Unit& value, const Height_tag&) { height = value; }
    virtual void set(const units::Unit& value, const Width_tag&) { width = value; }
    virtual void set(const units::Unit& value, const Y_tag&) { y = value; }
    virtual void set(const units::Unit& value, const X_tag&) { x = value; }

private:
    friend class SvgObject;
    SvgPattern();
    units::Unit x, y, width, height;
    SvgPatternMatrix patternTransform;
    std::shared_ptr<graphicElements::Compound> content;
    /// The tile last drawn, the run of the root's answers it was drawn in, and its pixels per
    /// unit of the pattern's width and height.
    std::shared_ptr<ISurface> tile;
    std::size_t tileRun = 0;
    double tileScaleX = 1.0;
    double tileScaleY = 1.0;
};

}  // namespace tarsel::glint::svg
