// A thin layer over TinyXML: a parsed document, its elements with their attributes in document
// order, their child elements and their text. Parse failures are exceptions. Entities beyond
// XML's five and document type declarations are not expanded.
#pragma once

#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

class TiXmlDocument;
class TiXmlElement;

namespace tarsel::xml {

/// A document that cannot be read or parsed; the text says where.
class XmlException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// One element of a parsed document; valid while the document lives.
class XmlElement {
public:
    explicit XmlElement(const TiXmlElement* element_) : element(element_) {}
    /// The tag as written.
    std::string getTagName() const;
    /// Name and value of every attribute, in document order.
    std::vector<std::pair<std::string, std::string>> getAttributes() const;
    /// The child elements in document order (text, comments and other nodes are passed over).
    std::vector<XmlElement> getChildElements() const;
    /// The value of the first child node when that is text (or CDATA); "" otherwise.
    std::string getText() const;

private:
    const TiXmlElement* element;
};

class XmlDocument {
public:
    /// Levels of nodes, whatever their kind: far more than any real document, far less than
    /// what exhausts a thread's stack in the parser and the walks over its tree.
    static constexpr int maximalDepth = 256;
    /// Nodes (elements, attributes, texts and the rest) and bytes of one document.
    static constexpr std::size_t maximalNodes = 100000;
    static constexpr std::size_t maximalSize = std::size_t{1} << 20;

    XmlDocument();
    ~XmlDocument();
    XmlDocument(const XmlDocument&) = delete;
    XmlDocument& operator=(const XmlDocument&) = delete;

    /// Throws XmlException when the text is not well-formed, holds no element or passes one of
    /// the limits above.
    void parse(const std::string& text);
    /// Reads a regular file (never a pipe or device) and parses it; throws XmlException.
    void loadFile(const std::string& path);
    /// The first element of the document.
    XmlElement getRootElement() const;

    /// The text as the parser is given it: up to its first zero byte, followed by zero bytes. The
    /// parser steps over a multi-byte UTF-8 character whole, so in a text that ends inside one it
    /// would read past the end; it lands in these bytes instead.
    static std::string parserText(const std::string& text);

private:
    std::unique_ptr<TiXmlDocument> document;
};

/// The whole content of a regular file; throws XmlException for anything else, a read failure or
/// a file larger than XmlDocument::maximalSize.
std::string readRegularFile(const std::string& path);

}  // namespace tarsel::xml
