// Reads one SVG document, from a file or from text, into a new scene graph and returns its root
// object. Every element of a registered tag (in any letter case) becomes an object of its class;
// elements of other tags are passed over with their whole subtree. After the elements, the root's
// post-build step applies the style elements and resolves url(#id) paints; for a file, the style
// sheet named by an xml-stylesheet instruction is applied last. A builder reads one document.
#pragma once

#include <memory>
#include <string>

#include "tarsel/glint/svg/SvgRoot.h"

namespace tarsel::glint::svg {

class SvgBuilder {
public:
    SvgBuilder();
    virtual ~SvgBuilder();
    SvgBuilder(const SvgBuilder&) = delete;
    SvgBuilder& operator=(const SvgBuilder&) = delete;

    /// Throws tarsel::xml::XmlException for a file that is missing, not a regular file or not
    /// well-formed, and std::runtime_error("loading " + path + " failed.") for a style sheet
    /// that cannot be read or lies outside the document's folder.
    std::shared_ptr<SvgRoot> buildFromFile(const std::string& path);
    /// The document of the file at `path` whose text was read already: it gets the file's folder
    /// and style sheet as buildFromFile gives them, without reading the file again.
    std::shared_ptr<SvgRoot> buildFromFileText(const std::string& text, const std::string& path);
    /// Throws tarsel::xml::XmlException for text that is not well-formed. A document read from
    /// text has no folder: its directory is empty and it reads no style-sheet file.
    std::shared_ptr<SvgRoot> buildFromString(const std::string& text);

private:
    struct Reader;
    std::unique_ptr<Reader> reader;
};

/// The file name of the first xml-stylesheet reference in the text ("" when there is none), as
/// the expression <?xml-stylesheet.*?href= *['"](.*?)['"] finds it ("." taking line breaks).
std::string findStyleSheetReference(const std::string& text);

/// The style-sheet file of a document in the folder: only a relative name without "..", naming
/// a regular file that stays inside the folder once links are resolved. Its text keeps its line
/// breaks. Throws std::runtime_error("loading " + path + " failed.") otherwise.
std::string loadStyleSheet(const std::string& folder, const std::string& fileName);

}  // namespace tarsel::glint::svg
