// The pictures of one document and of every document its pictures show, with what they may cost
// together. Each file is read once (an SVG picture once per size) and shared by every element
// that shows it. A picture is refused, and its element draws the placeholder, when it is a
// document on the way to it (a document that shows itself, or a ring of them), when it lies more
// than a few documents deep, or when it would pass one of the budgets: the pixels of PNG pictures,
// the SVG documents read, and what the pictures' elements draw: the elements of SVG pictures and
// the pixels of PNG pictures, counted once for every element that shows them, since each draws
// them all.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "tarsel/glint/ISurface.h"

namespace tarsel::glint::svg::graphicElements {

class PictureStore : public std::enable_shared_from_this<PictureStore> {
public:
    /// PNG pixels of all pictures together: 32 MB as 32-bit pixels.
    static constexpr std::uint64_t maximalPixels = std::uint64_t{1} << 23;
    static constexpr std::size_t maximalDocuments = 16;
    static constexpr std::size_t maximalShownElements = 20000;
    /// PNG pixels drawn by all elements together, a picture's counted for each element that
    /// shows it: a picture drawn smaller is read whole every time.
    static constexpr std::uint64_t maximalShownPixels = std::uint64_t{1} << 27;
    /// SVG pictures inside SVG pictures, below the document itself.
    static constexpr std::size_t maximalNesting = 4;

    /// The store of a document that starts being read on this thread: the store of the picture
    /// being read, when the document is one, otherwise a new one.
    static std::shared_ptr<PictureStore> forNewDocument();

    /// A store of its own with what this one holds now: the document's file, the pictures read
    /// (shared) and what they cost so far.
    std::shared_ptr<PictureStore> copy() const { return std::make_shared<PictureStore>(*this); }

    /// The file of the document itself, which none of its pictures may show.
    void setDocumentFile(const std::string& path);
    /// The picture at path (a regular file, checked by the caller) for an element of the size;
    /// empty when it is refused or cannot be read. The first refusal of the store goes to
    /// standard error.
    std::shared_ptr<ISurface> load(const std::string& path, double width, double height);

    std::uint64_t pixelsUsed() const { return pixels; }
    std::size_t documentsRead() const { return documents; }
    std::size_t shownElements() const { return shown; }
    std::uint64_t shownPixels() const { return shownPngPixels; }

private:
    struct SvgPicture {
        std::shared_ptr<ISurface> surface;
        /// The elements a drawing of the picture draws.
        std::size_t elements = 0;
    };
    std::shared_ptr<ISurface> loadPng(const std::string& file);
    /// The PNG file decoded, when the budget of pixels allows it.
    std::shared_ptr<ISurface> readPng(const std::string& file);
    std::shared_ptr<ISurface> loadSvg(const std::string& file, double width, double height);
    /// The document drawn at the size into a recording clipped to it.
    SvgPicture readSvg(const std::string& file, double width, double height);
    std::shared_ptr<ISurface> refuse(const std::string& file, const std::string& why);

    std::map<std::string, std::shared_ptr<ISurface>> pngs;
    std::map<std::tuple<std::string, double, double>, SvgPicture> svgs;
    /// The document files from the one at the top to the picture being read.
    std::vector<std::string> reading;
    std::size_t nesting = 0;
    std::uint64_t pixels = 0;
    std::size_t documents = 0;
    std::size_t shown = 0;
    std::uint64_t shownPngPixels = 0;
    bool reported = false;
};

}  // namespace tarsel::glint::svg::graphicElements
