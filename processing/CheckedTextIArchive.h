// The text archive that reads saved states. The archive library trusts two numbers of the text
// that a damaged state can change into anything:
// - a class number, which it uses as an index into its own table of classes: a negative number
//   (other than the one that marks a null pointer) reads and writes outside that table;
// - the object number of a pointer to an object read before, which it resolves to that object's
//   address whatever class the pointer names: an object of one class is then used as another.
// This archive refuses both, with DamagedState, before the library uses them: it keeps the class
// each object was read under, and a pointer that refers back to an object has to name that class
// (an object read in place, as a member, may be pointed to only while a reader that checks the
// pointer holds processing::PointersIntoMembers open, and takes the class of the first pointer).
// Everything else is the library's own text archive: the serialization code is instantiated for
// boost::archive::text_iarchive and is given this archive as one.
#pragma once

#include <cstdint>
#include <istream>
#include <vector>

#include <boost/archive/text_iarchive.hpp>

namespace gwl::processing {

class CheckedTextIArchive : public boost::archive::text_iarchive {
public:
    explicit CheckedTextIArchive(std::istream& input, unsigned int flags = 0);
    ~CheckedTextIArchive() override;

private:
    void vload(boost::archive::class_id_type& id) override;
    void vload(boost::archive::object_id_type& id) override;
    void vload(boost::archive::tracking_type& tracking) override;

    /// No class: an object read in place (a member or a base), or no pointer being read.
    static constexpr int noClass = -2;
    /// The class of the pointer being read, from its class number until its object number.
    int pointerClass = noClass;
    /// The class under which each object was read, by object number (noClass: read in place and
    /// not pointed to yet).
    std::vector<int> objectClasses;
    /// By object number: whether the object was read in place.
    std::vector<bool> readAsMember;
    /// Per class number: whether the text tracks its objects (1), does not (0), not said yet (-1).
    std::vector<std::int8_t> classTracking;
};

}  // namespace gwl::processing
