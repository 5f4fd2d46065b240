// The delegate of push buttons: it paints the button in one of four styles (normal, rollover,
// pressed, disabled) as a rounded rectangle with the icon and text centred in it, and turns mouse
// events into model changes and clicks. Styles and numbers come from the UI manager ("Button.*")
// and may be overridden per button by client properties of the same keys; "padding" and "margin"
// are client properties only (insets as rectangles from (left, top) to (right, bottom)).
//
// Clicks: entering sets rollover, leaving clears rollover and pressed, a left press (buttons 1
// exactly) sets pressed, and a left release that ends a press inside an enabled button calls the
// action with 0 and then sends one ActionEvent; a release outside clears rollover. Every model
// change redraws the button's parent. Instantiated for DefaultButtonModell (in the .cpp).
#pragma once

#include <memory>

#include "tarsel/com/events/ChangedEvent.h"
#include "tarsel/glint/Geometry.h"
#include "tarsel/glint/components/DefaultButtonModell.h"
#include "tarsel/glint/components/events/MouseEvent.h"
#include "tarsel/glint/components/ui/IButtonUI.h"
#include "tarsel/glint/svg/graphicElements/Style.h"

namespace tarsel::glint::components::ui::basic {

template <class M>
class BasicButtonUI : public IButtonUI {
public:
    using Style = svg::graphicElements::Style;

    /// A new delegate with unset styles, zero insets and numbers until installUI.
    static std::shared_ptr<BasicButtonUI> create() { return std::make_shared<BasicButtonUI>(); }

    ~BasicButtonUI() override;
    /// The preferred size, through the virtual operation.
    Dimension getMaximumSize(std::shared_ptr<AComponent> component) override;
    Dimension getMinimumSize(std::shared_ptr<AComponent> component) override;
    /// (text width + padding left + right, max(text height, line height) + padding bottom), plus the
    /// ascent and 25.5 in width for an icon.
    Dimension getPreferredSize(std::shared_ptr<AComponent> component) override;
    /// Defaults, then the component's own properties, then the listeners. "global.style" is not
    /// read for buttons.
    void installUI(std::shared_ptr<AComponent> component) override;
    void paint(std::shared_ptr<IDrawContext> context, std::shared_ptr<AComponent> component) override;

    virtual void installListeners(std::shared_ptr<AComponent> component);
    virtual void installDefaults(std::shared_ptr<AComponent> component);
    virtual void installComponentProperties(std::shared_ptr<AComponent> component);
    /// The component less its insets' right and bottom, the margin's right and bottom and the
    /// context's stroke width, centred in the component.
    virtual Rectangle getContentRect(std::shared_ptr<IDrawContext> context, std::shared_ptr<AComponent> component);
    /// Disabled; else pressed when rollover and pressed; else rollover; else normal.
    virtual Style getStyle(std::shared_ptr<AComponent> component);
    /// Fills, then strokes, the rounded rectangle over `r`.
    virtual void paintBackground(std::shared_ptr<IDrawContext> context, std::shared_ptr<AComponent> component,
                                 const Rectangle& r);

    const Style& getNormalStyle() const { return normalStyle; }
    const Style& getRolloverStyle() const { return rolloverStyle; }
    const Style& getPressedStyle() const { return pressedStyle; }
    const Style& getDisabledStyle() const { return disabledStyle; }
    const Rectangle& getMargin() const { return margin; }
    const Rectangle& getPadding() const { return padding; }
    double getCornerRadius() const { return cornerRadius; }
    double getIconGap() const { return iconGap; }
    bool getDrawRect() const { return drawRect; }

protected:
    /// The mouse handling of the button family; `toggles` makes it a check box's (a click
    /// deselects a selected box quietly and selects an unselected one with action and event).
    static void handleMouse(const events::MouseEvent& event, bool toggles);
    /// Redraws the parent of the button that is the model.
    static void redrawParent(void* model, const tarsel::com::events::ChangedEvent<M>& event);
    /// Connects `mouse` and the parent redraw on a button; nothing for another component.
    static void connectListeners(const std::shared_ptr<AComponent>& component,
                                 void (*mouse)(void*, const events::MouseEvent&));

    Style normalStyle;
    Style rolloverStyle;
    Style pressedStyle;
    Style disabledStyle;
    Rectangle margin{0, 0, 0, 0};
    Rectangle padding{0, 0, 0, 0};
    double cornerRadius = 0.0;
    double iconGap = 0.0;
    bool drawRect = false;
};

extern template class BasicButtonUI<DefaultButtonModell>;

}  // namespace tarsel::glint::components::ui::basic
