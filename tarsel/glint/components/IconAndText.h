// One line of text with an optional icon, as buttons and labels draw it: the icon as a square of
// the font's ascent directly left of the text, the row at the rectangle's left edge, optionally
// centred on either axis.
#pragma once

#include <memory>
#include <string>

#include "tarsel/glint/Geometry.h"

namespace tarsel::glint {
class IDrawContext;
class ISurface;
}  // namespace tarsel::glint

namespace tarsel::glint::components {

/// Draws the icon (may be empty) and fills the text with the context's current fill.
void drawIconAndText(const std::shared_ptr<IDrawContext>& context, const std::shared_ptr<ISurface>& icon,
                     const std::string& text, const Rectangle& rect, bool centreHorizontally, bool centreVertically);

/// Stretches the icon over the rectangle (aspect ratio not kept); nothing for an empty icon or
/// one without area. The context's state is restored.
void drawImageInRect(const std::shared_ptr<IDrawContext>& context, const std::shared_ptr<ISurface>& icon,
                     const Rectangle& rect);

}  // namespace tarsel::glint::components
