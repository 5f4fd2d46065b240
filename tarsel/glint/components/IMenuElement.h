// What every piece of a menu offers the menu selection manager: its component, its child elements,
// the notice that it joined or left the selected path, and mouse events the manager routes to it.
// Popup menus, menus and menu items implement it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "tarsel/glint/components/events/MouseEvent.h"

namespace tarsel::glint::components {

class AComponent;
class MenuSelectionManager;

class IMenuElement {
public:
    /// A chain of elements, the outermost popup first; element i + 1 is a sub-element of element i.
    using Path = std::vector<std::shared_ptr<IMenuElement>>;

    virtual ~IMenuElement() = default;

    /// The component that shows this element.
    virtual std::shared_ptr<AComponent> getComponent() = 0;
    /// Appends the element's child elements.
    virtual void getSubElements(Path& elements) = 0;
    /// Told by the selection manager when the element joins (true) or leaves (false) the path.
    virtual void selectionChanged(bool included) = 0;
    /// A mouse event routed by the manager; `path` ends with this element.
    virtual void processMouseEvent(const events::MouseEvent& event, const Path& path,
                                   MenuSelectionManager& manager) = 0;
    virtual std::string toString() const = 0;

    /// Another name of selectionChanged.
    void menuSelectionChanged(bool included) { selectionChanged(included); }
};

}  // namespace tarsel::glint::components
