// Copies of the paints a document's Styles hold. Drawing changes a paint (the opacity of the
// Style that draws with it, the matrix that maps a gradient onto its shape), so a copied document
// must draw with paints of its own.
#pragma once

#include <memory>

#include "tarsel/glint/IPattern.h"

namespace tarsel::glint::svg::graphicElements {

/// A new paint of the same kind as `paint`, with its colour, geometry, colour stops, surface,
/// matrix, extend and opacity: "none", solid colours, linear and radial gradients and surfaces
/// (the surface itself shared: a pattern tile is never drawn on again). The opacity of a gradient
/// is already multiplied into the stops it reports, so it is divided out again; a gradient at
/// opacity 0 keeps its stops transparent. The paint of the default Style, which every document
/// shares, and paints of any other kind are given back as they are; empty gives empty.
std::shared_ptr<IPattern> copyPaint(const std::shared_ptr<IPattern>& paint);

}  // namespace tarsel::glint::svg::graphicElements
