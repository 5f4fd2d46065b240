// ctest-label: subsystem-6
// The archive that reads saved states refuses a damaged class number before the archive library
// uses it as an index, and a pointer back to an object read before that names another class than
// the object was read under. Pointers to one object are written; the last pointer's class number
// (or object number) is replaced.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

#include <boost/archive/text_oarchive.hpp>
#include <boost/serialization/base_object.hpp>
#include <boost/serialization/shared_ptr.hpp>

#include "processing/CheckedTextIArchive.h"
#include "processing/PointersIntoMembers.h"
#include "processing/StateTrailer.h"

namespace {

struct CheckedArchiveThing {
    virtual ~CheckedArchiveThing() = default;
    int value = 42;
    template <class Archive>
    void serialize(Archive& ar, const unsigned int /*version*/) {
        ar & value;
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
                                           ClassNumberCase{"-32768", true, false}),
                         [](const ::testing::TestParamInfo<ClassNumberCase>& tested) {
                             const std::string number = tested.param.number;
                             return number[0] == '-' ? "Minus" + number.substr(1) : number;
                         });

// Two classes under one base, each object written through a pointer to the base.
struct CheckedArchiveBase {
    virtual ~CheckedArchiveBase() = default;
    int value = 42;
    template <class Archive>
    void serialize(Archive& ar, const unsigned int /*version*/) {
        ar & value;
    }
};

// A class of its own per value of `own`.
template <int own>
struct CheckedArchiveSide : CheckedArchiveBase {
    int field = own;
    template <class Archive>
    void serialize(Archive& ar, const unsigned int /*version*/) {
        ar & boost::serialization::base_object<CheckedArchiveBase>(*this);
        ar & field;
    }
};

using CheckedArchiveLeft = CheckedArchiveSide<7>;
using CheckedArchiveRight = CheckedArchiveSide<9>;

// The left class is class 0, the right class 1.
template <class Archive>
void registerSides(Archive& ar) {
    ar.template register_type<CheckedArchiveLeft>();
    ar.template register_type<CheckedArchiveRight>();
}

using BasePointer = std::shared_ptr<CheckedArchiveBase>;

// A left object, a right object and the left one again. The text ends " 0 0": the third pointer's
// class number (0, the left class; 1 is the right class) and its object number (0, the left
// object; 1 is the base part of the left object, read in place; 2 is the right object).
std::string leftRightLeftEndingWith(const std::string& ending) {
    std::ostringstream text;
    {
        boost::archive::text_oarchive out(text);
        registerSides(out);
        BasePointer left = std::make_shared<CheckedArchiveLeft>(), right = std::make_shared<CheckedArchiveRight>();
        BasePointer again = left;
        out << left << right << again;
    }
    std::string written = text.str();
    const std::string tail = " 0 0\n";
    EXPECT_EQ(written.substr(written.size() - tail.size()), tail) << written;
    return written.substr(0, written.size() - tail.size() + 1) + ending + "\n";
}

struct ObjectNumberCase {
    const char* ending;
    bool refused;
    const char* why;
};

class CheckedArchiveObjectReference : public ::testing::TestWithParam<ObjectNumberCase> {};

TEST_P(CheckedArchiveObjectReference, NamesTheClassTheObjectWasReadUnder) {
    const ObjectNumberCase& c = GetParam();
    std::istringstream text(leftRightLeftEndingWith(c.ending));
    gwl::processing::CheckedTextIArchive in(text);
    registerSides(in);
    BasePointer left, right, again;
    in >> left >> right;
    ASSERT_TRUE(std::dynamic_pointer_cast<CheckedArchiveLeft>(left));
    ASSERT_TRUE(std::dynamic_pointer_cast<CheckedArchiveRight>(right));
    if (c.refused) {
        EXPECT_THROW(in >> again, gwl::processing::DamagedState) << c.why;
        return;
    }
    in >> again;
    EXPECT_EQ(again, c.ending[0] == '0' ? left : right) << c.why;
}

INSTANTIATE_TEST_SUITE_P(References, CheckedArchiveObjectReference,
                         ::testing::Values(ObjectNumberCase{"0 0", false, "the left object as the left class"},
                                           ObjectNumberCase{"1 2", false, "the right object as the right class"},
                                           ObjectNumberCase{"1 0", true, "the left object as the right class"},
                                           ObjectNumberCase{"0 2", true, "the right object as the left class"},
                                           ObjectNumberCase{"0 1", true,
                                                            "the base part of the left object, read in place, with "
                                                            "no reader that checks the pointer"}),
                         [](const ::testing::TestParamInfo<ObjectNumberCase>& tested) {
                             std::string ending = tested.param.ending;  // "class object"
                             return "Class" + ending.substr(0, 1) + "Object" + ending.substr(2);
                         });

TEST(CheckedArchiveMemberReference, OnlyAReaderThatChecksMayPointIntoAMemberUnderOneClass) {
    // The base part of the left object (object 1) was read in place: a reader that checks where
    // its pointer landed may point into it, and only ever under the class it named first.
    for (const auto& [fourth, refused] : {std::pair{"0 1", false}, std::pair{"1 1", true}}) {
        std::istringstream text(leftRightLeftEndingWith("0 1") + fourth + "\n");
        gwl::processing::CheckedTextIArchive in(text);
        registerSides(in);
        BasePointer left, right, again, andAgain;
        in >> left >> right;
        processing::PointersIntoMembers intoMembers(in);
        in >> again;
        EXPECT_EQ(again, left);
        if (refused) {
            EXPECT_THROW(in >> andAgain, gwl::processing::DamagedState) << fourth;
        } else {
            in >> andAgain;
            EXPECT_EQ(andAgain, left);
        }
    }
}

}  // namespace
