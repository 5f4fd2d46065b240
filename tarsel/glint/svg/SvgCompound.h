// The container objects: g and defs, and the base of the document root. Their element is a
// Compound, which draws nothing; the scene graph hangs the children's elements below it.
#pragma once

#include <memory>

#include "tarsel/glint/svg/SvgObject.h"

namespace tarsel::glint::svg {

class SvgCompound : public SvgObject {
public:
    ~SvgCompound() override;
    std::shared_ptr<graphicElements::GraphicElement> getGraphicElement() const override { return compound; }

protected:
    SvgCompound();
    /// For a copy of a document: its copied element in place of the one made with the object.
    void setCompound(std::shared_ptr<graphicElements::Compound> element) { compound = std::move(element); }

private:
    std::shared_ptr<graphicElements::Compound> compound;
};

class SvgGroup : public SvgCompound {
public:
    static std::shared_ptr<SvgGroup> create(const std::shared_ptr<SvgObject>& root);

private:
    friend class SvgObject;
    SvgGroup() = default;
};

/// Never connected to its parent: what it holds is found by id, tag or class but not drawn.
class SvgDefs : public SvgCompound {
public:
    static std::shared_ptr<SvgDefs> create(const std::shared_ptr<SvgObject>& root);

private:
    friend class SvgObject;
    SvgDefs() = default;
};

}  // namespace tarsel::glint::svg
