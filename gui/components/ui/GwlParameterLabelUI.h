// The delegate of parameter labels, and with them of every cell of the browser: the label as a
// plain label draws it, and for a value other than 0 a bar over it from the left edge, as wide as
// the label's width times the value, in the style "GwlParameterLabel.style". The value is the
// bar's share as it stands (callers keep it between 0 and 1); the label's range does not scale it.
//
// Installing reads only the style: the label keeps the font and colours it was given. GUI thread.
#pragma once

#include <memory>

#include "tarsel/glint/components/ui/basic/BasicLabelUI.h"
#include "tarsel/glint/svg/graphicElements/Style.h"

namespace gwl::gui::components::ui {

class GwlParameterLabelUI : public tarsel::glint::components::ui::basic::BasicLabelUI {
public:
    /// The UI default that holds the bar's style.
    static constexpr const char* STYLE_KEY = "GwlParameterLabel.style";

    static std::shared_ptr<GwlParameterLabelUI> create();
    GwlParameterLabelUI() = default;
    ~GwlParameterLabelUI() override;

    /// Takes the bar's style from the UI default when it holds a style; keeps the one it has
    /// otherwise.
    void installUI(std::shared_ptr<tarsel::glint::components::AComponent> component) override;
    /// The label, then the bar (filled, then outlined) when the value is not 0 (NaN is not 0). A
    /// component that is no parameter label is drawn as a plain label.
    void paint(std::shared_ptr<tarsel::glint::IDrawContext> context,
               std::shared_ptr<tarsel::glint::components::AComponent> component) override;

    const tarsel::glint::svg::graphicElements::Style& getBarStyle() const { return barStyle; }

private:
    tarsel::glint::svg::graphicElements::Style barStyle;
};

}  // namespace gwl::gui::components::ui
