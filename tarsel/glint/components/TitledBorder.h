// A border that frames the component with another border (by default a solid one) and writes the
// component's name into the frame's upper left corner, cutting the frame where the title stands.
#pragma once

#include <memory>
#include <string>

#include "tarsel/glint/components/IBorder.h"
#include "tarsel/glint/svg/graphicElements/Style.h"

namespace tarsel::glint::components {

class TitledBorder : public IBorder {
public:
    using Style = tarsel::glint::svg::graphicElements::Style;

    static std::shared_ptr<TitledBorder> create();

    TitledBorder();
    ~TitledBorder() override = default;

    /// The inner border; a default solid border is made when there is none.
    std::shared_ptr<IBorder> getBorder();
    void setBorder(std::shared_ptr<IBorder> border) { inner = std::move(border); }
    void setStyle(const Style& style) { titleStyle = style; }
    const Style& getStyle() const { return titleStyle; }
    /// (10, 8): the title's baseline origin.
    Point2D getTitlePosition(const std::shared_ptr<AComponent>& component, const Rectangle& r) const;
    /// The component's name; empty without a component.
    std::string getTitle(const std::shared_ptr<AComponent>& component) const;
    /// The title's ink box at the title position, in the context's font; moves the current point.
    Rectangle getTitleBounds(const std::shared_ptr<IDrawContext>& context, const std::shared_ptr<AComponent>& component,
                             const Rectangle& r);

    Rectangle getBorderInsets(std::shared_ptr<AComponent> component) override;
    bool isBorderOpaque() override;
    void paintBorder(std::shared_ptr<AComponent> component, std::shared_ptr<IDrawContext> context,
                     const Rectangle& r) override;

private:
    std::shared_ptr<IBorder> inner;
    Style titleStyle;
};

}  // namespace tarsel::glint::components
