// A drawing context for the SVG tests that records the state changes made on it, in order, as
// text, and passes every call on to a real cairo image context.
#pragma once

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tarsel/glint/CairoGlintFactory.h"
#include "tarsel/glint/Graphics.h"

namespace tarsel::glint::svg::testing {

using namespace tarsel::glint;

// Turns drawing calls into lines of text that a test can compare, while a cairo image surface does
// the real work. The overrides hand their name and arguments to one formatting template, which
// appends the line to a shared list, and then call the base class with the same arguments. Because
// the entry is written before the call goes on, the list keeps the order in which the calls
// arrived. Saving and restoring also move a counter, so a test can see whether the two are
// balanced. A call with no override here reaches the base class without leaving a line.
class RecordingContext : public components::Graphics {
public:
    std::vector<std::string> calls;
    int depth = 0;

    explicit RecordingContext(int width = 16, int height = 16)
        : Graphics(CairoGlintFactory::getInstance().createContext(
              CairoGlintFactory::getInstance().createImageSurface(width, height))) {}

    static std::shared_ptr<RecordingContext> create(int width = 16, int height = 16) {
        return std::make_shared<RecordingContext>(width, height);
    }

    template <class... A>
    void record(const char* name, const A&... args) {
        // A fresh stream has default formatting: 1.0 is written as 1 and a double keeps six
        // significant digits, so expected strings must be written that way.
        std::ostringstream out;
        out << name << "(";
        // Empty for the first argument and a comma from then on, giving "scale(2, 3)"; with no
        // arguments the fold below does not use it, hence the attribute.
        [[maybe_unused]] const char* sep = "";
        ((out << sep << args, sep = ", "), ...);
        out << ")";
        calls.push_back(out.str());
    }

    void setStrokePattern(std::shared_ptr<IPattern> p) override {
        // A null pattern is logged as -99, so that it cannot be mistaken for a real opacity such
        // as 0.
        record("setStrokePattern", p ? p->getOpacity() : -99.0);
        Graphics::setStrokePattern(p);
    }
    void setFillPattern(std::shared_ptr<IPattern> p) override {
        record("setFillPattern", p ? p->getOpacity() : -99.0);
        Graphics::setFillPattern(p);
    }
    void setStrokeColor(const ColorRGBA& c) override {
        record("setStrokeColor", c.red(), c.green(), c.blue(), c.alpha());
        Graphics::setStrokeColor(c);
    }
    void setFillColor(const ColorRGBA& c) override {
        record("setFillColor", c.red(), c.green(), c.blue(), c.alpha());
        Graphics::setFillColor(c);
    }
    void setStrokeWidth(double w) override {
        record("setStrokeWidth", w);
        Graphics::setStrokeWidth(w);
    }
    void setDash(std::shared_ptr<Dash> d) override {
        // A null dash and an empty one both give "setDash(0)".
        record("setDash", d ? d->size() : 0);
        Graphics::setDash(d);
    }
    void disableDash() override {
        record("disableDash");
        Graphics::disableDash();
    }
    void setFont(const Font& f) override {
        record("setFont", f.family);
        Graphics::setFont(f);
    }
    void setFontFace(const std::string& f) override {
        record("setFontFace", f);
        Graphics::setFontFace(f);
    }
    void setFontSize(double s) override {
        record("setFontSize", s);
        Graphics::setFontSize(s);
    }
    void setFontSlant(Font::Slant s) override {
        // Enumerators are logged as their integer value, so expectations depend on their
        // numbering.
        record("setFontSlant", static_cast<int>(s));
        Graphics::setFontSlant(s);
    }
    void setFontWeight(Font::Weight w) override {
        record("setFontWeight", static_cast<int>(w));
        Graphics::setFontWeight(w);
    }
    void setLineCap(LineCapStyle c) override {
        record("setLineCap", static_cast<int>(c));
        Graphics::setLineCap(c);
    }
    void setLineJoin(LineJoin j) override {
        record("setLineJoin", static_cast<int>(j));
        Graphics::setLineJoin(j);
    }
    void setMiterLimit(double l) override {
        record("setMiterLimit", l);
        Graphics::setMiterLimit(l);
    }
    void setFillRule(FillRule r) override {
        record("setFillRule", static_cast<int>(r));
        Graphics::setFillRule(r);
    }
    void save() override {
        // Back at 0 when saves and restores match; below 0 once there were more restores than
        // saves.
        ++depth;
        record("save");
        Graphics::save();
    }
    void restore() override {
        --depth;
        record("restore");
        Graphics::restore();
    }
    void transform(const tarsel::math::Matrix3& m) override {
        // Column by column without the bottom row, the order of SVG's matrix(a, b, c, d, e, f):
        // ones on the diagonal and 5, 1 in the last column give "transform(1, 0, 0, 1, 5, 1)".
        record("transform", m(0, 0), m(1, 0), m(0, 1), m(1, 1), m(0, 2), m(1, 2));
        Graphics::transform(m);
    }
    void setMatrix(const tarsel::math::Matrix3& m) override {
        // The name alone is logged; the values of the matrix do not reach the text.
        record("setMatrix");
        Graphics::setMatrix(m);
    }
    void translate(const Point2D& p) override {
        record("translate", p.x(), p.y());
        Graphics::translate(p);
    }
    void scale(const Point2D& p) override {
        record("scale", p.x(), p.y());
        Graphics::scale(p);
    }
    void rotate(double r) override {
        record("rotate", r);
        Graphics::rotate(r);
    }
    void identityMatrix() override {
        record("identityMatrix");
        Graphics::identityMatrix();
    }
    void fill() override {
        record("fill");
        Graphics::fill();
    }
    void stroke() override {
        record("stroke");
        Graphics::stroke();
    }
    void fillPreserve() override {
        record("fillPreserve");
        Graphics::fillPreserve();
    }
    void strokePreserve() override {
        record("strokePreserve");
        Graphics::strokePreserve();
    }
};

}  // namespace tarsel::glint::svg::testing
