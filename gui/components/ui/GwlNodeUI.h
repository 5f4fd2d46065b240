// The drawn delegate of every node-like circuit component, and the base of the processor, pin,
// knob and packet delegates: a circular core (radius 25) inside a corona ring 10 wide. The corona
// is invisible until the pointer enters the node, then fades in to half opacity and out again when
// the pointer leaves; a left press on the core and a drag draw a connector line to the pointer and
// name the node under it in the status bar, and the release asks the circuit controller to connect
// the two; a left press on the ring and a drag move the node; a click goes to the controller (the
// right button opens the node's context menu).
//
// The geometry comes from `coreRadius` and `coronaRadius` alone: the component's size (a square of
// 2 × `coronaRadius` + 5), the hit circles and the ring drawn all follow a delegate that replaces
// them.
//
// Threads: the mouse handler, painting and the corona's toolkit timer run on the GUI thread; a
// delegate may be installed on another thread (the component factory runs on script threads).
// The corona colour is shared by the process and read under a lock.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include <boost/signals2/connection.hpp>

#include "gui/components/ui/GwlComponentUI.h"
#include "tarsel/glint/ColorRGBA.h"
#include "tarsel/glint/Geometry.h"
#include "tarsel/glint/components/Animation.h"
#include "tarsel/glint/components/ToolkitTimer.h"
#include "tarsel/glint/components/defaultTweens/DynamicTween.h"
#include "tarsel/glint/components/events/MouseEvent.h"

namespace tarsel::glint {
class IDrawContext;
}

namespace tarsel::glint::components {
class AComponent;
template <class T>
class ComponentWrapper;
}  // namespace tarsel::glint::components

namespace tarsel::glint::svg::graphicElements {
class Line;
}

namespace gwl::gui::components {
class GwlCircuidView;
class GwlNode;
}  // namespace gwl::gui::components

namespace gwl::gui::components::ui {

class GwlNodeUI : public GwlComponentUI {
public:
    using AComponent = tarsel::glint::components::AComponent;
    using IDrawContext = tarsel::glint::IDrawContext;
    using MouseEvent = tarsel::glint::components::events::MouseEvent;
    using Point2D = tarsel::glint::Point2D;
    using ColorRGBA = tarsel::glint::ColorRGBA;
    using Connector = tarsel::glint::components::ComponentWrapper<tarsel::glint::svg::graphicElements::Line>;

    /// The band of "z_order" values in which nodes lie (knobs 3.0 up to pins, entry and exit 4.5):
    /// where a connector looks for its target.
    static constexpr float NODE_Z_LOW = 3.0f;
    static constexpr float NODE_Z_HIGH = 4.5f;
    /// The alpha a corona fades in to.
    static constexpr double CORONA_SHOWN_ALPHA = 0.5;

    /// The corona animation's updater: it keeps the corona's alpha and redraws the component with
    /// each new one. It holds the component weakly: a value that arrives after the component is gone
    /// is dropped and the alpha stays as it was.
    template <class T>
    class CoronaAlpha {
    public:
        void update(const T& newValue) {
            std::shared_ptr<AComponent> target = component.lock();
            if (!target) return;
            value.store(newValue, std::memory_order_relaxed);
            redraw(target);
        }
        /// The alpha shown now.
        T getValue() const { return value.load(std::memory_order_relaxed); }
        void setComponent(const std::weak_ptr<AComponent>& target) { component = target; }
        std::weak_ptr<AComponent> getComponent() const { return component; }

    private:
        std::atomic<T> value{T(0)};
        std::weak_ptr<AComponent> component;
    };

    using CoronaAnimation =
        tarsel::glint::components::Animation<double, tarsel::glint::components::defaultTweens::DynamicTween,
                                             CoronaAlpha, tarsel::glint::components::ToolkitGenericTimer>;

    /// The node a connector drag starts from, the node under the pointer (either may be empty) and
    /// the pointer in the content pane's coordinates.
    struct ConnectionTarget {
        std::shared_ptr<GwlNode> source;
        std::shared_ptr<GwlNode> target;
        Point2D point{0.0, 0.0};
    };

    GwlNodeUI() = default;
    ~GwlNodeUI() override;
    GwlNodeUI(const GwlNodeUI&) = delete;
    GwlNodeUI& operator=(const GwlNodeUI&) = delete;

    // ---- replaced operations of the delegate base -------------------------------------------------

    /// The corona disc while the corona is shown, else the core disc (edges inside).
    bool contains(std::shared_ptr<AComponent> component, const Point2D& p) override;
    /// Whether one of the node's own pins takes the point (node coordinates): a pin overlapping
    /// its node's corona is wired there, so the node leaves that point to it.
    static bool pinTakes(const std::shared_ptr<AComponent>& node, const Point2D& p);
    /// Listeners, then the popup (the base's order), without the toolkit's "global.style".
    void installUI(std::shared_ptr<AComponent> component) override;
    /// `paintNode`, then the corona over it while its alpha is not 0.
    void paint(std::shared_ptr<IDrawContext> context, std::shared_ptr<AComponent> component) override;
    /// The base's menu and tooltip; then the size (2 × `coronaRadius` + 5 square), the connector
    /// and the corona animation from the UI defaults "GwlNodeCorona.fadeAnimation.duration" (150),
    /// ".refreshRate" (15) and ".tweenType" ("lin").
    void installPopup(std::shared_ptr<AComponent> component) override;
    /// Connects `onMouseEvent` to the component's mouse events for as long as this delegate lives
    /// (nothing when `setSelf` was never called).
    void installListeners(std::shared_ptr<AComponent> component) override;

