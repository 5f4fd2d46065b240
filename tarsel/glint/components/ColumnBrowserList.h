// The list of one column of a column browser: the list template over the browser's entries,
// drawn by the delegate that the look and feel registers for exactly this class.
#pragma once

#include <memory>

#include "tarsel/glint/components/AList.h"
#include "tarsel/glint/components/ui/ALookAndFeel.h"

namespace tarsel::glint::components {

template <class T, template <class> class CellRenderer, template <class> class ListModel, class SelectionModel>
class ColumnBrowserList : public AList<T, CellRenderer, ListModel, SelectionModel> {
public:
    /// A list with a new renderer of its renderer type.
    static std::shared_ptr<ColumnBrowserList> create() { return AComponent::create<ColumnBrowserList>(); }

    std::shared_ptr<ui::AComponentUI> createUI(std::shared_ptr<ui::ALookAndFeel> lookAndFeel) override {
        return lookAndFeel ? lookAndFeel->getUI<ColumnBrowserList>() : nullptr;
    }
    ~ColumnBrowserList() override = default;

protected:
    friend class AComponent;
    ColumnBrowserList() = default;
};

}  // namespace tarsel::glint::components
