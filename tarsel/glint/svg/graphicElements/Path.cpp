/*
 * Replays a list of path instructions as calls on a draw context. Each instruction's numbers are
 * cut into groups of the size its code needs, and each group becomes at most one segment. A small
 * State travels from one instruction to the next, so that a smooth curve can reflect the control
 * point before it; the current point itself is kept by the context. Instructions must therefore
 * run in order, on one context. Arcs are first converted from end points to a centre form and have
 * their radii bounded.
 */
#include "tarsel/glint/svg/graphicElements/Path.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "tarsel/glint/IDrawContext.h"
#include "tarsel/glint/svg/graphicElements/DrawingLimits.h"

namespace tarsel::glint::svg::graphicElements {
namespace {

using namespace pathInstruction;

constexpr double unset = UNSET_VALUE;

/// What one instruction hands to the next: its last control point (unset when it has none) and
/// its code.
struct State {
    Point2D point{unset, unset};
    InstructionOp code = UNKNOWN;
};

bool isUnset(const Point2D& p) { return p.x() == unset && p.y() == unset; }

Point2D operator+(const Point2D& a, const Point2D& b) { return Point2D(a.x() + b.x(), a.y() + b.y()); }

// The control point (10, 20) reflected about (30, 20) gives (50, 20).
Point2D reflect(const Point2D& control, const Point2D& about) {
    return Point2D(2 * about.x() - control.x(), 2 * about.y() - control.y());
}

/// The numbers of one instruction, read in groups; a group that runs out takes 0.
class Groups {
public:
    Groups(const std::list<double>& numbers, std::size_t size_) : values(numbers.begin(), numbers.end()), size(size_) {}

    // Must succeed once before numbers are read, as it sets where the group starts. The position
    // may pass the end: three numbers in groups of two give (a, b) and (c, 0), then false.
    bool next() {
        if (position >= values.size()) return false;
        start = position;
        position += size;
        return true;
    }
    double operator[](std::size_t i) const { return start + i < values.size() ? values[start + i] : 0.0; }
    Point2D point(std::size_t i) const { return Point2D((*this)[i], (*this)[i + 1]); }
    bool empty() const { return values.empty(); }
    bool exhausted() const { return position >= values.size(); }

    /// The numbers after the first group, for a move's implicit lines.
    std::list<double> rest() const {
        // The min keeps the iterator inside the vector when there are fewer numbers than one
        // group.
        return std::list<double>(values.begin() + static_cast<std::ptrdiff_t>(std::min(size, values.size())),
                                 values.end());
    }

private:
    std::vector<double> values;
    std::size_t size;
    std::size_t start = 0;
    std::size_t position = 0;
};

class Interpreter {
public:
    explicit Interpreter(const std::shared_ptr<IDrawContext>& context) : ctx(context) {}

    // Returns the state for the next instruction. An unknown code hands back the previous state
    // untouched, so a smooth curve after it still sees the earlier control point.
    State run(const std::list<double>& numbers, InstructionOp op, const State& previous) {
        switch (op) {
            case CLOSEPATH: ctx->closePath(); return {{unset, unset}, CLOSEPATH};
            case MOVETO_ABS:
            case MOVETO_REL: return move(numbers, op, previous);
            case LINETO_ABS:
            case LINETO_REL:
            case LINETO_HORIZONTAL_ABS:
            case LINETO_HORIZONTAL_REL:
            case LINETO_VERTICAL_ABS:
            case LINETO_VERTICAL_REL: return lines(numbers, op);
            case CURVETO_CUBIC_ABS:
            case CURVETO_CUBIC_REL: return cubic(numbers, op);
            case CURVETO_QUADRATIC_ABS:
            case CURVETO_QUADRATIC_REL: return quadratic(numbers, op);
            case CURVETO_CUBIC_SMOOTH_ABS:
            case CURVETO_CUBIC_SMOOTH_REL: return smoothCubic(numbers, op, previous);
            case CURVETO_QUADRATIC_SMOOTH_ABS:
            case CURVETO_QUADRATIC_SMOOTH_REL: return smoothQuadratic(numbers, op, previous);
            case ARC_ABS:
            case ARC_REL: return arcs(numbers, op);
            default: return previous;
        }
    }

private:
    State move(const std::list<double>& numbers, InstructionOp op, const State& previous) {
        Groups g(numbers, 2);
        if (g.next()) {
            // A relative move that opens the outline counts as absolute, since there is no earlier
            // point of this outline to measure from.
            if (op == MOVETO_ABS || previous.code == UNKNOWN)
                ctx->moveTo(g.point(0));
            else
                ctx->relMoveTo(g.point(0));
        }
        // Further pairs are lines of the same kind as the move: a relative move with 10 10 20 0
        // moves by (10, 10) and then draws a line by (20, 0).
        if (!g.exhausted()) return lines(g.rest(), op == MOVETO_ABS ? LINETO_ABS : LINETO_REL);
        return {{unset, unset}, op};
    }

