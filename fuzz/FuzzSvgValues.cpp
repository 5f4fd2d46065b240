// Attribute values come from documents that users drop into the styles folder: every value
// reader must take any text without a crash, scan it exactly as its regular expression or the
// stream extraction of a double does, and give results within the readers' promises.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

#include "tarsel/glint/svg/ValueSyntax.h"
#include "tarsel/glint/svg/testing/GrammarReference.h"

namespace reference = tarsel::glint::svg::testing;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tarsel::glint;
    using namespace tarsel::glint::svg;
    const std::string text(reinterpret_cast<const char*>(data), size);

    if (size <= 256) {
        for (std::size_t k = 0; k < reference::searchCases().size(); ++k) {
            const auto& c = reference::searchCases()[k];
            if (reference::viaGrammar(c.search, text, c.groups) !=
                reference::viaRegex(reference::compiledSearches()[k], text, c.groups))
                std::abort();
        }
        for (std::size_t k = 0; k < reference::wholeCases().size(); ++k) {
            if (reference::wholeCases()[k].whole(text) != boost::regex_match(text, reference::compiledWholes()[k]))
                std::abort();
        }
        // Numbers as the stream loop reads them.
        std::vector<double> expected;
        std::istringstream s(text);
        while (!s.eof()) {
            double v = 0;
            if (s >> v)
                expected.push_back(v);
            else {
                s.clear();
                s.get();
            }
        }
        std::vector<double> got;
        readNumberList(text, got);
        if (got.size() != expected.size()) std::abort();
        for (std::size_t i = 0; i < got.size(); ++i)
            // NOLINTNEXTLINE(bugprone-suspicious-memory-comparison): bit for bit, NaN and -0 too
            if (std::memcmp(&got[i], &expected[i], sizeof(double)) != 0) std::abort();
    }

    double number = 1;
    parseNumber(text, number);
    std::list<double> points;
    parsePoints(text, points);
    units::Unit unit;
    std::istringstream unitStream(text);
    unitStream >> unit;
    if (unit.type < units::Unit::NONE || unit.type > units::Unit::PERCENT) std::abort();
    (void)unit.solve(nullptr, 100.0);
    ColorRGBA colour(0, 0, 0, 1);
    std::istringstream colourStream(text);
    colourStream >> colour;
    double opacity = 1;
    parseOpacity(text, opacity);
    if (!(opacity >= 0) && opacity == opacity) std::abort();  // no sign is ever read
    (void)parseUrlReference(text);
    if (const auto dash = parseDashArray(text)) {
        bool positive = false;
        for (const double d : dash->lengths) {
            if (d < 0) std::abort();
            positive = positive || d > 0;
        }
        if (!dash->lengths.empty() && !positive) std::abort();
    }
    Rectangle box(1, 2, 3, 4);
    parseViewBox(text, box);
    if (!(box.x >= 0 && box.y >= 0 && box.width >= 0 && box.height >= 0)) std::abort();
    Font::Weight weight = Font::WEIGHT_NORMAL;
    std::istringstream weightStream(text);
    weightStream >> weight;
    return 0;
}
