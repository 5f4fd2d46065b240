#include "tarsel/xml/DocumentShape.h"

#include <algorithm>
#include <string>
#include <vector>

#include <tinyxml.h>

namespace tarsel::xml {
namespace {

/// TinyXML's lexical helpers, which its node classes share; reachable from a derived class.
struct TinyXmlLexer : TiXmlBase {
    using TiXmlBase::IsAlpha;
    using TiXmlBase::ReadName;
    using TiXmlBase::SkipWhiteSpace;
    using TiXmlBase::StringEqual;
};

enum class NodeKind { none, declaration, comment, cdata, unknown, element };

/// What TinyXML would make of the node that starts at p (its Identify).
NodeKind identify(const char* p, TiXmlEncoding encoding) {
    p = TinyXmlLexer::SkipWhiteSpace(p, encoding);
    if (p == nullptr || *p != '<') return NodeKind::none;
    if (TinyXmlLexer::StringEqual(p, "<?xml", true, encoding)) return NodeKind::declaration;
    if (TinyXmlLexer::StringEqual(p, "<!--", false, encoding)) return NodeKind::comment;
    if (TinyXmlLexer::StringEqual(p, "<![CDATA[", false, encoding)) return NodeKind::cdata;
    if (TinyXmlLexer::StringEqual(p, "<!", false, encoding)) return NodeKind::unknown;
    if (TinyXmlLexer::IsAlpha(static_cast<unsigned char>(p[1]), encoding) || p[1] == '_') return NodeKind::element;
    return NodeKind::unknown;
}

/// A node that holds no other node, read by TinyXML's own class of it; the end, or null where the
/// parser reports an error. A declaration hands back the encoding it names.
const char* parseLeaf(NodeKind kind, const char* p, TiXmlEncoding encoding, std::string* declaredEncoding) {
    switch (kind) {
        case NodeKind::declaration: {
            TiXmlDeclaration node;
            p = node.Parse(p, nullptr, encoding);
            if (declaredEncoding != nullptr) *declaredEncoding = node.Encoding();
            return p;
        }
        case NodeKind::comment: {
            TiXmlComment node;
            return node.Parse(p, nullptr, encoding);
        }
        case NodeKind::cdata: {
            TiXmlText node("");
            node.SetCDATA(true);
            return node.Parse(p, nullptr, encoding);
        }
        case NodeKind::unknown: {
            TiXmlUnknown node;
            return node.Parse(p, nullptr, encoding);
        }
        case NodeKind::none:
        case NodeKind::element: break;
    }
    return nullptr;
}

class ShapeScan {
public:
    ShapeScan(int stopAboveDepth_, std::size_t stopAboveNodes_)
        : stopAboveDepth(stopAboveDepth_), stopAboveNodes(stopAboveNodes_) {}

    /// The document level (TinyXML's document parser): nodes one after the other; the encoding
    /// follows a byte-order mark or the first declaration.
    DocumentShape run(const char* p) {
        TiXmlEncoding encoding = TIXML_DEFAULT_ENCODING;
        if (p == nullptr || *p == '\0') return shape;
        const auto* bytes = reinterpret_cast<const unsigned char*>(p);
        if (bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) encoding = TIXML_ENCODING_UTF8;
        p = TinyXmlLexer::SkipWhiteSpace(p, encoding);
        while (p != nullptr && *p != '\0' && !stopped()) {
            const NodeKind kind = identify(p, encoding);
            if (kind == NodeKind::none) break;
            std::string declared;
            p = kind == NodeKind::element ? element(p, encoding) : leaf(kind, p, encoding, 1, &declared);
            if (encoding == TIXML_ENCODING_UNKNOWN && kind == NodeKind::declaration) {
                if (declared.empty() ||
                    TinyXmlLexer::StringEqual(declared.c_str(), "UTF-8", true, TIXML_ENCODING_UNKNOWN) ||
                    TinyXmlLexer::StringEqual(declared.c_str(), "UTF8", true, TIXML_ENCODING_UNKNOWN))
                    encoding = TIXML_ENCODING_UTF8;
                else
                    encoding = TIXML_ENCODING_LEGACY;
            }
            p = TinyXmlLexer::SkipWhiteSpace(p, encoding);
        }
        return shape;
    }

private:
    bool stopped() const { return shape.depth > stopAboveDepth || shape.nodes > stopAboveNodes; }

