// ctest-label: subsystem-15
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <tinyxml.h>

#include "tarsel/com/testing/TestFiles.h"
#include "tarsel/xml/XmlDocument.h"

namespace {

using tarsel::xml::XmlDocument;

// A document whose name ends inside a four-byte UTF-8 character (found by fuzzing): the parser
// steps over the terminating zero. Its input is placed at the very end of a readable page, before
// one that cannot be read, so a read past the input faults instead of passing unseen.
TEST(XmlDocument, TextEndingInsideAMultiByteCharacterIsNotReadPastItsEnd) {
    const std::string text = tarsel::com::testing::fileText(std::filesystem::path(GRIDWELL_SOURCE_DIR) /
                                                            "fuzz/corpus/fuzz_svg_document/name_cut_inside_utf8");
    ASSERT_FALSE(text.empty());
    const std::string input = XmlDocument::parserText(text);
    const long page = sysconf(_SC_PAGESIZE);
    ASSERT_LT(input.size(), static_cast<std::size_t>(page));
    auto* memory =
        static_cast<char*>(mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(memory, MAP_FAILED);
    ASSERT_EQ(mprotect(memory + page, page, PROT_NONE), 0);
    char* start = memory + page - input.size();
    // NOLINTNEXTLINE(bugprone-not-null-terminated-result): the input ends in its own zeros
    std::memcpy(start, input.data(), input.size());
    TiXmlDocument document;
    document.Parse(start, nullptr, TIXML_DEFAULT_ENCODING);
    EXPECT_TRUE(document.Error());
    munmap(memory, 2 * page);

    XmlDocument parsed;
    EXPECT_THROW(parsed.parse(text), tarsel::xml::XmlException);
}

TEST(XmlDocument, TheParserSeesTheTextUpToItsFirstZeroByte) {
    std::string text = "<a x=\"1\"/>";
    text.push_back('\0');
    text.append("<b/>");
    const std::string input = XmlDocument::parserText(text);
    ASSERT_GE(input.size(), 10u + 4u);
    EXPECT_EQ(input.compare(0, 10, text, 0, 10), 0);
    for (std::size_t i = 10; i < input.size(); ++i) EXPECT_EQ(input[i], '\0') << i;
    XmlDocument document;
    document.parse(text);
    EXPECT_EQ(document.getRootElement().getTagName(), "a");
}

}  // namespace
