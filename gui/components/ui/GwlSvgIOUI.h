// The skinned delegate of the circuit's pins (inputs, outputs, the entry and the exit): a skinned
// node whose skin may also carry "#gwl-io-display", a text element showing the pin's display text
// (its number), and "#gwl-io-active", an element shown while bit 1 of the pin's state flags is set
// (the pin a switch routes through). Both follow the pin's changes; the mark shows the flags the
// pin has when the delegate is installed, so a reopened editor marks a switch's active pin at
// once. A pin offers no menu entries of its own.
//
// Threads: installation and repaints on the GUI thread; the pin's property changes come from the
// thread that makes them (a toolkit timer, or the caller of the controller's add-pin operations).
// The state update holds the image component's lock (30 s, then DeadLockException); the scene
// graph's own lock is taken inside it.
#pragma once

#include <memory>
#include <string>

#include <boost/signals2/connection.hpp>

#include "gui/components/ui/GwlSvgNodeUI.h"
#include "tarsel/com/events/PropertyChanged.h"
#include "tarsel/glint/IDrawable.h"

namespace gwl::gui::components::ui {

class GwlSvgIOUI : public GwlSvgNodeUI {
public:
    static constexpr const char* DISPLAY_ID = "#gwl-io-display";
    static constexpr const char* ACTIVE_ID = "#gwl-io-active";

    /// A new delegate with its self pointer set.
    static std::shared_ptr<GwlSvgIOUI> create();

    GwlSvgIOUI() = default;
    ~GwlSvgIOUI() override;

    /// The skinned node's installation, then the display text, the active mark from the pin's
    /// flags, and the listener on the pin's changes.
    void installUI(std::shared_ptr<AComponent> component) override;
    /// No entries: the pin's menu holds only its title.
    void addMenuItems(std::shared_ptr<PopupMenu> menu, std::shared_ptr<GwlCircuidView> view,
                      std::shared_ptr<AComponent> component) override;

    /// Shows the text in "#gwl-io-display" when the skin has it as a text element.
    void setDisplayText(const std::string& text);
    /// "property state" shows or hides the mark by bit 1 of the new flags (a value of another type
    /// counts as 0); "property display txt" shows the new text.
    void onPropertyChanged(void* sender, const tarsel::com::events::PropertyChanged& event);

    std::shared_ptr<tarsel::glint::IDrawable> getActiveElement() const { return activeElement.lock(); }
    std::shared_ptr<tarsel::glint::IDrawable> getDisplayElement() const { return displayElement.lock(); }

private:
    void showActive(bool shown);

    std::weak_ptr<tarsel::glint::IDrawable> activeElement;
    std::weak_ptr<tarsel::glint::IDrawable> displayElement;
    boost::signals2::scoped_connection propertyConnection;
};

}  // namespace gwl::gui::components::ui
