// The objects of linearGradient and radialGradient elements: no scene element; they collect the
// colour stops of their stop children in document order and make a new gradient paint for every
// fill or stroke that names them. Coordinates are the plain numbers of their lengths (units are
// not solved): the scene graph maps the paint onto the extents of the shape it fills.
#pragma once

#include <memory>

#include "tarsel/glint/IPattern.h"
#include "tarsel/glint/svg/SvgPatternBase.h"
#include "tarsel/glint/svg/Units.h"

namespace tarsel::glint::svg {

class SvgGradient : public SvgPatternBase {
public:
    ~SvgGradient() override;
    std::shared_ptr<graphicElements::GraphicElement> getGraphicElement() const override { return nullptr; }
    /// Keeps a copy of a stop child's colour and offset; other children are ignored.
    void add(const std::shared_ptr<SvgObject>& child) override;
    const ColorStops& getColorStops() const { return stops; }

protected:
    SvgGradient() = default;

private:
    ColorStops stops;
};

class SvgLinearGradient : public SvgGradient {
public:
    struct X1_tag {};
    struct Y1_tag {};
    struct X2_tag {};
    struct Y2_tag {};
    static std::shared_ptr<SvgLinearGradient> create(const std::shared_ptr<SvgObject>& root);
    /// From (x1, y1) to (x2, y2) with every stop.
    std::shared_ptr<IPattern> createPattern() override;
    using SvgObject::set;
    virtual void set(const units::Unit& value, const Y2_tag&) { y2 = value; }
    virtual void set(const units::Unit& value, const X2_tag&) { x2 = value; }
    virtual void set(const units::Unit& value, const Y1_tag&) { y1 = value; }
    virtual void set(const units::Unit& value, const X1_tag&) { x1 = value; }

private:
    friend class SvgObject;
    SvgLinearGradient() = default;
    units::Unit x1{0, units::Unit::PERCENT};
    units::Unit y1{0, units::Unit::PERCENT};
    units::Unit x2{100, units::Unit::PERCENT};
    units::Unit y2{0, units::Unit::PERCENT};
};

class SvgRadialGradient : public SvgGradient {
public:
    struct CX_tag {};
    struct CY_tag {};
    struct FX_tag {};
    struct FY_tag {};
    struct R_tag {};
    static std::shared_ptr<SvgRadialGradient> create(const std::shared_ptr<SvgObject>& root);
    /// From a circle of radius 0 at the focal point to the circle of radius r at the centre.
    std::shared_ptr<IPattern> createPattern() override;
    using SvgObject::set;
    virtual void set(const units::Unit& value, const R_tag&) { r = value; }
    virtual void set(const units::Unit& value, const FY_tag&) { fy = value; }
    virtual void set(const units::Unit& value, const FX_tag&) { fx = value; }
    virtual void set(const units::Unit& value, const CY_tag&) { cy = value; }
    virtual void set(const units::Unit& value, const CX_tag&) { cx = value; }

private:
    friend class SvgObject;
    SvgRadialGradient() = default;
    // The focal point keeps its own default when only the centre is given.
    units::Unit cx{50, units::Unit::PERCENT};
    units::Unit cy{50, units::Unit::PERCENT};
    units::Unit fx{50, units::Unit::PERCENT};
    units::Unit fy{50, units::Unit::PERCENT};
    units::Unit r{50, units::Unit::PERCENT};
};

}  // namespace tarsel::glint::svg
