// The delegate of the circuit's connections, one class per kind of connection. A connection is one
// straight line from the centre of its source to the centre of its target, cut where it would
// enter the core of a node at either end, stroked in the kind's style (or its hover style while the
// pointer is over it). A point hits the connection inside its bounds and closer than the hit
// distance ("GwlConnection.hitDistance", 10) to the line through both centres; the bounds are the
// box of the two centres grown by the stroke width on every side.
//
// Audio connections between pins (IO) and connections between two knobs (Parameter) follow the
// pointer: entering or leaving redraws the connection's area in the other style, and a click goes
// to the circuit controller, which opens the context menu on the right button. The menu holds
// "remove"; a connection between two knobs adds "show details..." and the "add operator" submenu
// with the operators the controller offers.
//
// The styles are copied once, at installation: a delegate keeps what it read for its whole life,
// so a style folder chosen later shows on connections whose delegates are installed afterwards.
// The hit distance is a cached read and follows at once.
//
// GUI thread only; no lock of its own.
#pragma once

#include <memory>

#include <boost/signals2/connection.hpp>

#include "gui/components/GwlConcreteConnection.h"
#include "gui/components/ui/GwlConnectionUIBase.h"
#include "tarsel/glint/Geometry.h"
#include "tarsel/glint/KeptDrawing.h"
#include "tarsel/glint/components/events/MouseEvent.h"
#include "tarsel/glint/svg/graphicElements/Style.h"

namespace gwl::gui::components::ui {

/// What differs between the kinds: the UI-default keys of both styles and whether the kind
/// follows the pointer.
template <class T>
struct ConnectionLook;

template <>
struct ConnectionLook<connectionTypes::IO> {
    static constexpr const char* styleKey = "IOCn.style";
    static constexpr const char* hoverStyleKey = "IOCn.hoverStyle";
    static constexpr bool followsPointer = true;
};
template <>
struct ConnectionLook<connectionTypes::ProcessorInput> {
    static constexpr const char* styleKey = "ProcessorInputCn.style";
    static constexpr const char* hoverStyleKey = "ProcessorInputCn.hoverStyle";
    static constexpr bool followsPointer = false;
};
template <>
struct ConnectionLook<connectionTypes::ProcessorOutput> {
    static constexpr const char* styleKey = "ProcessorOutputCn.style";
    static constexpr const char* hoverStyleKey = "ProcessorOutputCn.hoverStyle";
    static constexpr bool followsPointer = false;
};
template <>
struct ConnectionLook<connectionTypes::ProcessorParameter> {
    static constexpr const char* styleKey = "ProcessorParameterCn.style";
    static constexpr const char* hoverStyleKey = "ProcessorParameterCn.hoverStyle";
    static constexpr bool followsPointer = false;
};
template <>
struct ConnectionLook<connectionTypes::Parameter> {
    static constexpr const char* styleKey = "ParameterCn.style";
    static constexpr const char* hoverStyleKey = "ParameterCn.hoverStyle";
    static constexpr bool followsPointer = true;
};
template <>
struct ConnectionLook<connectionTypes::ParameterOP> {
    static constexpr const char* styleKey = "ParameterOPCn.style";
    static constexpr const char* hoverStyleKey = "ParameterOPCn.hoverStyle";
    static constexpr bool followsPointer = false;
};

/// The menu texts of a connection between two knobs.
inline constexpr const char* SHOW_DETAILS_TEXT = "show details...";
inline constexpr const char* ADD_OPERATOR_TEXT = "add operator";
inline constexpr const char* REMOVE_OPERATOR_TEXT = "remove operator";

/// The default hit distance, where the look and feel gives none.
inline constexpr double DEFAULT_HIT_DISTANCE = 10.0;

template <class T>
class GwlConnectionUI final : public GwlConnectionUIBase {
public:
    using Connection = GwlConcreteConnection<T>;
    using MouseEvent = tarsel::glint::components::events::MouseEvent;
    using Point2D = tarsel::glint::Point2D;
    using Rectangle = tarsel::glint::Rectangle;
    using Style = tarsel::glint::svg::graphicElements::Style;

    /// The centres of both ends (in the coordinates of the connection's parent, or its own).
    struct EndPoints {
        double ax = 0.0, ay = 0.0, bx = 0.0, by = 0.0;
    };

