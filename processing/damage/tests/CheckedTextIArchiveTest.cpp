// ctest-label: subsystem-6
// The archive that reads saved states refuses a damaged class number before the archive library
// uses it as an index. Two pointers to one object are written; the second pointer's class number
// is replaced.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

#include <boost/archive/text_oarchive.hpp>
#include <boost/serialization/shared_ptr.hpp>

#include "processing/CheckedTextIArchive.h"
#include "processing/StateTrailer.h"

namespace {

struct CheckedArchiveThing {
    virtual ~CheckedArchiveThing() = default;
    int value = 42;
    template <class Archive>
    void serialize(Archive& ar, const unsigned int /*version*/) {
        ar& value;
    }
};

using ThingPointer = std::shared_ptr<CheckedArchiveThing>;

// The text of two pointers to one object, with the second pointer's class number as given. The
// body is "0 1 1 1 0 0 42 1 0": the pointer's class information, the class number 1, the class's
// tracking and version, the object number 0 and the value, then the second pointer's class number
// and object number.
std::string twoPointersWithClassNumber(const std::string& number) {
    std::ostringstream text;
    {
        boost::archive::text_oarchive out(text);
        auto object = std::make_shared<CheckedArchiveThing>();
        ThingPointer again = object;
        out << object << again;
    }
    std::string written = text.str();
    const std::string tail = " 1 0\n";
    const auto at = written.rfind(tail);
    EXPECT_NE(at, std::string::npos) << written;
    written.replace(at + 1, 1, number);
    return written;
}

struct ClassNumberCase {
    const char* number;
    bool refused;
    bool secondIsNull;
};

class CheckedArchiveClassNumber : public ::testing::TestWithParam<ClassNumberCase> {};

TEST_P(CheckedArchiveClassNumber, IsRefusedOnlyWhenNoClassCanHaveIt) {
    const ClassNumberCase& c = GetParam();
    std::istringstream text(twoPointersWithClassNumber(c.number));
    gwl::processing::CheckedTextIArchive in(text);
    ThingPointer first, second;
    in >> first;
    ASSERT_TRUE(first);
    EXPECT_EQ(first->value, 42);
    if (c.refused) {
        EXPECT_THROW(in >> second, gwl::processing::DamagedState);
        return;
    }
    in >> second;
    if (c.secondIsNull) {
        EXPECT_FALSE(second);
    } else {
        EXPECT_EQ(second, first);
    }
}

INSTANTIATE_TEST_SUITE_P(Numbers, CheckedArchiveClassNumber,
                         ::testing::Values(ClassNumberCase{"1", false, false}, ClassNumberCase{"-1", false, true},
                                           ClassNumberCase{"-2", true, false}, ClassNumberCase{"-8", true, false},
                                           ClassNumberCase{"-32768", true, false}));

}  // namespace
