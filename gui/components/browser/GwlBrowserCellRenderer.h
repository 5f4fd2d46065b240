// The cell renderer of the browser's columns: a parameter label configured for one row at a time
// (selection colours or the list's own, the entry's name or its object's current name, the kind's
// image, the list's enabled state and font, no value bar) and then painted by the list's delegate;
// a parameter row's hook adds its value text and bar last. One renderer serves every row of a
// list, so it holds the state of the row prepared last. Configuring it never invalidates a layout
// or asks for a repaint. GUI thread only.
#pragma once

#include <memory>

#include "gui/components/GwlParameterLabel.h"
#include "gui/components/browser/BrowserNodeData.h"
#include "tarsel/glint/components/ListConstants.h"

namespace gwl::gui::components {

/// `Entry` is the column browser's entry: its `value` is a BrowserNodeData.
template <class Entry>
class GwlBrowserCellRenderer : public GwlParameterLabel {
public:
    static std::shared_ptr<GwlBrowserCellRenderer> create() {
        return tarsel::glint::components::AComponent::create<GwlBrowserCellRenderer>();
    }
    ~GwlBrowserCellRenderer() override = default;

    /// The renderer itself, prepared for the row of `entry`. The row index and the focus flag are
    /// not used.
    std::shared_ptr<tarsel::glint::components::AComponent> getListCellRendererComponent(
        const std::shared_ptr<tarsel::glint::components::AComponent>& list, const Entry& entry, int index,
        bool isSelected, bool cellHasFocus) {
        (void)index;
        (void)cellHasFocus;
        const BrowserNodeData& data = entry.value;
        if (list) {
            if (isSelected) {
                auto* colours = dynamic_cast<tarsel::glint::components::IListColours*>(list.get());
                setBackground(colours ? colours->getSelectionBackground() : nullptr);
                setForeground(colours ? colours->getSelectionForeground() : nullptr);
            } else {
                setBackground(list->getBackground());
                setForeground(list->getForeground());
            }
        }
        if (std::shared_ptr<tarsel::glint::components::AComponent> object = data.object.lock())
            setText(object->getName());
        else
            setText(data.name);
        // A kind without an image keeps the icon of the row before: every kind the browser uses
        // has one.
        if (auto image = getEntryImage(data.kind)) setIcon(image);
        if (list) {
            setEnabled(list->isEnabled());
            setFont(list->getFont());
        }
        setValue(0);
        std::shared_ptr<tarsel::glint::components::AComponent> me = getPtr();
        if (data.prepareCell) data.prepareCell(me);
        return me;
    }
    /// The name under which the lists ask for a cell.
    std::shared_ptr<tarsel::glint::components::AComponent> getCellComponent(
        const std::shared_ptr<tarsel::glint::components::AComponent>& list, const Entry& entry, int index,
        bool isSelected, bool cellHasFocus) {
        return getListCellRendererComponent(list, entry, index, isSelected, cellHasFocus);
    }

    // Preparing a row must not disturb the list: the renderer is painted, never laid out.
    void invalidate() override {}
    void redraw(const tarsel::glint::Rectangle&) override {}
    void redraw() override {}
    void revalidate() override {}
    void validate() override {}

protected:
    friend class tarsel::glint::components::AComponent;
    // A row too narrow for its text shows it cut, ending in "…" (the list's tooltip has it whole).
    GwlBrowserCellRenderer() { setShortenedToFit(true); }
};

}  // namespace gwl::gui::components
