// An element that stands for another: it draws the referenced element (nothing of its own) and
// measures it as drawn through itself. The elements of a use and of its copies are RefElements.
#pragma once

#include <memory>
#include <string>

#include "tarsel/glint/svg/graphicElements/GraphicElement.h"

namespace tarsel::glint::svg::graphicElements {

class RefElement : public virtual GraphicElement {
public:
    static std::shared_ptr<RefElement> create();
    std::shared_ptr<IDrawable> getReference() const { return reference; }
    void setReference(std::shared_ptr<IDrawable> element) { reference = std::move(element); }

    /// Shares the reference.
    std::shared_ptr<GraphicElement> clone() const override;
    /// Builds the referenced shape's outline into the context; nothing for other elements.
    virtual void shape(std::shared_ptr<IDrawContext> context);
    /// Draws the referenced element; nothing without one.
    void draw(std::shared_ptr<IDrawContext> context) override;
    /// The unset rectangle without a reference.
    Rectangle getBoundingBox(std::shared_ptr<IDrawContext> context) override;
    /// "RefElement[&" + the reference's text + "]", or "RefElement[NULL]".
    std::string toString() const override;

private:
    friend class GraphicElement;
    RefElement() = default;
    std::shared_ptr<IDrawable> reference;
};

}  // namespace tarsel::glint::svg::graphicElements
