// SVG lengths as written: a number and its unit, resolved to user units against the draw context
// an element is drawn into (90 user units per inch; percentages of a reference length, by default
// the normalised diagonal of the context's clip).
#pragma once

#include <cstdint>
#include <memory>

#include "tarsel/glint/Geometry.h"

namespace tarsel::glint {
class IDrawContext;
}

namespace tarsel::glint::svg::units {

struct Unit {
    enum Type : std::int32_t {
        NONE = 0,
        PIXEL = 1,
        INCH = 2,
        CENTIMETER = 3,
        MILLIMETER = 4,
        POINT = 5,
        PICA = 6,
        EM = 7,
        EX = 8,
        PERCENT = 9,
    };

    double value = 0.0;
    Type type = NONE;

    Unit() = default;
    Unit(double value_, Type type_) : value(value_), type(type_) {}

    /// The length in user units. Without a context and without a reference: the unset value
    /// (+infinity). A percentage without a reference takes the diagonal of the context's clip
    /// divided by the square root of 2. Codes outside the table resolve to 0.
    double solve(std::shared_ptr<IDrawContext> context, double reference = UNSET_VALUE) const;

    friend bool operator==(const Unit&, const Unit&) = default;
};

struct Point2D {
    Unit x;
    Unit y;
};

struct Dimension {
    Unit width;
    Unit height;
};

struct Rectangle {
    Point2D origin;
    Dimension size;
};

/// x against the clip's width, y against its height. The context must not be empty.
tarsel::glint::Point2D solvePoint(const Point2D& point, const std::shared_ptr<IDrawContext>& context);
tarsel::glint::Dimension solveDimension(const Dimension& size, const std::shared_ptr<IDrawContext>& context);
tarsel::glint::Rectangle solveRectangle(const Rectangle& rect, const std::shared_ptr<IDrawContext>& context);

/// While one lives on this thread, percentages are shares of its rectangle (given in the user
/// space of the context at its making, followed through later transformations) instead of the
/// context's clip. A document drawn into a part of its area (a partial repaint clips to the dirty
/// rectangle) keeps the lengths it was laid out with. They nest; each ends on its own thread.
class PercentFrame {
public:
    PercentFrame(const std::shared_ptr<IDrawContext>& context, const tarsel::glint::Rectangle& area);
    ~PercentFrame();
    PercentFrame(const PercentFrame&) = delete;
    PercentFrame& operator=(const PercentFrame&) = delete;

    /// What percentages of the context are shares of: the innermost frame in the context's present
    /// user space, or the context's clip without one.
    static tarsel::glint::Rectangle referenceOf(const std::shared_ptr<IDrawContext>& context);

private:
    tarsel::glint::Point2D deviceCorners[2];
    const PercentFrame* outer;
};

}  // namespace tarsel::glint::svg::units