    State lines(const std::list<double>& numbers, InstructionOp op) {
        const std::size_t size = (op == LINETO_ABS || op == LINETO_REL) ? 2 : 1;
        Groups g(numbers, size);
        while (g.next()) {
            // Read again for each group, because the absolute horizontal and vertical forms keep
            // the other coordinate of wherever the last line ended.
            const Point2D current = ctx->getCurrentPoint();
            switch (op) {
                case LINETO_ABS: ctx->lineTo(g.point(0)); break;
                case LINETO_REL: ctx->relLineTo(g.point(0)); break;
                case LINETO_HORIZONTAL_ABS: ctx->lineTo(Point2D(g[0], current.y())); break;
                case LINETO_HORIZONTAL_REL: ctx->relLineTo(Point2D(g[0], 0)); break;
                case LINETO_VERTICAL_ABS: ctx->lineTo(Point2D(current.x(), g[0])); break;
                default: ctx->relLineTo(Point2D(0, g[0])); break;
            }
        }
        return {{unset, unset}, op};
    }

    // Each group of a relative curve is relative to the point where the previous group ended, so
    // the remembered control point is taken per group.
    State cubic(const std::list<double>& numbers, InstructionOp op) {
        Groups g(numbers, 6);
        State state{{unset, unset}, op};
        while (g.next()) {
            if (op == CURVETO_CUBIC_ABS) {
                ctx->curveTo(g.point(0), g.point(2), g.point(4));
                state.point = g.point(2);
            } else {
                // Must be read before the curve is added, which moves the current point. From (10,
                // 10) a second control point of (5, 0) is remembered as (15, 10).
                const Point2D p0 = ctx->getCurrentPoint();
                ctx->relCurveTo(g.point(0), g.point(2), g.point(4));
                state.point = p0 + g.point(2);
            }
        }
        return state;
    }

    State quadratic(const std::list<double>& numbers, InstructionOp op) {
        Groups g(numbers, 4);
        State state{{unset, unset}, op};
        while (g.next()) {
            if (op == CURVETO_QUADRATIC_ABS) {
                ctx->quadTo(g.point(0), g.point(2));
                state.point = g.point(0);
            } else {
                const Point2D p0 = ctx->getCurrentPoint();
                ctx->relQuadTo(g.point(0), g.point(2));
                state.point = p0 + g.point(0);
            }
        }
        return state;
    }

    // A group's first control point reflects the control point that the group before it left
    // (the previous instruction's for the first group).
    State smoothCubic(const std::list<double>& numbers, InstructionOp op, State state) {
        Groups g(numbers, 4);
        while (g.next()) {
            const Point2D p = ctx->getCurrentPoint();
            // Reflection applies only after another cubic curve; otherwise the first control point
            // falls on the current point.
            const Point2D first = isCubicBezier(state.code) && !isUnset(state.point) ? reflect(state.point, p) : p;
            // The reflected point is absolute, so the relative form is shifted to absolute
            // coordinates too and both forms use curveTo.
            const Point2D offset = op == CURVETO_CUBIC_SMOOTH_REL ? p : Point2D(0, 0);
            const Point2D second = g.point(0) + offset;
            ctx->curveTo(first, second, g.point(2) + offset);
            state = {second, op};
        }
        // Without numbers the state is still the previous instruction's; its control point is
        // dropped here instead of being passed on.
        return g.empty() ? State{{unset, unset}, op} : state;
    }

    State smoothQuadratic(const std::list<double>& numbers, InstructionOp op, State state) {
        Groups g(numbers, 2);
        while (g.next()) {
            const Point2D p = ctx->getCurrentPoint();
            const Point2D control =
                isQuadraticBezier(state.code) && !isUnset(state.point) ? reflect(state.point, p) : p;
            const Point2D offset = op == CURVETO_QUADRATIC_SMOOTH_REL ? p : Point2D(0, 0);
            ctx->quadTo(control, g.point(0) + offset);
            // The derived control point is remembered, so a chain keeps alternating: after a curve
            // from (0, 0) by (10, 10) to (20, 0), smooth ends at (40, 0) and (60, 0) get the
            // controls (30, -10) and (50, 10).
            state = {control, op};
        }
        return g.empty() ? State{{unset, unset}, op} : state;
    }

