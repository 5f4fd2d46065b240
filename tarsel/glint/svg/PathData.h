// The reader of path data (the "d" attribute): each run of letters starts a command, and the
// numbers after it up to the first character that no argument holds belong to it. Argument
// counts, repeated groups and relative commands are the path element's business.
#pragma once

#include <iosfwd>
#include <string>

#include "tarsel/glint/svg/graphicElements/PathInstruction.h"

namespace tarsel::glint::svg {

using graphicElements::pathInstruction::InstructionOp;
using graphicElements::pathInstruction::PathInstructions;

/// Appends one entry per command found in the text.
void parsePathData(const std::string& text, PathInstructions& list);
/// Appends (the numbers of the arguments, the code of the letters); empty letters append nothing.
void addPathInstruction(const std::string& letters, const std::string& arguments, PathInstructions& list);
/// The code of the letters as a whole; 0 when the table does not hold them.
InstructionOp getInstructionOp(const std::string& letters);
/// The words of the stream, then parsePathData.
std::istream& readPathData(std::istream& in, PathInstructions& list);

std::istream& operator>>(std::istream& in, PathInstructions& list);

}  // namespace tarsel::glint::svg