    // ---- the node's own operations ----------------------------------------------------------------

    /// Clips the context to the ring between the two circles around `centre` (even-odd rule).
    virtual void clipRing(std::shared_ptr<IDrawContext> context, const Point2D& centre, double innerRadius,
                          double outerRadius);
    /// Fills the ring between `coreRadius` and `coronaRadius` in the corona colour at the corona's
    /// alpha.
    virtual void paintCorona(std::shared_ptr<IDrawContext> context, std::shared_ptr<AComponent> component);
    /// Where the event lies on its source: 2 in the core, 1 on the corona ring, 0 outside both.
    virtual int hitTest(const MouseEvent& event);
    /// Moves the node by the pointer's movement since the last press or move.
    virtual void dragNode(const MouseEvent& event);
    /// Shows the connector with both ends on the node's centre (adding it to the circuit view the
    /// first time).
    virtual void startConnector(const MouseEvent& event);
    /// Moves the connector's free end to the pointer and names the node under it in the status bar.
    virtual void dragConnector(const MouseEvent& event);
    /// Hides the connector, clears the status and asks the controller to connect the two nodes.
    virtual void releaseConnector(const MouseEvent& event);
    /// The node's body: nothing here; answers whether the corona is drawn over it.
    virtual bool paintNode(std::shared_ptr<IDrawContext> context, std::shared_ptr<AComponent> component);
    /// 25.
    virtual double coreRadius(std::shared_ptr<AComponent> component);
    /// `coreRadius` + 10.
    virtual double coronaRadius(std::shared_ptr<AComponent> component);

    // ---- not replaced -------------------------------------------------------------------------------

    bool isInCore(std::shared_ptr<AComponent> component, const Point2D& p);
    bool isInCorona(std::shared_ptr<AComponent> component, const Point2D& p);
    /// Fades the corona from its alpha now to 0.5 (nothing while it is shown already).
    void fadeInCorona();
    /// Fades it from its alpha now to 0 (nothing while it is not shown).
    void fadeOutCorona();
    /// The mouse handler: click to the controller, drag, enter, exit, press and release; other
    /// types, and every event of a node outside any circuit view, are ignored.
    void onMouseEvent(void* source, const MouseEvent& event);
    /// The nodes at both ends of a connector drag for this event, whose source is the node.
    static ConnectionTarget findConnectionTarget(const MouseEvent& event);
    /// The status of a connector drag over `r.target`: "connecting to..." and the target's name,
    /// after "unable " in kind "warning" when the two may not be wired.
    static void showConnectionStatus(const std::shared_ptr<GwlCircuidView>& view, const ConnectionTarget& r);
    /// The pointer of the event, in the coordinates of its circuit view's content pane.
    static Point2D toContentPane(const MouseEvent& event, const std::shared_ptr<GwlCircuidView>& view);
    /// Gives a corona's fade the UI defaults "GwlNodeCorona.fadeAnimation.duration" (150 ms),
    /// ".refreshRate" (15 ms, the timer's interval) and ".tweenType" ("lin").
    template <class Fade>
    static void configureFade(Fade& fade) {
        const FadeSettings settings = fadeSettings();
        fade.setInterval(settings.interval);
        fade.setDuration(settings.duration);
        tarsel::glint::components::parseTweenType(
            static_cast<tarsel::glint::components::defaultTweens::DynamicTween<double>&>(fade), settings.tween);
    }

    /// The process's corona colour: "GwlNodeCorona.color", read again after each look-and-feel
    /// installation; opaque black until one gives it.
    static ColorRGBA getCoronaColor();
    /// Whether the two nodes may be wired, by their view classes: an input with an output or the
    /// entry, an output with an input or the exit, the entry with the exit, a knob with a knob.
    static bool canConnect(const std::shared_ptr<GwlNode>& first, const std::shared_ptr<GwlNode>& second);

    int getDragMode() const { return dragMode; }
    const Point2D& getLastPoint() const { return lastPoint; }
    bool isCoronaShown() const { return coronaShown; }
    std::shared_ptr<Connector> getConnector() const { return connector; }
    std::shared_ptr<CoronaAnimation> getCoronaAnimation() const { return coronaAnimation; }
    /// The corona's alpha now; 0 without an animation.
    double getCoronaAlpha() const;

protected:
    struct FadeSettings {
        std::int32_t duration;
        std::int32_t interval;
        std::string tween;
    };
    static FadeSettings fadeSettings();

    int dragMode = 0;  // 0 nothing, 1 the corona (moves the node), 2 the core (draws the connector)
    Point2D lastPoint{0.0, 0.0};
    std::shared_ptr<Connector> connector;
    bool coronaShown = false;
    std::shared_ptr<CoronaAnimation> coronaAnimation;  // declared last: released first

private:
    static void redraw(const std::shared_ptr<AComponent>& component);

    // The mouse handler's connection: a second installation replaces it instead of adding one.
    boost::signals2::scoped_connection mouseConnection;
};

}  // namespace gwl::gui::components::ui
