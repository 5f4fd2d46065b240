/*
 * Stands in for a real drawing target: drawing and state-changing calls are turned into lines of
 * text for record, and no pixel is produced. Beside the text it keeps just enough state to answer
 * queries: a matrix, a clip box in device units, paints, line style and font, which save and
 * restore push and pop as one value. The path is reduced to one bounding box and a current point,
 * kept outside that state. Path calls grow the box, and fill, stroke and the clip without
 * arguments consume it. callsNamed and indexOf then search the texts, while clipExtents,
 * pathExtents and the other const queries leave no text behind.
 */
#include "tarsel/glint/testing/RecordingDrawContext.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include <boost/numeric/ublas/matrix.hpp>

#include "tarsel/glint/IPattern.h"

namespace tarsel::glint::testing {

namespace {

// The loops write all nine cells, so nothing depends on what the constructor leaves in a new
// matrix.
tarsel::math::Matrix3 identity() {
    tarsel::math::Matrix3 m(3, 3);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) m(r, c) = r == c ? 1.0 : 0.0;
    return m;
}

// Returns a times b for column vectors, so b acts on a point first and a second. With a moving by
// (10, 7) and b scaling by 2, the point (3, 4) becomes (6, 8) and then (16, 15). The result is
// built in a matrix of its own, so a caller may assign it back to one of the operands.
tarsel::math::Matrix3 multiply(const tarsel::math::Matrix3& a, const tarsel::math::Matrix3& b) {
    tarsel::math::Matrix3 m(3, 3);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            double sum = 0;
            for (int k = 0; k < 3; ++k) sum += a(r, k) * b(k, c);
            m(r, c) = sum;
        }
    return m;
}

// A red channel of plus infinity marks a colour as not set. The colour setters use this to tell
// "no paint" from a real colour, however transparent.
bool isUnsetColor(const ColorRGBA& c) { return std::isinf(c.red()) && c.red() > 0; }

}  // namespace

// toDevice and toUser read the matrix at any time, so it has to be valid from the start. With the
// identity, user and device units agree until the first transformation.
RecordingDrawContext::RecordingDrawContext() { state.matrix = identity(); }

// Default stream formatting keeps six significant digits and drops trailing zeros: 10.0 gives "10"
// and 0.1 + 0.2 gives "0.3". Expected texts in tests must be written in this form.
std::string RecordingDrawContext::text(double v) {
    std::ostringstream out;
    out << v;
    return out.str();
}

std::string RecordingDrawContext::text(const Point2D& p) { return "Point2D(" + text(p.x()) + ", " + text(p.y()) + ")"; }

// Writes two opposite corners, not a position and a size: Rectangle(10, 20, 30, 40) reads
// "Rectangle(Point2D(10, 20), Point2D(40, 60))".
std::string RecordingDrawContext::text(const Rectangle& r) {
    return "Rectangle(" + text(Point2D(r.x, r.y)) + ", " + text(Point2D(r.x + r.width, r.y + r.height)) + ")";
}

std::string RecordingDrawContext::text(const ColorRGBA& c) {
    return "ColorRGBA(" + text(c.red()) + ", " + text(c.green()) + ", " + text(c.blue()) + ", " + text(c.alpha()) + ")";
}

// The name must be followed directly by an opening bracket, so "fill" finds "fill()" but not
// "fillPreserve()". Overloads share a name: "clip" finds both "clip()" and the form with a
// rectangle.
std::vector<std::string> RecordingDrawContext::callsNamed(const std::string& name) const {
    std::vector<std::string> found;
    for (const std::string& call : calls)
        if (call.compare(0, name.size(), name) == 0 && call.size() > name.size() && call[name.size()] == '(')
            found.push_back(call);
    return found;
}

// A plain prefix test, looser than callsNamed: "fill" also stops at "fillPreserve()". A negative
// from counts as 0, and -1 means nothing was found from there on. Passing the last result plus one
// continues the search, which lets a test check the order of calls.
int RecordingDrawContext::indexOf(const std::string& prefix, int from) const {
    for (int i = std::max(from, 0); i < static_cast<int>(calls.size()); ++i)
        if (calls[i].compare(0, prefix.size(), prefix) == 0) return i;
    return -1;
}

Point2D RecordingDrawContext::toDevice(const Point2D& p) const {
    const auto& m = state.matrix;
    return {m(0, 0) * p.x() + m(0, 1) * p.y() + m(0, 2), m(1, 0) * p.x() + m(1, 1) * p.y() + m(1, 2)};
}

