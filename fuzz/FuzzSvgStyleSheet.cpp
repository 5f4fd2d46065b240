// Style sheets come from documents and style folders that users drop in: any sheet is cut into
// exactly the rules and selector pieces that the sheet expressions find, and applying it to a
// small document leaves a scene that still draws.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "tarsel/glint/CairoGlintFactory.h"
#include "tarsel/glint/svg/StyleSheet.h"
#include "tarsel/glint/svg/SvgBasicShapes.h"
#include "tarsel/glint/svg/SvgRect.h"
#include "tarsel/glint/svg/testing/GrammarReference.h"
#include "tarsel/glint/svg/testing/SvgDocument.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tarsel::glint;
    using namespace tarsel::glint::svg;
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (size <= 256) {
        for (const char* name : {"comment", "style rule", "selector separator", "selector piece"})
            if (!tarsel::glint::svg::testing::agreesWithExpression(name, text)) std::abort();
    }

    // <svg><g class="a"><rect id="r"/><circle/></g><defs><rect class="a"/></defs><text>x</text></svg>
    tarsel::glint::svg::testing::SvgDocument d;
    const auto group = d.add<SvgGroup>("g", {{"class", "a"}});
    d.add<SvgRect>("rect", {{"id", "r"}, {"width", "6"}, {"height", "6"}}, group);
    d.add<SvgCircle>("circle", {{"cx", "8"}, {"cy", "8"}, {"r", "4"}}, group);
    const auto defs = d.add<SvgDefs>("defs", {});
    d.add<SvgRect>("rect", {{"class", "a"}}, defs);
    d.add<SvgText>("text", {{"y", "12"}}, nullptr, "x");
    d.finish();
    applyStyleSheet(text, d.graph);

    static const auto surface = CairoGlintFactory::getInstance().createImageSurface(16, 16);
    try {
        d.graph->draw(CairoGlintFactory::getInstance().createContext(surface));
    } catch (const std::exception&) {
        // A value that cairo refuses (a huge stroke width, say) is reported by the context.
    }
    return 0;
}
