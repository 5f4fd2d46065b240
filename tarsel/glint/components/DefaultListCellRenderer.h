// The default cell renderer of lists: a label configured for one cell at a time (the selection
// colours for a selected cell, the list's own otherwise; the element's text; the list's enabled
// state and font) and then painted by the list's delegate; a text too wide for its cell ends in "…". Configuring it never invalidates a
// layout or asks for a repaint: its own redraw, revalidate, invalidate and validate do nothing.
#pragma once

#include <memory>
#include <sstream>
#include <string>
#include <type_traits>

#include "tarsel/glint/components/Label.h"
#include "tarsel/glint/components/ListConstants.h"

namespace tarsel::glint::components {

template <class T>
class DefaultListCellRenderer : public Label {
public:
    static std::shared_ptr<DefaultListCellRenderer> create() { return AComponent::create<DefaultListCellRenderer>(); }

    /// The renderer itself, configured for the cell of `value`.
    virtual std::shared_ptr<AComponent> getCellComponent(const std::shared_ptr<AComponent>& list, const T& value,
                                                         int index, bool isSelected, bool cellHasFocus) {
        (void)index;
        (void)cellHasFocus;
        if (list) {
            takeListColours(*list, isSelected);
            setEnabled(list->isEnabled());
            setFont(list->getFont());
        }
        setText(textOf(value));
        return AComponent::getPtr();
    }
    /// Another name of getCellComponent.
    std::shared_ptr<AComponent> getListCellRendererComponent(const std::shared_ptr<AComponent>& list, const T& value,
                                                             int index, bool isSelected, bool cellHasFocus) {
        return getCellComponent(list, value, index, isSelected, cellHasFocus);
    }

    /// What a plain component does: the renderer has no children to pass it to.
    void installLookAndFeel(std::shared_ptr<ui::ALookAndFeel> lookAndFeel) override {
        AComponent::installLookAndFeel(std::move(lookAndFeel));
    }
    ~DefaultListCellRenderer() override = default;
    void invalidate() override {}
    void redraw(const Rectangle&) override {}
    void redraw() override {}
    void revalidate() override {}
    void validate() override {}
    virtual std::shared_ptr<AComponent> getComponentFor(std::shared_ptr<AComponent>) { return nullptr; }

protected:
    /// The list's selection colours for a selected cell, its own colours otherwise.
    void takeListColours(AComponent& list, bool isSelected) {
        if (isSelected) {
            auto* colours = dynamic_cast<IListColours*>(&list);
            setBackground(colours ? colours->getSelectionBackground() : nullptr);
            setForeground(colours ? colours->getSelectionForeground() : nullptr);
        } else {
            setBackground(list.getBackground());
            setForeground(list.getForeground());
        }
    }

    friend class AComponent;
    DefaultListCellRenderer() {
        setName("DefaultListCellRenderer");
        setOpaque(true);
        // A cell never shows part of a text without saying so.
        setShortenedToFit(true);
    }

    /// A value's text: itself when it converts to a string, else what it streams.
    template <class V>
    static std::string textOf(const V& value) {
        if constexpr (std::is_convertible_v<const V&, std::string>) {
            return std::string(value);
        } else {
            std::ostringstream out;
            out << value;
            return out.str();
        }
    }
};

}  // namespace tarsel::glint::components
