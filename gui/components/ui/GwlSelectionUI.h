// The delegates of the circuit view's selection and of the hover marker.
//
// `GwlSelectionUI` draws the selection frame (one rectangle over the selection's bounds, which are
// the union of the selected components', in "GwlSelection.selectedStyle"), owns the two
// formatters the selection switches between (the vertical one, components side by side, is given
// to the selection; the horizontal one stacks them), connects the selection's mouse listener,
// which drags the selection, and gives the selection its menu: "flip orientation" lays the
// selected components out again from the frame's top-left corner with the other formatter, "pack
// items" folds the visible ones into a new packet centred on the frame, "remove items" asks the
// circuit controller to remove each one.
//
// `GwlHoverUI` is the same delegate for the hover marker, with the hover's listener instead,
// connected to every mouse event of the window that holds the marker: the marker follows the
// pointer until the next click drops it.
//
// The menu's actions hold the selection (and the delegate) weakly; a selection that is gone, or a
// component of another class, makes them do nothing. GUI thread only; no lock of its own.
#pragma once

#include <list>
#include <memory>

#include <boost/signals2/connection.hpp>

#include "tarsel/glint/components/ui/AComponentUI.h"
#include "tarsel/glint/svg/graphicElements/Style.h"

namespace tarsel::glint::components {
class AComponent;
}

namespace gwl::gui::components {
class GwlCircuidView;
class GwlPacket;
class HorizontalFormatter;
class VerticalFormatter;
}  // namespace gwl::gui::components

namespace gwl::gui::components::ui {

class GwlSelectionMouseListener;

class GwlSelectionUI : public tarsel::glint::components::ui::AComponentUI {
public:
    using AComponent = tarsel::glint::components::AComponent;
    using IDrawContext = tarsel::glint::IDrawContext;
    using Style = tarsel::glint::svg::graphicElements::Style;
    using SelectedList = std::list<std::weak_ptr<AComponent>>;

    static constexpr const char* FLIP_TEXT = "flip orientation";
    static constexpr const char* PACK_TEXT = "pack items";
    static constexpr const char* REMOVE_TEXT = "remove items";

    /// A new delegate with its self pointer set.
    static std::shared_ptr<GwlSelectionUI> create();

    GwlSelectionUI() = default;
    ~GwlSelectionUI() override;
    GwlSelectionUI(const GwlSelectionUI&) = delete;
    GwlSelectionUI& operator=(const GwlSelectionUI&) = delete;

    /// `installDefaults`, `installListeners`, then `installPopupMenu`.
    void installUI(std::shared_ptr<AComponent> component) override;
    /// The frame: the component's rectangle filled, then stroked, in the selected style.
    void paint(std::shared_ptr<IDrawContext> context, std::shared_ptr<AComponent> component) override;

    /// The selection's mouse listener on the component's own mouse events, for as long as this
    /// delegate lives (a later installation replaces it).
    virtual void installListeners(std::shared_ptr<AComponent> component);
    /// The style from "GwlSelection.selectedStyle" (a missing key keeps it), two fresh formatters,
    /// the vertical one set on a selection.
    virtual void installDefaults(std::shared_ptr<AComponent> component);
    /// The three-entry menu, set as the component's popup menu.
    virtual void installPopupMenu(std::shared_ptr<AComponent> component);

    /// The selected components laid out again from the frame's top-left corner with the other
    /// formatter: the horizontal one after the vertical one, the vertical one after any other.
    void flipOrientation(const std::weak_ptr<AComponent>& component);
    /// Folds the visible selected components into a new packet centred on the frame, then clears
    /// the selection. Nothing outside a circuit view.
    static void packItems(const std::weak_ptr<AComponent>& component);
    /// The controller's removal, once per selected component in the selection's order, then the
    /// selection cleared. Nothing outside a circuit view.
    static void removeItems(const std::weak_ptr<AComponent>& component);
    /// A new packet of the visible circuit components of the list, packed, on the view at z 4.0
    /// with its flag at z 1.0, named "Packet [n items]".
    static std::shared_ptr<GwlPacket> makePacket(const std::shared_ptr<GwlCircuidView>& view,
                                                 const SelectedList& components);

    std::shared_ptr<VerticalFormatter> getVerticalFormatter() const { return verticalFormatter; }
    std::shared_ptr<HorizontalFormatter> getHorizontalFormatter() const { return horizontalFormatter; }
    const Style& getSelectedStyle() const { return selectedStyle; }
    std::shared_ptr<GwlSelectionMouseListener> getMouseListener() const { return mouseListener; }

protected:
    /// Replaces the listener and its connection.
    void setMouseListener(std::shared_ptr<GwlSelectionMouseListener> listener, boost::signals2::connection connection);

    std::shared_ptr<VerticalFormatter> verticalFormatter;
    std::shared_ptr<HorizontalFormatter> horizontalFormatter;
    Style selectedStyle;
    std::weak_ptr<GwlSelectionUI> self;
    std::shared_ptr<GwlSelectionMouseListener> mouseListener;

private:
    boost::signals2::scoped_connection listenerConnection;
};

class GwlHoverUI : public GwlSelectionUI {
public:
    /// A new delegate with its self pointer set.
    static std::shared_ptr<GwlHoverUI> create();

    /// A hover listener following the component (a hover marker), on every mouse event of the
    /// component's top-level window; nothing is connected without a window.
    void installListeners(std::shared_ptr<AComponent> component) override;
};

}  // namespace gwl::gui::components::ui