// Inverse of toDevice: takes the translation off first, then applies the inverse of the 2×2 part.
// With scale 2 and translation (10, 7), the point (16, 15) becomes (6, 8), det is 4, and the
// result is (3, 4).
Point2D RecordingDrawContext::toUser(const Point2D& p) const {
    const auto& m = state.matrix;
    const double det = m(0, 0) * m(1, 1) - m(0, 1) * m(1, 0);
    // A matrix that flattens the plane, such as a scale by 0, has no inverse. The point comes back
    // unchanged instead of being divided by zero.
    if (det == 0) return p;
    const double x = p.x() - m(0, 2);
    const double y = p.y() - m(1, 2);
    return {(m(1, 1) * x - m(0, 1) * y) / det, (-m(1, 0) * x + m(0, 0) * y) / det};
}

// Grows the box of the path to take in p, in user units. After (10, 10) and (4, 30) the box starts
// at (4, 10) and measures 6 × 20.
void RecordingDrawContext::addToPath(const Point2D& p) {
    if (!hasPath) {
        // The first point has to start the box by itself. Merging it with the empty default
        // rectangle would pull the origin into each path.
        pathBox = Rectangle(p.x(), p.y(), 0, 0);
        hasPath = true;
        return;
    }
    const double left = std::min<double>(pathBox.x, p.x());
    const double top = std::min<double>(pathBox.y, p.y());
    const double right = std::max<double>(pathBox.x + pathBox.width, p.x());
    const double bottom = std::max<double>(pathBox.y + pathBox.height, p.y());
    pathBox = Rectangle(left, top, right - left, bottom - top);
}

void RecordingDrawContext::clearPath() {
    hasPath = false;
    hasPoint = false;
    pathBox = Rectangle();
}

// ---- path ----------------------------------------------------------------------------------------

void RecordingDrawContext::moveTo(const Point2D& p) {
    record("moveTo(" + text(p) + ")");
    currentPoint = p;
    hasPoint = true;
    addToPath(p);
}

void RecordingDrawContext::lineTo(const Point2D& p) {
    record("lineTo(" + text(p) + ")");
    currentPoint = p;
    hasPoint = true;
    addToPath(p);
}

void RecordingDrawContext::relMoveTo(const Point2D& offset) {
    record("relMoveTo(" + text(offset) + ")");
    // The text above holds the offset as it was passed, while the box and the current point need
    // the absolute position, so the offset is added up here.
    currentPoint = Point2D(currentPoint.x() + offset.x(), currentPoint.y() + offset.y());
    hasPoint = true;
    addToPath(currentPoint);
}

void RecordingDrawContext::relLineTo(const Point2D& offset) {
    record("relLineTo(" + text(offset) + ")");
    currentPoint = Point2D(currentPoint.x() + offset.x(), currentPoint.y() + offset.y());
    hasPoint = true;
    addToPath(currentPoint);
}

void RecordingDrawContext::closePath() { record("closePath()"); }

void RecordingDrawContext::curveTo(const Point2D& c1, const Point2D& c2, const Point2D& end) {
    record("curveTo(" + text(c1) + ", " + text(c2) + ", " + text(end) + ")");
    currentPoint = end;
    hasPoint = true;
    // Only the end point enters the box. The control points appear in the text alone, so a curve
    // bulging past its ends does not widen pathExtents.
    addToPath(end);
}

void RecordingDrawContext::relCurveTo(const Point2D& c1, const Point2D& c2, const Point2D& end) {
    record("relCurveTo(" + text(c1) + ", " + text(c2) + ", " + text(end) + ")");
    currentPoint = Point2D(currentPoint.x() + end.x(), currentPoint.y() + end.y());
    hasPoint = true;
    addToPath(currentPoint);
}

void RecordingDrawContext::quadTo(const Point2D& control, const Point2D& end) {
    record("quadTo(" + text(control) + ", " + text(end) + ")");
    currentPoint = end;
    hasPoint = true;
    addToPath(end);
}

void RecordingDrawContext::relQuadTo(const Point2D& control, const Point2D& end) {
    record("relQuadTo(" + text(control) + ", " + text(end) + ")");
    currentPoint = Point2D(currentPoint.x() + end.x(), currentPoint.y() + end.y());
    hasPoint = true;
    addToPath(currentPoint);
}

