// The skinned delegate of circuit nodes (pins, knobs, processors) and the base of their skinned
// delegates. On top of the skin it gives a node its two parts, both elements of the skin that carry
// the class "glint": the core ("#core"), from which a left drag draws the connector line to another
// node and whose release asks the circuit controller to connect the two; and the corona
// ("#corona"), hidden at rest, which fades in to the opacity the skin gives it while the pointer is
// over the core or the corona, fades out when it leaves and moves the node when dragged. Every
// click on them goes to the controller (the right button opens the node's menu).
//
// A skin without "#core" or "#corona" makes the installation throw "<skin path>: missing <selector>
// element", and the dual delegate draws the node instead. The corona shows from alpha 0.1 up; a
// hidden corona takes no mouse events, and `contains` is then the core's bounds.
//
// GUI thread: the mouse listener runs in the toolkit's dispatch and the fade on a toolkit timer.
// No lock of its own; the elements' styles take the SVG component's locks.
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "gui/components/ui/GwlNodeUI.h"
#include "gui/components/ui/GwlProcessorNodeUI.h"
#include "gui/components/ui/GwlSvgComponentUI.h"
#include "tarsel/glint/components/Animation.h"
#include "tarsel/glint/components/ToolkitTimer.h"
#include "tarsel/glint/components/defaultTweens/DynamicTween.h"
#include "tarsel/glint/components/events/MouseEvent.h"

namespace gwl::gui::components::ui {

class GwlSvgNodeUI : public GwlSvgComponentUI {
public:
    using Dummy = SvgComponent::Dummy;
    using MouseEvent = tarsel::glint::components::events::MouseEvent;
    using Point2D = tarsel::glint::Point2D;
    using Connector = GwlNodeUI::Connector;
    using Style = SvgComponent::Style;

    /// Below this alpha a corona is hidden.
    static constexpr double CORONA_VISIBLE_FROM = 0.1;

    /// The fade's updater: hands each value to the delegate's `setCoronaAlpha` and keeps the last
    /// one. It holds the delegate weakly: a tick after the delegate is gone does nothing.
    template <class T>
    class CoronaAlpha {
    public:
        void update(const T& value) {
            const std::shared_ptr<GwlSvgNodeUI> target = delegate.lock();
            if (!target) return;
            currentValue.store(value, std::memory_order_relaxed);
            target->setCoronaAlpha(value);
        }
        /// The value handed on last (0 before the first).
        T getCurrentValue() const { return currentValue.load(std::memory_order_relaxed); }
        void setTarget(std::weak_ptr<GwlSvgNodeUI> target) { delegate = std::move(target); }

    private:
        std::weak_ptr<GwlSvgNodeUI> delegate;
        std::atomic<T> currentValue{T(0)};
    };

    using CoronaAnimation =
        tarsel::glint::components::Animation<double, tarsel::glint::components::defaultTweens::DynamicTween,
                                             CoronaAlpha, tarsel::glint::components::ToolkitGenericTimer>;

    GwlSvgNodeUI() = default;
    ~GwlSvgNodeUI() override;

    /// Strictly inside the corona's bounds while it shows, else strictly inside the core's.
    bool contains(std::shared_ptr<AComponent> component, const Point2D& p) override;
    /// The menu and tooltip; then the corona hidden at opacity 0 (its skin opacity kept as the
    /// fade's goal), the connector styled by "GwlCircuidView.connector" and the fade.
    void installPopup(std::shared_ptr<AComponent> component) override;
    /// `onMouseEvent` on the core's and the corona's mouse events, for as long as this delegate
    /// lives.
    void installListeners(std::shared_ptr<AComponent> component) override;

    /// Moves the node (the event's source) by the pointer's movement since the last press or step.
    virtual void dragNode(const MouseEvent& event);
    /// Shows the connector with both ends on the node's centre, adding it to the view at z 1.0 the
    /// first time (the event's source is the core).
    virtual void startConnector(const MouseEvent& event);
    /// Moves the connector's free end to the pointer and tells in the status bar whether the node
    /// under it can be connected (the event's source is the node).
    virtual void dragConnector(const MouseEvent& event);
    /// Clears the status, hides the connector and asks the controller to connect the node with the
    /// node under the pointer (the event's source is the core).
    virtual void releaseConnector(const MouseEvent& event);
    /// Nothing, in every delegate of the family.
    virtual void nodeHook() {}
    /// The corona's fill and stroke opacity; hidden below 0.1, shown from there.
    virtual void setCoronaAlpha(double alpha);
    virtual std::shared_ptr<Dummy> getCoronaElement();
    /// What a left press starts the connector from.
    virtual std::shared_ptr<Dummy> getCoreElement();

    /// The skin element of an id (written with "#"); throws "GwlSvgNodeUI: missing image
    /// component" before the skin is loaded, and "<skin path>: missing <selector> element".
    std::shared_ptr<Dummy> getElement(const std::string& selector);
    /// The listener of the core's and the corona's mouse events.
    void onMouseEvent(void* sender, const MouseEvent& event);
    /// Fades from the alpha shown now to the skin's opacity, or to 0.
    void fadeInCorona();
    void fadeOutCorona();

    double getSavedCoronaOpacity() const { return savedCoronaOpacity; }
    const Point2D& getLastPoint() const { return lastPoint; }
    std::shared_ptr<Connector> getConnector() const { return connector; }
    std::shared_ptr<CoronaAnimation> getCoronaAnimation() const { return coronaAnimation; }

protected:
    /// Sets an element's fill and stroke opacity, hides it below 0.1 and shows it from there, and
    /// redraws its node.
    static void fadeElement(const std::shared_ptr<Dummy>& element, double alpha);

    Point2D lastPoint{0.0, 0.0};
    std::shared_ptr<Connector> connector;
    std::weak_ptr<Dummy> corona;
    double savedCoronaOpacity = 0.0;
    std::shared_ptr<CoronaAnimation> coronaAnimation;  // declared last: released first
};

/// The skinned delegate of built-in processor nodes (and the base of the plug-in node's): a node
/// that is moved by its corona but wired at its pins, so nothing starts from its core; its menu
/// holds the drawn node's entries.
class GwlSvgProcessorUI : public GwlSvgNodeUI {
public:
    /// A new delegate with its self pointer set.
    static std::shared_ptr<GwlSvgProcessorUI> create();

    GwlSvgProcessorUI() = default;
    ~GwlSvgProcessorUI() override = default;

    void addMenuItems(std::shared_ptr<PopupMenu> menu, std::shared_ptr<GwlCircuidView> view,
                      std::shared_ptr<AComponent> component) override;
    void startConnector(const MouseEvent& event) override;
    void dragConnector(const MouseEvent& event) override;
    void releaseConnector(const MouseEvent& event) override;
};

}  // namespace gwl::gui::components::ui
