/*
 * Hands drawing calls on to a wrapped context and confines state changes to a scope. The
 * decorators hold nothing but the pointer to that context, so path, paints, clip and matrix live
 * there and are shared by the decorators over it. A ScratchGraphics first walks down through plain
 * decorators, then saves on the context it reached and restores that same context when it is
 * destroyed. Scopes over one context therefore use one save stack and must end in the reverse
 * order of their creation. The clipRect functions leave the narrowed clip in place, so a caller
 * who needs the old one back brackets them with save and restore.
 */
#include "tarsel/glint/Graphics.h"

#include <cmath>
#include <exception>
#include <iostream>
#include <typeinfo>
#include <utility>

#include "tarsel/com/Exception.h"

namespace tarsel::glint {

// With finite clip extents (0, 0, 100, 50) and r = (80, 40, 50, 50), the context is clipped to the
// overlap (80, 40, 20, 10).
void clipRect(IDrawContext& context, const Rectangle& r) {
    const Rectangle e = context.clipExtents();
    // One non-finite value is enough to skip the overlap arithmetic: an edge computed as x + width
    // from -infinity and +infinity would be NaN, and comparisons with it do not order anything.
    const bool unbounded =
        !std::isfinite(e.x) || !std::isfinite(e.y) || !std::isfinite(e.width) || !std::isfinite(e.height);
    Rectangle overlap;
    if (unbounded) {
        // Without finite extents there is nothing to cut r against, so r itself becomes the clip.
        context.clip(r);
    } else if (intersect(e, r, overlap)) {
        // overlap is read only in this branch, after intersect has reported that the two
        // rectangles meet.
        context.clip(overlap);
    } else {
        context.clip(Rectangle(0.0, 0.0, 0.0, 0.0));  // an empty area: nothing is drawn any more
    }
}

// The pointer must not be empty, because it is dereferenced without a test.
void clipRect(const std::shared_ptr<IDrawContext>& context, const Rectangle& r) { clipRect(*context, r); }

}  // namespace tarsel::glint

