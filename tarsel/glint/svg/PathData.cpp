#include "tarsel/glint/svg/PathData.h"

#include <istream>

#include "tarsel/glint/svg/ValueGrammars.h"
#include "tarsel/glint/svg/ValueSyntax.h"

namespace tarsel::glint::svg {

void parsePathData(const std::string& text, PathInstructions& list) {
    if (text.empty()) return;
    std::string copy = text;
    normalizeString(copy, false);
    grammar::Match m;
    for (std::size_t from = 0; grammar::searchPathCommand(copy, from, m); from = m.whole.end)
        addPathInstruction(std::string(m.group[0].of(copy)), std::string(m.group[1].of(copy)), list);
}

void addPathInstruction(const std::string& letters, const std::string& arguments, PathInstructions& list) {
    if (letters.empty()) return;
    std::list<double> numbers;
    readNumberList(arguments, numbers);
    list.emplace_back(std::move(numbers), getInstructionOp(letters));
}

InstructionOp getInstructionOp(const std::string& letters) {
    const auto& table = graphicElements::pathInstruction::instructionTable();
    const auto it = table.find(letters);
    return it == table.end() ? graphicElements::pathInstruction::UNKNOWN : it->second;
}

std::istream& readPathData(std::istream& in, PathInstructions& list) {
    std::string text;
    readWords(in, text);
    parsePathData(text, list);
    return in;
}

std::istream& operator>>(std::istream& in, PathInstructions& list) { return readPathData(in, list); }

}  // namespace tarsel::glint::svg
