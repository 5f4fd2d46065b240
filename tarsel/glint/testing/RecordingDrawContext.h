// A drawing context for tests: it draws nothing and records every call as a line of text
// ("setStrokeWidth(2)", "rect(Rectangle(Point2D(0, 0), Point2D(10, 5)))", "fill()"), counts the
// paints and follows the save depth. It keeps the state that its getters answer (paints' colours,
// stroke width, font, line style, fill rule, clip, transformation) on a save stack of its own, so
// code that reads the state back behaves as on a real context.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "tarsel/glint/IDrawContext.h"

namespace tarsel::glint::testing {

class RecordingDrawContext : public IDrawContext {
public:
    RecordingDrawContext();
    ~RecordingDrawContext() override = default;

    /// Every call, in order.
    const std::vector<std::string>& getCalls() const { return calls; }
    /// The calls whose name (the text before "(") is `name`.
    std::vector<std::string> callsNamed(const std::string& name) const;
    /// Index of the first call starting with `prefix` at or after `from`; -1 when there is none.
    int indexOf(const std::string& prefix, int from = 0) const;
    void clearCalls() { calls.clear(); }
    /// Fills, strokes (preserving or not) and surface draws so far.
    int getPaintCount() const { return paints; }
    int getSaveDepth() const { return static_cast<int>(stack.size()); }
    int getMaxSaveDepth() const { return maxSaveDepth; }
    /// Restores without a matching save (the call is recorded and ignored).
    int getUnbalancedRestores() const { return unbalancedRestores; }
    /// The last fill and stroke pattern objects given.
    std::shared_ptr<IPattern> getFillPattern() const { return state.fillPattern; }
    std::shared_ptr<IPattern> getStrokePattern() const { return state.strokePattern; }

    // The text form of values in the records.
    static std::string text(const ColorRGBA& c);
    static std::string text(const Rectangle& r);
    static std::string text(const Point2D& p);
    static std::string text(double v);

    void moveTo(const Point2D& p) override;
    void lineTo(const Point2D& p) override;
    void relMoveTo(const Point2D& offset) override;
    void relLineTo(const Point2D& offset) override;
    void closePath() override;
    void curveTo(const Point2D& c1, const Point2D& c2, const Point2D& end) override;
    void relCurveTo(const Point2D& c1, const Point2D& c2, const Point2D& end) override;
    void quadTo(const Point2D& control, const Point2D& end) override;
    void relQuadTo(const Point2D& control, const Point2D& end) override;
    void arc(const Point2D& centre, double radius, double angle1, double angle2) override;
    void arcNegative(const Point2D& centre, double radius, double angle1, double angle2) override;
    void roundedRect(const Rectangle& r, double radius) override;
    void rect(const Rectangle& r) override;
    void fill() override;
    void fillPreserve() override;
    void stroke() override;
    void strokePreserve() override;
    void drawSurface(std::shared_ptr<ISurface> surface, double opacity) override;
    void setFont(const Font& font) override;
    void setFontFace(const std::string& family) override;
    void setFontWeight(Font::Weight weight) override;
    void setFontSlant(Font::Slant slant) override;
    void setFontSize(double size) override;
    Font getCurrentFont() const override;
    void textPath(const std::string& text) override;
    double getFontAscent() const override;
    double getFontDescent() const override;
    void setStrokeWidth(double width) override;
    double getStrokeWidth() const override;
    void setFillColor(const ColorRGBA& color) override;
    ColorRGBA getFillColor() const override;
    bool isStroked() const override;
    bool isFilled() const override;
    void setStrokeColor(const ColorRGBA& color) override;
    ColorRGBA getStrokeColor() const override;
    void setDash(std::shared_ptr<Dash> dash) override;
    std::shared_ptr<Dash> getDash() const override;
    void disableDash() override;
    void setLineCap(LineCapStyle cap) override;
    LineCapStyle getLineCap() const override;
    void setFillRule(FillRule rule) override;
    FillRule getFillRule() const override;
    void setFillPattern(std::shared_ptr<IPattern> pattern) override;
    void setStrokePattern(std::shared_ptr<IPattern> pattern) override;
    void setLineJoin(LineJoin join) override;
    LineJoin getLineJoin() const override;
    void setMiterLimit(double limit) override;
    double getMiterLimit() const override;
    void save() override;
    void restore() override;
    Point2D getCurrentPoint() const override;
    bool hasCurrentPoint() const override;
    void clip() override;
    void resetClip() override;
    Rectangle clipExtents() const override;
    void clip(const Rectangle& r) override;
    void newSubPath() override;
    Rectangle textBounds(const std::string& text) const override;
    TextExtents textExtents(const std::string& text) const override;
    std::shared_ptr<Path> copyPath() override;
    std::shared_ptr<Path> copyPathFlat() override;
    void appendPath(std::shared_ptr<Path> path) override;
    std::shared_ptr<ISurface> getSurface() const override;
    Rectangle pathExtents() const override;
    void copyTo(std::shared_ptr<IDrawContext> destination) override;
    bool isInStroke(const Point2D& p) const override;
    bool isInFill(const Point2D& p) const override;
    void clone(std::shared_ptr<IDrawContext> destination) override;
    void copyAreaTo(std::shared_ptr<IDrawContext> destination, const Rectangle& src, const Point2D& pos) override;
    void translate(const Point2D& offset) override;
    void scale(const Point2D& factors) override;
    void rotate(double radians) override;
    void identityMatrix() override;
    void transform(const tarsel::math::Matrix3& m) override;
    void getMatrix(tarsel::math::Matrix3& m) const override;
    void setMatrix(const tarsel::math::Matrix3& m) override;
    void deviceToUser(Point2D& p) const override;
    void userToDevice(Point2D& p) const override;
    void deviceToUserDistance(Point2D& d) const override;
    void userToDeviceDistance(Point2D& d) const override;

private:
    struct State {
        ColorRGBA fillColor{0, 0, 0, 1};
        ColorRGBA strokeColor{0, 0, 0, 1};
        std::shared_ptr<IPattern> fillPattern;
        std::shared_ptr<IPattern> strokePattern;
        bool fillSet = true;
        bool strokeSet = true;
        double strokeWidth = 2.0;
        Font font;
        std::shared_ptr<Dash> dash;
        LineCapStyle lineCap = LINE_CAP_BUTT;
        LineJoin lineJoin = LINE_JOIN_MITER;
        FillRule fillRule = FILL_RULE_WINDING;
        double miterLimit = 10.0;
        tarsel::math::Matrix3 matrix;
        bool clipped = false;
        Rectangle deviceClip;  // in device space; meaningful when clipped
    };

    void record(const std::string& call) { calls.push_back(call); }
    /// Extends the path box by a point in user space.
    void addToPath(const Point2D& p);
    void clearPath();
    Point2D toDevice(const Point2D& p) const;
    Point2D toUser(const Point2D& p) const;

    std::vector<std::string> calls;
    State state;
    std::vector<State> stack;
    int maxSaveDepth = 0;
    int unbalancedRestores = 0;
    int paints = 0;
    bool hasPoint = false;
    Point2D currentPoint{0.0, 0.0};
    bool hasPath = false;
    Rectangle pathBox;  // user space
};

}  // namespace tarsel::glint::testing
