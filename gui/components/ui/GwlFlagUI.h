// The delegate of the flag, the small label beside a knob, a processor or a packet. It sizes the
// flag to its target's two flag texts, keeps the flag's bottom-left corner on the target's centre,
// and draws a pole from there up to an underline, the upper text above the line and the lower text
// below it, in the style "GwlFlag.style". The pole starts at the rim of a node's core, never inside
// it. The flag stays out of the circuit's hit tests ("GwlCircuidView.inactive"), so clicks reach
// what lies below it, and it follows its target: new texts re-measure it, a resize moves it, a new
// target is followed instead of the old one and the target's removal takes the flag away too.
//
// Texts are measured on one recording context per delegate, made on first use, and drawn through
// the shared font cache; a text with characters beyond ASCII (a plug-in's name) is measured and
// drawn by the context itself, which repairs text that is not valid UTF-8.
//
// GUI thread only; no lock of its own.
#pragma once

#include <memory>
#include <string>

#include <boost/signals2/connection.hpp>

#include "gui/components/ui/GwlComponentUI.h"
#include "tarsel/com/events/PropertyChanged.h"
#include "tarsel/glint/Geometry.h"
#include "tarsel/glint/KeptDrawing.h"
#include "tarsel/glint/svg/graphicElements/Style.h"

namespace gwl::gui::components {
class GwlFlag;
}

namespace gwl::gui::components::ui {

class GwlFlagUI final : public GwlComponentUI {
public:
    using Point2D = tarsel::glint::Point2D;
    using Rectangle = tarsel::glint::Rectangle;
    using Style = tarsel::glint::svg::graphicElements::Style;
    using PropertyChanged = tarsel::com::events::PropertyChanged;

    /// Where the underline's left end lies from the target's centre once installed on a flag that
    /// has its target, and the gap between the underline and the upper text's line.
    static constexpr double POLE_X = 15.0;
    static constexpr double POLE_Y = -30.0;
    static constexpr double LINE_GAP = 3.0;

    /// A new delegate, its self pointer set.
    static std::shared_ptr<GwlFlagUI> create();

    GwlFlagUI() = default;
    ~GwlFlagUI() override;
    GwlFlagUI(const GwlFlagUI&) = delete;
    GwlFlagUI& operator=(const GwlFlagUI&) = delete;

    /// Places the flag on the first paint after installation, then draws the pole, the underline
    /// and both texts; nothing without a flag or a target.
    void paint(std::shared_ptr<IDrawContext> context, std::shared_ptr<AComponent> component) override;
    /// The flag's drawing kept as an image while its size, texts and the target's place and core stay
    /// the same.
    const tarsel::glint::KeptDrawing& getKeptDrawing() const { return kept; }
    /// The base's menu and tooltip; then the flag leaves the hit tests, the style is read, the
    /// font cache prepared, and a flag with a target gets the offsets and its size.
    void installPopup(std::shared_ptr<AComponent> component) override;
    /// Marks the placement pending, follows the flag's "flag_target" and, with a target, measures
    /// and follows the target.
    void installListeners(std::shared_ptr<AComponent> component) override;

    /// Sizes the flag to the target's texts: 15 + the wider text's width by the two heights + 33
    /// (with the installed offsets); the location stays.
    void updateSize();
    /// Moves the flag so that its bottom-left corner lies on the target's centre.
    void placeFlag(const std::shared_ptr<GwlFlag>& flag);
    /// Follows the target's property changes and, for a circuit component, its removal (each
    /// replacing the former connection).
    void connectTarget(const std::shared_ptr<AComponent>& target);

    void onFlagPropertyChanged(const PropertyChanged& event);
    void onTargetPropertyChanged(const PropertyChanged& event);
    void onTargetRemoving();

    const Point2D& getPoleOffset() const { return poleOffset; }
    double getLineGap() const { return lineGap; }
    /// The underline's height in the flag: below the upper text's cells, so that it runs through
    /// no text; the upper text's cells start at the top, the lower text's a line gap below the line.
    double getUnderlineY() const;
    /// The texts' sizes as last measured.
    const Rectangle& getUpperTextSize() const { return upperTextSize; }
    const Rectangle& getLowerTextSize() const { return lowerTextSize; }
    const Style& getStyle() const { return style; }
    bool isPlacementPending() const { return placementPending; }
    bool isFollowingTarget() const { return targetPropertyConnection.connected(); }

    /// The width and height of a text as the flag measures it with the context's look (x and y 0).
    /// The height of a line of the context's font from its top down to its lowest descender: the
    /// height a text of the flag takes.
    static double lineHeight(const std::shared_ptr<IDrawContext>& context);
    static Rectangle measureText(const std::shared_ptr<IDrawContext>& context, const std::string& text);
    /// Draws the text with its line top at the point, as measureText measures it.
    static void drawText(const std::shared_ptr<IDrawContext>& context, const Point2D& at, const std::string& text);

private:
    /// The pole, the underline and both texts of the flag for its target.
    void paintFlag(const std::shared_ptr<IDrawContext>& context, const std::shared_ptr<GwlFlag>& shown,
                   const std::shared_ptr<GwlComponent>& target);
    std::shared_ptr<IDrawContext> measuringContext();
    /// Where the pole from `foot` to `bend` starts outside the core of radius `radius` around
    /// `centre` (`drawPole` false when it lies inside whole); false when a clip must keep the core
    /// clear instead: the underline or a text (of the sizes last measured) comes near it, the pole
    /// runs through it, or a value is no number.
    bool cutPoleAtCore(const Point2D& centre, double radius, double width, const Point2D& foot, const Point2D& bend,
                       Point2D& start, bool& drawPole) const;
    void disconnectTarget();

    std::shared_ptr<ISurface> measureSurface;
    std::shared_ptr<IDrawContext> measureContext;
    bool placementPending = false;
    Point2D poleOffset{0.0, 0.0};
    double lineGap = 0.0;
    // The texts' sizes as last measured; unset before.
    Rectangle upperTextSize = Rectangle::unset();
    Rectangle lowerTextSize = Rectangle::unset();
    Style style;
    std::weak_ptr<GwlFlag> flag;
    boost::signals2::scoped_connection flagPropertyConnection;
    boost::signals2::connection targetPropertyConnection;
    boost::signals2::connection targetRemovingConnection;
    tarsel::glint::KeptDrawing kept;
};

}  // namespace gwl::gui::components::ui
