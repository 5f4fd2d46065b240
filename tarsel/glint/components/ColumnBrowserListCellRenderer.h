// The cell renderer of a column browser's columns: the default list renderer, except that an
// entry whose node has children shows its name in square brackets, so that folders stand apart
// from leaves. An entry that belongs to no browser (the list's prototype) changes only the
// colours; text, enabled state and font stay those of the previous cell.
#pragma once

#include <memory>
#include <string>

#include "tarsel/glint/components/DefaultListCellRenderer.h"

namespace tarsel::glint::components {

/// `Entry` is a column browser's entry: `browser` (the tree model, may be null), `value` (the
/// node's name or a value that streams as text) and `node`.
template <class Entry>
class ColumnBrowserListCellRenderer : public DefaultListCellRenderer<Entry> {
public:
    static std::shared_ptr<ColumnBrowserListCellRenderer> create() {
        return AComponent::create<ColumnBrowserListCellRenderer>();
    }

    std::shared_ptr<AComponent> getCellComponent(const std::shared_ptr<AComponent>& list, const Entry& entry, int index,
                                                 bool isSelected, bool cellHasFocus) override {
        (void)index;
        (void)cellHasFocus;
        if (list) this->takeListColours(*list, isSelected);
        if (entry.browser) {
            std::string text = this->textOf(entry.value);
            if (entry.browser->getNumChildren(entry.node) > 0) text = "[" + text + "]";
            this->setText(text);
            if (list) {
                this->setEnabled(list->isEnabled());
                this->setFont(list->getFont());
            }
        }
        return AComponent::getPtr();
    }
    ~ColumnBrowserListCellRenderer() override = default;

protected:
    friend class AComponent;
    ColumnBrowserListCellRenderer() { this->setName("ColumnBrowserListCellRenderer"); }
};

}  // namespace tarsel::glint::components
