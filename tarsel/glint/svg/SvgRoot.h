// The object of a document's top element and the owner of everything read for the document: it
// keeps every announced object alive, registers ids ("#" + id, the first object keeps a name),
// answers url(#id) requests once the document is complete, and carries the document size, the
// view box (stored only) and the directory of the document file. A nested svg element is an
// SvgRoot too, an ordinary member of its document.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "tarsel/glint/Geometry.h"
#include "tarsel/glint/svg/SvgCompound.h"
#include "tarsel/glint/svg/Units.h"
#include "tarsel/glint/svg/graphicElements/PictureStore.h"

namespace tarsel::glint::svg {

class SvgRoot : public SvgCompound {
public:
    struct Width_tag {};
    struct Height_tag {};
    struct Viewbox_tag {};
    using Callback = std::function<void(const std::shared_ptr<SvgObject>&)>;

    /// The root of a document over the graph (may be empty). With installStyle its element gets
    /// the document's initial Style: the graph's default without a stroke paint.
    static std::shared_ptr<SvgRoot> create(const SceneGraphPtr& sceneGraph, bool installStyle);
    /// A nested svg element of the closure's document.
    static std::shared_ptr<SvgRoot> create(const std::shared_ptr<SvgObject>& closure, bool installStyle = false);
    ~SvgRoot() override;

    /// A document that draws, answers and changes exactly as this one does now, and changes on
    /// its own: the scene graph copied (SceneGraph::copy) with a picture store of its own, the
    /// size, view box, folder and budgets taken over. The reader's objects stay with this
    /// document: the copy holds the drawing, its lookups and its changes, and reads nothing more
    /// (url(#id) requests are not answered). Only reads this document.
    std::shared_ptr<SvgRoot> copyDocument() const;

    using SvgObject::set;
    /// Read as the two corners x1 y1 x2 y2; unusable text leaves the view box.
    virtual void set(const std::string& value, const Viewbox_tag&);
    /// The length solved without a context against 0: percentages and font units give 0.
    virtual void set(const units::Unit& value, const Height_tag&);
    virtual void set(const units::Unit& value, const Width_tag&);

    /// The handler of the reader's object-created signal: the tag name, the id registry, and
    /// every object but the root itself kept.
    void subObjectCreated(const std::shared_ptr<SvgObject>& object, const std::string& tagName);
    /// init of every announced object in order, then the waiting requests.
    void postBuild();
    /// Queued until postBuild; answered at once afterwards.
    void requestElementById(const std::string& idName, Callback callback);
    /// Calls each queued callback with the object of its id; requests for unknown ids are dropped.
    void resolveRequests();

    Rectangle getBounds() const { return bounds; }
    Rectangle getViewBox() const { return viewBox; }
    const std::string& getDirectory() const { return directory; }
    /// The document file's directory followed by "/" ("" for a document read from text).
    void setDirectory(const std::string& directory_) { directory = directory_; }
    bool isBuilt() const { return built; }

    /// Pixels of all pattern tiles of the document together (16 MB as 32-bit pixels).
    static constexpr std::uint64_t tilePixelBudget = std::uint64_t{1} << 22;
    /// Takes a new tile's pixels from the budget; false, reported once, when they pass it.
    bool takeTilePixels(std::uint64_t count);
    std::uint64_t remainingTilePixels() const { return tilePixelBudget - tilePixels; }
    /// Whether url(#id) requests are being answered, and which run of answers it is: patterns
    /// share their tile among the paints of one run.
    bool isResolving() const { return resolving; }
    std::size_t resolutionRun() const { return runs; }

    /// Bytes of text that the text elements of a document may hold together: drawing text lays
    /// out every glyph, some twenty bytes each.
    static constexpr std::size_t textBudget = std::size_t{1} << 16;
    /// As much of the text as the budget has left, cut before a character; reported once when cut.
    std::string takeText(const std::string& text);

    /// Where the document's pictures are read (shared with the documents its pictures show).
    const std::shared_ptr<graphicElements::PictureStore>& getPictureStore() const { return pictures; }

    /// The elements that use elements of the document may still copy.
    static constexpr std::size_t copyBudget = 20000;
    std::size_t remainingCopyBudget() const { return copyBudget - copied; }
    void takeCopyBudget(std::size_t count) { copied += std::min(count, remainingCopyBudget()); }
    const std::list<std::shared_ptr<SvgObject>>& getObjects() const { return objects; }

private:
    friend class SvgObject;
    SvgRoot() = default;
    void installInitialStyle();

    std::list<std::shared_ptr<SvgObject>> objects;
    std::map<std::string, std::weak_ptr<SvgObject>> idMap;
    bool built = false;
    bool resolving = false;
    std::list<std::pair<std::string, Callback>> requests;
    std::string directory;
    Rectangle bounds{0, 0, 0, 0};
    Rectangle viewBox{0, 0, 0, 0};
    std::size_t copied = 0;
    std::uint64_t tilePixels = 0;
    bool tilesReported = false;
    std::size_t textUsed = 0;
    bool textReported = false;
    std::size_t runs = 0;
    std::shared_ptr<graphicElements::PictureStore> pictures;
};

}  // namespace tarsel::glint::svg
