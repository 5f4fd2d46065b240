// The plain border: the outline of the component's rectangle, optionally with rounded corners,
// drawn with a style (by default a black stroke of width 2 and no fill). Its insets are 15 on
// every side whatever the stroke width.
#pragma once

#include <memory>

#include "tarsel/glint/components/IBorder.h"
#include "tarsel/glint/svg/graphicElements/Style.h"

namespace tarsel::glint::components {

class SolidBorder : public IBorder {
public:
    using Style = tarsel::glint::svg::graphicElements::Style;

    /// A border with the default style and square corners.
    static std::shared_ptr<SolidBorder> create();
    /// The borders' style: no fill, a black stroke of width 2, arial of the size, normal slant
    /// and weight; every other property unset.
    static Style defaultStyle(double fontSize);

    SolidBorder();
    virtual ~SolidBorder() = default;

    void setStyle(const Style& newStyle) { style = newStyle; }
    const Style& getStyle() const { return style; }
    void setCornerRadius(double radius) { cornerRadius = radius; }
    double getCornerRadius() const { return cornerRadius; }

    /// (15, 15) to (15, 15).
    Rectangle getBorderInsets(std::shared_ptr<AComponent> component) override;
    bool isBorderOpaque() override;
    /// Applies the style (left applied afterwards) and strokes `r` shrunk by half the stroke
    /// width on every side, so that the whole stroke lies inside it. Nothing is filled.
    void paintBorder(std::shared_ptr<AComponent> component, std::shared_ptr<IDrawContext> context,
                     const Rectangle& r) override;

private:
    Style style;
    double cornerRadius = 0.0;
};

}  // namespace tarsel::glint::components