namespace tarsel::glint::components {

Graphics::Graphics(std::shared_ptr<IDrawContext> context) : wrapped(std::move(context)) {
    // Tests the member and not the parameter, which is empty after the move. The forwarding
    // methods below dereference wrapped untested and rely on this check.
    if (!wrapped) TARSEL_THROW(tarsel::com::exceptions::IllegalArgumentException, "Graphics needs a context");
}

// The offset is relative while copyAreaTo takes an absolute position, so r's origin is added: r at
// (10, 20) with offset (0, -5) lands at (10, 15).
void Graphics::copyArea(const Rectangle& r, const Point2D& offset) {
    // The wrapped context is both source and destination, which makes this a copy within one
    // surface.
    wrapped->copyAreaTo(wrapped, r, Point2D(r.x + offset.x(), r.y + offset.y()));
}

// The path is built in the wrapped context, so a path begun through one decorator can be continued
// or painted through another one over the same context.
void Graphics::moveTo(const Point2D& p) { wrapped->moveTo(p); }
void Graphics::lineTo(const Point2D& p) { wrapped->lineTo(p); }
void Graphics::relMoveTo(const Point2D& offset) { wrapped->relMoveTo(offset); }
void Graphics::relLineTo(const Point2D& offset) { wrapped->relLineTo(offset); }
void Graphics::closePath() { wrapped->closePath(); }
void Graphics::curveTo(const Point2D& c1, const Point2D& c2, const Point2D& end) { wrapped->curveTo(c1, c2, end); }
void Graphics::relCurveTo(const Point2D& c1, const Point2D& c2, const Point2D& end) {
    wrapped->relCurveTo(c1, c2, end);
}
void Graphics::quadTo(const Point2D& control, const Point2D& end) { wrapped->quadTo(control, end); }
void Graphics::relQuadTo(const Point2D& control, const Point2D& end) { wrapped->relQuadTo(control, end); }
void Graphics::arc(const Point2D& centre, double radius, double angle1, double angle2) {
    wrapped->arc(centre, radius, angle1, angle2);
}
void Graphics::arcNegative(const Point2D& centre, double radius, double angle1, double angle2) {
    wrapped->arcNegative(centre, radius, angle1, angle2);
}
void Graphics::roundedRect(const Rectangle& r, double radius) { wrapped->roundedRect(r, radius); }
void Graphics::rect(const Rectangle& r) { wrapped->rect(r); }
void Graphics::fill() { wrapped->fill(); }
void Graphics::fillPreserve() { wrapped->fillPreserve(); }
void Graphics::stroke() { wrapped->stroke(); }
void Graphics::strokePreserve() { wrapped->strokePreserve(); }
// The pointer is taken by value and moved on, which hands over the caller's reference without
// counting another; the other methods taking shared pointers do the same.
void Graphics::drawSurface(std::shared_ptr<ISurface> surface, double opacity) {
    wrapped->drawSurface(std::move(surface), opacity);
}
void Graphics::setFont(const Font& font) { wrapped->setFont(font); }
void Graphics::setFontFace(const std::string& family) { wrapped->setFontFace(family); }
void Graphics::setFontWeight(Font::Weight weight) { wrapped->setFontWeight(weight); }
void Graphics::setFontSlant(Font::Slant slant) { wrapped->setFontSlant(slant); }
void Graphics::setFontSize(double size) { wrapped->setFontSize(size); }
Font Graphics::getCurrentFont() const { return wrapped->getCurrentFont(); }
void Graphics::textPath(const std::string& text) { wrapped->textPath(text); }
double Graphics::getFontAscent() const { return wrapped->getFontAscent(); }
double Graphics::getFontDescent() const { return wrapped->getFontDescent(); }
void Graphics::setStrokeWidth(double width) { wrapped->setStrokeWidth(width); }
double Graphics::getStrokeWidth() const { return wrapped->getStrokeWidth(); }
void Graphics::setFillColor(const ColorRGBA& color) { wrapped->setFillColor(color); }
ColorRGBA Graphics::getFillColor() const { return wrapped->getFillColor(); }
bool Graphics::isStroked() const { return wrapped->isStroked(); }
bool Graphics::isFilled() const { return wrapped->isFilled(); }
void Graphics::setStrokeColor(const ColorRGBA& color) { wrapped->setStrokeColor(color); }
ColorRGBA Graphics::getStrokeColor() const { return wrapped->getStrokeColor(); }
void Graphics::setDash(std::shared_ptr<Dash> dash) { wrapped->setDash(std::move(dash)); }
std::shared_ptr<Dash> Graphics::getDash() const { return wrapped->getDash(); }
void Graphics::disableDash() { wrapped->disableDash(); }
void Graphics::setLineCap(LineCapStyle cap) { wrapped->setLineCap(cap); }
IDrawContext::LineCapStyle Graphics::getLineCap() const { return wrapped->getLineCap(); }
void Graphics::setFillRule(FillRule rule) { wrapped->setFillRule(rule); }
FillRule Graphics::getFillRule() const { return wrapped->getFillRule(); }
void Graphics::setFillPattern(std::shared_ptr<IPattern> pattern) { wrapped->setFillPattern(std::move(pattern)); }
void Graphics::setStrokePattern(std::shared_ptr<IPattern> pattern) { wrapped->setStrokePattern(std::move(pattern)); }
void Graphics::setLineJoin(LineJoin join) { wrapped->setLineJoin(join); }
IDrawContext::LineJoin Graphics::getLineJoin() const { return wrapped->getLineJoin(); }
void Graphics::setMiterLimit(double limit) { wrapped->setMiterLimit(limit); }
double Graphics::getMiterLimit() const { return wrapped->getMiterLimit(); }
// Calls of save and restore must balance. Inside a ScratchGraphics scope, one restore too many
// takes the state the scope saved, and the scope's own restore then hits the level below.
void Graphics::save() { wrapped->save(); }
void Graphics::restore() { wrapped->restore(); }
Point2D Graphics::getCurrentPoint() const { return wrapped->getCurrentPoint(); }
bool Graphics::hasCurrentPoint() const { return wrapped->hasCurrentPoint(); }
void Graphics::clip() { wrapped->clip(); }
void Graphics::resetClip() { wrapped->resetClip(); }
Rectangle Graphics::clipExtents() const { return wrapped->clipExtents(); }
// Passes r on as it is; the comparison with the present clip extents is made by clipRect, not
// here.
void Graphics::clip(const Rectangle& r) { wrapped->clip(r); }
void Graphics::newSubPath() { wrapped->newSubPath(); }
Rectangle Graphics::textBounds(const std::string& text) const { return wrapped->textBounds(text); }
TextExtents Graphics::textExtents(const std::string& text) const { return wrapped->textExtents(text); }
std::shared_ptr<Path> Graphics::copyPath() { return wrapped->copyPath(); }
std::shared_ptr<Path> Graphics::copyPathFlat() { return wrapped->copyPathFlat(); }
void Graphics::appendPath(std::shared_ptr<Path> path) { wrapped->appendPath(std::move(path)); }
std::shared_ptr<ISurface> Graphics::getSurface() const { return wrapped->getSurface(); }
Rectangle Graphics::pathExtents() const { return wrapped->pathExtents(); }
void Graphics::copyTo(std::shared_ptr<IDrawContext> destination) { wrapped->copyTo(std::move(destination)); }
bool Graphics::isInStroke(const Point2D& p) const { return wrapped->isInStroke(p); }
bool Graphics::isInFill(const Point2D& p) const { return wrapped->isInFill(p); }
void Graphics::clone(std::shared_ptr<IDrawContext> destination) { wrapped->clone(std::move(destination)); }
void Graphics::copyAreaTo(std::shared_ptr<IDrawContext> destination, const Rectangle& src, const Point2D& pos) {
    wrapped->copyAreaTo(std::move(destination), src, pos);
}
void Graphics::translate(const Point2D& offset) { wrapped->translate(offset); }
void Graphics::scale(const Point2D& factors) { wrapped->scale(factors); }
void Graphics::rotate(double radians) { wrapped->rotate(radians); }
void Graphics::identityMatrix() { wrapped->identityMatrix(); }
void Graphics::transform(const tarsel::math::Matrix3& m) { wrapped->transform(m); }
void Graphics::getMatrix(tarsel::math::Matrix3& m) const { wrapped->getMatrix(m); }
void Graphics::setMatrix(const tarsel::math::Matrix3& m) { wrapped->setMatrix(m); }
// The conversions overwrite the caller's point or distance in place, so keep a copy where the old
// coordinates are still needed.
void Graphics::deviceToUser(Point2D& p) const { wrapped->deviceToUser(p); }
void Graphics::userToDevice(Point2D& p) const { wrapped->userToDevice(p); }
void Graphics::deviceToUserDistance(Point2D& d) const { wrapped->deviceToUserDistance(d); }
void Graphics::userToDeviceDistance(Point2D& d) const { wrapped->userToDeviceDistance(d); }
namespace {

// A plain decorator forwards every call unchanged, so a scope over one forwards to what it wraps:
// paint scopes nested as deep as the component tree then cost one forwarding call each, not one
// per level. A subclass of another kind may do more than forward and stays in the chain.
std::shared_ptr<IDrawContext> withoutPlainDecorators(std::shared_ptr<IDrawContext> context) {
    // For a ScratchGraphics over a Graphics over a context of another type, two rounds reach that
    // context. An empty pointer skips the loop and is returned empty, for the Graphics constructor
    // to reject.
    while (context) {
        IDrawContext& c = *context;
        // typeid compares the exact dynamic type; a dynamic_cast to Graphics would also match its
        // other subclasses and drop whatever they add. Both accepted types are Graphics objects,
        // which makes the static_cast below valid.
        if (typeid(c) != typeid(ScratchGraphics) && typeid(c) != typeid(Graphics)) break;
        // Held: the next one stays alive through the decorator only.
        std::shared_ptr<IDrawContext> next = static_cast<Graphics&>(c).getWrapped();
        // May destroy the decorator if this was its last owner. For a ScratchGraphics that runs
        // its restore here, before the new scope saves.
        context = std::move(next);
    }
    return context;
}

}  // namespace

ScratchGraphics::ScratchGraphics(std::shared_ptr<IDrawContext> context)
    : Graphics(withoutPlainDecorators(std::move(context))) {
    // Runs after the base is built, so getWrapped is already the context found by the walk. If
    // save throws, the destructor does not run for the unfinished object, and no restore without a
    // matching save follows.
    getWrapped()->save();
}

ScratchGraphics::~ScratchGraphics() {
    // Destructors are noexcept by default, so an exception leaving this one would end the program,
    // even outside stack unwinding.
    try {
        // The wrapped context is still alive here: the base class releases its pointer only after
        // this body has finished.
        getWrapped()->restore();
    } catch (const std::exception& e) {
        std::cerr << "ScratchGraphics: restoring the context failed: " << e.what() << std::endl;
    } catch (...) {
        // Catches what does not derive from std::exception, so there is no message text to print.
        std::cerr << "ScratchGraphics: restoring the context failed" << std::endl;
    }
}

}  // namespace tarsel::glint::components
