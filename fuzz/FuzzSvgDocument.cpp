// SVG documents come from the styles folders that users fill: any text is either refused with a
// clear error or read into a scene that draws into a small image, without a crash, a hang or an
// allocation a skin never needs. Tag and attribute names for the fuzzer: -dict=fuzz/svg.dict.
#include <cstdint>
#include <exception>
#include <string>

#include "tarsel/glint/CairoGlintFactory.h"
#include "tarsel/glint/svg/SvgBuilder.h"
#include "tarsel/glint/svg/graphicElements/SceneGraph.h"
#include "tarsel/glint/tests/LeakSuppressions.cpp"  // fontconfig's caches live until the end

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tarsel::glint;
    const std::string text(reinterpret_cast<const char*>(data), size);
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