    /// A new delegate, its self pointer set.
    static std::shared_ptr<GwlConnectionUI> create();

    GwlConnectionUI() = default;
    ~GwlConnectionUI() override = default;

    /// Inside the bounds (edges outside) and closer than the hit distance to the line through
    /// both centres; nothing hits a connection whose centres coincide or that lacks an end.
    bool contains(std::shared_ptr<AComponent> component, const Point2D& p) override;
    /// The line between the rims of the end nodes' cores, in the current style; nothing for
    /// coinciding centres or a missing end. Drawn from a kept image while the ends, their cores and
    /// the style stay the same.
    void paint(std::shared_ptr<IDrawContext> context, std::shared_ptr<AComponent> component) override;
    /// "remove", then the kind's own entries (`addTypeMenuItems`).
    void addMenuItems(std::shared_ptr<PopupMenu> menu, std::shared_ptr<GwlCircuidView> view,
                      std::shared_ptr<AComponent> component) override;
    /// The base's menu and tooltip, then both styles.
    void installPopup(std::shared_ptr<AComponent> component) override;
    /// For the kinds that follow the pointer: the mouse handler, for as long as this delegate
    /// lives (a second installation replaces it). Nothing for the others.
    void installListeners(std::shared_ptr<AComponent> component) override;
    /// Grows the rectangle by the current stroke width on every side; by 0 for a style without
    /// a usable width.
    void adjustBounds(Rectangle& bounds, std::shared_ptr<AComponent> component) override;

    /// The kind's own menu entries: "show details...", "add operator" and "remove operator" (the
    /// connection's operators, listed again whenever its menu is asked for) for a connection
    /// between two knobs, nothing for the others.
    void addTypeMenuItems(const std::shared_ptr<PopupMenu>& menu, const std::shared_ptr<GwlCircuidView>& view,
                          const std::shared_ptr<AComponent>& component);
    /// Copies both styles from the UI defaults; a key that is absent or of another type leaves
    /// the style as it was.
    void loadStyles();
    /// Clicked: to the controller; entered and exited: the hover state and a redraw of the
    /// connection's area. Everything else is ignored.
    void onMouseEvent(void* sender, const MouseEvent& event);

    /// The centres of both ends; false when an end is missing.
    static bool getEndPoints(const std::shared_ptr<GwlConnection>& connection, EndPoints& points);
    /// The hit distance now (the cached default).
    static double hitDistance();

    bool isHovered() const { return hovered; }
    const Style& getStyle() const { return style; }
    const Style& getHoverStyle() const { return hoverStyle; }
    const tarsel::glint::KeptDrawing& getKeptDrawing() const { return kept; }

private:
    void paintLine(const std::shared_ptr<IDrawContext>& context, const std::shared_ptr<GwlConnection>& connection,
                   EndPoints e);
    /// Moves the ends of the line out of the cores of the end nodes (by the core's radius, and
    /// by half the width for a cap that reaches beyond the end); false when nothing is left.
    bool trimEnds(const std::shared_ptr<GwlConnection>& connection, const std::shared_ptr<IDrawContext>& context,
                  EndPoints& e);
    /// Cuts the line (in the connection's coordinates) to the clip grown by more than the stroke
    /// reaches, shifting the style's dash so that the dashes stay where they were; false when
    /// nothing of it lies inside.
    bool trimToClip(const std::shared_ptr<IDrawContext>& context, EndPoints& e);
    void setHovered(const MouseEvent& event, bool on);
    const Style& currentStyle() const { return hovered ? hoverStyle : style; }

    bool hovered = false;
    Style style;
    Style hoverStyle;
    // The mouse handler's connection: a second installation replaces it instead of adding one.
    boost::signals2::scoped_connection mouseConnection;
    tarsel::glint::KeptDrawing kept;
};

extern template class GwlConnectionUI<connectionTypes::IO>;
extern template class GwlConnectionUI<connectionTypes::ProcessorInput>;
extern template class GwlConnectionUI<connectionTypes::ProcessorOutput>;
extern template class GwlConnectionUI<connectionTypes::ProcessorParameter>;
extern template class GwlConnectionUI<connectionTypes::Parameter>;
extern template class GwlConnectionUI<connectionTypes::ParameterOP>;

}  // namespace gwl::gui::components::ui
