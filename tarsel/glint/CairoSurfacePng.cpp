// Reading PNG images from data handlers: cairo pulls the bytes through readPngChunk. The image's
// size is checked in the header before the decoder sees it: the decoder allocates the whole image
// first, so a small file that claims a huge one would cost gigabytes and a minute of inflating.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>

#include "tarsel/com/IDataHandler.h"
#include "tarsel/glint/CairoSurface.h"

namespace tarsel::glint {

namespace {

/// The signature, the header chunk's length and type, its width and its height.
constexpr std::size_t pngSizeEnd = 24;

/// The bytes a read passes on, watched until the image size has gone by.
struct SizeCheckedRead {
    tarsel::com::IDataHandler* handler;
    std::array<unsigned char, pngSizeEnd> start{};
    std::size_t seen = 0;
    std::uint64_t width = 0;
    std::uint64_t height = 0;
    bool tooLarge = false;
};

std::uint32_t readBigEndian(const unsigned char* bytes) {
    return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) | (std::uint32_t{bytes[2]} << 8) |
           std::uint32_t{bytes[3]};
}

cairo_status_t readSizeCheckedChunk(void* closure, unsigned char* data, unsigned int length) {
    auto& read = *static_cast<SizeCheckedRead*>(closure);
    const cairo_status_t status = CairoImageSurface::readPngChunk(read.handler, data, length);
    if (status != CAIRO_STATUS_SUCCESS || read.seen >= pngSizeEnd) return status;
    const std::size_t take = std::min<std::size_t>(length, pngSizeEnd - read.seen);
    std::copy_n(data, take, read.start.begin() + static_cast<std::ptrdiff_t>(read.seen));
    read.seen += take;
    // Anything else than a header chunk is the decoder's to refuse.
    if (read.seen < pngSizeEnd || std::memcmp(read.start.data() + 12, "IHDR", 4) != 0) return status;
    read.width = readBigEndian(read.start.data() + 16);
    read.height = readBigEndian(read.start.data() + 20);
    read.tooLarge = read.width * read.height > CairoImageSurface::maximalPngPixels;
    return read.tooLarge ? CAIRO_STATUS_READ_ERROR : status;
}

}  // namespace

std::shared_ptr<CairoImageSurface> CairoImageSurface::createFromPng(
    std::shared_ptr<tarsel::com::IDataHandler> handler) {
    if (!handler) return nullptr;
    // The caller's pointer keeps the handler alive for the whole call.
    SizeCheckedRead read{handler.get()};
    cairo_surface_t* image = cairo_image_surface_create_from_png_stream(&readSizeCheckedChunk, &read);
    if (read.tooLarge) {
        cairo_surface_destroy(image);
        TARSEL_THROW(SurfaceCreationFailed, "PNG image of " + std::to_string(read.width) + " x " +
                                                std::to_string(read.height) + " pixels: more than " +
                                                std::to_string(maximalPngPixels) + " pixels");
    }
    if (image == nullptr) return nullptr;
    return std::make_shared<CairoImageSurface>(image);
}

cairo_status_t CairoImageSurface::readPngChunk(void* closure, unsigned char* data, unsigned int length) {
    if (closure == nullptr) return CAIRO_STATUS_NULL_POINTER;
    const std::shared_ptr<std::istream> stream = static_cast<tarsel::com::IDataHandler*>(closure)->getDataStream();
    // A missing stream is a read that failed: cairo's PNG reader reports a null-pointer status
    // as "out of memory", which would mislead whoever reads the message.
    if (!stream) return CAIRO_STATUS_READ_ERROR;
    stream->read(reinterpret_cast<char*>(data), static_cast<std::streamsize>(length));
    if (stream->fail() || stream->bad()) return CAIRO_STATUS_READ_ERROR;
    return CAIRO_STATUS_SUCCESS;
}

}  // namespace tarsel::glint