    // A group holds the two radii, the rotation in degrees, the large-arc and sweep flags and the
    // end point. The start is the context's current point, so each arc continues from the segment
    // before it.
    State arcs(const std::list<double>& numbers, InstructionOp op) {
        Groups g(numbers, 7);
        while (g.next()) {
            const Point2D current = ctx->getCurrentPoint();
            const double x0 = current.x();
            const double y0 = current.y();
            double x = g[5];
            double y = g[6];
            // The conversion takes both end points in absolute coordinates.
            if (op == ARC_REL) {
                x += x0;
                y += y0;
            }
            ArcCenterParameters c;
            if (!convertArcEndpointToCenter(x0, y0, x, y, g[0], g[1], g[2], g[3], g[4], c)) {
                // No centre form: a zero radius makes the arc a straight line to its end, equal
                // end points make it nothing.
                if (!(x == x0 && y == y0) && std::isfinite(x) && std::isfinite(y)) ctx->lineTo(Point2D(x, y));
                continue;
            }
            // An ellipse far larger than any image is drawn with its radii bounded, through the
            // same end points. Where no bounded ellipse joins them (end points millions of pixels
            // apart, or an ellipse flattened to almost nothing), the arc is its chord.
            double rx = c.rx;
            double ry = c.ry;
            // With a radius or matrix that is not finite the group adds nothing, and the next one
            // starts from the same current point.
            if (!boundRadii(*ctx, rx, ry)) continue;
            // Smaller radii need a new centre and new angles to pass through the same end points,
            // hence the second conversion. SVG enlarges radii too small to span the end points, so
            // the size is measured again on the result; twice the limit leaves room for a moderate
            // enlargement.
            if ((rx != c.rx || ry != c.ry) && !(convertArcEndpointToCenter(x0, y0, x, y, rx, ry, g[2], g[3], g[4], c) &&
                                                deviceLength(*ctx, std::max(c.rx, c.ry)) <= 2 * maxDeviceRadius)) {
                ctx->lineTo(Point2D(x, y));
                continue;
            }
            // Cairo's saved state covers the matrix but not the path, so restore undoes the three
            // transformations and the arc's segments stay in the outline.
            ctx->save();
            ctx->translate(Point2D(c.cx, c.cy));
            ctx->rotate(g[2] * 3.141592653589793 / 180.0);
            // The arc is drawn as part of a circle of radius rx in squeezed coordinates: radii 40
            // and 20 give a vertical factor of 0.5. The scale comes after the rotation so that it
            // acts along the ellipse's own axes.
            ctx->scale(Point2D(1.0, c.ry / c.rx));
            const double start = c.theta1 * 3.141592653589793 / 180.0;
            const double end = (c.theta1 + c.deltaTheta) * 3.141592653589793 / 180.0;
            // The sweep flag chooses the direction: arc runs towards increasing angles,
            // arcNegative towards decreasing ones.
            if (g[4] >= 1)
                ctx->arc(Point2D(0, 0), c.rx, start, end);
            else
                ctx->arcNegative(Point2D(0, 0), c.rx, start, end);
            ctx->restore();
        }
        return {{unset, unset}, op};
    }

    std::shared_ptr<IDrawContext> ctx;
};

}  // namespace

std::shared_ptr<Path> Path::create() { return make<Path>(); }

// Goes through the virtual appendOutline, so an override of that changes what is built here;
// addToPath calls emitInstructions directly.
void Path::buildPath(std::shared_ptr<IDrawContext> context) { appendOutline(std::move(context)); }

void Path::appendOutline(std::shared_ptr<IDrawContext> context) { emitInstructions(std::move(context)); }

void Path::addToPath(std::shared_ptr<IDrawContext> context) { emitInstructions(std::move(context)); }

void Path::emitInstructions(std::shared_ptr<IDrawContext> context) {
    if (instructions.empty()) return;
    Interpreter interpreter(context);
    // Starts afresh on each call: no control point carries over from an earlier outline, and the
    // UNKNOWN code marks the first instruction for move.
    State state;
    for (const auto& [numbers, op] : instructions) state = interpreter.run(numbers, op, state);
}

std::shared_ptr<GraphicElement> Path::clone() const {
    auto copy = create();
    static_cast<GraphicElement&>(*copy) = *this;
    copy->instructions = instructions;
    return copy;
}

}  // namespace tarsel::glint::svg::graphicElements
