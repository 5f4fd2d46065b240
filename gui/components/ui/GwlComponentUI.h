// The base of the delegates that draw the circuit's components (nodes, pins, knobs, packets, flags,
// connections). On top of the toolkit's delegate it keeps a weak pointer to itself, so listeners
// and menu actions it installs end with it; an optional icon that derived delegates draw centred;
// the component's context menu, titled with the component's name and holding "remove"; and a
// default tooltip, the help text of the component's class.
//
// Installation runs `installListeners`, then `installPopup`; the toolkit's own installation (which
// applies "global.style") is left out, so circuit components keep their fonts. The menu is built
// once, at installation: a later rename keeps the old title.
//
// GUI thread only (or the thread of a script that builds components); no lock of its own.
#pragma once

#include <memory>

#include "tarsel/glint/components/ui/AComponentUI.h"

namespace tarsel::glint {
class ISurface;
}

namespace tarsel::glint::components {
class PopupMenu;
}

namespace gwl::gui::components {
class GwlCircuidView;
class GwlComponent;
}  // namespace gwl::gui::components

namespace gwl::gui::components::ui {

class GwlComponentUI : public tarsel::glint::components::ui::AComponentUI {
public:
    using AComponent = tarsel::glint::components::AComponent;
    using PopupMenu = tarsel::glint::components::PopupMenu;
    using IDrawContext = tarsel::glint::IDrawContext;
    using ISurface = tarsel::glint::ISurface;

    GwlComponentUI() = default;
    ~GwlComponentUI() override;
    GwlComponentUI(const GwlComponentUI&) = delete;
    GwlComponentUI& operator=(const GwlComponentUI&) = delete;

    /// The toolkit's: inside the component's bounds.
    bool contains(std::shared_ptr<AComponent> component, const tarsel::glint::Point2D& p) override;
    /// `installListeners`, then `installPopup` (both virtual).
    void installUI(std::shared_ptr<AComponent> component) override;
    /// A fallback that no installed delegate reaches: the bounds outlined in black.
    void paint(std::shared_ptr<IDrawContext> context, std::shared_ptr<AComponent> component) override;

    /// Adds "remove", which removes the component through the circuit controller's guarded action.
    virtual void addMenuItems(std::shared_ptr<PopupMenu> menu, std::shared_ptr<GwlCircuidView> view,
                              std::shared_ptr<AComponent> component);
    /// Builds the context menu, gives it to the component, then installs the help tooltip.
    virtual void installPopup(std::shared_ptr<AComponent> component);
    /// Nothing here.
    virtual void installListeners(std::shared_ptr<AComponent> component);
    /// A menu holding the title (the component's name) and the entries of `addMenuItems`; never
    /// empty, since the title always counts.
    virtual std::shared_ptr<PopupMenu> createPopupMenu(std::shared_ptr<GwlComponent> component,
                                                       std::shared_ptr<GwlCircuidView> view);
    /// Draws the icon centred in the component, at full opacity. The translation stays on the
    /// context: a caller that draws afterwards saves and restores around the call.
    virtual void paintIcon(std::shared_ptr<IDrawContext> context, std::shared_ptr<AComponent> component);

    void setSelf(std::weak_ptr<GwlComponentUI> self);
    void setIcon(std::shared_ptr<ISurface> icon);
    std::shared_ptr<ISurface> getIcon() const { return icon; }
    /// Empty until `setSelf`, and once the delegate is gone.
    std::shared_ptr<GwlComponentUI> getPtr() const;

    /// Gives a component without a tooltip of its own the help text of its class.
    static void installHelpTooltip(const std::shared_ptr<AComponent>& component);
    /// Appends "remove" to the menu (what `addMenuItems` does here); shared with the skinned
    /// delegates, which have another base.
    static void addRemoveItem(const std::shared_ptr<PopupMenu>& menu, const std::shared_ptr<GwlCircuidView>& view,
                              const std::shared_ptr<AComponent>& component);
    /// A new menu holding only the component's name as its title.
    static std::shared_ptr<PopupMenu> createTitledMenu(const std::shared_ptr<GwlComponent>& component);

protected:
    std::weak_ptr<GwlComponentUI> self;
    std::shared_ptr<ISurface> icon;
};

}  // namespace gwl::gui::components::ui
