// The listeners of a value-changed sender, kept so that sending never locks, allocates or frees:
// a parameter is set on the host's audio thread.
//
// The senders read an immutable snapshot of the listeners (an array in connection order) that
// connecting and disconnecting replace by a copy, under a mutex that no sender takes. A sender
// counts itself in one of two reader counts while it reads. A replaced snapshot, and the
// listeners only it held, are freed once every sender that could still see it has left: the
// freeing thread moves new senders to the other count and waits for each count to drain in turn,
// so that senders that never stop cannot hold it back. So:
//   - sending takes two atomic additions and no lock and frees nothing. What a send finds to
//     clean up (a tracked listener whose owner is gone) is handed to the audio handoff thread,
//     on every thread, for a sender may hold locks that a listener on another thread waits for;
//     without a handoff thread it waits for the next edit of the list;
//   - once `disconnect` returns, no send calls the listener again and no send on another thread
//     is still inside it: what the listener uses may be destroyed. For that it waits for the
//     sends in flight, so it must not be called while holding a lock that a listener of the same
//     sender takes without a timeout, nor on the audio thread;
//   - a listener may connect and disconnect listeners (itself included) while it is called: a
//     listener ended so is not called later in that send nor by any send that begins after,
//     but a thread that is inside a send never waits (two of them could wait for each other),
//     so a send already inside it on another thread may still be running;
//   - connecting may allocate but never waits; a send that starts while a listener is being
//     connected may or may not call it.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace com::events {

class ListenerList;

namespace listenerList {

/// One connected listener; the sender adds the function to call.
struct Slot {
    virtual ~Slot() = default;
    std::atomic<bool> connected{true};
    std::atomic<int> blocks{0};       // sends skip the listener while above 0
    bool tracked = false;             // set before the slot is published, never after
    std::weak_ptr<const void> owner;  // of a tracked listener
};

}  // namespace listenerList

/// A connection to a value-changed sender. Copies name the same connection; dropping one leaves
/// the listener connected (ScopedValueChangedConnection ends it).
class ValueChangedConnection {
public:
    ValueChangedConnection() = default;

    /// Ends the connection (see ListenerList for what is guaranteed when this returns). Does
    /// nothing when it has ended already or the sender is gone.
    void disconnect() const noexcept;

    /// True until disconnected, the sender is gone or a tracked listener's owner is gone.
    bool connected() const noexcept;

private:
    friend class ListenerList;
    friend class ValueChangedBlock;
    ValueChangedConnection(std::weak_ptr<ListenerList> list, std::weak_ptr<listenerList::Slot> slot)
        : list(std::move(list)), slot(std::move(slot)) {}

    std::weak_ptr<ListenerList> list;
    std::weak_ptr<listenerList::Slot> slot;
};

/// Ends its connection when it goes or is given another.
class ScopedValueChangedConnection {
public:
    ScopedValueChangedConnection() = default;
    ScopedValueChangedConnection(ValueChangedConnection connection) noexcept : held(std::move(connection)) {}
    ~ScopedValueChangedConnection() { held.disconnect(); }
    ScopedValueChangedConnection(const ScopedValueChangedConnection&) = delete;
    ScopedValueChangedConnection& operator=(const ScopedValueChangedConnection&) = delete;
    ScopedValueChangedConnection(ScopedValueChangedConnection&& other) noexcept : held(std::exchange(other.held, {})) {}
    ScopedValueChangedConnection& operator=(ScopedValueChangedConnection&& other) noexcept;
    ScopedValueChangedConnection& operator=(ValueChangedConnection connection) noexcept;

    void disconnect() const noexcept { held.disconnect(); }
    bool connected() const noexcept { return held.connected(); }

    /// Gives the connection up without ending it.
    ValueChangedConnection release() noexcept { return std::exchange(held, {}); }

private:
    ValueChangedConnection held;
};

/// Keeps a listener from being called, on every thread, while it lives (and the listener with
/// it: released last, it frees the listener on the releasing thread).
class ValueChangedBlock {
public:
    explicit ValueChangedBlock(const ValueChangedConnection& connection) noexcept;
    ~ValueChangedBlock();
    ValueChangedBlock(const ValueChangedBlock&) = delete;
    ValueChangedBlock& operator=(const ValueChangedBlock&) = delete;

private:
    std::shared_ptr<listenerList::Slot> slot;
};

class ListenerList : public std::enable_shared_from_this<ListenerList> {
public:
    using SlotPtr = std::shared_ptr<listenerList::Slot>;
    using Snapshot = std::vector<SlotPtr>;

    ListenerList() = default;
    ~ListenerList();
    ListenerList(const ListenerList&) = delete;
    ListenerList& operator=(const ListenerList&) = delete;

    /// Connects `slot` at the back (off the audio thread).
    ValueChangedConnection add(SlotPtr slot);

    /// Disconnects `slot` and, outside a send, waits for the sends in flight.
    void remove(const listenerList::Slot* slot) noexcept;

    /// True when no listener is connected (without entering).
    bool empty() const noexcept { return current.load(std::memory_order_acquire) == nullptr; }

    /// A send in flight: the snapshot it reads stays alive while it lives. Never allocates,
    /// locks, waits or frees; when it ends it may hand a cleanup on.
    class Sending {
    public:
        explicit Sending(ListenerList& list) noexcept;
        ~Sending();
        Sending(const Sending&) = delete;
        Sending& operator=(const Sending&) = delete;

        /// The listeners in connection order (empty when none).
        const SlotPtr* begin() const noexcept { return snapshot ? snapshot->data() : nullptr; }
        const SlotPtr* end() const noexcept { return snapshot ? snapshot->data() + snapshot->size() : nullptr; }

        /// Notes a tracked listener whose owner is gone: it is dropped after the send.
        void ownerGone() noexcept { list.cleanupWanted.store(true, std::memory_order_relaxed); }

    private:
        ListenerList& list;
        unsigned parity;
        const Snapshot* snapshot;
    };

private:
    friend class Sending;

    /// Replaces the snapshot by what `change` makes of it (nothing changes when it gives null).
    /// With `wait`, and outside a send, then frees what the senders can no longer see, waiting
    /// for them to leave it; else hands that on.
    template <class Change>
    void edit(Change change, bool wait) noexcept;

    /// A copy of `before` without what `drop` names and the listeners whose owner is gone; null
    /// when that leaves everything.
    template <class Drop>
    static std::unique_ptr<Snapshot> without(const Snapshot& before, Drop drop);

    /// Drops gone owners' listeners and frees what waited for senders to leave.
    void cleanUp() noexcept;
    static void cleanUpHandedOff(const std::shared_ptr<void>& list);
    void handCleanUpOn() noexcept;

    /// Waits until every send of this list that began before the call has ended.
    void waitForSenders() noexcept;

    std::atomic<const Snapshot*> current{nullptr};  // null when empty: the common case reads nothing more
    std::atomic<unsigned> epoch{0};                 // its low bit: the count new sends enter
    std::atomic<long> senders[2] = {0, 0};
    std::atomic<bool> cleanupWanted{false};  // owners gone, or replaced snapshots not yet freed
    std::atomic_flag cleanupHandedOff;

    std::mutex editing;               // the fields below; never taken by a send
    std::unique_ptr<Snapshot> owned;  // what `current` shows (also when it shows null)
    std::vector<std::unique_ptr<Snapshot>> retired;
};

}  // namespace com::events
