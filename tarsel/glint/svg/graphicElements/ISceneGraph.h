// The interface of an SVG scene: elements with their parent-child structure, each element's own
// Style and transformation, lookups by id, class and tag, visibility, drawing and bounds.
// Element lists are appended to at the back, never cleared.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "tarsel/glint/Geometry.h"
#include "tarsel/glint/IDrawable.h"
#include "tarsel/glint/svg/graphicElements/Style.h"
#include "tarsel/math/Matrix.h"

namespace tarsel::glint::svg::graphicElements {

using Element = std::shared_ptr<IDrawable>;
using ElementList = std::vector<Element>;
using Matrix = tarsel::math::Matrix3;

class ISceneGraph {
public:
    virtual ~ISceneGraph() = default;
    /// Empties the process list and the bounds cache.
    virtual void invalidate() = 0;
    virtual void invalidateBounds() = 0;
    /// Builds the process list when it is stale, then computeBounds.
    virtual void update(const Dimension& size) = 0;
    /// Fills the bounds cache when it is empty (clipped to the size).
    virtual void computeBounds(const Dimension& size) = 0;
    virtual Element getRootElement() const = 0;
    virtual void draw(std::shared_ptr<IDrawContext> context) = 0;
    virtual bool setTransformation(const Element& element, const Matrix& matrix) = 0;
    virtual bool setStyle(const Element& element, const Style& style) = 0;
    /// The first own matrix or Style of an element is stored as given (and the process list is
    /// rebuilt); later ones are copied into the object stored first.
    virtual bool setTransformationRef(const Element& element, std::shared_ptr<Matrix> matrix) = 0;
    virtual bool setStyleRef(const Element& element, std::shared_ptr<Style> style) = 0;
    virtual std::shared_ptr<Matrix> getTransformationRef(const Element& element) const = 0;
    /// A copy of the own matrix, or the unset matrix (every entry +infinity).
    virtual Matrix getTransformation(const Element& element) const = 0;
    /// A copy of the own Style, or of the all-unset Style.
    virtual Style getStyle(const Element& element) const = 0;
    /// The own Style completed from the ancestors', nearest first.
    virtual Style calculateStyle(const Element& element) const = 0;
    /// The product of the matrices from the root down to the element, as drawing applies them.
    virtual Matrix calculateTransformation(const Element& element) const = 0;
    virtual std::shared_ptr<Style> getStyleRef(const Element& element) const = 0;
    virtual void getChildren(const Element& element, ElementList& out, bool recursive) const = 0;
    virtual void getChildrenByTag(const Element& element, const std::string& name, ElementList& out,
                                  bool recursive) const = 0;
    virtual void getChildrenByClass(const Element& element, const std::string& name, ElementList& out,
                                    bool recursive) const = 0;
    virtual void getChildrenById(const Element& element, const std::string& name, ElementList& out,
                                 bool recursive) const = 0;
    virtual void getClassNames(const Element& element, std::vector<std::string>& out) const = 0;
    virtual void getElementsByClass(const std::string& classKey, ElementList& out) const = 0;
    virtual void getElementsByTag(const std::string& tagName, ElementList& out) const = 0;
    virtual std::string getTagName(const Element& element) const = 0;
    virtual std::string getIdName(const Element& element) const = 0;
    virtual Element getElementById(const std::string& idKey) const = 0;
    /// The cached bounds, or the unset rectangle.
    virtual Rectangle getBoundingBox(const Element& element) const = 0;
    /// Hides or shows the element and all its descendants.
    virtual void setVisible(const Element& element, bool visible) = 0;
    virtual bool isVisible(const Element& element) const = 0;
};

}  // namespace tarsel::glint::svg::graphicElements
