// The list of the program: AList over DefaultListCellRenderer, DefaultListModel and
// DefaultListSelectionModel, drawn by the delegate the look and feel registers for exactly this
// class (the basic one for List<std::string>).
#pragma once

#include <memory>
#include <string>

#include "tarsel/glint/components/AList.h"
#include "tarsel/glint/components/DefaultListCellRenderer.h"
#include "tarsel/glint/components/DefaultListModel.h"
#include "tarsel/glint/components/DefaultListSelectionModel.h"
#include "tarsel/glint/components/ui/ALookAndFeel.h"

namespace tarsel::glint::components {

template <class T>
class List : public AList<T, DefaultListCellRenderer, DefaultListModel, DefaultListSelectionModel> {
public:
    /// A list with its default renderer (and so its measured fixed cell size).
    static std::shared_ptr<List> create() { return AComponent::create<List>(); }

    std::shared_ptr<ui::AComponentUI> createUI(std::shared_ptr<ui::ALookAndFeel> lookAndFeel) override {
        return lookAndFeel ? lookAndFeel->getUI<List>() : nullptr;
    }
    ~List() override = default;

protected:
    friend class AComponent;
    List() { this->setName("List"); }
};

}  // namespace tarsel::glint::components
