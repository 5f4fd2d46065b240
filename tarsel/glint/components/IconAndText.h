// One line of text with an optional icon, as buttons and labels draw it: the icon as a square of
// the font's ascent directly left of the text, the row at the rectangle's left edge, optionally
// centred on either axis. The line is as high as the font's ascent and descent, with its baseline
// one ascent below its top: every glyph of the font stays inside it, and texts with and without
// descenders sit on the same baseline.
#pragma once

#include <memory>
#include <string>

#include "tarsel/glint/Font.h"
#include "tarsel/glint/Geometry.h"

namespace tarsel::glint {
class IDrawContext;
class ISurface;
}  // namespace tarsel::glint

namespace tarsel::glint::components {

/// Draws the icon (may be empty) and fills the text with the context's current fill. With
/// `shortenToFit` a text wider than what the icon leaves of the rectangle is cut (fitText).
void drawIconAndText(const std::shared_ptr<IDrawContext>& context, const std::shared_ptr<ISurface>& icon,
                     const std::string& text, const Rectangle& rect, bool centreHorizontally, bool centreVertically,
                     bool shortenToFit = false);

/// The ellipsis that ends a cut text.
inline constexpr const char* ELLIPSIS = "\u2026";

/// `text` when it is at most `width` wide in the context's font; otherwise its longest beginning
/// (whole characters, trailing spaces dropped) followed by ELLIPSIS that is, or ELLIPSIS alone.
std::string fitText(const std::shared_ptr<IDrawContext>& context, const std::string& text, double width);

/// Whether drawIconAndText with `shortenToFit` cuts `text` in a rectangle `width` wide (an icon
/// takes the font's ascent of it).
bool isTextCut(const std::shared_ptr<IDrawContext>& context, bool withIcon, const std::string& text, double width);

/// The height one line of the context's font needs: its ascent plus its descent.
double lineHeight(const IDrawContext& context);
/// The same for a font, measured on a context of the calling thread's own; 0 for a font the
/// drawing refuses.
double lineHeightOf(const Font& font);

/// Stretches the icon over the rectangle (aspect ratio not kept); nothing for an empty icon or
/// one without area. The context's state is restored.
void drawImageInRect(const std::shared_ptr<IDrawContext>& context, const std::shared_ptr<ISurface>& icon,
                     const Rectangle& rect);

}  // namespace tarsel::glint::components
