// Which parameters were set while a save copies the values of a circuit that plays. The saving
// thread reads every value itself; the block that ends the copy reads again only the values set
// since the saving thread began, so that a save costs that block a few reads instead of one
// cache line of every parameter (which the blocks otherwise never read: the processors learn
// their values from the parameters' listeners).
//
// The record is one ring for the process, written only while a save watches: every set of a
// value adds its parameter after the value is stored. A reader that finds the ring written past
// what it holds since its start reads every value again.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace processing::parameter {

class ValueWrites {
public:
    /// Sets recorded between the start of a watch and the block that reads them again; more
    /// than that, and every value is read again.
    static constexpr std::uint64_t capacity = 1024;

    /// After a parameter's value was stored (with sequential consistency): records the
    /// parameter while a watch runs. Allocates nothing and never waits.
    static void note(const void* parameter) noexcept {
        if (watches.load(std::memory_order_seq_cst) != 0) record(parameter);
    }

    /// Records every set from its start to its end. Every value read after the start (with
    /// sequential consistency) is the one of the moment it is read, or its parameter is among
    /// the ones recorded since the start.
    class Watch {
    public:
        Watch() noexcept {
            // Counted first: a set that does not see this watch stored its value before the
            // count, and so before every read that follows the start.
            watches.fetch_add(1, std::memory_order_seq_cst);
            from = written.load(std::memory_order_seq_cst);
        }
        ~Watch() { end(); }
        Watch(const Watch&) = delete;
        Watch& operator=(const Watch&) = delete;

        /// Stops recording for this watch; the ones made since stay readable until overwritten.
        void end() noexcept {
            if (!watching) return;
            watching = false;
            watches.fetch_sub(1, std::memory_order_seq_cst);
        }
        /// Calls `each(parameter)` for every parameter recorded from this watch's start until
        /// now (some may come twice, and a few set by other threads may be of others as well);
        /// false when some of them were overwritten and every value has to be read again.
        template <class Each>
        bool eachSince(Each&& each) const noexcept;

    private:
        std::uint64_t from;
        bool watching = true;
    };

private:
    static void record(const void* parameter) noexcept {
        const std::uint64_t slot = written.fetch_add(1, std::memory_order_seq_cst);
        ring[slot % capacity].store(parameter, std::memory_order_release);
    }

    // Defined here: every program that sets parameters has them, whatever sources it builds.
    static inline std::atomic<int> watches{0};
    static inline std::atomic<std::uint64_t> written{0};  // sets recorded since the process began
    static inline std::atomic<const void*> ring[capacity]{};
};

template <class Each>
bool ValueWrites::Watch::eachSince(Each&& each) const noexcept {
    const std::uint64_t to = written.load(std::memory_order_seq_cst);
    if (to - from > capacity) return false;
    for (std::uint64_t i = from; i < to; ++i) {
        // A slot whose set has not stored its parameter yet still holds an older one: its set is
        // under way on another thread, as a set that begins now would be.
        if (const void* parameter = ring[i % capacity].load(std::memory_order_acquire)) each(parameter);
    }
    // Sets that came meanwhile may have written over slots read above.
    return written.load(std::memory_order_seq_cst) - from <= capacity;
}

}  // namespace processing::parameter
