// The object of rect elements: lengths are kept as written and solved when drawn; the corner
// radii are plain numbers (rounded corners only when both are non-zero).
#pragma once

#include <memory>

#include "tarsel/glint/svg/SvgObject.h"
#include "tarsel/glint/svg/Units.h"
#include "tarsel/glint/svg/graphicElements/Shapes.h"

namespace tarsel::glint::svg {

class SvgRect : public SvgObject {
public:
    struct X_tag {};
    struct Y_tag {};
    struct WIDTH_tag {};
    struct HEIGHT_tag {};
    struct RX_tag {};
    struct RY_tag {};

    static std::shared_ptr<SvgRect> create(const std::shared_ptr<SvgObject>& root);
    ~SvgRect() override;
    std::shared_ptr<graphicElements::GraphicElement> getGraphicElement() const override { return rect; }

    using SvgObject::set;
    virtual void set(const double& value, const RY_tag&);
    virtual void set(const double& value, const RX_tag&);
    virtual void set(const units::Unit& value, const HEIGHT_tag&);
    virtual void set(const units::Unit& value, const WIDTH_tag&);
    virtual void set(const units::Unit& value, const Y_tag&);
    virtual void set(const units::Unit& value, const X_tag&);

private:
    friend class SvgObject;
    SvgRect();
    std::shared_ptr<graphicElements::Rect> rect;
};

}  // namespace tarsel::glint::svg
