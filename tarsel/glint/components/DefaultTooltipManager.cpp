/*
 * Mouse events of the registered components drive one lazily made timer per manager, and its tick
 * opens the window. onMouseEvent records the position and passes entries and exits on; hovered
 * carries the component from mouseEntered to onTimer, while entered only serves to notice a missed
 * entry. Both are weak, so a waiting tooltip keeps no component alive. The window itself lives in
 * a static slot outside the instances, so showing or hiding from one manager affects the window of
 * another.
 */
#include "tarsel/glint/components/DefaultTooltipManager.h"

#include <loki/Singleton.h>

#include "tarsel/glint/components/AComponent.h"
#include "tarsel/glint/components/TooltipWindow.h"

namespace tarsel::glint::components {

namespace {

// The creation policy that Loki's SingletonHolder calls to make and destroy the instance.
template <class T>
struct TooltipManagerCreator {
    static T* Create() { return new T(); }
    static void Destroy(T* manager) { delete manager; }
};

/// The one tooltip window of the process, shared by every tooltip manager.
std::shared_ptr<TooltipWindow>& currentWindow() {
    static std::shared_ptr<TooltipWindow> window;
    return window;
}

}  // namespace

DefaultTooltipManager& DefaultTooltipManager::getInstance() {
    return Loki::SingletonHolder<DefaultTooltipManager, TooltipManagerCreator, Loki::DefaultLifetime>::Instance();
}

// Touching the slot constructs it before the manager is complete, so at exit it outlives the
// instance of getInstance.
DefaultTooltipManager::DefaultTooltipManager() { currentWindow(); }

DefaultTooltipManager::~DefaultTooltipManager() {
    timerConnection.disconnect();
    // The handlers capture this, and a plain connection, unlike the scoped one of the timer, does
    // not disconnect when it is destroyed.
    for (auto& [component, connection] : registered) connection.disconnect();
    registered.clear();
    if (timer) {
        try {
            timer->stop();
        } catch (...) {
            // The toolkit may be gone at exit: nothing runs the timer any more then.
        }
    }
    timer.reset();
    hovered.reset();
}

void DefaultTooltipManager::registerComponent(std::shared_ptr<AComponent> component) {
    if (!component) return;
    // Expired keys can stay in the map until now because owner order does not depend on the object
    // being alive.
    for (auto it = registered.begin(); it != registered.end();) {
        if (it->first.expired()) {
            it->second.disconnect();
            it = registered.erase(it);
        } else {
            ++it;
        }
    }
    std::weak_ptr<AComponent> key = component;
    // A second connection would handle each mouse event twice.
    if (registered.count(key)) return;
    registered.emplace(key,
                       component->mouseEvents().addEventListener(
                           [this](void* sender, const events::MouseEvent& event) { onMouseEvent(sender, event); }));
}

void DefaultTooltipManager::unregisterComponent(std::shared_ptr<AComponent> component) {
    if (!component) return;
    auto found = registered.find(std::weak_ptr<AComponent>(component));
    if (found == registered.end()) return;
    found->second.disconnect();
    registered.erase(found);
    // The text is gone: no tooltip of it opens or stays.
    if (entered.lock() == component) entered.reset();
    // The timer and the window serve the hovered component, so unregistering a different one
    // leaves them running.
    if (hovered.lock() == component) {
        hovered.reset();
        if (timer) timer->stop();
        hideTooltip(component);
    }
}

bool DefaultTooltipManager::isRegistered(const std::shared_ptr<AComponent>& component) const {
    return component && registered.count(std::weak_ptr<AComponent>(component)) > 0;
}

void DefaultTooltipManager::setInitialDelay(int milliseconds) {
    // If no timer exists yet, getTimer takes the delay from here.
    initialDelay = milliseconds;
    if (timer) {
        timer->setInterval(milliseconds);
        timer->setInitialDelay(milliseconds);
    }
}

void DefaultTooltipManager::onMouseEvent(void*, const events::MouseEvent& event) {
    const Point2D& at = event.getLocationOnRoot();
    // Updated by events of every type, so the tooltip opens where the pointer was last seen, not
    // where it entered: (100, 200) gives (115, 250).
    tooltipPosition = Point2D(at.x() + 15, at.y() + 50);
    switch (event.getType()) {
        case events::MouseEvent::GLINT_MOUSE_ENTERED:
            // Remembered so that later moves inside the same component do not count as entries and
            // restart the timer.
            entered = event.getSource();
            mouseEntered(event);
            break;
        case events::MouseEvent::GLINT_MOUSE_EXITED:
            entered.reset();
            mouseExited(event);
            break;
        case events::MouseEvent::GLINT_MOUSE_MOVED:
            // Registered while the pointer was inside: its entry was missed.
            if (event.getSource() && entered.lock() != event.getSource()) {
                entered = event.getSource();
                mouseEntered(event);
            }
            break;
        default: break;
    }
}

void DefaultTooltipManager::mouseEntered(const events::MouseEvent& event) {
    hovered = event.getSource();
    getTimer()->start();
}

void DefaultTooltipManager::mouseExited(const events::MouseEvent& event) {
    // Without a hovered component, even a tick that still arrives shows nothing.
    hovered.reset();
    getTimer()->stop();
    hideTooltip(event.getSource());
}

std::shared_ptr<ToolkitGenericTimer> DefaultTooltipManager::getTimer() {
    if (!timer) {
        timer = ToolkitGenericTimer::create(initialDelay);
        timer->setInitialDelay(initialDelay);
        // Connected once, together with the creation, so repeated calls add no second handler.
        timerConnection =
            timer->addEventListener([this](void* sender, const TimerEvent& event) { onTimer(sender, event); });
    }
    return timer;
}

void DefaultTooltipManager::onTimer(void*, const TimerEvent&) {
    // The component may be destroyed during the delay; if not, the lock keeps it alive while the
    // window is built.
    if (std::shared_ptr<AComponent> component = hovered.lock()) showTooltip(component);
}

void DefaultTooltipManager::showTooltip(std::shared_ptr<AComponent> component) {
    // Tested when the tooltip is due, so a change of the setting during the delay counts.
    if (!enabled) return;
    // A reference to the shared slot: the assignment below replaces the window for all managers.
    std::shared_ptr<TooltipWindow>& current = currentWindow();
    // One tooltip at a time: the toolkit would keep a released open window on screen.
    if (current) current->close();
    current = TooltipWindow::create(component);
    if (!current) return;
    // Placed before opening, so that it does not appear elsewhere first.
    current->setWindowLocation(tooltipPosition);
    current->open();
}

void DefaultTooltipManager::hideTooltip(std::shared_ptr<AComponent>) {
    // The closed window stays in the slot until the next showing or releaseCurrentTooltipWindow.
    if (const std::shared_ptr<TooltipWindow>& current = currentWindow()) current->close();
}

std::shared_ptr<TooltipWindow> DefaultTooltipManager::getCurrentTooltipWindow() { return currentWindow(); }

void DefaultTooltipManager::releaseCurrentTooltipWindow() {
    std::shared_ptr<TooltipWindow> window;
    // The slot is emptied first, so code that runs during the closing finds no current window.
    window.swap(currentWindow());
    if (window) window->close();
}

}  // namespace tarsel::glint::components
