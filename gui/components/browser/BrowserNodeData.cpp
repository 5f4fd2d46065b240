/*
 * Builds browser entries and finds the images their rows show. The constructors given a kind end
 * in one that derives the folder flag from it; the name-only ones end in another, where the kind
 * keeps its default. Images are looked up by kind through the toolkit's resource manager, and a
 * missing manager or a throwing lookup yields an empty pointer.
 */
#include "gui/components/browser/BrowserNodeData.h"

#include <utility>

#include "tarsel/glint/IResourceManager.h"
#include "tarsel/glint/components/windowImpl/WindowToolkit.h"

namespace gwl::gui::components {

BrowserNodeData::BrowserNodeData() : BrowserNodeData(std::string()) {}

BrowserNodeData::BrowserNodeData(std::string name) : name(std::move(name)) { hasChildren = computeHasChildren(); }

// A null name becomes the empty name, since building a std::string from null is undefined.
BrowserNodeData::BrowserNodeData(const char* name) : BrowserNodeData(std::string(name ? name : "")) {}

BrowserNodeData::BrowserNodeData(std::string name, bool isFolder, Action action)
    : BrowserNodeData(std::move(name), std::string(isFolder ? FOLDER : DEFAULT), std::move(action)) {}

BrowserNodeData::BrowserNodeData(std::string name, std::string kind, Action action)
    : name(std::move(name)), action(std::move(action)), kind(std::move(kind)) {
    // The member function reads the field; in this body plain `kind` would be the moved-from
    // parameter.
    hasChildren = computeHasChildren();
}

BrowserNodeData::BrowserNodeData(std::string name, const char* kind, Action action)
    : BrowserNodeData(std::move(name), std::string(kind ? kind : DEFAULT), std::move(action)) {}

bool BrowserNodeData::computeHasChildren() const {
    // `kind` is a std::string, so these comparisons go by text, not by pointer.
    return kind == FOLDER || kind == HISTORY_FOLDER || kind == ADD_CONTENT;
}

tarsel::com::ArbitraryPtr BrowserNodeData::runAction() const {
    // Calling an empty std::function would throw std::bad_function_call.
    if (!action) return nullptr;
    return action();
}

bool BrowserNodeData::operator==(const BrowserNodeData& other) const {
    if (name != other.name) return false;
    if (kind != other.kind) return false;
    // The actions cannot be compared by value: an entry's action is the same only as itself.
    if (this != &other) return false;
    return objectId == other.objectId;
}

std::ostream& operator<<(std::ostream& out, const BrowserNodeData& entry) { return out << entry.name; }

std::shared_ptr<tarsel::glint::ISurface> getEntryImage(const std::string& kind) {
    tarsel::glint::IResourceManager* manager = tarsel::glint::components::getResourceManager();
    if (!manager) return nullptr;
    try {
        // Kind "folder" asks for "GwlBrowser.folder.image".
        return manager->getImage("GwlBrowser." + kind + ".image");
    } catch (...) {
        // A manager that cannot read the image leaves the row without one.
        return nullptr;
    }
}

}  // namespace gwl::gui::components
