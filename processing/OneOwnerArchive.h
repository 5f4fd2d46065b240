// Objects that an archive reads through a plain pointer for a member that owns its object alone
// (a unique_ptr). The archive library hands such a pointer to the member only once the object is
// read whole; a read that fails in between leaves the object without an owner, and a damaged
// object number can hand one object to two members. Classes stored that way make their objects
// with constructForOneOwner, and the member takes its object with takeFromArchive.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include <boost/serialization/access.hpp>

#include "processing/StateTrailer.h"

namespace processing {

/// The objects an archive made for such members; they stay here until their member takes them,
/// and what is left is destroyed with the archive.
class ObjectsForOneOwner {
public:
    ObjectsForOneOwner() = default;
    ObjectsForOneOwner(const ObjectsForOneOwner&) = delete;
    ObjectsForOneOwner& operator=(const ObjectsForOneOwner&) = delete;
    ~ObjectsForOneOwner() {
        for (const auto& [object, destroy] : made) destroy(object);
    }

    template <class T>
    void add(T* object) {
        made.emplace_back(object, [](void* p) { delete static_cast<T*>(p); });
    }
    /// False when the archive did not make the object for a member (another member holds it).
    bool take(const void* object) {
        for (auto at = made.begin(); at != made.end(); ++at)
            if (at->first == object) {
                made.erase(at);
                return true;
            }
        return false;
    }

    /// The archive's own set.
    template <class Archive>
    static ObjectsForOneOwner& of(Archive& ar) {
        static char key;
        return ar.template get_helper<ObjectsForOneOwner>(&key);
    }

private:
    std::vector<std::pair<void*, void (*)(void*)>> made;
};

/// Makes an object for a unique_ptr member; for the load_construct_data of such classes.
template <class Archive, class T>
void constructForOneOwner(Archive& ar, T* object) {
    boost::serialization::access::construct(object);
    ObjectsForOneOwner::of(ar).add(object);
}

/// Right after the member was read: it takes its object from the archive. A damaged object number
/// can name an object that another member already owns; the member lets go of it and the state is
/// refused, instead of two members deleting one object.
template <class Archive, class T>
void takeFromArchive(Archive& ar, std::unique_ptr<T>& member) {
    if (member && !ObjectsForOneOwner::of(ar).take(member.get())) {
        (void)member.release();
        throw gwl::processing::DamagedState("damaged state: an object of one owner is named twice");
    }
}

}  // namespace processing
