// A refresh that any thread may ask for and the GUI thread serves: the audio thread marks a view
// as stale without waiting, allocating or freeing, and a toolkit timer runs the view's refresh on
// the GUI thread at its next tick, once however often it was asked.
//
// How a request stays safe while the mark goes away on the GUI thread: the mark's state lives in a
// slot of a process-wide table whose slots are never freed (a slot of a destroyed mark is reused by
// the next one). A slot holds one atomic word: a generation count and a pending bit. A request
// sets the pending bit with one compare-and-swap that only succeeds for the generation it was made
// for; destroying the mark moves the generation on, so a request that arrives late, or through a
// handle copied long before, finds another generation and does nothing. A thread that may outlive
// the mark keeps a `Handle` (three words, trivially copied) rather than the mark.
//
// Marks of one period share one toolkit timer. It is made and started when the first mark of that
// period is made, and stopped when the last one goes; a request never touches it. On a tick the
// period's marks are looked at only when one of them was asked for since the last tick.
//
// Threads: a mark is made and destroyed on the GUI thread (or a thread that may allocate and wait,
// such as a script's, never the audio thread); `request` and `Handle::request` from any thread;
// actions run on the GUI thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

namespace tarsel::glint {

namespace refreshMarkDetail {
struct Slot;
struct Group;
struct Registry;
}  // namespace refreshMarkDetail

class RefreshMark {
public:
    /// A mark's address for threads that may outlive it. Asking through the handle of a destroyed
    /// mark does nothing. A default handle belongs to no mark.
    class Handle {
    public:
        Handle() = default;
        /// Any thread: no lock, no allocation, no free.
        void request() const noexcept;
        /// The GUI thread: runs the mark's action now when a request is pending (and clears it);
        /// nothing once the mark is destroyed. An exception of the action reaches the caller.
        void serveNow() const;
        /// True when both name the same slot of the table (tests: a slot is reused).
        bool sharesSlotWith(const Handle& other) const noexcept { return slot == other.slot; }

    private:
        friend class RefreshMark;
        Handle(refreshMarkDetail::Slot* slot, refreshMarkDetail::Group* group, std::uint64_t generation)
            : slot(slot), group(group), generation(generation) {}

        refreshMarkDetail::Slot* slot = nullptr;    // never freed
        refreshMarkDetail::Group* group = nullptr;  // never freed
        std::uint64_t generation = 0;
    };

    /// Makes the mark and, when it is the first of its period, that period's toolkit timer (an
    /// endless timer, started here). A period below 1 ms counts as 1 ms.
    RefreshMark(std::chrono::milliseconds period, std::function<void()> action);
    /// Later requests through handles do nothing; a tick running now (when another thread destroys
    /// the mark) may still run the action once.
    ~RefreshMark();
    RefreshMark(const RefreshMark&) = delete;
    RefreshMark& operator=(const RefreshMark&) = delete;

    /// Any thread: no lock, no allocation, no free; several requests before a tick run the action
    /// once.
    void request() noexcept { handle().request(); }
    /// The GUI thread: runs the action now when a request is pending (and clears it). An exception
    /// of the action reaches the caller.
    void serveNow() { handle().serveNow(); }

    Handle handle() const noexcept { return Handle(slot, group, generation); }
    /// A request waits for the next tick.
    bool isPending() const noexcept;
    std::chrono::milliseconds getPeriod() const noexcept;

    /// Whether the toolkit timer of `period` runs (tests: it stops with the last mark).
    static bool isTimerRunning(std::chrono::milliseconds period);

private:
    /// Under the registry's mutex: ends the generation and gives the slot back; the action is
    /// destroyed by the caller once the mutex is released.
    std::shared_ptr<std::function<void()>> release(refreshMarkDetail::Registry& registry) noexcept;

    refreshMarkDetail::Slot* slot;
    refreshMarkDetail::Group* group;
    std::uint64_t generation;
};

}  // namespace tarsel::glint
