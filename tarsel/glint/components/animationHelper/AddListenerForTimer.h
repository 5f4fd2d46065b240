// The timer base of an animator: the timer itself, with the one operation the animator needs of
// it, connecting a listener to the timer's own event.
#pragma once

#include <functional>

#include <boost/signals2/connection.hpp>

namespace tarsel::glint::components::animationHelper {

/// `Timer` is a GenericTimer whose event policy is an event sender of `Timer::Event`.
template <class Timer>
class AddListenerForTimer : public Timer {
public:
    using TimerEvent = typename Timer::Event;
    using TimerListener = std::function<void(void*, const TimerEvent&)>;

    /// Connects `listener` to this timer's event; it runs on the thread the timer ticks on.
    boost::signals2::connection addTimerListener(const TimerListener& listener) {
        return this->addEventListener(listener);
    }
};

}  // namespace tarsel::glint::components::animationHelper
