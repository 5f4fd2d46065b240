// ctest-label: subsystem-15
// The shape of a document measured before the parser runs: it must see every level the parser
// will see, whatever node hides the nesting from a simpler scan, and refuse what passes a limit.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include <tinyxml.h>

#include "tarsel/com/testing/TestFiles.h"
#include "tarsel/xml/DocumentShape.h"
#include "tarsel/xml/XmlDocument.h"

namespace {

using tarsel::xml::DocumentShape;
using tarsel::xml::measureDocument;
using tarsel::xml::XmlDocument;
using tarsel::xml::XmlException;

std::string repeated(const std::string& part, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += part;
    return out;
}

/// The deepest node of a parsed document (an element at the top is level 1), walked with a list
/// instead of recursion.
int parsedDepth(const TiXmlDocument& document) {
    int deepest = 0;
    std::vector<std::pair<const TiXmlNode*, int>> pending;
    for (const TiXmlNode* n = document.FirstChild(); n != nullptr; n = n->NextSibling()) pending.emplace_back(n, 1);
    while (!pending.empty()) {
        const auto [node, level] = pending.back();
        pending.pop_back();
        deepest = std::max(deepest, level);
        for (const TiXmlNode* n = node->FirstChild(); n != nullptr; n = n->NextSibling())
            pending.emplace_back(n, level + 1);
    }
    return deepest;
}

// Each text hides a hundred thousand levels of elements from a scan that does not read nodes as
// the parser does. Were any of them handed to the parser, its recursion would end the test
// program; each is refused with the depth in the message instead.
TEST(DocumentShape, NestingHiddenInsideOtherNodesIsCounted) {
    const std::string deep = repeated("<g>", 100000);
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"a processing instruction ends at its first '>'", "<svg><?x >" + deep + "?>"},
        {"so does a declaration", "<svg><?xml x >" + deep + "?>"},
        {"and a document type", "<svg><!x >" + deep + ">"},
        {"a UTF-8 lead byte swallows an attribute's closing quote",
         "<?xml version='1.0' encoding='UTF-8'?><svg a=\"\xC3\" b=\">" + deep + "\">"},
        {"a UTF-8 lead byte swallows the '<' after a text", "<?xml version='1.0'?><svg>\xC3<!-- " + deep + " -->"},
        {"elements alone", "<svg>" + deep},
        {"texts at the deepest level count as a level", "<svg>" + repeated("<g>", 255) + "text"},
    };
    for (const auto& [what, text] : cases) {
        XmlDocument document;
        try {
            document.parse(text);
            ADD_FAILURE() << what << ": read";
        } catch (const XmlException& e) {
            EXPECT_STREQ(e.what(), "xml: the document nests deeper than 256 levels") << what;
        }
    }
}

// Whatever the parser reads, the measured depth is the depth of the tree it builds.
TEST(DocumentShape, TheMeasuredDepthIsTheParsedDepth) {
    const std::vector<std::pair<std::string, int>> cases = {
        {"<a/>", 1},
        {"<a><b>text<c/><!-- x --><![CDATA[y]]><?pi ?></b></a>", 3},
        {"<?xml version='1.0'?><!DOCTYPE a><!-- c --><a x='1' y=\"<b><b>\"><b/></a>", 2},
        {"<a><!-- <b><b><b> --><![CDATA[<b><b>]]></a>", 2},
        {"<a><?x ><b><b></b></b></a>", 3},
        {"<?xml version='1.0' encoding='UTF-8'?><a x=\"\xC3\" y=\"><b><b></b></b></a>", 3},
        {"<?xml version='1.0' encoding='ISO-8859-1'?><a x=\"\xC3\" y=\"><b><b></b></b>\"/>", 1},
        {"\xEF\xBB\xBF<a>\xC3<!-- <b><b></b></b></a>", 3},
        {"<a>\xC3<!-- <b><b></b></b> --></a>", 2},
        {"<a >  <b/>  </a  >", 2},
        {"<a><b>t</b><b><c><d>deep</d></c></b></a>", 5},
    };
    for (const auto& [text, depth] : cases) {
        const std::string input = XmlDocument::parserText(text);
        TiXmlDocument parsed;
        parsed.Parse(input.c_str(), nullptr, TIXML_DEFAULT_ENCODING);
        ASSERT_FALSE(parsed.Error()) << text << ": " << parsed.ErrorDesc();
        EXPECT_EQ(parsedDepth(parsed), depth) << text;
        EXPECT_EQ(measureDocument(input.c_str()).depth, depth) << text;
    }
}

TEST(DocumentShape, CountsElementsAndNodes) {
    const DocumentShape shape = measureDocument("<a x='1' y='2'><b/>text<!-- c --><b/></a>");
    EXPECT_EQ(shape.elements, 3u);
    EXPECT_EQ(shape.nodes, 7u);  // three elements, two attributes, a text and a comment
    EXPECT_EQ(shape.depth, 2);
}

TEST(DocumentShape, TheLimitsAreWhereTheySay) {
    const auto nested = [](int levels) { return repeated("<g>", levels) + repeated("</g>", levels); };
    XmlDocument document;
    EXPECT_NO_THROW(document.parse(nested(XmlDocument::maximalDepth)));
    EXPECT_THROW(document.parse(nested(XmlDocument::maximalDepth + 1)), XmlException);

    // The root and its empty children are the nodes.
    const auto wide = [](std::size_t nodes) { return "<g>" + repeated("<g/>", static_cast<int>(nodes - 1)) + "</g>"; };
    EXPECT_NO_THROW(document.parse(wide(XmlDocument::maximalNodes)));
    try {
        document.parse(wide(XmlDocument::maximalNodes + 1));
        ADD_FAILURE() << "read";
    } catch (const XmlException& e) {
        EXPECT_STREQ(e.what(), "xml: the document holds more than 100000 nodes");
    }

    const std::string large = "<g>" + std::string(XmlDocument::maximalSize, ' ') + "</g>";
    EXPECT_THROW(document.parse(large), XmlException);
    const tarsel::com::testing::TempFolder folder("gw-xml-large");
    const auto file = folder / "large.svg";
    std::ofstream(file, std::ios::binary) << large;
    try {
        tarsel::xml::readRegularFile(file.string());
        ADD_FAILURE() << "read";
    } catch (const XmlException& e) {
        EXPECT_EQ(std::string(e.what()), "xml: " + file.string() + ": larger than 1 MB");
    }
}

}  // namespace
