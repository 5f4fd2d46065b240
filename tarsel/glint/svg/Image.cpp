/*
 * Holds one parsed SVG document, draws it, and lays it out at a requested size. The load methods
 * and copy replace the document, setSize lays it out, and draw uses the size of that layout as the
 * reference for percentages. A layout is remembered as a size, a stretch flag and the graph's
 * count of bounds changes, so a repeated setSize costs nothing while all three still hold.
 * Rendering a file to a surface goes straight from the builder to the graph and uses none of this
 * state.
 */
#include "tarsel/glint/svg/Image.h"

#include <algorithm>
#include <cmath>

#include "tarsel/glint/CairoGlintFactory.h"
#include "tarsel/glint/svg/SvgBuilder.h"
#include "tarsel/glint/svg/Units.h"
#include "tarsel/glint/svg/graphicElements/SceneGraph.h"
#include "tarsel/math/Matrix.h"

namespace tarsel::glint::svg {

const std::string& Image::fallbackDocument() {
    static const std::string text =
        "<?xml version=\"1.0\" standalone=\"no\"?>                                                     \n"
        "<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.1//EN\"                                              \n"
        "  \"http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd\">                                       \n"
        "<svg width=\"50\" height=\"50\" xmlns=\"http://www.w3.org/2000/svg\"                          \n"
        "     xmlns:xlink=\"http://www.w3.org/1999/xlink\" version=\"1.1\">                            \n"
        "  <rect x='0' y='0' width='100%' height='100%' stroke='none' fill='black'/>                   \n"
        "</svg>                                                                                        \n";
    return text;
}

// The constructor is private, so std::make_shared could not reach it; the pointer is built from a
// plain new here.
std::shared_ptr<Image> Image::create() { return std::shared_ptr<Image>(new Image()); }

void Image::loadFile(const std::string& path) {
    try {
        SvgBuilder builder;
        root = builder.buildFromFile(path);
        laidOutAt.reset();
    } catch (...) {
        // The root is assigned only after a build succeeds, so the old document is still held at
        // this point and the fallback replaces it. The bare throw then passes on the caught
        // reading error, while the image stays drawable.
        loadString(fallbackDocument());
        throw;
    }
}

void Image::loadFileText(const std::string& text, const std::string& path) {
    try {
        SvgBuilder builder;
        root = builder.buildFromFileText(text, path);
        laidOutAt.reset();
    } catch (...) {
        loadString(fallbackDocument());
        throw;
    }
}

// This has no fallback of its own, which keeps the catch blocks of the file loaders from calling
// themselves again should the built-in text fail.
void Image::loadString(const std::string& text) {
    SvgBuilder builder;
    root = builder.buildFromString(text);
    laidOutAt.reset();  // another graph: its count says nothing of the last layout
}

std::shared_ptr<Image> Image::copy() const {
    std::shared_ptr<Image> made = create();
    if (root) made->root = root->copyDocument();
    made->laidOut = laidOut;
    made->laidOutStretched = laidOutStretched;
    // The copy has the bounds cached for the same size: it needs no layout of its own until it changes.
    const auto graph = getSceneGraph();
    // The mark is carried over only if the source has not changed since its layout, and it is the
    // copy's own count that is stored, because setSize compares against the copy's graph.
    // Otherwise the mark stays empty and the copy's first setSize measures again.
    if (laidOutAt && graph && *laidOutAt == graph->boundsChangeCount() && made->getSceneGraph())
        made->laidOutAt = made->getSceneGraph()->boundsChangeCount();
    return made;
}

SvgObject::SceneGraphPtr Image::getSceneGraph() const { return root ? root->getSceneGraph() : nullptr; }

void Image::draw(std::shared_ptr<IDrawContext> context) {
    const auto graph = getSceneGraph();
    if (!graph) return;
    if (laidOut.width == 0.0 || laidOut.height == 0.0 || !context) {
        graph->draw(std::move(context));
        return;
    }
    // The bounds were computed with the whole size as the reference of percentages; a repaint of
    // a part (its clip the dirty rectangle) must draw with the same lengths.
    const units::PercentFrame frame(context, Rectangle(0, 0, laidOut.width, laidOut.height));
    // The frame is a local so that it lasts through this call. The context is moved only now,
    // after the frame was built from it.
    graph->draw(std::move(context));
}

Rectangle Image::getBoundingBox(std::shared_ptr<IDrawContext>) {
    if (!root) return Rectangle(0, 0, 0, 0);
    const Rectangle bounds = root->getBounds();
    return Rectangle(0, 0, bounds.width, bounds.height);
}

void Image::setSize(const Dimension& size, bool scaleRoot) {
    const auto graph = getSceneGraph();
    if (!graph || size.width == 0.0 || size.height == 0.0) return;
    if (laidOutAt && *laidOutAt == graph->boundsChangeCount() && laidOutStretched == scaleRoot &&
        laidOut.width == size.width && laidOut.height == size.height)
        return;
    const Rectangle document = root->getBounds();
    // The factors are counted from the document's size: 50 by 50 stretched to 200 by 100 gives 4
    // and 2. The test for zero guards the divisions.
    if (scaleRoot && document.width != 0.0 && document.height != 0.0) {
        graph->setTransformation(graph->getRootElement(),
                                 tarsel::math::scale2D(size.width / document.width, size.height / document.height));
    }
    laidOut = size;
    laidOutStretched = scaleRoot;
    graph->invalidateBounds();
    graph->update(size);
    // Read last, because the invalidation above moves the count; a value taken earlier would never
    // match and each equal call would lay out again.
    laidOutAt = graph->boundsChangeCount();
}

std::shared_ptr<ISurface> renderSvgFile(const std::string& path) {
    SvgBuilder builder;
    const auto root = builder.buildFromFile(path);
    const Rectangle bounds = root->getBounds();
    const auto side = [](double length) {
        // A length of 12.3 gives 13, 0 gives 1 and 5000 gives 4096. NaN would pass through the
        // clamp, so finiteness is tested first, and clamping before the cast keeps the value
        // within int.
        return std::isfinite(length) ? static_cast<int>(std::clamp(std::ceil(length), 1.0, 4096.0)) : 1;
    };
    auto& factory = CairoGlintFactory::getInstance();
    auto surface = factory.createImageSurface(side(bounds.width), side(bounds.height));
    root->getSceneGraph()->draw(factory.createContext(surface));
    return surface;
}

void installSvgImageLoader(FileResourceManager& manager) { manager.setSvgImageLoader(renderSvgFile); }

}  // namespace tarsel::glint::svg