void RecordingDrawContext::arc(const Point2D& centre, double radius, double angle1, double angle2) {
    record("arc(" + text(centre) + ", " + text(radius) + ", " + text(angle1) + ", " + text(angle2) + ")");
    // Two opposite corners of the full circle go into the box, whatever the angles are. Centre
    // (50, 40) with radius 10 gives (40, 30) to (60, 50), even for a quarter arc.
    addToPath(Point2D(centre.x() - radius, centre.y() - radius));
    addToPath(Point2D(centre.x() + radius, centre.y() + radius));
    hasPoint = true;
}

void RecordingDrawContext::arcNegative(const Point2D& centre, double radius, double angle1, double angle2) {
    record("arcNegative(" + text(centre) + ", " + text(radius) + ", " + text(angle1) + ", " + text(angle2) + ")");
    addToPath(Point2D(centre.x() - radius, centre.y() - radius));
    addToPath(Point2D(centre.x() + radius, centre.y() + radius));
    hasPoint = true;
}

void RecordingDrawContext::roundedRect(const Rectangle& r, double radius) {
    record("roundedRect(" + text(r) + ", " + text(radius) + ")");
    addToPath(Point2D(r.x, r.y));
    addToPath(Point2D(r.x + r.width, r.y + r.height));
}

void RecordingDrawContext::rect(const Rectangle& r) {
    record("rect(" + text(r) + ")");
    addToPath(Point2D(r.x, r.y));
    addToPath(Point2D(r.x + r.width, r.y + r.height));
    currentPoint = Point2D(r.x, r.y);
    hasPoint = true;
}

void RecordingDrawContext::newSubPath() {
    record("newSubPath()");
    // Ends the current point but keeps the box, since the parts drawn so far still belong to the
    // path.
    hasPoint = false;
}

// ---- painting ------------------------------------------------------------------------------------

void RecordingDrawContext::fill() {
    record("fill()");
    // Counts painting calls, not visible results: it goes up even when the path is empty or no
    // fill is set.
    ++paints;
    // As in cairo, a plain fill consumes the path. Without this the next shape's box would still
    // include this one.
    clearPath();
}

void RecordingDrawContext::fillPreserve() {
    record("fillPreserve()");
    // The path is left in place on purpose, so that a following stroke, clip or pathExtents sees
    // the same box.
    ++paints;
}

void RecordingDrawContext::stroke() {
    record("stroke()");
    ++paints;
    clearPath();
}

void RecordingDrawContext::strokePreserve() {
    record("strokePreserve()");
    ++paints;
}

void RecordingDrawContext::drawSurface(std::shared_ptr<ISurface> surface, double opacity) {
    record(std::string("drawSurface(") + (surface ? "surface" : "none") + ", " + text(opacity) + ")");
    ++paints;
}

// ---- fonts and text -------------------------------------------------------------------------------

void RecordingDrawContext::setFont(const Font& font) {
    record("setFont(" + font.family + ", " + text(font.size) + ", " + text(font.slant) + ", " + text(font.weight) +
           ")");
    state.font = font;
}

void RecordingDrawContext::setFontFace(const std::string& family) {
    record("setFontFace(" + family + ")");
    state.font.family = family;
}

void RecordingDrawContext::setFontWeight(Font::Weight weight) {
    record("setFontWeight(" + text(weight) + ")");
    state.font.weight = weight;
}

void RecordingDrawContext::setFontSlant(Font::Slant slant) {
    record("setFontSlant(" + text(slant) + ")");
    state.font.slant = slant;
}

void RecordingDrawContext::setFontSize(double size) {
    record("setFontSize(" + text(size) + ")");
    state.font.size = size;
}

Font RecordingDrawContext::getCurrentFont() const { return state.font; }

void RecordingDrawContext::textPath(const std::string& value) {
    record("textPath(" + value + ")");
    // The glyphs are represented by the box of the estimated text, placed at the current point.
    const Rectangle box = textBounds(value);
    addToPath(Point2D(box.x, box.y));
    addToPath(Point2D(box.x + box.width, box.y + box.height));
}

double RecordingDrawContext::getFontAscent() const { return state.font.size * 0.8; }
double RecordingDrawContext::getFontDescent() const { return state.font.size * 0.2; }

