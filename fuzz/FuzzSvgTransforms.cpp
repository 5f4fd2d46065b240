// Transform lists come from user documents: any text must read without a crash into an affine
// matrix (last row 0 0 1), finding exactly the functions that the transform expression finds.
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "tarsel/glint/svg/TransformList.h"
#include "tarsel/glint/svg/testing/GrammarReference.h"

namespace reference = tarsel::glint::svg::testing;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tarsel::glint::svg;
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (size <= 256) {
        for (std::size_t k = 0; k < reference::searchCases().size(); ++k) {
            const auto& c = reference::searchCases()[k];
            if (std::string(c.name) != "transform function") continue;
            if (reference::viaGrammar(c.search, text, c.groups) !=
                reference::viaRegex(reference::compiledSearches()[k], text, c.groups))
                std::abort();
        }
    }
    tarsel::math::Matrix3 m;
    std::istringstream in(text);
    in >> m;
    SvgPatternMatrix p;
    std::istringstream in2(text);
    in2 >> p;
    for (const auto* matrix : {&m, &p.matrix}) {
        const auto& x = *matrix;
        if (!(x(2, 0) == 0 && x(2, 1) == 0 && x(2, 2) == 1)) std::abort();
    }
    return 0;
}
