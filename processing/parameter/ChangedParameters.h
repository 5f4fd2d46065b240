// The parameters of a plug-in that changed and still have to be passed on, with their latest
// values: marked by whichever thread changes a parameter (the audio thread among them) without
// allocating or waiting, and taken by whoever passes them on, each index once however often it
// changed meanwhile, with the value it has when taken.
//
// The room is sized off the audio thread (`reserve`). A larger room replaces the sets whole and
// keeps the earlier ones until the end, since a thread that marks may still be in one.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace processing::parameter {

class ChangedParameters {
public:
    ChangedParameters() = default;
    ChangedParameters(const ChangedParameters&) = delete;
    ChangedParameters& operator=(const ChangedParameters&) = delete;

    /// Room for indexes below `count` (allocates: off the audio thread). What is marked stays.
    void reserve(std::size_t count) {
        std::lock_guard<std::mutex> guard(growing);
        Set* old = current.load(std::memory_order_acquire);
        if (old && old->count >= count) return;
        auto made = std::make_unique<Set>(count);
        if (old) {
            for (std::size_t i = 0; i < old->count; ++i) made->values[i].store(old->values[i].load());
            for (std::size_t w = 0; w < old->words(); ++w) made->bits[w].store(old->bits[w].exchange(0));
        }
        current.store(made.get(), std::memory_order_release);
        kept.push_back(std::move(made));
        if (old) pending.store(true, std::memory_order_release);  // what was marked is marked here now
    }

    /// The number of indexes there is room for.
    std::size_t room() const noexcept {
        const Set* set = current.load(std::memory_order_acquire);
        return set ? set->count : 0;
    }

    /// Marks `index` as changed to `value`; false (nothing marked) beyond the room. Any thread.
    bool mark(std::size_t index, float value) noexcept {
        Set* set = current.load(std::memory_order_acquire);
        if (!set || index >= set->count) return false;
        set->values[index].store(value, std::memory_order_relaxed);
        set->bits[index / 64].fetch_or(std::uint64_t{1} << (index % 64), std::memory_order_acq_rel);
        pending.store(true, std::memory_order_release);
        return true;
    }

    /// Makes `value` the value that `index` carries when it is marked, without marking it: for a
    /// change passed on by other means meanwhile.
    void update(std::size_t index, float value) noexcept {
        Set* set = current.load(std::memory_order_acquire);
        if (set && index < set->count) set->values[index].store(value, std::memory_order_relaxed);
    }

    /// Marks `index` again, with the latest value it was marked with: for a change taken that
    /// could not be passed on.
    void restore(std::size_t index) noexcept {
        Set* set = current.load(std::memory_order_acquire);
        if (!set || index >= set->count) return;
        set->bits[index / 64].fetch_or(std::uint64_t{1} << (index % 64), std::memory_order_acq_rel);
        pending.store(true, std::memory_order_release);
    }

    /// True when something may be marked (a cheap look).
    bool any() const noexcept { return pending.load(std::memory_order_acquire); }

    /// Unmarks the marked indexes one by one, lowest first, handing each with its value to
    /// `take(index, value)`, until `take` answers false: that index and the ones after it stay
    /// marked. Any number of threads may take at once; each change goes to one of them.
    template <class Take>
    void take(Take&& take) noexcept {
        if (!pending.exchange(false, std::memory_order_acq_rel)) return;
        Set* set = current.load(std::memory_order_acquire);
        if (!set) return;
        for (std::size_t w = 0; w < set->words(); ++w) {
            if (set->bits[w].load(std::memory_order_relaxed) == 0) continue;
            std::uint64_t bits = set->bits[w].exchange(0, std::memory_order_acq_rel);
            while (bits != 0) {
                const int bit = __builtin_ctzll(bits);
                const std::size_t index = w * 64 + static_cast<std::size_t>(bit);
                if (!take(index, set->values[index].load(std::memory_order_relaxed))) {
                    set->bits[w].fetch_or(bits, std::memory_order_acq_rel);
                    pending.store(true, std::memory_order_release);
                    return;
                }
                bits &= bits - 1;
            }
        }
    }

private:
    struct Set {
        explicit Set(std::size_t count)
            : count(count),
              values(std::make_unique<std::atomic<float>[]>(count)),
              bits(std::make_unique<std::atomic<std::uint64_t>[]>((count + 63) / 64)) {}
        std::size_t words() const { return (count + 63) / 64; }
        std::size_t count;
        std::unique_ptr<std::atomic<float>[]> values;
        std::unique_ptr<std::atomic<std::uint64_t>[]> bits;
    };

    std::atomic<Set*> current{nullptr};
    std::vector<std::unique_ptr<Set>> kept;  // every set made, the current one last
    std::atomic<bool> pending{false};
    std::mutex growing;  // serialises `reserve`
};

}  // namespace processing::parameter
