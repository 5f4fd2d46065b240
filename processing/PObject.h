// Everything that lives in the processing graph: a named object that announces its destruction
// and knows whether a graph owns it.
#pragma once

#include <atomic>
#include <concepts>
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

class PObject : public com::events::EventSender<com::events::OnDestroy<PObject>> {
public:
    explicit PObject(const std::string& name = "unnamed");
    PObject(const PObject&) = delete;
    PObject& operator=(const PObject&) = delete;
    /// Sends OnDestroy (this object as sender and in the event) before the members go.
    virtual ~PObject();

    /// Called on every object of a graph after the host's sample rate or block size changed.
    virtual void onAudioSetupChanged() {}

    /// Stores the name without leading and trailing white space.
    void setName(const std::string& text);
    const std::string& getName() const { return name; }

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
        ar & name;
        ar & self;
        bool flag = isOwned();
        ar & flag;
        // A save only reads: a store here would race with an owner that takes or drops the object
        // meanwhile, and would dirty the memory that blocks read while a playing circuit is saved.
        if constexpr (Archive::is_loading::value) setOwned(flag);
    }

private:
    std::weak_ptr<PObject> self;
    std::atomic<bool> owned{false};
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

/// Puts a new object under a shared pointer and sets its self pointer.
template <class T, class... Args>
std::shared_ptr<T> makePObject(Args&&... args) {
    auto object = std::make_shared<T>(std::forward<Args>(args)...);
    object->setSelf(std::static_pointer_cast<PObject>(object));
    return object;
}

}  // namespace processing
