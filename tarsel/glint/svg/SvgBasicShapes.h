// The objects of line, text, path, circle and ellipse elements. Each hands its values straight to
// its graphic element; lengths stay as written and are solved each time the element is drawn.
#pragma once

#include <memory>
#include <string>

#include "tarsel/glint/svg/SvgObject.h"
#include "tarsel/glint/svg/Units.h"
#include "tarsel/glint/svg/graphicElements/Arc.h"
#include "tarsel/glint/svg/graphicElements/Path.h"
#include "tarsel/glint/svg/graphicElements/Shapes.h"

namespace tarsel::glint::svg {

class SvgLine : public SvgObject {
public:
    struct X1_tag {};
    struct Y1_tag {};
    struct X2_tag {};
    struct Y2_tag {};
    static std::shared_ptr<SvgLine> create(const std::shared_ptr<SvgObject>& root);
    ~SvgLine() override;
    std::shared_ptr<graphicElements::GraphicElement> getGraphicElement() const override { return line; }
    using SvgObject::set;
    virtual void set(const units::Unit& value, const Y2_tag&);
    virtual void set(const units::Unit& value, const X2_tag&);
    virtual void set(const units::Unit& value, const Y1_tag&);
    virtual void set(const units::Unit& value, const X1_tag&);

private:
    friend class SvgObject;
    SvgLine();
    std::shared_ptr<graphicElements::Line> line;
};

class SvgText : public SvgObject {
public:
    struct X_tag {};
    struct Y_tag {};
    static std::shared_ptr<SvgText> create(const std::shared_ptr<SvgObject>& root);
    ~SvgText() override;
    std::shared_ptr<graphicElements::GraphicElement> getGraphicElement() const override { return text; }
    /// The element's own text (not that of child elements), as much as the document's text
    /// budget leaves (SvgRoot::takeText).
    void setXmlText(const std::string& value) override;
    using SvgObject::set;
    virtual void set(const units::Unit& value, const Y_tag&);
    virtual void set(const units::Unit& value, const X_tag&);

private:
    friend class SvgObject;
    SvgText();
    std::shared_ptr<graphicElements::Text> text;
};

class SvgPath : public SvgObject {
public:
    struct D_tag {};
    static std::shared_ptr<SvgPath> create(const std::shared_ptr<SvgObject>& root);
    ~SvgPath() override;
    std::shared_ptr<graphicElements::GraphicElement> getGraphicElement() const override { return path; }
    using SvgObject::set;
    /// Replaces the whole instruction list.
    virtual void set(const graphicElements::pathInstruction::PathInstructions& value, const D_tag&);

private:
    friend class SvgObject;
    SvgPath();
    std::shared_ptr<graphicElements::Path> path;
};

class SvgCircle : public SvgObject {
public:
    struct CX_tag {};
    struct CY_tag {};
    struct R_tag {};
    static std::shared_ptr<SvgCircle> create(const std::shared_ptr<SvgObject>& root);
    ~SvgCircle() override;
    std::shared_ptr<graphicElements::GraphicElement> getGraphicElement() const override { return arc; }
    using SvgObject::set;
    /// Radius x; radius y loses its unit, so the arc is drawn as a circle.
    virtual void set(const units::Unit& value, const R_tag&);
    virtual void set(const units::Unit& value, const CY_tag&);
    virtual void set(const units::Unit& value, const CX_tag&);

private:
    friend class SvgObject;
    SvgCircle();
    std::shared_ptr<graphicElements::Arc> arc;
};

class SvgEllipse : public SvgObject {
public:
    struct CX_tag {};
    struct CY_tag {};
    struct RX_tag {};
    struct RY_tag {};
    static std::shared_ptr<SvgEllipse> create(const std::shared_ptr<SvgObject>& root);
    ~SvgEllipse() override;
    std::shared_ptr<graphicElements::GraphicElement> getGraphicElement() const override { return arc; }
    using SvgObject::set;
    virtual void set(const units::Unit& value, const RY_tag&);
    virtual void set(const units::Unit& value, const RX_tag&);
    virtual void set(const units::Unit& value, const CY_tag&);
    virtual void set(const units::Unit& value, const CX_tag&);

private:
    friend class SvgObject;
    SvgEllipse();
    std::shared_ptr<graphicElements::Arc> arc;
};

}  // namespace tarsel::glint::svg
