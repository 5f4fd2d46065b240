/*
 * Turns path commands into letters and back, prints instruction lists and computes the centre form
 * of elliptical arcs. One array of letters, indexed by command code, feeds both the lookup table
 * and the printing, so the two agree as long as the array follows the order of the enum. The arc
 * conversion comes in two overloads: the one answering bool screens the input, calls the one that
 * does the arithmetic, and then checks that the numbers are finite.
 */
#include "tarsel/glint/svg/graphicElements/PathInstruction.h"

#include <algorithm>
#include <cmath>
#include <ostream>

namespace tarsel::glint::svg::graphicElements::pathInstruction {
namespace {

// The letters by code; code 1 prints as the lower-case "z".
constexpr const char* letters[] = {"?", "z", "M", "m", "L", "l", "C", "c", "Q", "q",
                                   "A", "a", "H", "h", "V", "v", "S", "s", "T", "t"};

}  // namespace

const std::map<std::string, InstructionOp, std::less<>>& instructionTable() {
    static const std::map<std::string, InstructionOp, std::less<>> table = [] {
        std::map<std::string, InstructionOp, std::less<>> t;
        // Close path has two spellings but only "z" is in the array, so "Z" is added by hand. Text
        // read with "Z" therefore prints back as "z".
        t.emplace("Z", CLOSEPATH);
        // The cast holds only while each letter's index equals its enum value. A new command needs
        // its letter at the matching place, and a new upper bound both here and in
        // instructionOpToString.
        for (int code = CLOSEPATH; code <= CURVETO_QUADRATIC_SMOOTH_REL; ++code)
            t.emplace(letters[code], static_cast<InstructionOp>(code));
        return t;
    }();
    return table;
}

void initInstructionTable() { instructionTable(); }

std::string instructionOpToString(InstructionOp op) {
    const int code = static_cast<int>(op);
    // An InstructionOp can hold any int, so the range is tested before it indexes the array.
    if (code < CLOSEPATH || code > CURVETO_QUADRATIC_SMOOTH_REL) return "?";
    return letters[code];
}

bool isCubicBezier(InstructionOp op) {
    return op == CURVETO_CUBIC_ABS || op == CURVETO_CUBIC_REL || op == CURVETO_CUBIC_SMOOTH_ABS ||
           op == CURVETO_CUBIC_SMOOTH_REL;
}

bool isQuadraticBezier(InstructionOp op) {
    return op == CURVETO_QUADRATIC_ABS || op == CURVETO_QUADRATIC_REL || op == CURVETO_QUADRATIC_SMOOTH_ABS ||
           op == CURVETO_QUADRATIC_SMOOTH_REL;
}

std::ostream& operator<<(std::ostream& out, const PathInstructions& path) {
    out << "<path d=\"";
    for (const auto& [numbers, op] : path) {
        out << instructionOpToString(op);
        // The separator follows the last number too: a MOVETO_ABS with 1 and 2 prints as "M1, 2,
        // ".
        for (const double n : numbers) out << n << ", ";
        out << std::endl;
    }
    out << "\"/>" << std::endl;
    return out;
}

double normalizeAngle(double value, double period) {
    // fmod is exact and defined for every finite value; an integer quotient is not.
    double r = std::fmod(value, period);
    // With a period of 360, -90 leaves -90 and becomes 270. Adding 0.0 turns a negative zero into
    // a plain one.
    r = r < 0 ? period - std::abs(r) : r + 0.0;
    return r >= period ? 0.0 : r;  // a tiny negative remainder rounds up to the period
}

ArcCenterParameters convertArcEndpointToCenter(double x1, double y1, double x2, double y2, double rx, double ry,
                                               double phi, double largeArcFlag, double sweepFlag) {
    const double angle = normalizeAngle(phi, 360.0) * 0.017453292519943295;
    const double s = std::sin(angle);
    const double c = std::cos(angle);
    const double dx = (x1 - x2) * 0.5;
    const double dy = (y1 - y2) * 0.5;
    const double x1p = c * dx + s * dy;
    const double y1p = c * dy - s * dx;
    rx = std::abs(rx);
    ry = std::abs(ry);
    // Above 1 the radii are too short to reach both end points, and both grow by the same factor.
    // End points 4 apart on the x axis with radii of 1 give 4, so the radii become 2.
    const double lambda = (x1p * x1p) / (rx * rx) + (y1p * y1p) / (ry * ry);
    if (lambda > 1.0) {
        rx *= std::sqrt(lambda);
        ry *= std::sqrt(lambda);
    }
    const double sign = largeArcFlag == sweepFlag ? -1.0 : 1.0;
    const double rx2 = rx * rx;
    const double ry2 = ry * ry;
    double k = (rx2 * ry2 - rx2 * y1p * y1p - ry2 * x1p * x1p) / (rx2 * y1p * y1p + ry2 * x1p * x1p);
    // Once the radii have been enlarged the numerator is zero in theory, and rounding can push it
    // below; the square root would then be NaN.
    if (k < 0) k = 0;
    const double coef = sign * std::sqrt(k);
    const double cxp = coef * rx * y1p / ry;
    const double cyp = -(coef * ry * x1p / rx);

    ArcCenterParameters r;
    r.cx = c * cxp - s * cyp + (x1 + x2) * 0.5;
    r.cy = s * cxp + c * cyp + (y1 + y2) * 0.5;
    r.rx = rx;
    r.ry = ry;
    const double ux = (x1p - cxp) / rx;
    const double uy = (y1p - cyp) / ry;
    const double vx = (-x1p - cxp) / rx;
    const double vy = (-y1p - cyp) / ry;
    const double lengthU = std::sqrt(ux * ux + uy * uy);
    const double lengthV = std::sqrt(vx * vx + vy * vy);
    double theta1 = std::acos(std::clamp(ux / lengthU, -1.0, 1.0)) * 57.29577951308232;
    if (uy < 0) theta1 = -theta1;
    const double dot = std::clamp(ux * vx + uy * vy, -1.0, 1.0);
    // The quotient is clamped as well: rounding can carry it just past ±1, where acos has no value.
    double delta = std::acos(std::clamp(dot / (lengthU * lengthV), -1.0, 1.0)) * 57.29577951308232;
    if (ux * vy - uy * vx < 0) delta = -delta;
    if (sweepFlag == 0 && delta > 0)
        delta -= 360.0;
    else if (sweepFlag == 1 && delta < 0)
        delta += 360.0;
    r.theta1 = normalizeAngle(theta1, 360.0);
    // The direction is lost here: a sweep of -90 comes out as 270, so a caller that needs the
    // direction must keep sweepFlag.
    r.deltaTheta = normalizeAngle(delta, 360.0);
    return r;
}

bool convertArcEndpointToCenter(double x1, double y1, double x2, double y2, double rx, double ry, double phi,
                                double largeArcFlag, double sweepFlag, ArcCenterParameters& out) {
    // Either case would divide by zero further on. On every false answer, out keeps its former
    // value.
    if (rx == 0 || ry == 0 || (x1 == x2 && y1 == y2)) return false;
    const ArcCenterParameters r = convertArcEndpointToCenter(x1, y1, x2, y2, rx, ry, phi, largeArcFlag, sweepFlag);
    if (!(std::isfinite(r.cx) && std::isfinite(r.cy) && std::isfinite(r.rx) && std::isfinite(r.ry) &&
          std::isfinite(r.theta1) && std::isfinite(r.deltaTheta)))
        return false;
    out = r;
    return true;
}

}  // namespace tarsel::glint::svg::graphicElements::pathInstruction
