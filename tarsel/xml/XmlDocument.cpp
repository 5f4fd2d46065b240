#include "tarsel/xml/XmlDocument.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <tinyxml.h>

namespace tarsel::xml {
namespace {

/// The parser and every walk over a document recurse once per level of nesting; a document
/// nested deeper than any real one is refused before it can exhaust the stack.
constexpr int maximalNesting = 256;

/// The deepest nesting of elements in the text, counted without parsing: comments, CDATA,
/// declarations and quoted attribute values are skipped.
int nestingDepth(const std::string& text) {
    int depth = 0;
    int deepest = 0;
    std::size_t i = 0;
    const auto skipPast = [&](const char* end) {
        const std::size_t found = text.find(end, i);
        i = found == std::string::npos ? text.size() : found + std::char_traits<char>::length(end);
    };
    while ((i = text.find('<', i)) != std::string::npos) {
        if (text.compare(i, 4, "<!--") == 0)
            skipPast("-->");
        else if (text.compare(i, 9, "<![CDATA[") == 0)
            skipPast("]]>");
        else if (text.compare(i, 2, "<?") == 0)
            skipPast("?>");
        else if (text.compare(i, 2, "<!") == 0)
            skipPast(">");
        else if (text.compare(i, 2, "</") == 0) {
            --depth;
            skipPast(">");
        } else {
            char quote = 0;
            std::size_t k = i + 1;
            for (; k < text.size(); ++k) {
                const char c = text[k];
                if (quote != 0) {
                    if (c == quote) quote = 0;
                } else if (c == '"' || c == '\'') {
                    quote = c;
                } else if (c == '>') {
                    break;
                }
            }
            const bool selfClosing = k < text.size() && text[k - 1] == '/';
            if (!selfClosing) deepest = std::max(deepest, ++depth);
            i = k + 1;
        }
    }
    return deepest;
}

}  // namespace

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
    const TiXmlNode* first = element->FirstChild();
    if (first == nullptr) return {};
    const TiXmlText* text = first->ToText();
    return text != nullptr ? text->ValueStr() : std::string();
}

XmlDocument::XmlDocument() : document(std::make_unique<TiXmlDocument>()) {}
XmlDocument::~XmlDocument() = default;

std::string XmlDocument::parserText(const std::string& text) {
    constexpr std::size_t margin = 8;  // more than the longest UTF-8 sequence
    std::string input(text, 0, text.find('\0'));
    input.append(margin, '\0');
    return input;
}

void XmlDocument::parse(const std::string& text) {
    if (nestingDepth(text) > maximalNesting) throw XmlException("xml: elements nested too deeply");
    document = std::make_unique<TiXmlDocument>();
    const std::string input = parserText(text);
    document->Parse(input.c_str(), nullptr, TIXML_DEFAULT_ENCODING);
    if (document->Error()) {
        std::ostringstream message;
        message << "xml: " << document->ErrorDesc() << " (line " << document->ErrorRow() << ", column "
                << document->ErrorCol() << ")";
        throw XmlException(message.str());
    }
    if (document->RootElement() == nullptr) throw XmlException("xml: the document holds no element");
}

void XmlDocument::loadFile(const std::string& path) {
    const std::string text = readRegularFile(path);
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
    std::ostringstream content;
    content << in.rdbuf();
    if (in.bad()) throw XmlException("xml: " + path + ": cannot be read");
    return content.str();
}

}  // namespace tarsel::xml
