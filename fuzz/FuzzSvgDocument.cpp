// SVG documents come from the styles folders that users fill: any text is either refused with a
// clear error or read into a scene that draws into a small image, without a crash, a hang or an
// allocation a skin never needs. Tag and attribute names for the fuzzer: -dict=fuzz/svg.dict.
#include <algorithm>
#include <cstdint>
#include <exception>
#include <string>
#include <utility>
#include <vector>

#include <tinyxml.h>

#include "tarsel/glint/CairoGlintFactory.h"
#include "tarsel/glint/svg/SvgBuilder.h"
#include "tarsel/glint/svg/graphicElements/SceneGraph.h"
#include "tarsel/xml/DocumentShape.h"
#include "tarsel/xml/XmlDocument.h"

namespace {

/// The deepest node of a parsed document, walked with a list instead of recursion.
int parsedDepth(const TiXmlDocument& document) {
    int deepest = 0;
    std::vector<std::pair<const TiXmlNode*, int>> pending{{&document, 0}};
    while (!pending.empty()) {
        const auto [node, level] = pending.back();
        pending.pop_back();
        deepest = std::max(deepest, level);
        for (const TiXmlNode* n = node->FirstChild(); n != nullptr; n = n->NextSibling())
            pending.emplace_back(n, level + 1);
    }
    return deepest;
}

/// The measurement that keeps deep documents from the parser sees at least every level and node
/// the parser builds; the parser runs only on what the measurement lets through.
void checkMeasuredShape(const std::string& text) {
    if (text.size() > tarsel::xml::XmlDocument::maximalSize) return;
    const std::string input = tarsel::xml::XmlDocument::parserText(text);
    const tarsel::xml::DocumentShape shape = tarsel::xml::measureDocument(input.c_str());
    if (shape.depth > tarsel::xml::XmlDocument::maximalDepth) return;
    TiXmlDocument parsed;
    parsed.Parse(input.c_str(), nullptr, TIXML_DEFAULT_ENCODING);
    if (parsedDepth(parsed) > shape.depth) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tarsel::glint;
    const std::string text(reinterpret_cast<const char*>(data), size);
    checkMeasuredShape(text);
    std::shared_ptr<svg::SvgRoot> root;
    try {
        root = svg::SvgBuilder().buildFromString(text);
    } catch (const std::exception&) {
        return 0;  // not well-formed: refused
    }
    static const auto surface = CairoGlintFactory::getInstance().createImageSurface(64, 64);
    try {
        root->getSceneGraph()->draw(CairoGlintFactory::getInstance().createContext(surface));
    } catch (const std::exception&) {
        // A value that cairo refuses (a huge stroke width, say) is reported by the context.
    }
    return 0;
}