/// A fixed advance of 0.5 em per byte, ascent 0.8 em above the current point.
Rectangle RecordingDrawContext::textBounds(const std::string& value) const {
    const double size = state.font.size;
    // At size 10, "abcd" drawn from (20, 30) gives x 20, y 22, width 20 and height 10. Bytes are
    // counted, so a character that takes several bytes in UTF-8 is wider than a plain letter.
    return {currentPoint.x(), currentPoint.y() - 0.8 * size, 0.5 * size * static_cast<double>(value.size()), size};
}

// The same estimate as textBounds, but relative to the current point: at size 10, "abcd" has
// yBearing -8, width and xAdvance 20 and height 10. No installed font is involved, so the numbers
// are equal on each machine.
TextExtents RecordingDrawContext::textExtents(const std::string& value) const {
    const double size = state.font.size;
    TextExtents e;
    e.yBearing = -0.8 * size;
    e.width = 0.5 * size * static_cast<double>(value.size());
    e.height = size;
    e.xAdvance = e.width;
    return e;
}

// ---- paints and line style ------------------------------------------------------------------------

void RecordingDrawContext::setStrokeWidth(double width) {
    record("setStrokeWidth(" + text(width) + ")");
    state.strokeWidth = width;
}

double RecordingDrawContext::getStrokeWidth() const { return state.strokeWidth; }

void RecordingDrawContext::setFillColor(const ColorRGBA& color) {
    record("setFillColor(" + text(color) + ")");
    state.fillColor = color;
    // Colour and pattern exclude each other and the last setter wins. A pattern left here would
    // still take precedence in getFillColor and isFilled.
    state.fillPattern.reset();
    state.fillSet = !isUnsetColor(color);
}

ColorRGBA RecordingDrawContext::getFillColor() const {
    // While a pattern is set, the answer is opaque black and not the colour taken over from the
    // pattern in setFillPattern.
    return state.fillPattern ? ColorRGBA(0, 0, 0, 1) : state.fillColor;
}

bool RecordingDrawContext::isStroked() const {
    // A pattern decides alone, by its opacity. Only without one do the set flag and the colour's
    // alpha count, and both must allow painting.
    if (state.strokePattern) return state.strokePattern->getOpacity() > 0;
    return state.strokeSet && state.strokeColor.alpha() > 0;
}

bool RecordingDrawContext::isFilled() const {
    if (state.fillPattern) return state.fillPattern->getOpacity() > 0;
    return state.fillSet && state.fillColor.alpha() > 0;
}

void RecordingDrawContext::setStrokeColor(const ColorRGBA& color) {
    record("setStrokeColor(" + text(color) + ")");
    state.strokeColor = color;
    state.strokePattern.reset();
    state.strokeSet = !isUnsetColor(color);
}

ColorRGBA RecordingDrawContext::getStrokeColor() const {
    return state.strokePattern ? ColorRGBA(0, 0, 0, 1) : state.strokeColor;
}

void RecordingDrawContext::setDash(std::shared_ptr<Dash> dash) {
    record(std::string("setDash(") + (dash ? "dash" : "none") + ")");
    state.dash = std::move(dash);
}

std::shared_ptr<Dash> RecordingDrawContext::getDash() const { return state.dash; }

void RecordingDrawContext::disableDash() { record("disableDash()"); }

void RecordingDrawContext::setLineCap(LineCapStyle cap) {
    record("setLineCap(" + text(cap) + ")");
    state.lineCap = cap;
}

IDrawContext::LineCapStyle RecordingDrawContext::getLineCap() const { return state.lineCap; }

void RecordingDrawContext::setFillRule(FillRule rule) {
    record("setFillRule(" + text(rule) + ")");
    state.fillRule = rule;
}

FillRule RecordingDrawContext::getFillRule() const { return state.fillRule; }

void RecordingDrawContext::setFillPattern(std::shared_ptr<IPattern> pattern) {
    record(std::string("setFillPattern(") + (pattern ? text(pattern->getColor()) : "none") + ")");
    state.fillPattern = pattern;
    // A null pattern removes the fill altogether: isFilled turns false, even though the colour
    // from before stays stored and getFillColor returns it.
    state.fillSet = pattern != nullptr;
    if (pattern) state.fillColor = pattern->getColor();
}

void RecordingDrawContext::setStrokePattern(std::shared_ptr<IPattern> pattern) {
    record(std::string("setStrokePattern(") + (pattern ? text(pattern->getColor()) : "none") + ")");
    state.strokePattern = pattern;
    state.strokeSet = pattern != nullptr;
    if (pattern) state.strokeColor = pattern->getColor();
}

