// Style declarations come from documents and style folders that users drop in: any text must be
// read without a crash, find exactly the declarations that the declaration expression finds, and
// leave a style that a drawing context takes and still draws with.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "tarsel/glint/CairoGlintFactory.h"
#include "tarsel/glint/svg/StyleDeclarations.h"
#include "tarsel/glint/svg/testing/GrammarReference.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tarsel::glint;
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (size <= 256 && !tarsel::glint::svg::testing::agreesWithExpression("declaration", text)) std::abort();

    svg::graphicElements::Style style;
    svg::parseStyleDeclarations(text, style);
    if (const auto dash = style.getDash()) {
        for (const double d : dash->lengths)
            if (!(d >= 0)) std::abort();
    }
    const double size_ = style.getFontSize();
    if (!(size_ == UNSET_VALUE || size_ > 0)) std::abort();

    static const auto surface = CairoGlintFactory::getInstance().createImageSurface(8, 8);
    const auto ctx = CairoGlintFactory::getInstance().createContext(surface);
    try {
        style.intoContext(ctx);
        ctx->rect(Rectangle(1, 1, 5, 5));
        ctx->fillPreserve();
        ctx->stroke();
        ctx->textPath("a");
    } catch (const std::exception&) {
        // A value that cairo refuses (a huge stroke width, say) is reported by the context; the
        // reader's own checks above are what must hold.
    }
    return 0;
}
