// The delegates of menu entries. An item is a flat bar ("aliceblue"; "lightblue" under the pointer,
// "slategrey" under the pointer and pressed) with its text 10 units from the left; a menu adds a
// grey ">" at the right. Entering an entry makes the path down to it the menu selection manager's
// selected path; a menu then opens its submenu after its delay (at once for 0).
//
// A completed left click on an enabled item calls the action with 0, sends one ActionEvent with the
// item's window disabled meanwhile, then clears the selected path, which closes every open popup.
// The window is enabled again and the path cleared also when the action or a listener throws; the
// exception goes on to the caller. A disabled item ignores clicks. A click on a menu only acts.
// Instantiated for DefaultButtonModell (in the .cpp).
#pragma once

#include <memory>

#include "tarsel/com/events/ChangedEvent.h"
#include "tarsel/glint/components/DefaultButtonModell.h"
#include "tarsel/glint/components/IMenuElement.h"
#include "tarsel/glint/components/events/MouseEvent.h"
#include "tarsel/glint/components/ui/IButtonUI.h"

namespace tarsel::glint::components::ui::basic {

template <class M>
class BasicMenuItemUI : public IButtonUI {
public:
    static std::shared_ptr<BasicMenuItemUI> create() { return std::make_shared<BasicMenuItemUI>(); }

    ~BasicMenuItemUI() override;
    /// (text width + 35, text height + 15), measured afresh each time.
    Dimension getPreferredSize(std::shared_ptr<AComponent> component) override;
    /// Connects the item's mouse handling and its redraw on model changes (replacing an earlier set).
    void installUI(std::shared_ptr<AComponent> component) override;
    void paint(std::shared_ptr<IDrawContext> context, std::shared_ptr<AComponent> component) override;

    /// The path for an entered entry: the selected path up to the entry's parent element,
    /// followed by the entry; the entry alone when no element shows its parent; empty when
    /// nothing is selected.
    static IMenuElement::Path buildMenuPath(const std::shared_ptr<AComponent>& entry);

protected:
    static void handleItemMouse(void*, const events::MouseEvent& event);
    static void redrawItem(void* model, const tarsel::com::events::ChangedEvent<M>& event);
    /// The bar and the text; the translation to the text's origin is left in force.
    static void paintEntry(const std::shared_ptr<IDrawContext>& context, const std::shared_ptr<AComponent>& component);
};

template <class M>
class BasicMenuUI : public BasicMenuItemUI<M> {
public:
    static std::shared_ptr<BasicMenuUI> create() { return std::make_shared<BasicMenuUI>(); }

    ~BasicMenuUI() override;
    /// Connects the menu's mouse handling and redraw, and puts the four popup offsets into the UI
    /// manager (as integers), replacing what is there.
    void installUI(std::shared_ptr<AComponent> component) override;
    void paint(std::shared_ptr<IDrawContext> context, std::shared_ptr<AComponent> component) override;

    /// Opens the menu's submenu now (delay 0) or after its delay, if the path then still ends
    /// with the menu.
    static void scheduleSubmenu(const std::shared_ptr<AComponent>& menu);

private:
    static void handleMenuMouse(void*, const events::MouseEvent& event);
};

extern template class BasicMenuItemUI<DefaultButtonModell>;
extern template class BasicMenuUI<DefaultButtonModell>;

}  // namespace tarsel::glint::components::ui::basic
