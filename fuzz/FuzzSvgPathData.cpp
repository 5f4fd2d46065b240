// Path data comes from user documents: any text must split without a crash into exactly the
// commands that the path expression finds, each with a known code, and arcs made of its numbers
// must convert to finite centre forms or report that they have none.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "tarsel/glint/svg/PathData.h"
#include "tarsel/glint/svg/testing/GrammarReference.h"

namespace reference = tarsel::glint::svg::testing;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tarsel::glint::svg;
    using namespace tarsel::glint::svg::graphicElements::pathInstruction;
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::size_t commands = 0;
    for (std::size_t k = 0; k < reference::searchCases().size(); ++k) {
        const auto& c = reference::searchCases()[k];
        if (std::string(c.name) != "path command") continue;
        const auto found = reference::viaGrammar(c.search, text, c.groups);
        commands = found.size();
        if (size <= 256 && found != reference::viaRegex(reference::compiledSearches()[k], text, c.groups)) std::abort();
    }
    PathInstructions list;
    parsePathData(text, list);
    if (list.size() != commands) std::abort();
    std::vector<double> numbers;
    for (const auto& [args, op] : list) {
        if (op < UNKNOWN || op > CURVETO_QUADRATIC_SMOOTH_REL) std::abort();
        numbers.insert(numbers.end(), args.begin(), args.end());
    }
    std::ostringstream out;
    out << list;
    for (std::size_t i = 0; i + 9 <= numbers.size(); i += 9) {
        const double* a = &numbers[i];
        ArcCenterParameters r;
        if (convertArcEndpointToCenter(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], r)) {
            if (!(std::isfinite(r.cx) && std::isfinite(r.cy) && r.rx >= 0 && r.ry >= 0)) std::abort();
            if (!(r.theta1 >= 0 && r.theta1 < 360 && r.deltaTheta >= 0 && r.deltaTheta < 360)) std::abort();
        }
        const double n = normalizeAngle(a[0], 360);
        if (std::isfinite(a[0]) && !(n >= 0 && n < 360)) std::abort();
    }
    return 0;
}
