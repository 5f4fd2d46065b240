/*
 * Turns path text into instructions, each a list of numbers with an operation code. Parsing a
 * whole text and adding a single instruction both end in addInstruction, which appends and leaves
 * earlier entries alone.
 */
#include "tarsel/glint/svg/PathData.h"

#include <istream>

#include "tarsel/glint/svg/ValueGrammars.h"
#include "tarsel/glint/svg/ValueSyntax.h"

namespace tarsel::glint::svg {

namespace {

InstructionOp opOf(std::string_view letters) {
    const auto& table = graphicElements::pathInstruction::instructionTable();
    // Letters are looked up as one key, so a run of several is not split. Unknown letters still
    // yield an entry with their numbers, under the code UNKNOWN.
    const auto it = table.find(letters);
    return it == table.end() ? graphicElements::pathInstruction::UNKNOWN : it->second;
}

void addInstruction(std::string_view letters, std::string_view arguments, PathInstructions& list) {
    if (letters.empty()) return;
    std::list<double> numbers;
    detail::readNumbers(arguments, numbers);
    list.emplace_back(std::move(numbers), opOf(letters));
}

}  // namespace

void parsePathData(const std::string& text, PathInstructions& list) {
    if (text.empty()) return;
    const std::string_view trimmed = detail::trimmed(text);
    grammar::Match m;
    // Each search resumes where the last match ended: "M10 20L30 40" gives M with 10 and 20, then
    // L with 30 and 40.
    for (std::size_t from = 0; grammar::searchPathCommand(trimmed, from, m); from = m.whole.end)
        addInstruction(m.group[0].of(trimmed), m.group[1].of(trimmed), list);
}

void addPathInstruction(const std::string& letters, const std::string& arguments, PathInstructions& list) {
    addInstruction(letters, arguments, list);
}

InstructionOp getInstructionOp(const std::string& letters) { return opOf(letters); }

std::istream& readPathData(std::istream& in, PathInstructions& list) {
    std::string text;
    readWords(in, text);
    parsePathData(text, list);
    return in;
}

std::istream& operator>>(std::istream& in, PathInstructions& list) { return readPathData(in, list); }

}  // namespace tarsel::glint::svg
