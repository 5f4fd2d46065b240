// The drawn look of the four pin kinds (inputs and outputs of processor nodes, the circuit's entry
// and exit), used when a pin's SVG skin cannot be: the kind's icon centred, or a circle outlined in
// the foreground and filled with the background colour, a soft halo while the pin is active (state
// bit 1), and the pin's display text (its number) centred on it. The pin's radius comes from the
// icon or from the kind's radius default; corona, size and hit circles follow from it, and a drag
// from the core wires the pin (the drawn node delegate). A pin's menu holds only its title.
//
// One template over the pin kind's tag, `GwlIOUI<ioTypes::T>`; the kinds differ only in the UI
// default keys they read:
//   Input   "ProcessorInput.bgColor" ".fgColor" ".radius" ".image" ".displayStyle"
//   Output  "ProcessorOutput.…" likewise
//   Entry   "Entry.bgColor" ".fgColor" ".radius" ".image", text in the default style
//   Exit    "Exit.…" likewise
// and all read "ProcessorIO.stateActiveColor" and "ProcessorIO.stateActiveRadius" for the halo.
//
// GUI thread (installation also on a script's thread, like every delegate).
#pragma once

#include <memory>

#include "gui/components/ui/GwlNodeUI.h"
#include "tarsel/glint/KeptDrawing.h"
#include "tarsel/glint/svg/graphicElements/Style.h"

namespace tarsel::glint {
class IPattern;
}

namespace gwl::gui::components {
class GwlIO;
}

namespace gwl::gui::components::ui {

/// What a pin kind's defaults give a pin: its icon (empty when the resource manager has none under
/// the kind's name) and the style of its display text.
struct IOLook {
    std::shared_ptr<tarsel::glint::ISurface> icon;
    tarsel::glint::svg::graphicElements::Style textStyle;
};

/// Gives the component the kind's background and foreground colours (black without a background
/// default; the background colour again without a foreground default) and returns its look.
template <class T>
IOLook loadIOLook(const std::shared_ptr<tarsel::glint::components::AComponent>& component);

template <class T>
class GwlIOUI : public GwlNodeUI {
public:
    using Style = tarsel::glint::svg::graphicElements::Style;

    /// A new delegate with its self pointer set.
    static std::shared_ptr<GwlIOUI> create();

    GwlIOUI() = default;
    ~GwlIOUI() override;

    /// The halo's gradient, the kind's colours, icon and text style, then the drawn node's
    /// installation (listeners, menu, size).
    void installUI(std::shared_ptr<AComponent> component) override;
    /// The corona ring (while it shows), the icon or the circle, the halo, the display text. Without
    /// a corona the pin is drawn from a kept image while its colours, radius, size, state and text
    /// stay the same.
    void paint(std::shared_ptr<IDrawContext> context, std::shared_ptr<AComponent> component) override;
    /// A pin offers no entries: its menu holds only the title.
    void addMenuItems(std::shared_ptr<PopupMenu> menu, std::shared_ptr<GwlCircuidView> view,
                      std::shared_ptr<AComponent> component) override;
    /// Half the icon's width; the kind's radius default without an icon.
    double coreRadius(std::shared_ptr<AComponent> component) override;

    /// The pin's display text in the text style, centred; nothing for an empty text.
    virtual void paintDisplayText(std::shared_ptr<IDrawContext> context, std::shared_ptr<GwlIO> pin);
    /// The halo, while state bit 1 of the pin is set.
    void paintActiveState(std::shared_ptr<IDrawContext> context, std::shared_ptr<AComponent> component);

    const Style& getTextStyle() const { return textStyle; }
    std::shared_ptr<tarsel::glint::IPattern> getActivePattern() const { return activePattern; }
    const tarsel::glint::KeptDrawing& getKeptDrawing() const { return kept; }

private:
    void paintPin(const std::shared_ptr<IDrawContext>& context, const std::shared_ptr<AComponent>& component);

    Style textStyle;
    std::shared_ptr<tarsel::glint::IPattern> activePattern;
    tarsel::glint::KeptDrawing kept;
};

}  // namespace gwl::gui::components::ui