void RecordingDrawContext::setLineJoin(LineJoin join) {
    record("setLineJoin(" + text(join) + ")");
    state.lineJoin = join;
}

IDrawContext::LineJoin RecordingDrawContext::getLineJoin() const { return state.lineJoin; }

void RecordingDrawContext::setMiterLimit(double limit) {
    record("setMiterLimit(" + text(limit) + ")");
    state.miterLimit = limit;
}

double RecordingDrawContext::getMiterLimit() const { return state.miterLimit; }

// ---- state ---------------------------------------------------------------------------------------

void RecordingDrawContext::save() {
    record("save()");
    // The whole state is copied, so matrix, clip, paints, line style and font come back together.
    // The path box and current point are not part of it and carry on through save and restore.
    stack.push_back(state);
    // Measured after the push, so a single save gives a depth of 1. The value keeps its peak when
    // restore empties the stack again.
    maxSaveDepth = std::max(maxSaveDepth, static_cast<int>(stack.size()));
}

void RecordingDrawContext::restore() {
    record("restore()");
    // A restore without a matching save changes no state and is only counted, which lets a test
    // check the balance without a crash on the empty stack.
    if (stack.empty()) {
        ++unbalancedRestores;
        return;
    }
    state = stack.back();
    stack.pop_back();
}

Point2D RecordingDrawContext::getCurrentPoint() const { return hasPoint ? currentPoint : Point2D(0, 0); }

bool RecordingDrawContext::hasCurrentPoint() const { return hasPoint; }

void RecordingDrawContext::clip() {
    record("clip()");
    if (hasPath) {
        // The box is in user units but the clip is kept in device units, so that a later translate
        // or scale does not move a clip already set.
        const Point2D a = toDevice(Point2D(pathBox.x, pathBox.y));
        const Point2D b = toDevice(Point2D(pathBox.x + pathBox.width, pathBox.y + pathBox.height));
        // A negative scale swaps the corners, hence the minimum and the absolute difference. Under
        // scale (-1, 1), x from 0 to 80 maps to 0 and -80, giving left -80 and width 80.
        Rectangle device(std::min<double>(a.x(), b.x()), std::min<double>(a.y(), b.y()), std::fabs(b.x() - a.x()),
                         std::fabs(b.y() - a.y()));
        // Clips only ever narrow. When intersect returns false, a box of zero size is kept with
        // clipped still true, so "nothing visible" stays distinct from "no clip".
        if (state.clipped && !intersect(state.deviceClip, device, device)) device = Rectangle(device.x, device.y, 0, 0);
        state.deviceClip = device;
        state.clipped = true;
    }
    clearPath();
}

void RecordingDrawContext::resetClip() {
    record("resetClip()");
    // Lowering the flag is enough: deviceClip is read only while clipped is true, and the next
    // clip overwrites it.
    state.clipped = false;
}

// Maps the device clip back through the current matrix, so the answer follows later
// transformations. After translate (10, 7) and a clip of (0, 0, 80, 60), the same rectangle comes
// back. A further translate (5, 0) gives x -5 with the size unchanged. Without a clip the answer
// is Rectangle::unset().
Rectangle RecordingDrawContext::clipExtents() const {
    if (!state.clipped) return Rectangle::unset();
    const Point2D a = toUser(Point2D(state.deviceClip.x, state.deviceClip.y));
    const Point2D b =
        toUser(Point2D(state.deviceClip.x + state.deviceClip.width, state.deviceClip.y + state.deviceClip.height));
    return {std::min<double>(a.x(), b.x()), std::min<double>(a.y(), b.y()), std::fabs(b.x() - a.x()),
            std::fabs(b.y() - a.y())};
}

// Works like the clip of the path, but takes its area from r and leaves the path being built and
// its current point untouched.
void RecordingDrawContext::clip(const Rectangle& r) {
    record("clip(" + text(r) + ")");
    const Point2D a = toDevice(Point2D(r.x, r.y));
    const Point2D b = toDevice(Point2D(r.x + r.width, r.y + r.height));
    Rectangle device(std::min<double>(a.x(), b.x()), std::min<double>(a.y(), b.y()), std::fabs(b.x() - a.x()),
                     std::fabs(b.y() - a.y()));
    if (state.clipped && !intersect(state.deviceClip, device, device)) device = Rectangle(device.x, device.y, 0, 0);
    state.deviceClip = device;
    state.clipped = true;
}

