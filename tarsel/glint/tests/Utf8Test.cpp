// ctest-label: subsystem-9
#include <gtest/gtest.h>

#include <string>

#include "tarsel/glint/Utf8.h"

namespace {

using tarsel::glint::isValidUtf8;
using tarsel::glint::repairUtf8;

const std::string R = "\xEF\xBF\xBD";  // U+FFFD

TEST(Utf8, RepairTable) {
    const struct {
        std::string in, out;
    } cases[] = {
        {"", ""},
        {"plain ascii", "plain ascii"},
        {"gr\xC3\xBC\xC3\x9F", "gr\xC3\xBC\xC3\x9F"},                        // valid two-byte forms
        {"\xE2\x82\xAC \xF0\x9F\x8E\xB9", "\xE2\x82\xAC \xF0\x9F\x8E\xB9"},  // euro sign, a keyboard
        {"a\xFF"
         "b",
         "a" + R + "b"},  // never a UTF-8 byte
        {"\x80", R},      // lone continuation byte
        {"\xC3", R},      // truncated at the end
        {"\xE2\x82", R},  // truncated three-byte form: one U+FFFD
        {"\xE2\x82x", R + "x"},
        {"\xC0\xAF", R + R},                  // overlong form of '/'
        {"\xE0\x80\xAF", R + R + R},          // overlong three-byte form
        {"\xED\xA0\x80", R + R + R},          // a surrogate
        {"\xF4\x90\x80\x80", R + R + R + R},  // above U+10FFFF
        {"\xF0\x9F\x8E", R},                  // truncated four-byte form
        {"Plug\xFF\xFEin", "Plug" + R + R + "in"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(repairUtf8(c.in), c.out) << "input of " << c.in.size() << " bytes";
        EXPECT_TRUE(isValidUtf8(repairUtf8(c.in)));
        EXPECT_EQ(isValidUtf8(c.in), c.in == c.out);
    }
}

}  // namespace
