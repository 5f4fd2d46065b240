// The vocabulary of SVG path data: the command codes (the SVG 1.1 DOM path segment numbers), the
// letter table, the text form of an instruction list, and the conversion of an elliptical arc
// from its endpoint form to its centre form.
#pragma once

#include <iosfwd>
#include <list>
#include <map>
#include <string>
#include <utility>

namespace tarsel::glint::svg::graphicElements::pathInstruction {

enum InstructionOp : int {
    UNKNOWN = 0,
    CLOSEPATH = 1,
    MOVETO_ABS = 2,
    MOVETO_REL = 3,
    LINETO_ABS = 4,
    LINETO_REL = 5,
    CURVETO_CUBIC_ABS = 6,
    CURVETO_CUBIC_REL = 7,
    CURVETO_QUADRATIC_ABS = 8,
    CURVETO_QUADRATIC_REL = 9,
    ARC_ABS = 10,
    ARC_REL = 11,
    LINETO_HORIZONTAL_ABS = 12,
    LINETO_HORIZONTAL_REL = 13,
    LINETO_VERTICAL_ABS = 14,
    LINETO_VERTICAL_REL = 15,
    CURVETO_CUBIC_SMOOTH_ABS = 16,
    CURVETO_CUBIC_SMOOTH_REL = 17,
    CURVETO_QUADRATIC_SMOOTH_ABS = 18,
    CURVETO_QUADRATIC_SMOOTH_REL = 19,

    // The same codes under the names of the DOM constants, as the path element calls them.
    PATHSEG_UNKNOWN = UNKNOWN,
    PATHSEG_CLOSEPATH = CLOSEPATH,
    PATHSEG_MOVETO_ABS = MOVETO_ABS,
    PATHSEG_MOVETO_REL = MOVETO_REL,
    PATHSEG_LINETO_ABS = LINETO_ABS,
    PATHSEG_LINETO_REL = LINETO_REL,
    PATHSEG_CURVETO_CUBIC_ABS = CURVETO_CUBIC_ABS,
    PATHSEG_CURVETO_CUBIC_REL = CURVETO_CUBIC_REL,
    PATHSEG_CURVETO_QUADRATIC_ABS = CURVETO_QUADRATIC_ABS,
    PATHSEG_CURVETO_QUADRATIC_REL = CURVETO_QUADRATIC_REL,
    PATHSEG_ARC_ABS = ARC_ABS,
    PATHSEG_ARC_REL = ARC_REL,
    PATHSEG_LINETO_HORIZONTAL_ABS = LINETO_HORIZONTAL_ABS,
    PATHSEG_LINETO_HORIZONTAL_REL = LINETO_HORIZONTAL_REL,
    PATHSEG_LINETO_VERTICAL_ABS = LINETO_VERTICAL_ABS,
    PATHSEG_LINETO_VERTICAL_REL = LINETO_VERTICAL_REL,
    PATHSEG_CURVETO_CUBIC_SMOOTH_ABS = CURVETO_CUBIC_SMOOTH_ABS,
    PATHSEG_CURVETO_CUBIC_SMOOTH_REL = CURVETO_CUBIC_SMOOTH_REL,
    PATHSEG_CURVETO_QUADRATIC_SMOOTH_ABS = CURVETO_QUADRATIC_SMOOTH_ABS,
    PATHSEG_CURVETO_QUADRATIC_SMOOTH_REL = CURVETO_QUADRATIC_SMOOTH_REL,
};

/// One command: its numbers in the order written, then its code.
using PathInstruction = std::pair<std::list<double>, InstructionOp>;
using PathInstructions = std::list<PathInstruction>;

/// The letter table (twenty letters, case-sensitive), filled on first use.
const std::map<std::string, InstructionOp, std::less<>>& instructionTable();
/// Fills the letter table (another name of its first use).
void initInstructionTable();

/// The letter of a code ("z" for close path); "?" for any other value.
std::string instructionOpToString(InstructionOp op);
/// C, c, S, s.
bool isCubicBezier(InstructionOp op);
/// Q, q, T, t.
bool isQuadraticBezier(InstructionOp op);

/// The text form for people: "<path d=\"", one line per instruction (its letter, then each
/// number followed by ", "), then "\"/>".
std::ostream& operator<<(std::ostream& out, const PathInstructions& path);

/// The centre form of an arc: centre, the radii used, start angle and sweep in degrees, both
/// brought into [0, 360).
struct ArcCenterParameters {
    double cx = 0.0;
    double cy = 0.0;
    double rx = 0.0;
    double ry = 0.0;
    double theta1 = 0.0;
    double deltaTheta = 0.0;
};

/// The arc from (x1, y1) to (x2, y2) with radii rx, ry, the x axis turned by phi degrees. False
/// when the arc has no centre form: a radius of 0 (the arc is a straight line) or equal end
/// points (the arc is nothing), or numbers that are not finite.
bool convertArcEndpointToCenter(double x1, double y1, double x2, double y2, double rx, double ry, double phi,
                                double largeArcFlag, double sweepFlag, ArcCenterParameters& out);

/// The same, answering the centre form alone (meaningful only where the overload above answers true).
ArcCenterParameters convertArcEndpointToCenter(double x1, double y1, double x2, double y2, double rx, double ry,
                                               double phi, double largeArcFlag, double sweepFlag);

/// The value reduced into [0, period).
double normalizeAngle(double value, double period);

}  // namespace tarsel::glint::svg::graphicElements::pathInstruction
