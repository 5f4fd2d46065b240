/*
 * Reads transform lists into a single matrix. The stream readers start from the identity and pass
 * the words to parseTransformList, which finds one function after another, has
 * applyTransformFunction fill a fresh matrix for it, and multiplies that onto the result. Pattern
 * transforms take the same path with the inverted flag, chosen by the type that is read.
 */
#include "tarsel/glint/svg/TransformList.h"

#include <cmath>
#include <istream>
#include <vector>

#include <boost/numeric/ublas/matrix.hpp>

#include "tarsel/glint/Geometry.h"
#include "tarsel/glint/svg/ValueGrammars.h"
#include "tarsel/glint/svg/ValueSyntax.h"

namespace tarsel::glint::svg {
namespace {

using tarsel::math::Matrix3;
using tarsel::math::rotate2D;

Matrix3 identity() { return tarsel::math::translate2D(0.0, 0.0); }

double radians(double degrees) { return degrees * 3.141592653589793 / 180.0; }

}  // namespace

SvgPatternMatrix::SvgPatternMatrix() : matrix(identity()) {}

// Each branch writes only its own cells and relies on the identity for the others. Names are
// compared in lower case, so "skewX" has to arrive as "skewx".
void applyTransformFunction(const std::string& name, const std::string& arguments, Matrix3& matrix, bool inverted) {
    std::vector<double> a;
    readNumberList(arguments, a);
    if (a.empty()) return;
    const double sign = inverted ? -1.0 : 1.0;
    if (name == "translate") {
        matrix(0, 2) = a[0];
        matrix(1, 2) = a.size() > 1 ? a[1] : 0.0;
    } else if (name == "rotate") {
        const Matrix3 r = rotate2D(sign * a[0]);
        if (a.size() == 1) {
            matrix = r;
        } else {
            const double cx = a[1];
            const double cy = a.size() > 2 ? a[2] : 0.0;
            // Turns about (cx, cy): the centre is moved to the origin, turned, and moved back. For
            // rotate(90, 10, 0) the point (10, 0) goes to (0, 0), stays there, and returns to (10,
            // 0).
            const Matrix3 there = boost::numeric::ublas::prod(tarsel::math::translate2D(cx, cy), r);
            matrix = boost::numeric::ublas::prod(there, tarsel::math::translate2D(-cx, -cy));
        }
    } else if (name == "scale") {
        double sx = a[0];
        double sy = a.size() > 1 ? a[1] : sx;
        if (inverted) {
            // Zero and negative factors stay as written, which also avoids dividing by zero.
            // Inverted, scale(2, 4) gives 0.5 and 0.25. For scale(2) the second factor takes the
            // already inverted first one, so both are 0.5.
            if (sx > 0) sx = 1.0 / sx;
            sy = a.size() > 1 ? (a[1] > 0 ? 1.0 / a[1] : a[1]) : sx;
        }
        matrix(0, 0) = sx;
        matrix(1, 1) = sy;
    } else if (name == "skewx") {
        // std::tan needs radians, while rotate2D above is handed the number unconverted. skewx(45)
        // puts 1 in this cell, so x grows by y.
        if (a.size() == 1) matrix(0, 1) = std::tan(radians(sign * a[0]));
    } else if (name == "skewy") {
        if (a.size() == 1) matrix(1, 0) = std::tan(radians(sign * a[0]));
    } else if (name == "matrix") {
        if (a.size() == 6) {
            matrix(0, 0) = a[0];
            matrix(1, 0) = a[1];
            matrix(0, 1) = a[2];
            matrix(1, 1) = a[3];
            matrix(0, 2) = a[4];
            matrix(1, 2) = a[5];
        }
    }
}

void parseTransformList(const std::string& text, Matrix3& matrix, bool inverted) {
    if (text.empty()) return;
    std::string copy = text;
    normalizeString(copy, true);
    grammar::Match m;
    for (std::size_t from = 0; grammar::searchTransformFunction(copy, from, m); from = m.whole.end) {
        // A new identity for every function, or cells set by the previous one would leak into the
        // next.
        Matrix3 t = identity();
        applyTransformFunction(std::string(m.group[0].of(copy)), std::string(m.group[1].of(copy)), t, inverted);
        // The new function goes on the right. For "translate(10,20) scale(2)" the point (1, 1) is
        // first scaled to (2, 2), then moved to (12, 22).
        const Matrix3 product = boost::numeric::ublas::prod(matrix, t);
        matrix = product;
    }
}

std::istream& readTransform(std::istream& in, Matrix3& matrix) {
    std::string text;
    readWords(in, text);
    // Drops what the caller's matrix held; parseTransformList itself multiplies onto it, and for
    // empty text leaves it alone.
    matrix = identity();
    parseTransformList(text, matrix, false);
    return in;
}

std::istream& readPatternTransform(std::istream& in, SvgPatternMatrix& matrix) {
    std::string text;
    readWords(in, text);
    matrix.matrix = identity();
    parseTransformList(text, matrix.matrix, true);
    return in;
}

std::istream& operator>>(std::istream& in, Matrix3& matrix) { return readTransform(in, matrix); }
std::istream& operator>>(std::istream& in, SvgPatternMatrix& matrix) { return readPatternTransform(in, matrix); }

}  // namespace tarsel::glint::svg
