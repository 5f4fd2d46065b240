/*
 * The constructor leans on the declaration order of the members: the UI defaults are reset before
 * the screen, skins, look and feel and view exist. Only then does the body make the window, fill
 * it and show it.
 */
#include "gui/testing/LookedCircuit.h"

#include "tarsel/glint/components/AContainer.h"
#include "tarsel/glint/components/RootPane.h"
#include "tarsel/glint/components/ui/UIManager.h"
#include "tarsel/glint/components/windowImpl/AWindowImpl.h"

namespace gwl::gui::testkit {

using tarsel::glint::components::ui::UIManager;

// Runs as the first member's constructor, ahead of the others.
LookedCircuit::Emptied::Emptied() { UIManager::reset(); }

LookedCircuit::LookedCircuit(SkinRig::Skins which, const tarsel::glint::Rectangle& windowBounds)
    : skins(which), lookAndFeel(components::ui::GwlLookAndFeel::create()), view(skins.view.makeView()) {
    window = screen.makeWindow(windowBounds);
    view->setBounds(tarsel::glint::Rectangle(0, 0, 800, 600));
    window->getContentPane()->add(view);
    UIManager::getInstance().installLookAndFeel(window->getRootPane(), lookAndFeel);
    screen.show();
}

LookedCircuit::~LookedCircuit() = default;

void* LookedCircuit::handle() const { return window->getWindowImpl()->getNativeHandle(); }

}  // namespace gwl::gui::testkit
