// The object of image elements: gives its picture element the rectangle, the opacity and the
// file, the document's directory followed by the reference. A reference that is absolute or
// climbs out with ".." is refused as a missing file is: the element draws its placeholder.
#pragma once

#include <memory>
#include <string>

#include "tarsel/glint/svg/SvgObject.h"
#include "tarsel/glint/svg/Units.h"
#include "tarsel/glint/svg/graphicElements/Image.h"

namespace tarsel::glint::svg {

class SvgImage : public SvgObject {
public:
    struct HRef_tag {};
    struct Height_tag {};
    struct Width_tag {};
    struct Y_tag {};
    struct X_tag {};

    /// Takes the root's document directory.
    static std::shared_ptr<SvgImage> create(const std::shared_ptr<SvgObject>& root);
    ~SvgImage() override;
    std::shared_ptr<graphicElements::GraphicElement> getGraphicElement() const override { return image; }

    using SvgObject::set;
    /// The picture's own opacity; the Style stays.
    void set(const std::string& value, const OpacityStyle_tag&) override;
    virtual void set(const std::string& value, const HRef_tag&);
    virtual void set(const units::Unit& value, const Height_tag&) { image->height = value; }
    virtual void set(const units::Unit& value, const Width_tag&) { image->width = value; }
    virtual void set(const units::Unit& value, const Y_tag&) { image->y = value; }
    virtual void set(const units::Unit& value, const X_tag&) { image->x = value; }

private:
    friend class SvgObject;
    SvgImage();
    std::string directory;
    std::shared_ptr<graphicElements::Image> image;
};

}  // namespace tarsel::glint::svg
