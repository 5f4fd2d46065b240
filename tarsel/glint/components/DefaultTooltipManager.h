// The toolkit's tooltip manager: it listens to the mouse events of every component with a tooltip
// text. The pointer entering one starts a one-shot toolkit timer (the initial delay, 1000 ms); when
// it fires while the pointer is still inside, a TooltipWindow with the component's text opens at
// the last pointer position on the screen plus (15, 50). Leaving the component stops the timer and
// closes the window. One tooltip window at most is open in the process, shared by this manager
// and its subclasses. A component that gets its text while the pointer is inside it (a list that
// names the row under the pointer) counts as entered at the pointer's next move; one that drops
// its text stops its timer and closes its window. GUI thread only; no lock.
//
// Registered components are kept by weak pointer (owner order), so a component made at the address
// of a destroyed one is a component of its own; entries of destroyed components are dropped when
// the next component registers.
#pragma once

#include <map>
#include <memory>

#include <boost/signals2/connection.hpp>

#include "tarsel/glint/Geometry.h"
#include "tarsel/glint/components/ITooltipManager.h"
#include "tarsel/glint/components/ToolkitTimer.h"
#include "tarsel/glint/components/events/MouseEvent.h"

namespace tarsel::glint::components {

class TooltipWindow;

class DefaultTooltipManager : public ITooltipManager {
public:
    /// The single instance, made on first use, destroyed at exit; a call after that throws
    /// std::logic_error "Dead Reference Detected".
    static DefaultTooltipManager& getInstance();

    DefaultTooltipManager();
    /// Ends the timer connection and every registration, then releases the timer.
    ~DefaultTooltipManager() override;

    int getDismissDelay() override { return 0; }
    int getInitialDelay() override { return initialDelay; }
    int getReshowDelay() override { return 0; }
    bool isEnabled() override { return enabled; }
    /// Registering a component twice connects once.
    void registerComponent(std::shared_ptr<AComponent> component) override;
    void setDismissDelay(int) override {}
    void setEnabled(bool on) override { enabled = on; }
    /// Also the delay of a timer that exists already (it applies from its next start).
    void setInitialDelay(int milliseconds) override;
    void setReshowDelay(int milliseconds) override { reshowDelay = milliseconds; }
    void unregisterComponent(std::shared_ptr<AComponent> component) override;

    /// Closes the previous tooltip window and opens one for the component at the tooltip
    /// position; nothing when disabled or when the component is in no window.
    virtual void showTooltip(std::shared_ptr<AComponent> component);
    /// Closes the current tooltip window, whichever component it shows.
    virtual void hideTooltip(std::shared_ptr<AComponent> component);
    /// Records the position; entry and exit start and stop the tooltip.
    virtual void onMouseEvent(void* sender, const events::MouseEvent& event);
    virtual void mouseEntered(const events::MouseEvent& event);
    virtual void mouseExited(const events::MouseEvent& event);

    /// The timer, made on first call with the initial delay.
    std::shared_ptr<ToolkitGenericTimer> getTimer();
    void onTimer(void* sender, const TimerEvent& event);

    /// Where the next tooltip window opens, in screen coordinates.
    const Point2D& getTooltipPosition() const { return tooltipPosition; }
    bool isRegistered(const std::shared_ptr<AComponent>& component) const;

    /// The process's current tooltip window (empty before the first showing).
    static std::shared_ptr<TooltipWindow> getCurrentTooltipWindow();
    /// Closes and releases the current tooltip window (at the end of a test, or before unload).
    static void releaseCurrentTooltipWindow();

private:
    Point2D tooltipPosition{0.0, 0.0};
    std::weak_ptr<AComponent> hovered;
    /// The component the pointer was last seen entering (or moving in as registered).
    std::weak_ptr<AComponent> entered;
    std::shared_ptr<ToolkitGenericTimer> timer;
    boost::signals2::scoped_connection timerConnection;
    int initialDelay = 1000;
    bool enabled = true;
    int reshowDelay = 10;  // kept for the interface; nothing reads it
    std::map<std::weak_ptr<AComponent>, boost::signals2::connection, std::owner_less<std::weak_ptr<AComponent>>>
        registered;
};

}  // namespace tarsel::glint::components
