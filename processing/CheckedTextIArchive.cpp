#include "processing/CheckedTextIArchive.h"

#include <string>

#include "processing/PointersIntoMembers.h"
#include "processing/StateTrailer.h"

namespace gwl::processing {

namespace {
[[noreturn]] void damagedNumber(const std::string& what) { throw DamagedState("damaged state: " + what); }
}  // namespace

CheckedTextIArchive::CheckedTextIArchive(std::istream& input, unsigned int flags)
    : boost::archive::text_iarchive(input, flags) {}

CheckedTextIArchive::~CheckedTextIArchive() = default;

// The library reads a pointer as its class number, the class's tracking and version the first
// time the class appears, then (when the class is tracked) the object number: a number below the
// count of objects read so far refers back to one of them, any other makes a new object.
void CheckedTextIArchive::vload(boost::archive::class_id_type& id) {
    boost::archive::text_iarchive& archive = *this;
    archive >> id;
    const int number = static_cast<int>(id);
    // -1 is the null pointer; every other class number counts from 0.
    if (number < -1) damagedNumber("class number " + std::to_string(number));
    pointerClass = noClass;
    if (number == -1) return;
    if (static_cast<std::size_t>(number) >= classTracking.size()) {
        // Classes are numbered in the order they first appear; a number far beyond is refused
        // by the library before it is used.
        if (static_cast<std::size_t>(number) > classTracking.size() + 4096) return;
        classTracking.resize(static_cast<std::size_t>(number) + 1, -1);
    }
    if (classTracking[static_cast<std::size_t>(number)] != 0) pointerClass = number;
}

void CheckedTextIArchive::vload(boost::archive::tracking_type& tracking) {
    boost::archive::text_iarchive& archive = *this;
    archive >> tracking;
    // Read in front of a class's first object; only a pointer's class is known here.
    if (pointerClass == noClass) return;
    classTracking[static_cast<std::size_t>(pointerClass)] = tracking ? 1 : 0;
    if (!tracking) pointerClass = noClass;  // no object number follows
}

void CheckedTextIArchive::vload(boost::archive::object_id_type& id) {
    boost::archive::text_iarchive& archive = *this;
    archive >> id;
    const int readAs = pointerClass;
    pointerClass = noClass;
    const std::size_t number = static_cast<std::size_t>(static_cast<unsigned int>(id));
    if (number >= objectClasses.size()) {
        // A new object: the library numbers it next.
        objectClasses.push_back(readAs);
        readAsMember.push_back(readAs == noClass);
        return;
    }
    if (readAs == noClass) return;  // an object read in place a second time names no class
    // The class of an object read in place (a member) is unknown here: only a reader that checks
    // where its pointer landed may point into one, and always under one class.
    if (readAsMember[number] && !::processing::PointersIntoMembers::allowed(*this))
        damagedNumber("object " + std::to_string(number) + ", read as a member, is named through a pointer");
    int& readUnder = objectClasses[number];
    if (readUnder == noClass) readUnder = readAs;
    if (readUnder != readAs)
        damagedNumber("object " + std::to_string(number) + " read as class " + std::to_string(readUnder) +
                      " is named as class " + std::to_string(readAs));
}

}  // namespace gwl::processing
