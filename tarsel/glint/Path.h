// A copied path, held as an opaque value: only the context that made it reads it.
#pragma once

#include <cairo.h>

namespace tarsel::glint {

class Path {
public:
    virtual ~Path() = default;
};

/// Owns one path copied from a cairo context.
class CairoPath : public Path {
public:
    explicit CairoPath(cairo_path_t* path_) : path(path_) {}
    ~CairoPath() override { cairo_path_destroy(path); }
    CairoPath(const CairoPath&) = delete;
    CairoPath& operator=(const CairoPath&) = delete;

    const cairo_path_t* getCairoPath() const { return path; }

private:
    cairo_path_t* path;
};

}  // namespace tarsel::glint
