// Transform lists ("translate(10,20) rotate(45)") read into one 3x3 affine matrix: rows
// (a, c, e), (b, d, f), (0, 0, 1) for matrix(a, b, c, d, e, f); the functions multiply left to
// right, so the last one acts on a point first. Pattern transforms read with the inverted flag.
#pragma once

#include <iosfwd>
#include <string>

#include "tarsel/math/Matrix.h"

namespace tarsel::glint::svg {

/// The transformation of a pattern: read with angles negated and positive scales inverted.
struct SvgPatternMatrix {
    tarsel::math::Matrix3 matrix;
    SvgPatternMatrix();
};

/// Multiplies the matrix by the matrix of each function found in the text, left to right.
void parseTransformList(const std::string& text, tarsel::math::Matrix3& matrix, bool inverted);

/// Fills in the matrix (an identity on entry) of one function; unknown names, wrong argument
/// counts and arguments without numbers leave it the identity.
void applyTransformFunction(const std::string& name, const std::string& arguments, tarsel::math::Matrix3& matrix,
                            bool inverted);

/// The identity, then the list of the stream's words.
std::istream& readTransform(std::istream& in, tarsel::math::Matrix3& matrix);
std::istream& readPatternTransform(std::istream& in, SvgPatternMatrix& matrix);

std::istream& operator>>(std::istream& in, tarsel::math::Matrix3& matrix);
std::istream& operator>>(std::istream& in, SvgPatternMatrix& matrix);

}  // namespace tarsel::glint::svg