std::shared_ptr<Path> RecordingDrawContext::copyPath() {
    record("copyPath()");
    // There is no path object to hand out, only a box, so callers get null and must cope with it.
    return nullptr;
}

std::shared_ptr<Path> RecordingDrawContext::copyPathFlat() {
    record("copyPathFlat()");
    return nullptr;
}

void RecordingDrawContext::appendPath(std::shared_ptr<Path>) { record("appendPath()"); }

std::shared_ptr<ISurface> RecordingDrawContext::getSurface() const { return nullptr; }

Rectangle RecordingDrawContext::pathExtents() const { return hasPath ? pathBox : Rectangle(); }

void RecordingDrawContext::copyTo(std::shared_ptr<IDrawContext>) { record("copyTo()"); }

bool RecordingDrawContext::isInStroke(const Point2D&) const { return false; }

// Tests against the bounding box in user units, so a point in the empty corner of a circle's box
// also counts as inside.
bool RecordingDrawContext::isInFill(const Point2D& p) const { return hasPath && pathBox.containsStrict(p); }

void RecordingDrawContext::clone(std::shared_ptr<IDrawContext>) { record("clone()"); }

void RecordingDrawContext::copyAreaTo(std::shared_ptr<IDrawContext>, const Rectangle& src, const Point2D& pos) {
    record("copyAreaTo(" + text(src) + ", " + text(pos) + ")");
}

// ---- transformation ------------------------------------------------------------------------------

void RecordingDrawContext::translate(const Point2D& offset) {
    record("translate(" + text(offset) + ")");
    tarsel::math::Matrix3 t = identity();
    t(0, 2) = offset.x();
    t(1, 2) = offset.y();
    // Multiplying on the right makes the newest transformation act first, in the user units of the
    // moment. After a scale by 2, translate (5, 0) moves by 10 device units.
    state.matrix = multiply(state.matrix, t);
}

void RecordingDrawContext::scale(const Point2D& factors) {
    record("scale(" + text(factors) + ")");
    tarsel::math::Matrix3 s = identity();
    s(0, 0) = factors.x();
    s(1, 1) = factors.y();
    state.matrix = multiply(state.matrix, s);
}

void RecordingDrawContext::rotate(double radians) {
    record("rotate(" + text(radians) + ")");
    tarsel::math::Matrix3 r = identity();
    // A rotation about the user origin: a quarter turn takes (1, 0) to (0, 1), up to rounding.
    // Matrices compared after a rotation therefore need a tolerance.
    r(0, 0) = std::cos(radians);
    r(0, 1) = -std::sin(radians);
    r(1, 0) = std::sin(radians);
    r(1, 1) = std::cos(radians);
    state.matrix = multiply(state.matrix, r);
}

void RecordingDrawContext::identityMatrix() {
    record("identityMatrix()");
    state.matrix = identity();
}

void RecordingDrawContext::transform(const tarsel::math::Matrix3& m) {
    record("transform()");
    state.matrix = multiply(state.matrix, m);
}

void RecordingDrawContext::getMatrix(tarsel::math::Matrix3& m) const { m = state.matrix; }

void RecordingDrawContext::setMatrix(const tarsel::math::Matrix3& m) {
    record("setMatrix()");
    // Replaces the matrix outright, whereas transform multiplies onto it. The clip is in device
    // units and stays where it is.
    state.matrix = m;
}

void RecordingDrawContext::deviceToUser(Point2D& p) const { p = toUser(p); }

void RecordingDrawContext::userToDevice(Point2D& p) const { p = toDevice(p); }

// A distance must not pick up the translation. Mapping both the origin and d and subtracting
// cancels it. With a matrix that cannot be inverted, d comes back unchanged, because toUser
// returns both points as they are.
void RecordingDrawContext::deviceToUserDistance(Point2D& d) const {
    const Point2D origin = toUser(Point2D(0, 0));
    const Point2D end = toUser(d);
    d = Point2D(end.x() - origin.x(), end.y() - origin.y());
}

void RecordingDrawContext::userToDeviceDistance(Point2D& d) const {
    const auto& m = state.matrix;
    // Leaves out the third column, which holds the translation. With scale 2 and any translation,
    // (3, 0) becomes (6, 0).
    d = Point2D(m(0, 0) * d.x() + m(0, 1) * d.y(), m(1, 0) * d.x() + m(1, 1) * d.y());
}

}  // namespace tarsel::glint::testing
