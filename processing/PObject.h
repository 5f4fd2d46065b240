// Everything that lives in the processing graph: a named object that announces its destruction
// and knows whether a graph owns it.
#pragma once

#include <atomic>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include <boost/serialization/access.hpp>
#include <boost/serialization/shared_ptr.hpp>
#include <boost/serialization/string.hpp>
#include <boost/serialization/weak_ptr.hpp>

#include "com/events/EventSender.h"
#include "com/events/OnDestroy.h"
#include "processing/ArchiveOwnership.h"

namespace processing {

namespace testkit {
struct GraphAccess;
}  // namespace testkit

class PObject : public com::events::EventSender<com::events::OnDestroy<PObject>> {
public:
    explicit PObject(const std::string& name = "unnamed");
    PObject(const PObject&) = delete;
    PObject& operator=(const PObject&) = delete;
    /// Sends OnDestroy (this object as sender and in the event) before the members go.
    virtual ~PObject();

    /// Called on every object of a graph after the host's sample rate or block size changed.
    virtual void onAudioSetupChanged() {}

    /// Stores the name without leading and trailing white space. Any thread: a script renames
    /// on the GUI thread while the host's thread saves the graph.
    void setName(const std::string& text);
    std::string getName() const;

    /// Set by the code that first puts the object under a shared pointer.
    void setSelf(const std::weak_ptr<PObject>& pointer) { self = pointer; }
    const std::weak_ptr<PObject>& getSelf() const { return self; }

    /// Whether a graph owns the object (set and cleared by the graph's membership operations).
    bool isOwned() const { return owned.load(std::memory_order_acquire); }
    void setOwned(bool value) { owned.store(value, std::memory_order_release); }
    /// Sets the owned flag when it was clear; false when another owner holds the object.
    bool claimOwned() {
        bool expected = false;
        return owned.compare_exchange_strong(expected, true, std::memory_order_acq_rel);
    }

    template <class Archive>
    void serialize(Archive& ar, const unsigned int /*version*/) {
        if constexpr (Archive::is_saving::value) {
            const std::string current = getName();
            ar << current;
        } else {
            ar >> name;
        }
        if constexpr (Archive::is_saving::value) {
            const OwnPointer own{heldSelf()};
            ar << own;
        } else {
            ar & self;
        }
        bool flag = isOwned();
        ar & flag;
        // A save only reads: a store here would race with an owner that takes or drops the object
        // meanwhile, and would dirty the memory that blocks read while a playing circuit is saved.
        if constexpr (Archive::is_loading::value) setOwned(flag);
    }

private:
    friend struct testkit::GraphAccess;

    /// The object's own pointer as a save writes it: as the archive library writes a weak pointer
    /// (the class information of one, then the shared pointer it locks), from the raw pointer
    /// and the archive's own tracking, without the reference a lock takes. The object is alive
    /// while it is written, and a reference taken and dropped for every object of every save
    /// wrote a line beside each of them while blocks went on.
    struct OwnPointer {
        PObject* object;  // null: written as an empty pointer
        template <class Archive>
        void serialize(Archive& ar, const unsigned int /*version*/) const {
            // Aliasing nothing: the pointer without a share in the object's ownership.
            const std::shared_ptr<PObject> pointer(std::shared_ptr<PObject>(), object);
            ar << boost::serialization::make_nvp("weak_ptr", pointer);
        }
    };
    /// This object, when its self pointer holds it; null when it holds nothing (never set, or
    /// gone). Asked without a reference: only the counts are read.
    PObject* heldSelf() noexcept { return self.expired() ? nullptr : this; }

    std::weak_ptr<PObject> self;
    std::atomic<bool> owned{false};
    // Guarded by the name lock of the object (PObject.cpp), except while the archive makes it.
    std::string name;
};

/// Makes an object of the graph that an archive reads through a pointer (found by argument-dependent
/// lookup for every class derived from PObject). Objects of the graph are read only through
/// pointers and held only by shared pointers: the object is owned by the archive's owner for it as
/// soon as it is made, so a read that fails before its self pointer (which would give it that
/// owner), even in the class information in front of its first field, destroys it with the
/// archive instead of leaking it.
template <class Archive, class T>
requires std::derived_from<T, PObject>
void load_construct_data(Archive& ar, T* object, const unsigned int /*version*/) {
    constructOwnedByArchive(ar, object);
}

/// The memory of an object made with its reference counts in one block: the counts end where the
/// object's first cache line begins. A save takes a reference to every object it writes (its self
/// pointer); counts on the line of the object's virtual table pointer would take that line from
/// the block that runs the object meanwhile, once for every object in every save.
template <class T>
struct CountsApartAllocator {
    using value_type = T;
    /// The reference counts in front of the object (the standard library's virtual table pointer
    /// and two counts).
    static constexpr std::size_t countsBytes = 16;
    static constexpr std::size_t lineBytes = 64;

    CountsApartAllocator() = default;
    template <class U>
    CountsApartAllocator(const CountsApartAllocator<U>&) noexcept {}  // NOLINT(google-explicit-constructor): rebinding

    T* allocate(std::size_t n) {
        static_assert(alignof(T) <= countsBytes, "the counts' offset keeps the block's alignment");
        // Room for the start of the allocation in front of the block, and for moving the block.
        auto* raw = static_cast<std::byte*>(::operator new(n * sizeof(T) + lineBytes + countsBytes + sizeof(void*)));
        const auto after = reinterpret_cast<std::uintptr_t>(raw) + sizeof(void*) + countsBytes;
        const std::uintptr_t line = (after + lineBytes - 1) / lineBytes * lineBytes;
        auto* block = raw + (line - countsBytes - reinterpret_cast<std::uintptr_t>(raw));
        std::memcpy(block - sizeof(void*), &raw, sizeof raw);
        return reinterpret_cast<T*>(block);
    }
    void deallocate(T* block, std::size_t /*n*/) noexcept {
        std::byte* raw = nullptr;
        std::memcpy(&raw, reinterpret_cast<std::byte*>(block) - sizeof(void*), sizeof raw);
        ::operator delete(raw);
    }
    template <class U>
    bool operator==(const CountsApartAllocator<U>&) const noexcept {
        return true;
    }
};

/// Puts a new object under a shared pointer and sets its self pointer.
template <class T, class... Args>
std::shared_ptr<T> makePObject(Args&&... args) {
    auto object = std::allocate_shared<T>(CountsApartAllocator<T>{}, std::forward<Args>(args)...);
    object->setSelf(std::static_pointer_cast<PObject>(object));
    return object;
}

}  // namespace processing
