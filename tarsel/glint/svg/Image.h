// One SVG document as a drawable: it draws the document's scene graph and can stretch it to a
// size. Loading a file never leaves it empty: a file that cannot be read is replaced by a
// built-in 50 by 50 document of one black rectangle before the error is passed on.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "tarsel/glint/FileResourceManager.h"
#include "tarsel/glint/IDrawable.h"
#include "tarsel/glint/ISurface.h"
#include "tarsel/glint/svg/SvgRoot.h"

namespace tarsel::glint::svg {

class Image : public IDrawable {
public:
    /// The document that stands in for a file that cannot be read.
    static const std::string& fallbackDocument();

    static std::shared_ptr<Image> create();
    ~Image() override = default;

    /// On any failure the fallback document is loaded and the failure rethrown.
    void loadFile(const std::string& path);
    /// The same for a file whose text was read already.
    void loadFileText(const std::string& text, const std::string& path);
    /// Failures pass on; the document held before stays.
    void loadString(const std::string& text);
    /// Another image with a copy of the document (SvgRoot::copyDocument) at the size of the last
    /// setSize: read a document once, then give everyone who shows it a copy of their own.
    std::shared_ptr<Image> copy() const;

    std::shared_ptr<SvgRoot> getSvgRoot() const { return root; }
    std::shared_ptr<SvgObject> getSvgObject() const { return root; }
    /// Whether a document is loaded, without taking a reference to it.
    bool hasDocument() const { return root != nullptr; }
    SvgObject::SceneGraphPtr getSceneGraph() const;
    /// The document's scene graph without taking a reference (nothing without a document): it
    /// lives while the image holds the document.
    graphicElements::SceneGraph* peekSceneGraph() const { return root ? root->peekSceneGraph() : nullptr; }

    /// Nothing without a document. Once sized, its percentages are shares of that size however
    /// little of it the context's clip lets through.
    void draw(std::shared_ptr<IDrawContext> context) override;
    /// (0, 0, document width, document height); the empty rectangle without a document.
    Rectangle getBoundingBox(std::shared_ptr<IDrawContext> context) override;
    std::string toString() const override { return "svg.Image"; }

    /// Nothing for a width or height of 0. With scaleRoot the root element is stretched from the
    /// document's size to the given one (never by a document size of 0); then the bounds are
    /// computed again for the size. Nothing either when the last call had the same size and
    /// scaleRoot and the scene graph has had no change since that may move bounds: the bounds
    /// would come out the same. Whoever changes an element's geometry in place invalidates the
    /// bounds (ISceneGraph::invalidateBounds) for the next setSize to measure again.
    virtual void setSize(const Dimension& size, bool scaleRoot);

private:
    Image() = default;
    std::shared_ptr<SvgRoot> root;
    Dimension laidOut{0, 0};  // the size of the last setSize; 0 by 0 before
    bool laidOutStretched = false;
    /// The graph's count of changes that move bounds right after the last setSize; empty before.
    std::optional<std::uint64_t> laidOutAt;
};

/// The SVG file drawn into an image of its document size (each side at least 1 and at most
/// 4096); throws what reading the file throws.
std::shared_ptr<ISurface> renderSvgFile(const std::string& path);

/// Lets the resource manager make images of ".svg" files with renderSvgFile.
void installSvgImageLoader(FileResourceManager& manager);

}  // namespace tarsel::glint::svg
