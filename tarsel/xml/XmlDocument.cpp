/*
 * Reads XML text into a TinyXML tree and hands out light views of its elements. A file is read
 * whole by `readRegularFile`, then `parse` cuts and pads the text, measures it, and only then lets
 * the parser build the tree. An `XmlElement` is a bare pointer into the tree the document owns, so
 * a later `parse` that replaces the tree ends the elements taken before.
 */
#include "tarsel/xml/XmlDocument.h"

#include <array>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <tinyxml.h>

#include "tarsel/xml/DocumentShape.h"

namespace tarsel::xml {

std::string XmlElement::getTagName() const { return element->ValueStr(); }

std::vector<std::pair<std::string, std::string>> XmlElement::getAttributes() const {
    std::vector<std::pair<std::string, std::string>> out;
    for (const TiXmlAttribute* a = element->FirstAttribute(); a != nullptr; a = a->Next())
        out.emplace_back(a->NameTStr(), a->ValueStr());
    return out;
}

std::vector<XmlElement> XmlElement::getChildElements() const {
    std::vector<XmlElement> out;
    for (const TiXmlElement* e = element->FirstChildElement(); e != nullptr; e = e->NextSiblingElement())
        out.emplace_back(e);
    return out;
}

std::string XmlElement::getText() const {
    // Only the first child counts: "<a>x<b/>y</a>" gives "x", and "<a><b/>y</a>" gives "".
    const TiXmlNode* first = element->FirstChild();
    if (first == nullptr) return {};
    const TiXmlText* text = first->ToText();
    return text != nullptr ? text->ValueStr() : std::string();
}

XmlDocument::XmlDocument() : document(std::make_unique<TiXmlDocument>()) {}
// Defined here, where TiXmlDocument is a complete type; the header only declares it, and
// unique_ptr needs the full type to delete it.
XmlDocument::~XmlDocument() = default;

std::string XmlDocument::parserText(const std::string& text) {
    constexpr std::size_t margin = 8;  // more than the longest UTF-8 sequence
    // Without a zero byte `find` gives npos, which takes the whole text.
    std::string input(text, 0, text.find('\0'));
    input.append(margin, '\0');
    return input;
}

void XmlDocument::parse(const std::string& text) {
    if (text.size() > maximalSize)
        throw XmlException("xml: the document is larger than " + std::to_string(maximalSize >> 20) + " MB");
    // The measurement and the parser get this same buffer, so the limits are checked on the very
    // bytes that are parsed.
    const std::string input = parserText(text);
    // The parser recurses once per level and keeps every node: both are checked before it runs.
    const DocumentShape shape = measureDocument(input.c_str(), maximalDepth, maximalNodes);
    if (shape.depth > maximalDepth)
        throw XmlException("xml: the document nests deeper than " + std::to_string(maximalDepth) + " levels");
    if (shape.nodes > maximalNodes)
        throw XmlException("xml: the document holds more than " + std::to_string(maximalNodes) + " nodes");
    // A text refused above leaves the former tree in place; from here on it is gone, even when
    // parsing fails.
    document = std::make_unique<TiXmlDocument>();
    document->Parse(input.c_str(), nullptr, TIXML_DEFAULT_ENCODING);
    if (document->Error()) {
        std::ostringstream message;
        message << "xml: " << document->ErrorDesc() << " (line " << document->ErrorRow() << ", column "
                << document->ErrorCol() << ")";
        throw XmlException(message.str());
    }
    // A text of comments alone parses without an error, yet has no root.
    if (document->RootElement() == nullptr) throw XmlException("xml: the document holds no element");
}

void XmlDocument::loadFile(const std::string& path) {
    const std::string text = readRegularFile(path);
    // Only `parse` needs the path put before its message; errors of `readRegularFile` name it
    // already.
    try {
        parse(text);
    } catch (const XmlException& e) {
        throw XmlException(path + ": " + e.what());
    }
}

XmlElement XmlDocument::getRootElement() const {
    const TiXmlElement* root = document->RootElement();
    if (root == nullptr) throw XmlException("xml: the document holds no element");
    return XmlElement(root);
}

std::string readRegularFile(const std::string& path) {
    std::error_code error;
    // A named pipe or a device would block the read or never end; only plain files are read.
    if (!std::filesystem::is_regular_file(path, error)) throw XmlException("xml: " + path + ": not a readable file");
    std::ifstream in(path, std::ios::binary);
    if (!in) throw XmlException("xml: " + path + ": cannot be opened");
    const auto tooLarge = [&path]() {
        return XmlException("xml: " + path + ": larger than " + std::to_string(XmlDocument::maximalSize >> 20) + " MB");
    };
    // On failure `file_size` returns the largest value, hence the check of `error` after it; the
    // loop below then enforces the limit.
    if (std::filesystem::file_size(path, error) > XmlDocument::maximalSize && !error) throw tooLarge();
    // Read in pieces: a file that grows while it is read stops at the limit all the same.
    std::string content;
    std::array<char, 65536> piece{};
    // The last, short read fails but still delivers bytes: 70000 bytes come as 65536 and 4464, and
    // the next read with a count of 0 ends the loop.
    while (in.read(piece.data(), piece.size()) || in.gcount() > 0) {
        content.append(piece.data(), static_cast<std::size_t>(in.gcount()));
        if (content.size() > XmlDocument::maximalSize) throw tooLarge();
    }
    if (in.bad()) throw XmlException("xml: " + path + ": cannot be read");
    return content;
}

}  // namespace tarsel::xml
