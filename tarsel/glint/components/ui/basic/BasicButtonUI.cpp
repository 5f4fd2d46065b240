/*
 * Gives push buttons their size, look and mouse behaviour, and is the base of the arrow and check
 * box delegates. Installing fills the fields from built-in values, then the manager, then the
 * component, and a later source overwrites a field only when it holds a value of the right type.
 * After that, mouse events change the button's model, the model's change event redraws the parent,
 * and painting picks the style from the button's state. The resolved values live in the delegate
 * itself, so two buttons sharing one would both be painted with the values of the last install.
 */
#include "tarsel/glint/components/ui/basic/BasicButtonUI.h"

#include <algorithm>

#include "tarsel/com/ArbitraryType.h"
#include "tarsel/glint/CairoGlintFactory.h"
#include "tarsel/glint/IDrawContext.h"
#include "tarsel/glint/PatternParser.h"
#include "tarsel/glint/components/AButton.h"
#include "tarsel/glint/components/AContainer.h"
#include "tarsel/glint/components/IconAndText.h"
#include "tarsel/glint/components/ui/UIManager.h"
#include "tarsel/glint/components/ui/basic/DelegateListeners.h"

namespace tarsel::glint::components::ui::basic {

using events::MouseEvent;

namespace {

/// A context for measuring text, made once per thread.
const std::shared_ptr<IDrawContext>& buttonMeasuringContext() {
    // One per thread, so measuring needs no lock and leaves the context being painted alone.
    thread_local std::shared_ptr<IDrawContext> context = CairoGlintFactory::getInstance().createContext();
    return context;
}

// Insets are stored as corners, so the right inset is the far edge, not the width: the default
// margin from (5, 5) to (5, 5) gives 5 + 0 = 5.
double rightOf(const Rectangle& insets) { return insets.x + insets.width; }
double bottomOf(const Rectangle& insets) { return insets.y + insets.height; }

/// Copies the value under `key` into `out` when it is exactly a T.
template <class T>
void fromUIManager(const char* key, T& out) {
    UIManager::getInstance().getProperty(key, out);
}

template <class T>
void fromClientProperty(const AComponent& component, const char* key, T& out) {
    tarsel::com::getValue(component.getClientProperty(key), out);
}

}  // namespace

template <class M>
BasicButtonUI<M>::~BasicButtonUI() = default;

template <class M>
Dimension BasicButtonUI<M>::getMaximumSize(std::shared_ptr<AComponent> component) {
    // The call is virtual, so a check box gets its own preferred size as maximum and minimum too.
    return getPreferredSize(std::move(component));
}

template <class M>
Dimension BasicButtonUI<M>::getMinimumSize(std::shared_ptr<AComponent> component) {
    return getPreferredSize(std::move(component));
}

template <class M>
Dimension BasicButtonUI<M>::getPreferredSize(std::shared_ptr<AComponent> component) {
    auto* button = dynamic_cast<AButton<M>*>(component.get());
    if (!button) return Dimension::unset();
    const std::shared_ptr<IDrawContext>& context = buttonMeasuringContext();
    // The context still has the font of the last button measured on this thread, so the font must
    // be set before the text is measured.
    context->setFont(component->getFont());
    const Rectangle t = context->textBounds(button->getText());
    const double a = context->getFontAscent();
    // A line of the font at least: the text's descenders stay inside the button.
    Dimension size(t.width + padding.x + rightOf(padding),
                   std::max(t.height, lineHeight(*context)) + bottomOf(padding));
    // Text 40 wide with padding 15 left and 10 right makes 65; an icon with a font ascent of 11
    // raises that to 101.5.
    if (component->getIcon()) size.width += a + 25.5;
    return size;
}

template <class M>
void BasicButtonUI<M>::installUI(std::shared_ptr<AComponent> component) {
    // Defaults must come first: they assign every style and number, so running them later would
    // wipe out the component's own values. The three calls are virtual, which is how a check box
    // adds its box size and its toggling click.
    installDefaults(component);
    installComponentProperties(component);
    installListeners(component);
}

template <class M>
void BasicButtonUI<M>::installDefaults(std::shared_ptr<AComponent>) {
    Style plain;
    plain.setStrokeWidth(1.0);
    plain.setFillColor(ColorRGBA(0, 0, 0, 0));
    plain.setStrokeColor(ColorRGBA(0, 0, 0, 1));
    // With no entries in the manager, each state is a black outline of width 1 around a
    // transparent fill. Assigning all four also clears what an earlier install left.
    normalStyle = rolloverStyle = pressedStyle = disabledStyle = plain;
    fromUIManager("Button.normal", normalStyle);
    fromUIManager("Button.pressed", pressedStyle);
    fromUIManager("Button.rollover", rolloverStyle);
    fromUIManager("Button.disabled", disabledStyle);
    // Read through locals of this type because a stored value counts only when boxed as exactly
    // that type; an entry boxed as an int leaves 2.0 in place.
    Coordinate radius = 2.0;
    Coordinate gap = 2.0;
    fromUIManager("Button.cornerRadius", radius);
    fromUIManager("Button.iconGap", gap);
    cornerRadius = radius;
    iconGap = gap;
    drawRect = true;
    fromUIManager("Button.drawRect", drawRect);
    padding = Rectangle(Point2D(15, 15), Point2D(10, 10));
    margin = Rectangle(Point2D(5, 5), Point2D(5, 5));
}

template <class M>
void BasicButtonUI<M>::installComponentProperties(std::shared_ptr<AComponent> component) {
    // Installing on null is allowed: the manager's values stay, and connectListeners returns early
    // as well.
    if (!component) return;
    fromClientProperty(*component, "Button.normal", normalStyle);
    fromClientProperty(*component, "Button.pressed", pressedStyle);
    fromClientProperty(*component, "Button.rollover", rolloverStyle);
    fromClientProperty(*component, "Button.disabled", disabledStyle);
    fromClientProperty(*component, "padding", padding);
    fromClientProperty(*component, "margin", margin);
    // The locals start from the values chosen so far, so a missing key writes the same number
    // back.
    Coordinate radius = cornerRadius;
    Coordinate gap = iconGap;
    fromClientProperty(*component, "Button.cornerRadius", radius);
    fromClientProperty(*component, "Button.iconGap", gap);
    cornerRadius = radius;
    iconGap = gap;
    fromClientProperty(*component, "Button.drawRect", drawRect);
}

template <class M>
void BasicButtonUI<M>::installListeners(std::shared_ptr<AComponent> component) {
    // The wrapper fixes the toggle flag to false; the check box delegate connects the same handler
    // with true.
    connectListeners(component, [](void*, const MouseEvent& event) { handleMouse(event, false); });
}

template <class M>
void BasicButtonUI<M>::connectListeners(const std::shared_ptr<AComponent>& component,
                                        void (*mouse)(void*, const MouseEvent&)) {
    // Neither listener below captures the delegate: both handlers are static and find their button
    // through the event or the model, so they do not depend on the delegate's lifetime.
    auto* button = dynamic_cast<AButton<M>*>(component.get());
    if (!button) return;
    // Function objects holding the handler: boost.function's copy of a plain function pointer or
    // of an empty lambda trips gcc's uninitialised-use analysis.
    replaceDelegateListeners(
        *component,
        {component->mouseEvents().addEventListener([mouse](void* sender, const MouseEvent& e) { mouse(sender, e); }),
         button->changeEvents().addEventListener(
             [redraw = &BasicButtonUI::redrawParent](void* model, const tarsel::com::events::ChangedEvent<M>& e) {
                 redraw(model, e);
             })});
}

template <class M>
void BasicButtonUI<M>::handleMouse(const MouseEvent& event, bool toggles) {
    // Held for the whole call, so an action that drops the last other reference does not destroy
    // the button before its event is sent.
    const std::shared_ptr<AComponent> component = event.getSource();
    auto* button = dynamic_cast<AButton<M>*>(component.get());
    if (!button) return;
    // An equality, not a bit test: a press reported together with another button does not count.
    const bool leftOnly = event.getButtons() == MouseEvent::BUTTON_LEFT;
    switch (event.getType()) {
        case MouseEvent::GLINT_MOUSE_ENTERED: button->setRollover(true); break;
        case MouseEvent::GLINT_MOUSE_EXITED:
            button->setRollover(false);
            // A press dragged out and back in is therefore no click: the release finds pressed
            // already false.
            button->setPressed(false);
            break;
        case MouseEvent::GLINT_MOUSE_PRESSED:
            if (leftOnly) button->setPressed(true);
            break;
        case MouseEvent::GLINT_MOUSE_RELEASED: {
            if (!leftOnly) break;
            // Read before the next line clears it. Clearing comes ahead of the action, so the
            // action runs with the button already up.
            const bool wasPressed = button->isPressed();
            button->setPressed(false);
            if (!component->contains(event.getLocation())) {
                button->setRollover(false);
                break;
            }
            if (!wasPressed || !component->isEnabled()) break;  // press and rollover follow a disabled one
            if (toggles && button->isSelected()) {
                button->setSelected(false);  // unchecking is quiet: no action, no event
                break;
            }
            // Selected before the action runs, so the action and the event's listeners see the new
            // state.
            if (toggles) button->setSelected(true);
            // The action may be empty; the event is sent either way.
            if (auto& action = button->getActionFunction()) action(0);
            button->fireActionPerformed(events::ActionEvent(button->getPtr()));
            break;
        }
        default: break;
    }
}

template <class M>
void BasicButtonUI<M>::redrawParent(void* model, const tarsel::com::events::ChangedEvent<M>&) {
    AButton<M>* button = AButton<M>::fromModel(model);
    if (!button) return;
    const std::shared_ptr<AButton<M>> held = button->getPtr();  // alive until the redraw returned
    if (!held) return;
    // A button without a parent asks for no redraw here.
    if (std::shared_ptr<AContainer> parent = held->getParent()) parent->redraw();
}

template <class M>
Rectangle BasicButtonUI<M>::getContentRect(std::shared_ptr<IDrawContext> context,
                                           std::shared_ptr<AComponent> component) {
    // Without a context the stroke counts as 0. A 100 by 40 component with no insets, a margin of
    // 5 and a stroke of 1 gives 94 by 34 at (3, 3): the centring splits the 6 units between both
    // sides.
    const double s = context ? context->getStrokeWidth() : 0.0;
    const Rectangle insets = component->getInsets();
    const double w = component->getWidth();
    const double h = component->getHeight();
    const double width = w - rightOf(insets) - rightOf(margin) - s;
    const double height = h - bottomOf(insets) - bottomOf(margin) - s;
    return Rectangle((w - width) * 0.5, (h - height) * 0.5, width, height);
}

template <class M>
typename BasicButtonUI<M>::Style BasicButtonUI<M>::getStyle(std::shared_ptr<AComponent> component) {
    // Tested first, because a disabled button still takes rollover and pressed from the mouse.
    if (!component->isEnabled()) return disabledStyle;
    auto* button = dynamic_cast<AButton<M>*>(component.get());
    if (!button) return normalStyle;
    // Both are needed: a button set to pressed without the pointer over it keeps the normal style.
    if (button->isRollover() && button->isPressed()) return pressedStyle;
    if (button->isRollover()) return rolloverStyle;
    return normalStyle;
}

template <class M>
void BasicButtonUI<M>::paintBackground(std::shared_ptr<IDrawContext> context, std::shared_ptr<AComponent>,
                                       const Rectangle& r) {
    context->roundedRect(r, cornerRadius);
    context->fill();
    // The path is built again because the fill consumed it.
    context->roundedRect(r, cornerRadius);
    context->stroke();
}

template <class M>
void BasicButtonUI<M>::paint(std::shared_ptr<IDrawContext> context, std::shared_ptr<AComponent> component) {
    auto* button = dynamic_cast<AButton<M>*>(component.get());
    if (!button || !context) return;
    // Measured before the style goes into the context, so the stroke width subtracted is the one
    // the context arrived with.
    const Rectangle r = getContentRect(context, component);
    const Style style = getStyle(component);
    style.intoContext(context);
    if (drawRect) {
        // Fitted at each paint, since the rectangle follows the button's current size.
        if (std::shared_ptr<IPattern> fill = style.getFillPattern(); isGradient(fill)) fitPattern(fill, r);
        paintBackground(context, component, r);
    }
    context->setFont(component->getFont());
    // Text is filled, so it takes the stroke colour as its fill; doing this before the background
    // would paint that in the text's colour.
    context->setFillColor(context->getStrokeColor());
    drawIconAndText(context, component->getIcon(), button->getText(), r, true, true);
}

// The header declares this instantiation extern, so its code comes from here; another model needs
// its own line in both places.
template class BasicButtonUI<DefaultButtonModell>;

}  // namespace tarsel::glint::components::ui::basic
