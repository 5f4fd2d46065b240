/*
 * Reads an SVG document in fixed steps: parse the text, walk it into a fresh root, run the root's
 * postBuild and, for a file, apply the external style sheet. The constructor loads the reader with
 * element classes and attribute setters, and both the file and the string path use it through
 * buildInto. The order decides which style wins: rules fill only what is unset, so the external
 * sheet, coming last, yields to everything applied before it.
 */
#include "tarsel/glint/svg/SvgBuilder.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "tarsel/glint/svg/StyleSheet.h"
#include "tarsel/glint/svg/SvgAttributeTable.h"
#include "tarsel/glint/svg/SvgBasicShapes.h"
#include "tarsel/glint/svg/SvgGradient.h"
#include "tarsel/glint/svg/SvgImage.h"
#include "tarsel/glint/svg/SvgPattern.h"
#include "tarsel/glint/svg/SvgPolyline.h"
#include "tarsel/glint/svg/SvgRect.h"
#include "tarsel/glint/svg/SvgStyle.h"
#include "tarsel/glint/svg/SvgUse.h"
#include "tarsel/glint/svg/graphicElements/SceneGraph.h"
#include "tarsel/xml/XML2Object.h"

namespace tarsel::glint::svg {

namespace fs = std::filesystem;

struct SvgBuilder::Reader
    : tarsel::xml::XML2Object<SvgObject, tarsel::xml::SharedWithClosure<std::shared_ptr<SvgObject>>::template Creator,
                              tarsel::xml::DefaultAddObject, tarsel::xml::DefaultXmlTextSetter,
                              tarsel::xml::TaggedAttributeSetterPolicy> {};

SvgBuilder::SvgBuilder() : reader(std::make_unique<Reader>()) {
    Reader& r = *reader;
    r.registerClass<SvgRoot>("svg");
    r.registerClass<SvgLine>("line");
    r.registerClass<SvgRect>("rect");
    r.registerClass<SvgGroup>("g");
    r.registerClass<SvgText>("text");
    r.registerClass<SvgPath>("path");
    r.registerClass<SvgCircle>("circle");
    r.registerClass<SvgEllipse>("ellipse");
    r.registerClass<SvgDefs>("defs");
    r.registerClass<SvgUse>("use");
    r.registerClass<SvgPolyline>("polyline");
    r.registerClass<SvgPolygon>("polygon");
    r.registerClass<SvgImage>("image");
    r.registerClass<SvgStyle>("style");
    r.registerClass<SvgLinearGradient>("linearGradient");
    r.registerClass<SvgRadialGradient>("radialGradient");
    r.registerClass<SvgPattern>("pattern");
    r.registerClass<SvgColorStop>("stop");
    // Reader is itself the setter policy by inheritance, so the setters land in the object that
    // later walks the document.
    registerSvgAttributes(r);
}

// Defined here because unique_ptr can delete a Reader only where the type is complete.
SvgBuilder::~SvgBuilder() = default;

namespace {

/// The walk of the document into the root, whose handler takes every announcement.
template <class Reader>
void buildInto(const std::shared_ptr<SvgRoot>& root, const tarsel::xml::XmlDocument& document, Reader& reader) {
    reader.setClosure(root);
    // A plain pointer, since a captured shared_ptr would keep the root alive as long as the reader
    // holds the handler.
    SvgRoot* announced = root.get();
    reader.connectObjectCreated([announced](const std::shared_ptr<SvgObject>& object, const std::string& tag) {
        announced->subObjectCreated(object, tag);
    });
    reader.buildDocument(document, root);
}

}  // namespace

std::shared_ptr<SvgRoot> SvgBuilder::buildFromFile(const std::string& path) {
    return buildFromFileText(tarsel::xml::readRegularFile(path), path);
}

std::shared_ptr<SvgRoot> SvgBuilder::buildFromFileText(const std::string& text, const std::string& path) {
    const auto graph = graphicElements::SceneGraph::create();
    auto root = SvgRoot::create(graph, true);
    const fs::path folder = fs::path(path).parent_path();
    // The slash lets a file name be appended directly: "pics/a.svg" gives "pics/", and "a.svg"
    // gives "".
    root->setDirectory(folder.empty() ? std::string() : folder.string() + "/");
    root->getPictureStore()->setDocumentFile(path);
    {
        // The parsed document lives only in this block, so it is freed before the styles are
        // worked on.
        tarsel::xml::XmlDocument document;
        try {
            document.parse(text);
        } catch (const tarsel::xml::XmlException& e) {
            throw tarsel::xml::XmlException(path + ": " + e.what());
        }
        buildInto(root, document, *reader);
    }
    // Must follow the whole walk, as a url(#id) may name an element that stands later in the
    // document.
    root->postBuild();
    // The scan sees the file's lines joined, as a line-by-line read gives them.
    std::string joined = text;
    // The scan skips only spaces after "href=", so a line break before the quote would otherwise
    // hide the name.
    std::erase(joined, '\n');
    const std::string sheetName = findStyleSheetReference(joined);
    if (!sheetName.empty()) {
        // An empty folder would turn "a.css" into "/a.css", hence the ".".
        const std::string sheet = loadStyleSheet(folder.empty() ? std::string(".") : folder.string(), sheetName);
        if (!sheet.empty()) applyStyleSheet(sheet, graph);
    }
    return root;
}

std::shared_ptr<SvgRoot> SvgBuilder::buildFromString(const std::string& text) {
    auto root = SvgRoot::create(graphicElements::SceneGraph::create(), false);
    {
        tarsel::xml::XmlDocument document;
        document.parse(text);
        buildInto(root, document, *reader);
    }
    root->postBuild();
    return root;
}

std::string findStyleSheetReference(const std::string& text) {
    // "<?" makes the "<" optional: the instruction's name alone starts a match.
    const std::size_t start = text.find("xml-stylesheet");
    if (start == std::string::npos) return {};
    // 14 is the length of "xml-stylesheet". An "href=" without a quoted value does not end the
    // search; the next one is tried.
    for (std::size_t href = text.find("href=", start + 14); href != std::string::npos;
         href = text.find("href=", href + 1)) {
        // For `href= "a.css"` at 0, open goes from 5 to 6, close is 12, and the 5 characters from
        // 7 on are the name.
        std::size_t open = href + 5;
        while (open < text.size() && text[open] == ' ') ++open;
        if (open >= text.size() || (text[open] != '\'' && text[open] != '"')) continue;
        const std::size_t close = text.find_first_of("'\"", open + 1);
        if (close == std::string::npos) continue;
        return text.substr(open + 1, close - open - 1);
    }
    return {};
}

std::string loadStyleSheet(const std::string& folder, const std::string& fileName) {
    const std::string path = folder + "/" + fileName;
    const auto failed = [&path]() { return std::runtime_error("loading " + path + " failed."); };
    const fs::path name(fileName);
    // The root name is tested too, because on Windows "C:a.css" is not absolute and still leaves
    // the folder.
    if (name.is_absolute() || name.has_root_name()) throw failed();
    // Compared by path component, so a name like "a..b.css" passes.
    for (const auto& part : name)
        if (part == "..") throw failed();
    std::error_code error;
    // Both paths are resolved the same way; otherwise a folder reached through a link would not
    // match its own files.
    const fs::path base = fs::weakly_canonical(fs::absolute(folder, error), error);
    const fs::path resolved = fs::weakly_canonical(fs::absolute(path, error), error);
    if (error || !fs::is_regular_file(resolved, error)) throw failed();
    // Links inside the folder may not lead out of it.
    const auto [baseEnd, resolvedIt] = std::mismatch(base.begin(), base.end(), resolved.begin(), resolved.end());
    // Whole components are compared: base /a/b against /a/bc/x.css stops at "b", so a sibling with
    // the same beginning is refused.
    if (baseEnd != base.end()) throw failed();
    std::ifstream in(resolved, std::ios::binary);
    if (!in) throw failed();
    std::ostringstream content;
    // An empty file sets only the stream's fail state; the result is "", and the caller then
    // applies no sheet.
    content << in.rdbuf();
    return content.str();
}

}  // namespace tarsel::glint::svg
