// How deep and how large a document is, measured before TinyXML builds it. TinyXML's parser
// recurses once per level of element nesting and never checks the depth, so a document nested a
// few ten thousand levels deep overflows the stack of whatever thread reads it. The measurement
// walks the text as TinyXML's document and element parsers do, but with a loop instead of
// recursion, and hands every node that cannot hold children (text, CDATA, comments, declarations,
// processing instructions, document types, attributes) to TinyXML's own parser of that node, so
// the node boundaries it sees are the ones the parser will see.
#pragma once

#include <cstddef>
#include <limits>

namespace tarsel::xml {

struct DocumentShape {
    /// The deepest node, whatever its kind: an element at the top is level 1, its text level 2.
    int depth = 0;
    std::size_t elements = 0;
    /// Every node the parser makes, attributes included.
    std::size_t nodes = 0;
};

/// The shape of the text (zero-terminated, with the margin XmlDocument::parserText leaves) as
/// far as TinyXML would read it: the measurement stops where the parser would report an error,
/// and as soon as the depth passes stopAboveDepth or the node count passes stopAboveNodes (the
/// shape then holds the first value past the limit).
DocumentShape measureDocument(const char* text, int stopAboveDepth = std::numeric_limits<int>::max(),
                              std::size_t stopAboveNodes = std::numeric_limits<std::size_t>::max());

}  // namespace tarsel::xml
