// Runs an action for a key a little later, on the GUI thread: keys requested from any thread are
// gathered in an ordered set and a toolkit timer of `Period` ms hands them to `Action` on its
// ticks. An action answers true when the key is done and false when it wants the next tick.
//
// Keys are weak pointers (or pairs and tuples holding them), ordered by owner, so one object is
// pending at most once and the updater never keeps it alive. One updater per instantiation and
// process, made on first use and destroyed at exit.
//
// A tick takes the pending keys out under the lock and runs each action once without it, so an
// action may request keys itself and other threads are never held up by an action; keys that
// answered false go back for the next tick. The tick never loops waiting for an action.
//
// A tick that finds no key pending stops the timer, so an idle GUI thread is not woken for
// nothing; the next request starts it again. The one idle tick before the stop spares a run of
// requests (an animation repainting frame after frame) a stop and a start between its frames.
#pragma once

#include <functional>
#include <iostream>
#include <memory>
#include <mutex>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

#include <boost/signals2/connection.hpp>
#include <loki/Singleton.h>

#include "tarsel/com/TimedLock.h"
#include "tarsel/glint/components/ToolkitTimer.h"

namespace tarsel::glint {

namespace timedUpdaterDetail {

/// Strict weak order of keys: weak pointers by owner, pairs and tuples element by element, plain
/// values by `<`.
template <class T>
struct KeyLess {
    bool operator()(const T& a, const T& b) const { return a < b; }
};

template <class T>
struct KeyLess<std::weak_ptr<T>> {
    bool operator()(const std::weak_ptr<T>& a, const std::weak_ptr<T>& b) const { return a.owner_before(b); }
};

template <class A, class B>
struct KeyLess<std::pair<A, B>> {
    bool operator()(const std::pair<A, B>& a, const std::pair<A, B>& b) const {
        if (KeyLess<A>()(a.first, b.first)) return true;
        if (KeyLess<A>()(b.first, a.first)) return false;
        return KeyLess<B>()(a.second, b.second);
    }
};

template <class... T>
struct KeyLess<std::tuple<T...>> {
    bool operator()(const std::tuple<T...>& a, const std::tuple<T...>& b) const { return less<0>(a, b); }

private:
    template <std::size_t I>
    static bool less(const std::tuple<T...>& a, const std::tuple<T...>& b) {
        if constexpr (I == sizeof...(T)) {
            return false;
        } else {
            using E = std::tuple_element_t<I, std::tuple<T...>>;
            if (KeyLess<E>()(std::get<I>(a), std::get<I>(b))) return true;
            if (KeyLess<E>()(std::get<I>(b), std::get<I>(a))) return false;
            return less<I + 1>(a, b);
        }
    }
};

}  // namespace timedUpdaterDetail

/// The policy that drives an updater with a toolkit timer (ticks on the GUI thread).
struct UpdaterUsingTimer {
    using Timer = components::ToolkitGenericTimer;

    /// A started endless timer of `periodMs` whose ticks call `tick`.
    static std::shared_ptr<Timer> start(int periodMs, std::function<void()> tick,
                                        boost::signals2::connection& connection) {
        std::shared_ptr<Timer> timer = Timer::create(periodMs);
        connection = timer->addEventListener([tick](void*, const components::TimerEvent&) { tick(); });
        timer->setRepetitions(-1);
        timer->start();
        return timer;
    }
};

template <class Key, class Action, int Period, class Policy = UpdaterUsingTimer>
class TimedUpdater {
public:
    using KeySet = std::set<Key, timedUpdaterDetail::KeyLess<Key>>;

    /// The process's updater of this instantiation. Throws std::logic_error "Dead Reference
    /// Detected" once it was destroyed at exit.
    static TimedUpdater& instance() { return Loki::SingletonHolder<TimedUpdater, Loki::CreateUsingNew>::Instance(); }

    TimedUpdater() = default;
    TimedUpdater(const TimedUpdater&) = delete;
    TimedUpdater& operator=(const TimedUpdater&) = delete;

    /// No tick reaches a destroyed updater: the handler is cut and the timer stopped first.
    ~TimedUpdater() {
        tickConnection.disconnect();
        if (timer) {
            try {
                timer->stop();
            } catch (...) {
                // The toolkit ended before us at exit: its timers are gone with it.
            }
        }
    }

    /// Any thread: the key waits for the next tick (once, however often it is requested). Makes
    /// and starts the timer on the first request, and starts it again when it was stopped (by an
    /// idle tick, or by the toolkit when its GUI thread ended). Throws DeadLockException
    /// "deadlock exception" when the lock is not had within 30 s; the pending keys are then
    /// unchanged.
    void update(const Key& key) {
        TARSEL_TIMED_LOCK(guard, lock, tarsel::com::lockTimeouts::thirtySeconds, tarsel::com::LockFailure::InHouse);
        pending.insert(key);
        if (!timer)
            timer = Policy::start(
                Period, [this] { onTimer(); }, tickConnection);
        else if (!timer->isRunning())
            timer->start();  // stopped when idle, or by the toolkit (its GUI thread ended): go on anew
    }
    /// Another name of `update`.
    void request(const Key& key) { update(key); }

    /// GUI thread, on each tick: runs the action once for every key pending now; the keys that
    /// answer false wait for the next tick. An action that throws is reported once on stderr and
    /// its key is dropped. A tick with no key pending stops the timer.
    void onTimer() {
        KeySet taken;
        {
            TARSEL_TIMED_LOCK(guard, lock, tarsel::com::lockTimeouts::thirtySeconds, tarsel::com::LockFailure::InHouse);
            taken.swap(pending);
            // Under the lock: a request made after this sees the timer stopped and starts it, and
            // the toolkit carries out the stop and that start in the order they were asked for.
            if (taken.empty() && timer && timer->isRunning()) timer->stop();
        }
        if (taken.empty()) return;
        std::vector<Key> again;
        for (const Key& key : taken) {
            bool done = true;
            try {
                done = Action()(key);
            } catch (const std::exception& e) {
                reportOnce(e.what());
            } catch (...) {
                reportOnce("unknown exception");
            }
            if (!done) again.push_back(key);
        }
        if (again.empty()) return;
        TARSEL_TIMED_LOCK(guard, lock, tarsel::com::lockTimeouts::thirtySeconds, tarsel::com::LockFailure::InHouse);
        pending.insert(again.begin(), again.end());
    }

    /// Keys waiting now (tests).
    std::size_t pendingCount() {
        TARSEL_TIMED_LOCK(guard, lock, tarsel::com::lockTimeouts::thirtySeconds, tarsel::com::LockFailure::InHouse);
        return pending.size();
    }
    bool hasTimer() {
        TARSEL_TIMED_LOCK(guard, lock, tarsel::com::lockTimeouts::thirtySeconds, tarsel::com::LockFailure::InHouse);
        return static_cast<bool>(timer);
    }
    /// Whether the timer runs now (tests: it stops when idle).
    bool isTicking() {
        TARSEL_TIMED_LOCK(guard, lock, tarsel::com::lockTimeouts::thirtySeconds, tarsel::com::LockFailure::InHouse);
        return timer && timer->isRunning();
    }

private:
    void reportOnce(const char* what) {
        if (reported) return;
        reported = true;
        std::cerr << "TimedUpdater: an action failed: " << what << std::endl;
    }

    std::timed_mutex lock;
    KeySet pending;                                 // guarded by lock
    std::shared_ptr<typename Policy::Timer> timer;  // made once, under lock
    boost::signals2::connection tickConnection;     // written once, under lock
    bool reported = false;                          // GUI thread only
};

}  // namespace tarsel::glint
