// A pointer in a saved state may refer back to an object that was read in place, as a member of
// another object: a step's translator is its step processor's own fixed-time member. The archive
// library does not tell which class such an object was read as, so a damaged object number could
// make any pointer refer to any member (or to the variable that the load reads into) under any
// class, and the library itself then calls into the object as that class. The state's archive
// therefore refuses a pointer back to an object read in place, except while a reader holds a
// PointersIntoMembers open: one that checks where its pointer landed before it uses it.
#pragma once

#include <boost/archive/detail/helper_collection.hpp>

namespace processing {

class PointersIntoMembers {
public:
    /// Opens the scope on `ar` until destroyed.
    explicit PointersIntoMembers(boost::archive::detail::helper_collection& ar) : open(openOn(ar)) { ++open; }
    PointersIntoMembers(const PointersIntoMembers&) = delete;
    PointersIntoMembers& operator=(const PointersIntoMembers&) = delete;
    ~PointersIntoMembers() { --open; }

    /// Whether a reader holds the scope open on `ar`.
    static bool allowed(boost::archive::detail::helper_collection& ar) { return openOn(ar) > 0; }

private:
    struct Count {
        int open = 0;
    };
    static int& openOn(boost::archive::detail::helper_collection& ar) {
        static char key;
        return ar.find_helper<Count>(&key).open;
    }

    int& open;
};

}  // namespace processing
