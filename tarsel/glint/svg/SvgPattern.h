// The object of pattern elements: its children form a tile, drawn into an image of the pattern's
// width and height for every fill or stroke that names it and repeated over the shape. Each side
// of the tile is cut to whole units and capped, so a document cannot make the reader allocate
// gigabytes; a tile without area paints nothing.
#pragma once

#include <memory>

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
};

}  // namespace tarsel::glint::svg
