#include "tarsel/glint/components/IconAndText.h"

#include <algorithm>
#include <exception>
#include <vector>

#include "tarsel/glint/CairoDrawContext.h"
#include "tarsel/glint/CairoGlintFactory.h"
#include "tarsel/glint/IDrawContext.h"
#include "tarsel/glint/ISurface.h"

namespace tarsel::glint::components {

namespace {

/// Where the next character of UTF-8 `text` begins after byte `at`.
std::size_t nextCharacter(const std::string& text, std::size_t at) {
    ++at;
    while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;
    return at;
}

}  // namespace

double lineHeight(const IDrawContext& context) { return context.getFontAscent() + context.getFontDescent(); }

double lineHeightOf(const Font& font) {
    thread_local std::shared_ptr<IDrawContext> measure = CairoGlintFactory::getInstance().createContext();
    try {
        measure->setFont(font);
        return lineHeight(*measure);
    } catch (const std::exception&) {
        return 0.0;  // a font the drawing cannot take sets no height
    }
}

std::string fitText(const std::shared_ptr<IDrawContext>& context, const std::string& text, double width) {
    if (!context || context->textBounds(text).width <= width) return text;
    // The character boundaries; the longest beginning that fits with the ellipsis is searched
    // by halving, as each measure shapes the whole beginning.
    std::vector<std::size_t> ends;
    for (std::size_t at = 0; at < text.size(); at = nextCharacter(text, at)) ends.push_back(at);
    const auto cut = [&](std::size_t characters) {
        std::string begun = text.substr(0, characters < ends.size() ? ends[characters] : text.size());
        while (!begun.empty() && begun.back() == ' ') begun.pop_back();
        return begun + ELLIPSIS;
    };
    std::size_t fits = 0;
    std::size_t tooWide = ends.size();
    while (tooWide - fits > 1) {
        const std::size_t middle = fits + (tooWide - fits) / 2;
        if (context->textBounds(cut(middle)).width <= width)
            fits = middle;
        else
            tooWide = middle;
    }
    return cut(fits);
}

bool isTextCut(const std::shared_ptr<IDrawContext>& context, bool withIcon, const std::string& text, double width) {
    if (!context) return false;
    const double room = width - (withIcon ? context->getFontAscent() : 0.0);
    return context->textBounds(text).width > room;
}

void drawIconAndText(const std::shared_ptr<IDrawContext>& context, const std::shared_ptr<ISurface>& icon,
                     const std::string& text, const Rectangle& rect, bool centreHorizontally, bool centreVertically,
                     bool shortenToFit) {
    if (!context) return;
    const double ascent = context->getFontAscent();
    const double iconWidth = icon ? ascent : 0.0;
    const bool cut = shortenToFit && isTextCut(context, icon != nullptr, text, rect.width);
    const std::string shown = cut ? fitText(context, text, rect.width - iconWidth) : text;
    // The ink's width and the first glyph's left bearing.
    const TextExtents ink = context->textExtents(shown);
    const double rowWidth = iconWidth + ink.width;
    const double rowHeight = std::max(ascent, lineHeight(*context));
    double x = rect.x;
    double y = rect.y;
    if (centreHorizontally) x += (rect.width - rowWidth) * 0.5;
    if (centreVertically) y += (rect.height - rowHeight) * 0.5;
    drawImageInRect(context, icon, Rectangle(x, y, iconWidth, iconWidth));
    // The pen goes where the ink starts where it was laid out, on the line's baseline.
    context->moveTo(Point2D(x + iconWidth - ink.xBearing, y + ascent));
    // On cairo the text comes from a kept coverage mask: the same pixels as filling its outlines,
    // without rasterising every glyph on every paint.
    if (CairoDrawContext* cairo = CairoDrawContext::innermost(context.get())) {
        cairo->fillText(shown);
        return;
    }
    context->textPath(shown);
    context->fill();
}

void drawImageInRect(const std::shared_ptr<IDrawContext>& context, const std::shared_ptr<ISurface>& icon,
                     const Rectangle& rect) {
    if (!context || !icon) return;
    const Rectangle size = icon->getSize();
    if (!(size.width > 0) || !(size.height > 0)) return;
    context->save();
    context->translate(Point2D(rect.x, rect.y));
    context->scale(Point2D(rect.width / size.width, rect.height / size.height));
    context->drawSurface(icon, 1.0);
    context->restore();
}

}  // namespace tarsel::glint::components
