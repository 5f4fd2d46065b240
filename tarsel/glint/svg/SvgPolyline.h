// The objects of polyline and polygon elements: their points become path instructions, a move
// to the first point and one line through every point (the first included); a polygon closes.
#pragma once

#include <list>
#include <memory>

#include "tarsel/glint/svg/SvgObject.h"
#include "tarsel/glint/svg/graphicElements/Path.h"

namespace tarsel::glint::svg {

/// The instructions of a points list: M(x0, y0), L(every number), and Z when closed; empty for
/// an empty list. A missing y of the first point counts as 0.
graphicElements::pathInstruction::PathInstructions pointsToInstructions(const std::list<double>& points, bool closed);

class SvgPolyline : public SvgObject {
public:
    struct Points_tag {};
    static std::shared_ptr<SvgPolyline> create(const std::shared_ptr<SvgObject>& root);
    ~SvgPolyline() override;
    std::shared_ptr<graphicElements::GraphicElement> getGraphicElement() const override { return path; }
    using SvgObject::set;
    /// An empty list keeps the instructions.
    virtual void set(const std::list<double>& points, const Points_tag&);

private:
    friend class SvgObject;
    SvgPolyline();
    std::shared_ptr<graphicElements::Path> path;
};

class SvgPolygon : public SvgObject {
public:
    struct Points_tag {};
    static std::shared_ptr<SvgPolygon> create(const std::shared_ptr<SvgObject>& root);
    ~SvgPolygon() override;
    std::shared_ptr<graphicElements::GraphicElement> getGraphicElement() const override { return path; }
    using SvgObject::set;
    /// An empty list keeps the instructions.
    virtual void set(const std::list<double>& points, const Points_tag&);

private:
    friend class SvgObject;
    SvgPolygon();
    std::shared_ptr<graphicElements::Path> path;
};

}  // namespace tarsel::glint::svg
