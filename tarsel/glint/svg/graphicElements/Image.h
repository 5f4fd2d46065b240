// The element of image elements: a picture file stretched into a rectangle, loaded at its first
// draw at the size of the rectangle then. ".svg" files are drawn into a recording, any other file
// is read as PNG. A picture that cannot be had (missing, outside the document's folder, foreign or
// corrupt) draws a black placeholder; drawing never throws.
#pragma once

#include <memory>
#include <string>

#include "tarsel/glint/ISurface.h"
#include "tarsel/glint/svg/Units.h"
#include "tarsel/glint/svg/graphicElements/GraphicElement.h"

namespace tarsel::glint::svg::graphicElements {

class Image : public virtual GraphicElement {
public:
    units::Unit x, y, width, height;
    /// The picture file: the document's directory followed by the reference.
    std::string path;
    /// The folder the picture must stay inside once links are resolved ("" for the working
    /// directory); a refused reference leaves the path empty.
    std::string folder;
    double opacity = 1.0;

    static std::shared_ptr<Image> create();
    /// Replaces the picture; while one is held the path is not used.
    void setImage(std::shared_ptr<ISurface> image);
    std::shared_ptr<ISurface> getImage() const { return picture; }
    /// Reads the picture at the size; no picture when it cannot be had.
    void load(double pictureWidth, double pictureHeight);
    void drawPlaceholder(std::shared_ptr<IDrawContext> context);

    /// Translates to the rectangle and scales the picture into it (left on the context). A
    /// rectangle or picture without area draws nothing.
    void draw(std::shared_ptr<IDrawContext> context) override;
    std::string toString() const override { return "Image[" + path + "]"; }
    /// Shares the loaded picture.
    std::shared_ptr<GraphicElement> clone() const override;

private:
    friend class GraphicElement;
    Image() = default;
    std::shared_ptr<ISurface> picture;
    /// Set once a load failed: the file is not read again at every draw.
    bool loadFailed = false;
};

/// The SVG file drawn at the size into a recording clipped to it; empty on any failure, and for
/// pictures nested deeper than a few levels (a document that shows itself).
std::shared_ptr<ISurface> loadSvgSurface(const std::string& path, double width, double height);

}  // namespace tarsel::glint::svg::graphicElements
