// The element of image elements: a picture file stretched into a rectangle, loaded at its first
// draw at the size of the rectangle then, through the picture store of its document. ".svg" files
// are drawn into a recording, any other file is read as PNG. A picture that cannot be had
// (missing, outside the document's folder, foreign, corrupt or refused by the store) draws a
// black placeholder; drawing never throws.
#pragma once

#include <memory>
#include <string>

#include "tarsel/glint/ISurface.h"
#include "tarsel/glint/svg/Units.h"
#include "tarsel/glint/svg/graphicElements/GraphicElement.h"
#include "tarsel/glint/svg/graphicElements/PictureStore.h"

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
    /// Where the picture is read, shared with the other pictures of the document; an element
    /// without one makes its own at the first load.
    std::shared_ptr<PictureStore> store;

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

}  // namespace tarsel::glint::svg::graphicElements
