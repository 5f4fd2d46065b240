// ctest-label: subsystem-6
// The trailer of a saved state and the bounded input the archive reads from.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include <boost/archive/archive_exception.hpp>
#include <boost/archive/text_iarchive.hpp>
#include <boost/archive/text_oarchive.hpp>
#include <boost/serialization/string.hpp>
#include <boost/serialization/vector.hpp>

#include "processing/BoundedArchiveInput.h"
#include "processing/StateTrailer.h"

namespace {

using gwl::processing::BoundedArchiveInput;
using gwl::processing::DamagedState;
using gwl::processing::StateTrailer;

// The defaults are part of the tests: the damage cases below look for "9 a circuit", " 4 0 1 2 3
// 40000" and " 40000 3" in the written text, so a change here has to be carried over there.
struct Record {
    std::string name = "a circuit";
    std::vector<int> values{1, 2, 3, 40000};
    std::uint64_t count = 3;
};

// The inner scope ends the archive before the text is taken, because a text archive still writes
// to its stream when it is destroyed.
std::string write(const Record& r) {
    std::ostringstream text;
    {
        boost::archive::text_oarchive out(text);
        out << r.name << r.values << r.count;
    }
    return text.str();
}

// A template, so that the same reading code runs over the bounded input and over a plain string
// stream.
template <class Stream>
Record readFrom(Stream& stream) {
    Record r;
    // The defaults are wiped first; otherwise a field the archive never filled would still compare
    // equal to Record{}.
    r.name.clear();
    r.values.clear();
    r.count = 0;
    boost::archive::text_iarchive in(stream);
    in >> r.name >> r.values >> r.count;
    return r;
}

Record read(std::string_view text) {
    BoundedArchiveInput input(text);
    return readFrom(input);
}

void expectSame(const Record& a, const Record& b) {
    EXPECT_EQ(a.name, b.name);
    EXPECT_EQ(a.values, b.values);
    EXPECT_EQ(a.count, b.count);
}

TEST(StateTrailer, ARoundTripGivesTheArchiveTextBack) {
    const std::string text = write(Record{});
    std::string chunk = text;
    StateTrailer::append(chunk);
    ASSERT_EQ(chunk.size(), text.size() + StateTrailer::size);
    EXPECT_TRUE(StateTrailer::endsWithTrailer(chunk));
    EXPECT_EQ(StateTrailer::archiveText(chunk), text);
    expectSame(read(StateTrailer::archiveText(chunk)), Record{});
}

// The trailer begins with a newline, which ends the last number of the archive, and the reader
// stops after that number without looking further.
TEST(StateTrailer, AReaderThatKnowsNoTrailerStillReadsTheChunk) {
    std::string chunk = write(Record{});
    StateTrailer::append(chunk);
    std::istringstream plain(chunk);
    expectSame(readFrom(plain), Record{});
}

TEST(StateTrailer, AChunkWithoutTrailerIsReadWhole) {
    const std::string text = write(Record{});
    EXPECT_FALSE(StateTrailer::endsWithTrailer(text));
    EXPECT_EQ(StateTrailer::archiveText(text), text);
    // Input shorter than a trailer, down to a null pointer with length 0, counts as text without
    // one and comes back whole.
    EXPECT_EQ(StateTrailer::archiveText(nullptr, 0), "");
    EXPECT_EQ(StateTrailer::archiveText("x", 1), "x");
}

TEST(StateTrailer, EveryChangedByteOfTheTextIsFound) {
    const std::string text = write(Record{});
    std::string chunk = text;
    StateTrailer::append(chunk);
    for (std::size_t at = 0; at < text.size(); ++at) {
        // The three masks change the lowest bit, a middle bit and the top bit: '3' (0x33) becomes
        // 0x32, 0x13 and 0xB3. The trailer itself stays whole, so it is still recognised and
        // compared with the text.
        for (int flip : {1, 0x20, 0x80}) {
            std::string damaged = chunk;
            damaged[at] = static_cast<char>(damaged[at] ^ flip);
            EXPECT_THROW(StateTrailer::archiveText(damaged), DamagedState) << "byte " << at;
        }
    }
}

TEST(StateTrailer, ATrailerThatDoesNotFitItsTextIsRefused) {
    const std::string text = write(Record{});
    std::string chunk = text;
    StateTrailer::append(chunk);
    struct Case {
        const char* what;
        std::string chunk;
    };
    std::string longer = chunk;
    longer.insert(10, " ");  // the text grew after the trailer was made
    std::string sumChanged = chunk;
    // Counted from the end, the trailer is a newline, eight checksum digits, a space and the
    // length digits. So size - 2 is the last checksum digit and size - 11 the last length digit.
    // Swapping in '0' or '1' always changes the digit yet keeps the trailer's form.
    sumChanged[chunk.size() - 2] = sumChanged[chunk.size() - 2] == '0' ? '1' : '0';
    std::string lengthChanged = chunk;
    lengthChanged[chunk.size() - 11] = lengthChanged[chunk.size() - 11] == '0' ? '1' : '0';
    for (const Case& c :
         {Case{"text grew", longer}, Case{"checksum digit", sumChanged}, Case{"length digit", lengthChanged}}) {
        try {
            StateTrailer::archiveText(c.chunk);
            ADD_FAILURE() << c.what << ": accepted";
        } catch (const DamagedState& e) {
            EXPECT_NE(std::string(e.what()).find("damaged state"), std::string::npos) << c.what;
        }
    }
}

TEST(StateTrailer, ACutChunkLosesItsTrailerAndIsReadAsAnOldOne) {
    const std::string text = write(Record{});
    std::string chunk = text;
    StateTrailer::append(chunk);
    // Every cut drops at least the closing newline, so no trailer is recognised. With cut = size -
    // 1 the other 31 trailer bytes come back as part of the text, without an exception.
    for (std::size_t cut = 0; cut < chunk.size(); ++cut) {
        const std::string_view part(chunk.data(), cut);
        ASSERT_NO_THROW(StateTrailer::archiveText(part)) << cut;
        EXPECT_EQ(StateTrailer::archiveText(part).size(), cut);
    }
}

TEST(StateTrailer, TheChecksumIsTheCommonCrc32) {
    // 0xCBF43926 is the published check value of CRC-32 for these nine digits.
    EXPECT_EQ(StateTrailer::checksum("123456789"), 0xCBF43926u);
    EXPECT_EQ(StateTrailer::make("").size(), StateTrailer::size);
    // The length is padded with zeros to 16 digits and the checksum is 8 lower-case hex digits,
    // which keeps the trailer at one size for any text.
    EXPECT_EQ(StateTrailer::make("123456789"), "\ngwl1 0000000000000009 cbf43926\n");
}

// A length or count larger than the rest of the text fails the stream before anything is made.
TEST(BoundedArchiveInput, LengthsAndCountsBeyondTheTextAreRefused) {
    const Record good;
    const std::string text = write(good);
    expectSame(read(text), good);
    // The name's length, the vector's count and the count field, each in turn.
    const std::string nameLength = std::to_string(good.name.size()) + " " + good.name;
    // The 4 is the number of elements and the 0 after it is the item version Boost writes before
    // the elements.
    const std::string vectorCount = " 4 0 1 2 3 40000";
    // The last vector element is included because " 3" alone would be found inside the vector
    // first.
    const std::string countField = " 40000 3";
    struct Case {
        std::string find, replace;
    };
    for (const Case& c :
         {Case{nameLength, "2147483648 " + good.name}, Case{nameLength, "18446744073709551615 " + good.name},
          Case{nameLength, "-1 " + good.name}, Case{nameLength, "200 " + good.name},
          Case{vectorCount, " 2147483648 0 1 2 3 40000"}, Case{vectorCount, " 4294967296 0 1 2 3 40000"},
          Case{countField, " 40000 18446744073709551615"}}) {
        // Each case damages a fresh copy, and the search must succeed, or the case would read an
        // undamaged text.
        std::string damaged = text;
        const auto at = damaged.find(c.find);
        ASSERT_NE(at, std::string::npos) << c.find;
        damaged.replace(at, c.find.size(), c.replace);
        EXPECT_THROW(read(damaged), boost::archive::archive_exception) << c.replace;
    }
}

TEST(BoundedArchiveInput, NumbersThatFitAreReadAsUsual) {
    Record big;
    // 5000 lies above the 4096 that passes unchecked, so this length is accepted only because that
    // many characters really follow.
    big.name = std::string(5000, 'n');
    big.values.assign(3000, -7);
    big.count = 2;
    expectSame(read(write(big)), big);
    BoundedArchiveInput input("12 4096 4097");
    EXPECT_EQ(input.size(), 12u);
    unsigned long first = 0, second = 0, third = 0;
    input >> first >> second;
    EXPECT_EQ(first, 12u);
    EXPECT_EQ(second, 4096u);  // small numbers pass wherever they are
    // "12 4096" takes 7 of the 12 characters, which leaves " 4097".
    EXPECT_EQ(input.remaining(), 5u);
    EXPECT_FALSE(input >> third);  // 4097 things cannot follow in nothing
    // Signed numbers are not counts.
    BoundedArchiveInput signedInput("123456789");
    long value = 0;
    // Nothing follows this number either, yet it is read, because the target is a signed long.
    EXPECT_TRUE(signedInput >> value);
    EXPECT_EQ(value, 123456789);
}

}  // namespace
