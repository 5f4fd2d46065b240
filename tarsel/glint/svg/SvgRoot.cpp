/*
 * Builds a document's root object and runs the phases of reading. While the document is read,
 * subObjectCreated collects objects and ids; postBuild then initialises the objects and answers
 * the queued id requests, and from then on a request is answered on arrival. Pattern tiles and
 * text draw on budgets kept here, so one document cannot use them without limit. copyDocument
 * takes over the drawing and these counters, but not the reader's objects.
 */
#include "tarsel/glint/svg/SvgRoot.h"

#include <iostream>

#include "tarsel/glint/svg/ValueSyntax.h"
#include "tarsel/glint/svg/graphicElements/SceneGraph.h"

namespace tarsel::glint::svg {

std::shared_ptr<SvgRoot> SvgRoot::create(const SceneGraphPtr& sceneGraph, bool installStyle) {
    std::shared_ptr<SvgRoot> root(new SvgRoot());
    root->setSelf(root);
    root->pictures = graphicElements::PictureStore::forNewDocument();
    if (sceneGraph) {
        root->setSceneGraph(sceneGraph);
        if (installStyle) root->installInitialStyle();
    }
    return root;
}

std::shared_ptr<SvgRoot> SvgRoot::create(const std::shared_ptr<SvgObject>& closure, bool installStyle) {
    auto root = make<SvgRoot>(closure);
    if (closure && installStyle) root->installInitialStyle();
    return root;
}

SvgRoot::~SvgRoot() = default;

// The store is copied and entered in the map before the graph, because the graph's copy receives
// that map. Afterwards the map tells which new element stands for this root's own one. The object
// list, the id registry and the queued requests are not taken over, so a request made to a built
// copy finds no id and is dropped.
std::shared_ptr<SvgRoot> SvgRoot::copyDocument() const {
    std::shared_ptr<SvgRoot> copy(new SvgRoot());
    copy->setSelf(copy);
    copy->takeObjectState(*this);
    graphicElements::SceneGraph::CopyMap map;
    if (pictures) {
        copy->pictures = pictures->copy();
        map.stores.emplace(pictures.get(), copy->pictures);
    }
    if (const auto graph = getSceneGraph()) {
        copy->adoptSceneGraph(graph->copy(map));
        const auto element = map.elements.find(getGraphicElement().get());
        if (element != map.elements.end())
            copy->setCompound(std::dynamic_pointer_cast<graphicElements::Compound>(element->second));
    }
    copy->built = built;
    copy->directory = directory;
    copy->bounds = bounds;
    copy->viewBox = viewBox;
    copy->copied = copied;
    copy->tilePixels = tilePixels;
    copy->tilesReported = tilesReported;
    copy->textUsed = textUsed;
    copy->textReported = textReported;
    copy->runs = runs;
    return copy;
}

void SvgRoot::installInitialStyle() {
    const auto graph = getSceneGraph();
    if (!graph) return;
    Style style = Style::DEFAULT_STYLE();
    style.setStrokePattern(nullptr);
    graph->setStyle(getGraphicElement(), style);
}

void SvgRoot::set(const std::string& value, const Viewbox_tag&) { parseViewBox(value, viewBox); }

// The reference of 0 keeps solve away from the missing context: "2in" gives 180, "50%" gives 0.
void SvgRoot::set(const units::Unit& value, const Height_tag&) { bounds.height = value.solve(nullptr, 0.0); }

void SvgRoot::set(const units::Unit& value, const Width_tag&) { bounds.width = value.solve(nullptr, 0.0); }

void SvgRoot::subObjectCreated(const std::shared_ptr<SvgObject>& object, const std::string& tagName) {
    if (!object) return;
    object->setTagName(tagName);
    const std::string idName = object->getIdName();
    // emplace does not overwrite, so with duplicate ids the first object stays registered. The
    // registry holds weak pointers; the objects list is what keeps the objects alive.
    if (!idName.empty()) idMap.emplace(idName, object);
    if (object.get() != this) objects.push_back(object);
}

void SvgRoot::postBuild() {
    // A copy of the list: an init may announce objects of its own (a use copying its target).
    const auto announced = objects;
    for (const auto& object : announced) object->init();
    // Set only after the last init, so requests made during an init wait until every object of the
    // list has been initialised. Objects announced meanwhile are kept, but this loop does not init
    // them.
    built = true;
    resolveRequests();
}

bool SvgRoot::takeTilePixels(std::uint64_t count) {
    // Compared with what is left rather than by adding first, so a huge count cannot overflow. A
    // refused tile takes nothing, and a smaller one may still fit later.
    if (count <= remainingTilePixels()) {
        tilePixels += count;
        return true;
    }
    if (!tilesReported)
        std::cerr << "svg: the document's pattern tiles would pass " << tilePixelBudget
                  << " pixels: a pattern paints nothing\n";
    tilesReported = true;
    return false;
}

std::string SvgRoot::takeText(const std::string& text) {
    // The used count never passes the budget, so the subtraction cannot wrap. With 65535 of 65536
    // bytes used, a two-byte character gets length 1; the byte there is a continuation byte, so
    // the loop below steps back to 0 and the character is left out whole.
    std::size_t length = std::min(text.size(), textBudget - textUsed);
    if (length < text.size()) {
        // Never half a UTF-8 character: back to the start of the one that does not fit.
        while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) --length;
        if (!textReported)
            std::cerr << "svg: the document's texts pass " << textBudget << " bytes: the rest is not shown\n";
        textReported = true;
    }
    textUsed += length;
    return text.substr(0, length);
}

void SvgRoot::requestElementById(const std::string& idName, Callback callback) {
    requests.emplace_back(idName, std::move(callback));
    if (built) resolveRequests();
}

void SvgRoot::resolveRequests() {
    // A callback that queues a request of its own has it answered by the loop already running.
    if (resolving) return;
    resolving = true;
    ++runs;
    // Clears the flag even when a callback throws; left set, it would make every later call return
    // at once.
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{resolving};
    while (!requests.empty()) {
        // Taken out of the queue before the call, since the callback may append requests. Those
        // are answered in this same loop and count as the same run.
        auto [idName, callback] = std::move(requests.front());
        requests.pop_front();
        const auto it = idMap.find(idName);
        if (it == idMap.end() || !callback) continue;
        // The pointer is empty when the registered object no longer exists, so callbacks must
        // allow for that.
        callback(it->second.lock());
    }
}

}  // namespace tarsel::glint::svg
