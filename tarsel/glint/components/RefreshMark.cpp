#include "tarsel/glint/components/RefreshMark.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <iostream>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "tarsel/glint/components/ToolkitTimer.h"

namespace tarsel::glint {

namespace refreshMarkDetail {

// state = generation << 1 | pending. Only a request of the slot's current generation can set the
// pending bit; only the GUI side clears it or moves the generation on.
constexpr std::uint64_t pendingBit = 1;

// A slot on a cache line of its own: the audio thread writes the slots of many marks while the
// GUI thread clears others.
struct alignas(64) Slot {
    std::atomic<std::uint64_t> state{0};
    // Guarded by the registry's mutex. Shared so that a tick can run the action while the mark is
    // destroyed by the action itself.
    std::shared_ptr<std::function<void()>> action;
    Slot* nextFree = nullptr;  // in the registry's free list
};

struct Group {
    explicit Group(int periodMs) : periodMs(periodMs) {}

    const int periodMs;
    // Set by a request after its slot became pending; the tick looks at the slots only when set.
    std::atomic<bool> asked{false};
    // Guarded by the registry's mutex.
    std::vector<Slot*> members;
    std::shared_ptr<components::ToolkitGenericTimer> timer;
};

struct Registry {
    std::mutex mutex;
    Slot* freeSlots = nullptr;  // LIFO: the slot of the mark destroyed last is reused first
    std::vector<Group*> groups;
};

// Never destroyed, nor are its slots and groups: a request or a tick that comes late at exit
// still finds them.
Registry& registry() {
    static Registry* const instance = new Registry;
    return *instance;
}

std::atomic<bool> actionFailureReported{false};

void reportActionFailure(const char* what) {
    if (actionFailureReported.exchange(true)) return;
    std::cerr << "RefreshMark: an action failed: " << what << std::endl;
}

/// GUI thread, on each tick of the group's timer.
void serve(Group& group) {
    if (!group.asked.exchange(false)) return;
    Registry& r = registry();
    for (std::size_t i = 0;; ++i) {
        std::shared_ptr<std::function<void()>> action;
        {
            std::lock_guard<std::mutex> hold(r.mutex);
            if (i >= group.members.size()) break;
            Slot& slot = *group.members[i];
            std::uint64_t state = slot.state.load();
            if ((state & pendingBit) == 0 || !slot.state.compare_exchange_strong(state, state & ~pendingBit)) continue;
            action = slot.action;
        }
        if (!action || !*action) continue;
        try {
            (*action)();
        } catch (const std::exception& e) {
            reportActionFailure(e.what());
        } catch (...) {
            reportActionFailure("unknown exception");
        }
    }
}

/// The group of `periodMs`, made with its (idle) timer when it is the first. Under the mutex.
Group& groupOf(Registry& r, int periodMs) {
    for (Group* group : r.groups)
        if (group->periodMs == periodMs) return *group;
    auto* group = new Group(periodMs);
    group->timer = components::ToolkitGenericTimer::create(periodMs);
    group->timer->setRepetitions(-1);
    group->timer->addEventListener([group](void*, const components::TimerEvent&) { serve(*group); });
    r.groups.push_back(group);
    return *group;
}

int periodMsOf(std::chrono::milliseconds period) {
    return static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(period.count(), 1, 1 << 30));
}

}  // namespace refreshMarkDetail

void RefreshMark::Handle::request() const noexcept {
    if (!slot) return;
    std::uint64_t idle = generation << 1;
    // A pending slot or a slot of another generation is left alone; the plain load spares the
    // cache line a locked write while the slot waits for its tick.
    if (slot->state.load(std::memory_order_relaxed) != idle) return;
    if (slot->state.compare_exchange_strong(idle, idle | refreshMarkDetail::pendingBit)) group->asked.store(true);
}

RefreshMark::RefreshMark(std::chrono::milliseconds period, std::function<void()> action) {
    auto shared = std::make_shared<std::function<void()>>(std::move(action));
    refreshMarkDetail::Registry& r = refreshMarkDetail::registry();
    std::lock_guard<std::mutex> hold(r.mutex);
    group = &refreshMarkDetail::groupOf(r, refreshMarkDetail::periodMsOf(period));
    std::unique_ptr<refreshMarkDetail::Slot> fresh;
    if (!r.freeSlots) fresh = std::make_unique<refreshMarkDetail::Slot>();
    slot = fresh ? fresh.get() : r.freeSlots;
    group->members.push_back(slot);  // may throw: nothing is taken yet
    if (fresh)
        static_cast<void>(fresh.release());  // slot holds it: slots live as long as the process
    else
        r.freeSlots = slot->nextFree;
    slot->nextFree = nullptr;
    generation = slot->state.load() >> 1;  // moved on when the slot's last mark went
    slot->action = std::move(shared);
    try {
        // Starting only queues the start with the toolkit, under a lock of its own that is taken
        // after ours and never held while calling out.
        if (!group->timer->isRunning()) group->timer->start();
    } catch (...) {
        release(r);
        throw;
    }
}

RefreshMark::~RefreshMark() {
    std::shared_ptr<std::function<void()>> action;  // destroyed after the mutex is released
    refreshMarkDetail::Registry& r = refreshMarkDetail::registry();
    std::lock_guard<std::mutex> hold(r.mutex);
    action = release(r);
}

std::shared_ptr<std::function<void()>> RefreshMark::release(refreshMarkDetail::Registry& r) noexcept {
    slot->state.store((generation + 1) << 1);
    std::shared_ptr<std::function<void()>> action = std::move(slot->action);
    std::erase(group->members, slot);
    slot->nextFree = r.freeSlots;
    r.freeSlots = slot;
    if (group->members.empty()) {
        try {
            group->timer->stop();
        } catch (...) {
            // The toolkit ended before us at exit: its timers went with it.
        }
    } else {
        // A tick running now may skip a slot that moved down in the list: look again next time.
        group->asked.store(true);
    }
    return action;
}

void RefreshMark::Handle::serveNow() const {
    if (!slot) return;
    std::shared_ptr<std::function<void()>> action;
    {
        // Under the mutex the mark cannot go, nor its slot pass to another one, between the check
        // of the generation and the copy of the action.
        std::lock_guard<std::mutex> hold(refreshMarkDetail::registry().mutex);
        std::uint64_t pending = (generation << 1) | refreshMarkDetail::pendingBit;
        if (!slot->state.compare_exchange_strong(pending, generation << 1)) return;
        action = slot->action;
    }
    if (action && *action) (*action)();
}

bool RefreshMark::isPending() const noexcept {
    return slot->state.load() == ((generation << 1) | refreshMarkDetail::pendingBit);
}

std::chrono::milliseconds RefreshMark::getPeriod() const noexcept { return std::chrono::milliseconds(group->periodMs); }

bool RefreshMark::isTimerRunning(std::chrono::milliseconds period) {
    refreshMarkDetail::Registry& r = refreshMarkDetail::registry();
    std::lock_guard<std::mutex> hold(r.mutex);
    const int periodMs = refreshMarkDetail::periodMsOf(period);
    for (refreshMarkDetail::Group* group : r.groups)
        if (group->periodMs == periodMs) return group->timer->isRunning();
    return false;
}

}  // namespace tarsel::glint
