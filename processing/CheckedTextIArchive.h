// The text archive that reads saved states. The archive library uses a class number read from the
// text as an index into its own table of classes; a damaged negative number (other than the one
// that marks a null pointer) reads and writes outside that table. This archive refuses such a
// number, with DamagedState, before the library uses it. Everything else is the library's own text
// archive: the serialization code is instantiated for boost::archive::text_iarchive and is given
// this archive as one.
#pragma once

#include <istream>

#include <boost/archive/text_iarchive.hpp>

namespace gwl::processing {

class CheckedTextIArchive : public boost::archive::text_iarchive {
public:
    explicit CheckedTextIArchive(std::istream& input, unsigned int flags = 0);
    ~CheckedTextIArchive() override;

private:
    void vload(boost::archive::class_id_type& id) override;
};

}  // namespace gwl::processing
