// Reading PNG images from data handlers: cairo pulls the bytes through readPngChunk.
#include "tarsel/glint/CairoSurface.h"

#if __has_include("tarsel/com/IDataHandler.h")
#include "tarsel/com/IDataHandler.h"
#define GRIDWELL_HAVE_DATA_HANDLER 1
#endif

namespace tarsel::glint {

#ifdef GRIDWELL_HAVE_DATA_HANDLER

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
    const std::shared_ptr<std::istream> stream =
        static_cast<tarsel::com::IDataHandler*>(closure)->getDataStream();
    if (!stream) return CAIRO_STATUS_NULL_POINTER;
    stream->read(reinterpret_cast<char*>(data), static_cast<std::streamsize>(length));
    if (stream->fail() || stream->bad()) return CAIRO_STATUS_READ_ERROR;
    return CAIRO_STATUS_SUCCESS;
}

#else

std::shared_ptr<CairoImageSurface> CairoImageSurface::createFromPng(
    std::shared_ptr<tarsel::com::IDataHandler> handler) {
    if (!handler) return nullptr;
    TARSEL_THROW(SurfaceCreationFailed, "reading PNG data needs the data handlers, which this build lacks");
}

cairo_status_t CairoImageSurface::readPngChunk(void*, unsigned char*, unsigned int) {
    return CAIRO_STATUS_READ_ERROR;
}

#endif

}  // namespace tarsel::glint
