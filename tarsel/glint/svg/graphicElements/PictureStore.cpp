/*
 * Reads the PNG and SVG pictures that a document shows, keeps the results by file, and charges
 * them against shared limits. A request goes through load, which settles the file's canonical name
 * and passes it to the PNG or the SVG path. Reading an SVG picture makes this store the thread's
 * current one, so a document that calls forNewDocument meanwhile joins the same limits and the
 * same chain of open files. The document's own file has to be set before its pictures are loaded,
 * or a picture showing that file is not recognised as a ring. The counters and maps have no lock.
 */
#include "tarsel/glint/svg/graphicElements/PictureStore.h"

#include <algorithm>
#include <array>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "tarsel/com/FileHandler.h"
#include "tarsel/glint/CairoGlintFactory.h"
#include "tarsel/glint/svg/Image.h"

namespace tarsel::glint::svg::graphicElements {

namespace fs = std::filesystem;

namespace {

/// The store whose SVG picture this thread is reading: documents read meanwhile are its pictures'.
thread_local PictureStore* storeReading = nullptr;

// Different spellings of one file, or links to it, have to give one key, since the caches and the
// ring test compare plain strings. If the file system reports an error, the path is used as it was
// given.
std::string canonicalFile(const std::string& path) {
    std::error_code ec;
    const fs::path canonical = fs::weakly_canonical(fs::absolute(path, ec), ec);
    return ec ? path : canonical.string();
}

/// Width times height from a PNG file's header; 0 when the file has none (the decoder then says
/// what is wrong with it).
std::uint64_t pngHeaderPixels(const std::string& path) {
    std::array<unsigned char, 24> start{};
    std::ifstream in(path, std::ios::binary);
    if (!in.read(reinterpret_cast<char*>(start.data()), start.size())) return 0;
    if (std::string(reinterpret_cast<const char*>(start.data()) + 12, 4) != "IHDR") return 0;
    const auto readBigEndian = [&start](std::size_t at) {
        return (std::uint64_t{start[at]} << 24) | (std::uint64_t{start[at + 1]} << 16) |
               (std::uint64_t{start[at + 2]} << 8) | std::uint64_t{start[at + 3]};
    };
    // Both factors are below 2^32, so the product cannot wrap in 64 bits.
    return readBigEndian(16) * readBigEndian(20);
}

}  // namespace

std::shared_ptr<PictureStore> PictureStore::forNewDocument() {
    return storeReading != nullptr ? storeReading->shared_from_this() : std::make_shared<PictureStore>();
}

void PictureStore::setDocumentFile(const std::string& path) {
    // A picture's own document is entered when the picture starts being read.
    if (reading.empty()) reading.push_back(canonicalFile(path));
}

std::shared_ptr<ISurface> PictureStore::load(const std::string& path, double width, double height) {
    const std::string file = canonicalFile(path);
    // The extension is that of the canonical path, so a link named a.png that leads to b.svg is
    // read as SVG. Whatever does not end in exactly ".svg" goes to the PNG reader.
    return fs::path(file).extension() == ".svg" ? loadSvg(file, width, height) : loadPng(file);
}

std::shared_ptr<ISurface> PictureStore::loadPng(const std::string& file) {
    auto known = pngs.find(file);
    if (known == pngs.end()) known = pngs.emplace(file, readPng(file)).first;  // failures are kept too
    const std::shared_ptr<ISurface>& picture = known->second;
    if (!picture) return nullptr;
    const Rectangle size = picture->getSize();
    const auto area = static_cast<std::uint64_t>(size.width) * static_cast<std::uint64_t>(size.height);
    // The area is charged at each showing, cached or not. A picture of 2048 by 2048 has 4194304
    // pixels, so 32 showings fill the limit exactly and the next is refused. A refusal charges
    // nothing, so a smaller picture may still fit.
    if (shownPngPixels + area > maximalShownPixels)
        return refuse(
            file, "the document's PNG pictures would draw more than " + std::to_string(maximalShownPixels) + " pixels");
    shownPngPixels += area;
    return picture;
}

std::shared_ptr<ISurface> PictureStore::readPng(const std::string& file) {
    // The header is consulted before decoding, so an oversized picture is turned away without its
    // pixels being unpacked. The refusal comes back as an empty picture, which loadPng keeps.
    if (pixels + pngHeaderPixels(file) > maximalPixels)
        return refuse(file, "the document's PNG pictures would pass " + std::to_string(maximalPixels) + " pixels");
    std::shared_ptr<ISurface> picture;
    try {
        picture = CairoGlintFactory::getInstance().createImageSurface(tarsel::com::FileHandler::create(file));
    } catch (const std::exception& e) {
        return refuse(file, e.what());
    }
    if (picture) {
        const Rectangle size = picture->getSize();
        pixels += static_cast<std::uint64_t>(size.width) * static_cast<std::uint64_t>(size.height);
    }
    return picture;
}

std::shared_ptr<ISurface> PictureStore::loadSvg(const std::string& file, double width, double height) {
    // This test and the depth test depend on where the picture is shown, not on the file, so they
    // come before the cache and their refusals are not stored in it.
    if (std::find(reading.begin(), reading.end(), file) != reading.end())
        return refuse(file, "it is a document on the way to it");
    if (nesting >= maximalNesting)
        return refuse(file, "SVG pictures nested deeper than " + std::to_string(maximalNesting) + " levels");
    const auto key = std::make_tuple(file, width, height);
    auto known = svgs.find(key);
    if (known == svgs.end()) {
        if (documents >= maximalDocuments)
            return refuse(file, "the document's pictures would read more than " + std::to_string(maximalDocuments) +
                                    " documents");
        // Counted before the read, so that pictures loaded inside it already see this document in
        // the total. A failed read stays counted, and its empty result is cached.
        ++documents;
        known = svgs.emplace(key, readSvg(file, width, height)).first;
    }
    const SvgPicture& picture = known->second;
    if (!picture.surface) return nullptr;
    if (shown + picture.elements > maximalShownElements)
        return refuse(file, "the document's SVG pictures would draw more than " + std::to_string(maximalShownElements) +
                                " elements");
    shown += picture.elements;
    return picture.surface;
}

PictureStore::SvgPicture PictureStore::readSvg(const std::string& file, double width, double height) {
    // Marks the file as open for as long as the read lasts, also when it ends by an exception. The
    // destructor puts back the previous store rather than null, because reads nest.
    struct Reading {
        PictureStore& store;
        PictureStore* outer;
        explicit Reading(PictureStore& s, const std::string& f) : store(s), outer(storeReading) {
            store.reading.push_back(f);
            ++store.nesting;
            storeReading = &store;
        }
        ~Reading() {
            storeReading = outer;
            --store.nesting;
            store.reading.pop_back();
        }
    } scope(*this, file);
    // Taken before the load, so that whatever inner pictures add to the count belongs to this one.
    // With 5 objects and inner pictures adding 3, elements becomes 5 + 1 + 3 = 9.
    const std::size_t shownBefore = shown;
    SvgPicture picture;
    try {
        const auto image = svg::Image::create();
        image->loadFile(file);
        image->setSize(Dimension(width, height), true);
        auto& factory = CairoGlintFactory::getInstance();
        auto surface = factory.createRecordingSurface();
        const auto context = factory.createSurfaceContext(surface);
        context->rect(Rectangle(0, 0, width, height));
        context->clip();
        image->draw(context);
        // Drawing the recording replays every element the document drew, its pictures' too.
        picture.elements = image->getSvgRoot()->getObjects().size() + 1 + (shown - shownBefore);
        // Set last: an exception before this point leaves the surface empty, which loadSvg takes
        // as a failure.
        picture.surface = std::move(surface);
    } catch (const std::exception& e) {
        refuse(file, e.what());
    }
    return picture;
}

// The empty result lets callers return the refusal directly. After the first message the store
// stays silent, for other files as well.
std::shared_ptr<ISurface> PictureStore::refuse(const std::string& file, const std::string& why) {
    if (!reported) std::cerr << "svg: the picture " << file << " is not shown: " << why << '\n';
    reported = true;
    return nullptr;
}

}  // namespace tarsel::glint::svg::graphicElements
