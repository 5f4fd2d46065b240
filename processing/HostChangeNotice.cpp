/*
 * Carries a change from `note` through a timer to the host call in `deliver`. The `pending` flag
 * ties the steps together: the caller that turns it true starts the timer, and later callers
 * return at once until `deliver` or a failed start clears it.
 */
#include "processing/HostChangeNotice.h"

#include <iostream>

#include "tarsel/com/AsyncTimer.h"
#include "tarsel/com/AudioHandoff.h"
#include "tarsel/dsp/IHost.h"

namespace gwl::processing {

std::shared_ptr<HostChangeNotice> HostChangeNotice::create() {
    // The constructor is private, so `make_shared` cannot reach it; `note` needs shared ownership
    // for `weak_from_this`.
    return std::shared_ptr<HostChangeNotice>(new HostChangeNotice());
}

void HostChangeNotice::setHost(tarsel::dsp::IHost* newHost) {
    std::lock_guard guard(lock);
    host = newHost;
}

void HostChangeNotice::note() noexcept {
    if (pending.exchange(true)) return;  // told with the change already waiting
    const std::weak_ptr<void> target = weak_from_this();
    if (tarsel::com::audioHandoff::onAudioThread()) {
        // A refused post must clear the flag, or every later change would return early.
        if (!tarsel::com::audioHandoff::post(&HostChangeNotice::schedule, target)) pending.store(false);
        return;
    }
    if (const auto alive = target.lock()) schedule(alive);
}

void HostChangeNotice::schedule(const std::shared_ptr<void>& target) {
    const auto notice = std::static_pointer_cast<HostChangeNotice>(target);
    try {
        // Later changes do not extend the delay: those at 10 and 30 ms share the timer started at
        // 0, due near 40 ms.
        auto timer = tarsel::com::AsyncTimer::create(static_cast<int>(gathering.count()));
        const std::weak_ptr<HostChangeNotice> weak = notice;
        timer->addEventListener([weak](void*, const tarsel::com::BoostTimerIIEvent&) {
            if (const auto alive = weak.lock()) alive->deliver();
        });
        timer->start();
    } catch (const std::exception& e) {
        // Untold now; the next change tries again.
        notice->pending.store(false);
        std::cerr << "gridwell: the host could not be told of a change: " << e.what() << std::endl;
    }
}

void HostChangeNotice::deliver() {
    // Cleared first: a change made while the host is being told is told again.
    pending.store(false);
    std::lock_guard guard(lock);
    // Without a host the change is dropped, not kept for the next one.
    if (!host) return;
    host->updateDisplay();
    count.fetch_add(1);
}

}  // namespace gwl::processing
