// Ownership of an object while a text archive reads it. The archive library makes an object read
// through a pointer, reads its fields, and only then hands it to the shared pointer that holds it;
// a read that fails in between leaves an object that nobody owns (and that nobody destroys). An
// object that is always held by shared pointers calls ownedByArchive first thing when it is read:
// from then on the owner that the archive keeps for it (the one its shared pointers will share)
// owns it, and a failed read destroys it with the archive.
#pragma once

#include <memory>

#include <boost/serialization/access.hpp>
#include <boost/serialization/shared_ptr.hpp>
#include <boost/serialization/shared_ptr_helper.hpp>

namespace processing {

/// Only for objects read through a pointer (never for a member read in place).
template <class T, class Archive>
void ownedByArchive(Archive& ar, T* object) {
    std::shared_ptr<T> owner;
    ar.template get_helper<boost::serialization::shared_ptr_helper<std::shared_ptr>>(
          boost::serialization::shared_ptr_helper_id)
        .reset(owner, object);
}

/// Makes an object that an archive reads through a pointer, owned by the archive from the start: a
/// read that fails anywhere after (even in the class information in front of its first field)
/// destroys it with the archive instead of leaking it. For the load_construct_data of classes
/// whose objects are held only by shared pointers.
template <class Archive, class T>
void constructOwnedByArchive(Archive& ar, T* object) {
    boost::serialization::access::construct(object);
    ownedByArchive(ar, object);
}

}  // namespace processing
