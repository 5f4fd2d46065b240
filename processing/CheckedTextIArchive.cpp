#include "processing/CheckedTextIArchive.h"

#include <string>

#include "processing/StateTrailer.h"

namespace gwl::processing {

CheckedTextIArchive::CheckedTextIArchive(std::istream& input, unsigned int flags)
    : boost::archive::text_iarchive(input, flags) {}

CheckedTextIArchive::~CheckedTextIArchive() = default;

void CheckedTextIArchive::vload(boost::archive::class_id_type& id) {
    boost::archive::text_iarchive& archive = *this;
    archive >> id;
    // -1 is the null pointer; every other class number counts from 0.
    if (static_cast<int>(id) < -1)
        throw DamagedState("damaged state: class number " + std::to_string(static_cast<int>(id)));
}

}  // namespace gwl::processing
