// Reading PNG images from data handlers: cairo pulls the bytes through readPngChunk.
#include "tarsel/com/IDataHandler.h"
#include "tarsel/glint/CairoSurface.h"

namespace tarsel::glint {

std::shared_ptr<CairoImageSurface> CairoImageSurface::createFromPng(
    std::shared_ptr<tarsel::com::IDataHandler> handler) {
    if (!handler) return nullptr;
    // The caller's pointer keeps the handler alive for the whole call.
    cairo_surface_t* image =
        cairo_image_surface_create_from_png_stream(&CairoImageSurface::readPngChunk, handler.get());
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
