// A process-wide map from a hosted plug-in's effect to the object that opened it, read by the host
// callback on any thread (the audio thread among them). Writers hold the lock for one insert or
// erase; a reader never blocks: it polls a free lock for at most a millisecond and otherwise finds
// nothing.
#pragma once

#include <chrono>
#include <mutex>
#include <shared_mutex>
#include <thread>
#include <unordered_map>

#include "platform/vst2/Vst2Abi.h"

namespace gwl::processing {

template <class Instance>
class EffectInstanceMap {
public:
    /// Inserts the pair unless the effect has an entry already.
    void insert(AEffect* effect, Instance* instance) {
        std::unique_lock guard(lock);
        map.emplace(effect, instance);
    }

    /// Erases the effect's entry when it belongs to `instance`.
    void erase(AEffect* effect, Instance* instance) {
        std::unique_lock guard(lock);
        auto it = map.find(effect);
        if (it != map.end() && it->second == instance) map.erase(it);
    }

    /// The instance of the effect; null when there is none (or the lock stayed busy).
    Instance* find(AEffect* effect) {
        // Writers hold the lock for one insert or erase, so a short poll always gets it in
        // practice; the audio thread never sleeps in the kernel for it.
        if (!lock.try_lock_shared()) {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(1);
            do {
                std::this_thread::yield();
                if (std::chrono::steady_clock::now() > deadline) return nullptr;
            } while (!lock.try_lock_shared());
        }
        std::shared_lock guard(lock, std::adopt_lock);
        auto it = map.find(effect);
        return it == map.end() ? nullptr : it->second;
    }

    std::size_t size() {
        std::shared_lock guard(lock);
        return map.size();
    }

private:
    std::shared_mutex lock;
    std::unordered_map<AEffect*, Instance*> map;
};

}  // namespace gwl::processing
