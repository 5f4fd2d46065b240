// The object of use elements: once the document is read it finds the element its xlink:href
// names ("#" + id), draws it through its own RefElement and repeats the element's subtree below
// itself as RefElements that share the sources' Styles and transformations. A reference that
// leads back to the use stays unresolved; copying stops at a depth and a number of elements per
// document that no real skin reaches (nested uses would otherwise grow exponentially).
#pragma once

#include <memory>
#include <string>

#include "tarsel/glint/svg/SvgObject.h"
#include "tarsel/glint/svg/graphicElements/RefElement.h"

namespace tarsel::glint::svg {

class SvgUse : public SvgObject {
public:
    struct HRef_tag {};
    /// Levels copied below a use.
    static constexpr std::size_t maximalCopyDepth = 32;

    static std::shared_ptr<SvgUse> create(const std::shared_ptr<SvgObject>& root);
    ~SvgUse() override;
    /// Resolves the reference and copies the referenced subtree.
    void init() override;
    std::shared_ptr<graphicElements::GraphicElement> getGraphicElement() const override { return refElement; }
    using SvgObject::set;
    virtual void set(const std::string& value, const HRef_tag&) { href = value; }
    const std::string& getHref() const { return href; }

private:
    friend class SvgObject;
    SvgUse();
    void copySubTree();

    std::string href;
    std::shared_ptr<graphicElements::RefElement> refElement;
};

}  // namespace tarsel::glint::svg
