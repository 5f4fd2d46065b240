// The push button of an SVG skin. The element of class "glint-button" holds the model and this
// delegate; below it a "glint-button-handle" element receives the mouse, and below the handle three
// state elements ("glint-button-handle-idle", "-rollover", "-pressed") show one at a time, chosen
// from the model's pressed and rollover flags. All five carry "glint" as well, so each has a Dummy.
//
// Mouse input on the handle and the state elements: entering sets rollover; leaving clears rollover
// and pressed; a left press (buttons exactly 1) sets pressed; a left release after a press clears it
// and completes a click: the model's action function (with 0), then an ActionEvent whose source is
// the button's Dummy. Leaving before the release cancels the click.
#pragma once

#include <memory>

#include "tarsel/com/events/ChangedEvent.h"
#include "tarsel/glint/components/DefaultButtonModell.h"
#include "tarsel/glint/components/events/MouseEvent.h"
#include "tarsel/glint/components/ui/SvgComponentUI.h"

namespace tarsel::glint::components::ui {

/// The creator of ".glint-button": a DefaultButtonModell on the Dummy when it has none, then a new
/// SvgButtonUI as its user delegate.
void createSvgButtonUI(std::shared_ptr<SvgComponent::Dummy> dummy);

class SvgButtonUI : public SvgComponentUI<DefaultButtonModell> {
public:
    static std::shared_ptr<SvgButtonUI> create() { return std::make_shared<SvgButtonUI>(); }

    /// Throws "SvgButtonUI: wrong component" for a component that is not a Dummy, and the lookup
    /// errors for a missing handle or state element (installation stops there).
    void installUI(std::shared_ptr<AComponent> component) override;
    void modelInstalled() override;
    virtual void installListeners(std::shared_ptr<AComponent> component);
    virtual void installMouseListeners();

    void onModelChanged(const tarsel::com::events::ChangedEvent<DefaultButtonModell>& event);
    void onMouseEvent(const events::MouseEvent& event);

    std::shared_ptr<Dummy> getButton() const { return lockOrThrow(button); }
    std::shared_ptr<Dummy> getHandle() const { return lockOrThrow(handle); }
    std::shared_ptr<Dummy> getIdle() const { return lockOrThrow(idle); }
    std::shared_ptr<Dummy> getRollover() const { return lockOrThrow(rollover); }
    std::shared_ptr<Dummy> getPressed() const { return lockOrThrow(pressed); }

private:
    std::weak_ptr<Dummy> button;
    std::weak_ptr<Dummy> handle;
    std::weak_ptr<Dummy> idle;
    std::weak_ptr<Dummy> rollover;
    std::weak_ptr<Dummy> pressed;
};

}  // namespace tarsel::glint::components::ui
