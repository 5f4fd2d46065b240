// The objects without a scene element that collect values for others: the style element keeps
// its sheet and applies it once the document is read; a stop keeps the colour and position of one
// gradient stop for the gradient it belongs to.
#pragma once

#include <memory>
#include <string>

#include "tarsel/glint/ColorRGBA.h"
#include "tarsel/glint/svg/SvgObject.h"

namespace tarsel::glint::svg {

class SvgStyle : public SvgObject {
public:
    static std::shared_ptr<SvgStyle> create(const std::shared_ptr<SvgObject>& root);
    ~SvgStyle() override;
    /// Applies the sheet to the document's scene graph.
    void init() override;
    void setXmlText(const std::string& value) override { text = value; }
    std::shared_ptr<graphicElements::GraphicElement> getGraphicElement() const override { return nullptr; }
    const std::string& getText() const { return text; }

private:
    friend class SvgObject;
    SvgStyle() = default;
    std::string text;
};

class SvgColorStop : public SvgObject {
public:
    struct Opacity_tag {};
    struct Color_tag {};
    struct Offset_tag {};
    static std::shared_ptr<SvgColorStop> create(const std::shared_ptr<SvgObject>& root);
    ~SvgColorStop() override;
    std::shared_ptr<graphicElements::GraphicElement> getGraphicElement() const override { return nullptr; }

    using SvgObject::set;
    /// The alpha, read as an opacity ("0.3", "50%"), clamped to [0, 1]; unreadable text keeps it.
    virtual void set(const std::string& value, const Opacity_tag&);
    /// Red, green and blue of a real colour; the alpha stays. Unreadable text and "none" keep it.
    virtual void set(const ColorRGBA& value, const Color_tag&);
    /// "50%" is 0.5; a plain number up to 1 is itself, above 1 a percentage; clamped to [0, 1].
    virtual void set(const std::string& value, const Offset_tag&);

    const ColorRGBA& getColor() const { return color; }
    double getOffset() const { return offset; }

private:
    friend class SvgObject;
    SvgColorStop() = default;
    ColorRGBA color{0, 0, 0, 1};
    double offset = 0.0;
};

}  // namespace tarsel::glint::svg