    void count(int depth) {
        ++shape.nodes;
        shape.depth = std::max(shape.depth, depth);
    }

    const char* leaf(NodeKind kind, const char* p, TiXmlEncoding encoding, int depth, std::string* declared = nullptr) {
        count(depth);
        return parseLeaf(kind, p, encoding, declared);
    }

    /// The start tag of an element at p: its name and attributes. Returns where the parser goes
    /// on; `opened` tells whether the element holds content (null: the parser stops).
    const char* startTag(const char* p, TiXmlEncoding encoding, bool& opened) {
        opened = false;
        ++shape.elements;
        count(static_cast<int>(open.size()) + 1);
        p = TinyXmlLexer::SkipWhiteSpace(p, encoding);
        if (p == nullptr || *p != '<') return nullptr;
        p = TinyXmlLexer::SkipWhiteSpace(p + 1, encoding);
        std::string name;
        p = TinyXmlLexer::ReadName(p, &name, encoding);
        if (p == nullptr || *p == '\0') return nullptr;
        while (p != nullptr && *p != '\0' && !stopped()) {
            p = TinyXmlLexer::SkipWhiteSpace(p, encoding);
            if (p == nullptr || *p == '\0') return nullptr;
            if (*p == '/') {
                ++p;
                return *p == '>' ? p + 1 : nullptr;
            }
            if (*p == '>') {
                open.push_back("</" + name);
                opened = true;
                return p + 1;
            }
            TiXmlAttribute attribute;
            p = attribute.Parse(p, nullptr, encoding);
            ++shape.nodes;
            if (p == nullptr || *p == '\0') return nullptr;
        }
        return p;
    }

    /// An element with everything inside it (TinyXML's element parser and the reading of its
    /// content, without their recursion: `open` holds the end tags the parser waits for).
    const char* element(const char* p, TiXmlEncoding encoding) {
        bool opened = false;
        p = startTag(p, encoding, opened);
        if (!opened) return p;
        const char* withWhiteSpace = p;
        p = TinyXmlLexer::SkipWhiteSpace(p, encoding);
        while (p != nullptr && *p != '\0' && !stopped()) {
            const int inside = static_cast<int>(open.size()) + 1;
            if (*p != '<') {
                count(inside);
                TiXmlText text("");
                p = text.Parse(TiXmlBase::IsWhiteSpaceCondensed() ? p : withWhiteSpace, nullptr, encoding);
            } else if (TinyXmlLexer::StringEqual(p, "</", false, encoding)) {
                // The end of the innermost element's content: its own end tag must follow.
                const std::string& endTag = open.back();
                if (!TinyXmlLexer::StringEqual(p, endTag.c_str(), false, encoding)) return nullptr;
                p = TinyXmlLexer::SkipWhiteSpace(p + endTag.size(), encoding);
                if (p == nullptr || *p != '>') return nullptr;
                ++p;
                open.pop_back();
                if (open.empty()) return p;
            } else {
                const NodeKind kind = identify(p, encoding);
                if (kind == NodeKind::none) return nullptr;
                if (kind == NodeKind::element) {
                    bool childOpened = false;
                    p = startTag(p, encoding, childOpened);
                } else {
                    p = leaf(kind, p, encoding, inside);
                }
            }
            withWhiteSpace = p;
            p = TinyXmlLexer::SkipWhiteSpace(p, encoding);
        }
        return nullptr;
    }

    const int stopAboveDepth;
    const std::size_t stopAboveNodes;
    DocumentShape shape;
    std::vector<std::string> open;
};

}  // namespace

DocumentShape measureDocument(const char* text, int stopAboveDepth, std::size_t stopAboveNodes) {
    return ShapeScan(stopAboveDepth, stopAboveNodes).run(text);
}

}  // namespace tarsel::xml
