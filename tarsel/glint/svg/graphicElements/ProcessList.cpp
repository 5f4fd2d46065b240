/*
 * Plays single entries of the process list onto a drawing context and measures the box each would
 * cover. A draw entry saves the context, applies its transformation and style, and then either
 * fills and strokes a shape itself or lets the drawable draw. A leaf restores the context at once,
 * while an element with children leaves the save open for its later restore entry, so the two must
 * stay paired. Gradient paints are fitted to each shape's path by changing the paint's matrix, and
 * PatternMatrices remembers the matrix from before.
 */
#include "tarsel/glint/svg/graphicElements/ProcessList.h"

#include <algorithm>
#include <cmath>

#include <boost/numeric/ublas/matrix.hpp>

#include "tarsel/glint/CairoGlintFactory.h"

namespace tarsel::glint::svg::graphicElements {
namespace {

using tarsel::math::Matrix3;

bool isUsable(const Matrix3& m) {
    for (std::size_t r = 0; r < 3; ++r)
        for (std::size_t c = 0; c < 3; ++c)
            if (!std::isfinite(m(r, c))) return false;
    // Only the upper left 2 by 2 part decides whether the matrix can be inverted. A scale of 2 by
    // 0 gives 2 * 0 - 0 * 0 = 0 and is rejected. Finite entries can still overflow in the
    // products, hence the second test.
    const double det = m(0, 0) * m(1, 1) - m(0, 1) * m(1, 0);
    return det != 0.0 && std::isfinite(det);
}

/// The factor that maps an extent of the path onto the paint's own extent; an axis on which
/// either has no extent is left unscaled.
double scaleFor(double paintExtent, double pathExtent) {
    // A paint 1 wide on a path 200 wide gives 1 / 200 = 0.005. A path without width divides to
    // infinity or NaN, and the factor falls back to 1. A paint extent of 0 counts as 1.
    const double factor = (paintExtent > 0 ? paintExtent : 1.0) / pathExtent;
    return std::isfinite(factor) && factor != 0.0 ? factor : 1.0;
}

}  // namespace

Matrix3 PatternMatrices::originalOf(const std::shared_ptr<IPattern>& pattern) {
    // The key is a bare address, which a new pattern may reuse after the old one is gone; the weak
    // pointer stored beside it tells the two apart. This must run before the pattern's matrix is
    // changed, because the matrix found at the first call is the one kept.
    auto it = originals.find(pattern.get());
    if (it == originals.end() || it->second.first.expired()) {
        // Forget patterns that are gone before their addresses come back.
        std::erase_if(originals, [](const auto& entry) { return entry.second.first.expired(); });
        // The clean-up above may have erased the entry that the iterator pointed to, so it is set
        // anew.
        it =
            originals
                .insert_or_assign(pattern.get(), std::make_pair(std::weak_ptr<IPattern>(pattern), pattern->getMatrix()))
                .first;
    }
    return it->second.second;
}

std::optional<Matrix3> PatternMatrices::recorded(const std::shared_ptr<IPattern>& pattern) const {
    const auto it = originals.find(pattern.get());
    // An expired entry locks to null and so does not match a live pattern that has the same
    // address.
    if (it == originals.end() || it->second.first.lock() != pattern) return std::nullopt;
    return it->second.second;
}

std::shared_ptr<IProcessListObject> ProcessDrawable::create(std::shared_ptr<IDrawable> drawable, bool restore,
                                                            std::shared_ptr<Style> style,
                                                            std::shared_ptr<Matrix3> transformation,
                                                            std::shared_ptr<PatternMatrices> patterns) {
    std::shared_ptr<ProcessDrawable> entry(new ProcessDrawable());
    entry->drawable = std::move(drawable);
    entry->restore = restore;
    entry->style = std::move(style);
    entry->transformation = std::move(transformation);
    // Entries that draw with the same paint should be given the same object. With a private one,
    // an entry would take a matrix already mapped by another entry for the original.
    entry->patterns = patterns ? std::move(patterns) : std::make_shared<PatternMatrices>();
    return entry;
}

bool ProcessDrawable::isDrawable() const { return !transformation || isUsable(*transformation); }

void ProcessDrawable::perform(std::shared_ptr<IDrawContext> context) {
    context->save();
    try {
        // An unusable transformation skips the drawing but not the save, so the restore that
        // follows still has its partner.
        if (isDrawable()) {
            if (transformation) context->transform(*transformation);
            if (style) style->intoContext(context);
            if (auto* shape = dynamic_cast<tarsel::glint::Shape*>(drawable.get()))
                fillAndStroke(*shape, context);
            else if (drawable)
                drawable->draw(context);
        }
    } catch (...) {
        // An element with children is not restored here, as its save belongs to the restore entry.
        if (restore) context->restore();
        throw;
    }
    if (restore) context->restore();
}

void ProcessDrawable::skip(std::shared_ptr<IDrawContext> context) {
    // A leaf has no restore entry after it, so a save here would never be undone.
    if (!restore) context->save();
}

std::string ProcessDrawable::toString() const {
    return std::string(restore ? "DrawAndRestoreContextState(" : "Draw(") + (drawable ? drawable->toString() : "") +
           ")";
}

// Fits the pattern to the path now in the context, so the path must be built first. Read from
// right to left, the product moves the corner of the path to the origin, scales it to the paint's
// extent and then applies the paint's own matrix. For a path at (10, 20) of 200 by 100 and a paint
// of 1 by 1, the point (210, 120) becomes (200, 100) and then (1, 1).
void ProcessDrawable::mapPattern(const std::shared_ptr<IPattern>& pattern,
                                 const std::shared_ptr<IDrawContext>& context) {
    const Rectangle box = context->pathExtents();
    Matrix3 m = patterns->originalOf(pattern);
    const Rectangle r = pattern->getBoundingBox();
    // A pattern without a box of its own is only moved, not scaled.
    if (!(r == Rectangle::unset())) {
        const Matrix3 scaled = boost::numeric::ublas::prod(
            m, tarsel::math::scale2D(scaleFor(r.width, box.width), scaleFor(r.height, box.height)));
        m = scaled;
    }
    const Matrix3 moved = boost::numeric::ublas::prod(m, tarsel::math::translate2D(-box.x, -box.y));
    // An unusable result leaves the pattern with the matrix it had.
    if (isUsable(moved)) pattern->setMatrix(moved);
}

void ProcessDrawable::fillAndStroke(tarsel::glint::Shape& shape, const std::shared_ptr<IDrawContext>& context) {
    const bool filled = context->isFilled();
    const bool stroked = context->isStroked();
    const auto fillPattern = style ? style->getFillPattern() : nullptr;
    const auto strokePattern = style ? style->getStrokePattern() : nullptr;
    if (!filled && !stroked) return;
    shape.buildPath(context);
    if (filled) {
        // Compared by pointer: the entry maps a pattern once and does so again only when the style
        // hands out a different object.
        if (fillPattern && fillPattern != cachedFillPattern) {
            mapPattern(fillPattern, context);
            cachedFillPattern = fillPattern;
        }
        if (fillPattern) context->setFillPattern(cachedFillPattern);
        if (!stroked) {
            context->fill();
            return;
        }
        // Keeps the path in the context, since the stroke below and the mapping of its pattern
        // still need it.
        context->fillPreserve();
    }
    if (strokePattern && strokePattern != cachedStrokePattern) {
        mapPattern(strokePattern, context);
        cachedStrokePattern = strokePattern;
    }
    if (strokePattern) context->setStrokePattern(cachedStrokePattern);
    context->stroke();
}

// Follows the state changes of perform on the given context but collects the path on a scratch
// one. For an element with children the save stays open, so its restore entry has to be played
// afterwards, as in drawing.
Rectangle ProcessDrawable::getBoundingBox(std::shared_ptr<IDrawContext> context) {
    Rectangle box = context->clipExtents();
    context->save();
    if (style) style->intoContext(context);
    IGlintFactory& factory = CairoGlintFactory::getInstance();
    const auto scratch = factory.createContext();
    scratch->rect(box);
    scratch->clip();
    if (style) style->intoContext(scratch);
    bool measured = true;
    if (auto* shape = dynamic_cast<tarsel::glint::Shape*>(drawable.get())) {
        shape->buildPath(scratch);
    } else if (drawable) {
        const Rectangle b = drawable->getBoundingBox(scratch);
        measured = std::isfinite(b.x) && std::isfinite(b.y) && std::isfinite(b.width) && std::isfinite(b.height);
        scratch->setStrokeColor(ColorRGBA(0, 0, 0, 1));
        scratch->setStrokeWidth(1.0);
        if (measured) scratch->rect(b);
    }
    box = scratch->pathExtents();  // the scratch context is thrown away: nothing is stroked on it
    // The box is still in the element's own coordinates, so the transformation scales the stroke's
    // share too. A box at (10, 10) of 20 by 20 with a stroke of 4 becomes (8, 8) of 24 by 24.
    const double w = context->getStrokeWidth();
    box.x -= w / 2;
    box.y -= w / 2;
    box.width += w;
    box.height += w;
    const bool usable = isDrawable();
    if (transformation && usable) context->transform(*transformation);
    Rectangle result = Rectangle::unset();
    if (measured && usable) {
        // All four corners are needed because a rotation can make any of them the outermost. A box
        // from (0, 0) to (10, 10), turned so that (x, y) goes to (-y, x), spans -10 to 0 across.
        // The result stays unset if the drawable's box was not finite or the transformation is
        // unusable.
        Point2D corners[4] = {Point2D(box.x, box.y), Point2D(box.x, box.y + box.height),
                              Point2D(box.x + box.width, box.y + box.height), Point2D(box.x + box.width, box.y)};
        double left = UNSET_VALUE, top = UNSET_VALUE, right = -UNSET_VALUE, bottom = -UNSET_VALUE;
        for (auto& p : corners) {
            context->userToDevice(p);
            left = std::min<double>(left, p.x());
            top = std::min<double>(top, p.y());
            right = std::max<double>(right, p.x());
            bottom = std::max<double>(bottom, p.y());
        }
        result = Rectangle(left, top, right - left, bottom - top);
    }
    if (restore) context->restore();
    return result;
}

}  // namespace tarsel::glint::svg::graphicElements
