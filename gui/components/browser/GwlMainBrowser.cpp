/*
 * Adds the two buttons to the browser window and derives the two details windows from it.
 * Construction goes from the base's content to the buttons to their listeners, and each step needs
 * the one before. Clicks reach virtual methods of the window through weak pointers, so a button
 * never keeps its window alive. The details windows differ only in the class used to create them
 * and to look up their delegate.
 */
#include "gui/components/browser/GwlMainBrowser.h"

#include "tarsel/glint/components/ui/ALookAndFeel.h"

namespace gwl::gui::components {

using tarsel::glint::components::Button;
using tarsel::glint::components::ComponentRef;
using tarsel::glint::components::Window;
using tarsel::glint::components::events::ActionEvent;
using tarsel::glint::components::ui::AComponentUI;
using tarsel::glint::components::ui::ALookAndFeel;

// ---- GwlMainBrowser ----------------------------------------------------------------------------------

GwlMainBrowser::GwlMainBrowser(const std::shared_ptr<Window>& parent) : GwlColumnBrowser(parent) {}

// Resetting here lets go of the add button first; left to the language, the fields would go in
// reverse order of declaration, the close button first.
GwlMainBrowser::~GwlMainBrowser() {
    addButton.reset();
    closeButton.reset();
}

std::shared_ptr<GwlMainBrowser> GwlMainBrowser::create(const std::shared_ptr<Window>& parent) {
    return createWindow<GwlMainBrowser>(parent);
}

std::shared_ptr<AComponentUI> GwlMainBrowser::createUI(std::shared_ptr<ALookAndFeel> lookAndFeel) {
    return lookAndFeel ? lookAndFeel->getUI<GwlMainBrowser>() : nullptr;
}

void GwlMainBrowser::postConstructor() {
    // Creates the button panel that createButtons appends to, so it has to come first.
    GwlColumnBrowser::postConstructor();
    createButtons();
    connectButtons();
}

void GwlMainBrowser::createButtons() {
    addButton = Button::create();
    addButton->setText(ADD_BUTTON_TEXT);
    getButtonPanel()->addImpl(ComponentRef(addButton), -1, nullptr);
    // Disabled from the start, since nothing is selected yet.
    addButton->setEnabled(false);

    closeButton = Button::create();
    closeButton->setText(CLOSE_BUTTON_TEXT);
    getButtonPanel()->addImpl(ComponentRef(closeButton), -1, nullptr);
}

void GwlMainBrowser::connectButtons() {
    // A strong pointer in the listeners would close a cycle from window to button to listener and
    // back, and the window would never be freed. browserPtr needs an owning shared pointer, so
    // this cannot run in the constructor.
    std::weak_ptr<GwlMainBrowser> weak = std::static_pointer_cast<GwlMainBrowser>(browserPtr());
    // The getter is virtual, so an override may return no button; that one is then left
    // unconnected.
    if (std::shared_ptr<Button> add = getAddButton()) {
        add->actionEvents().addTrackedEventListener(
            [weak](void*, const ActionEvent&) {
                if (auto me = weak.lock()) me->onAddButton();
            },
            weak);
    }
    if (std::shared_ptr<Button> close = getCloseButton()) {
        close->actionEvents().addTrackedEventListener(
            [weak](void*, const ActionEvent&) {
                // The locked pointer keeps the window alive until closeBrowser returns, even if
                // closing drops the last other reference.
                if (auto me = weak.lock()) me->closeBrowser();
            },
            weak);
    }
}

void GwlMainBrowser::closeBrowser() { close(); }

// The listener calls this virtually, so a subclass can override it without connecting anything
// again.
void GwlMainBrowser::onAddButton() {}

std::shared_ptr<Button> GwlMainBrowser::getAddButton() const { return addButton; }

std::shared_ptr<Button> GwlMainBrowser::getCloseButton() const { return closeButton; }

// ---- the details windows -------------------------------------------------------------------------------

GwlProcessorBrowser::GwlProcessorBrowser(const std::shared_ptr<Window>& parent) : GwlMainBrowser(parent) {}

GwlProcessorBrowser::~GwlProcessorBrowser() = default;

std::shared_ptr<GwlProcessorBrowser> GwlProcessorBrowser::create(const std::shared_ptr<Window>& parent) {
    // Naming the class here makes the object a GwlProcessorBrowser; the inherited create would
    // build a plain GwlMainBrowser.
    return createWindow<GwlProcessorBrowser>(parent);
}

std::shared_ptr<AComponentUI> GwlProcessorBrowser::createUI(std::shared_ptr<ALookAndFeel> lookAndFeel) {
    return lookAndFeel ? lookAndFeel->getUI<GwlProcessorBrowser>() : nullptr;
}

void GwlProcessorBrowser::postConstructor() { GwlMainBrowser::postConstructor(); }

GwlConnectionBrowser::GwlConnectionBrowser(const std::shared_ptr<Window>& parent) : GwlMainBrowser(parent) {}

GwlConnectionBrowser::~GwlConnectionBrowser() = default;

std::shared_ptr<GwlConnectionBrowser> GwlConnectionBrowser::create(const std::shared_ptr<Window>& parent) {
    return createWindow<GwlConnectionBrowser>(parent);
}

std::shared_ptr<AComponentUI> GwlConnectionBrowser::createUI(std::shared_ptr<ALookAndFeel> lookAndFeel) {
    return lookAndFeel ? lookAndFeel->getUI<GwlConnectionBrowser>() : nullptr;
}

// Adds no step of its own; the buttons are made and connected by the base.
void GwlConnectionBrowser::postConstructor() { GwlMainBrowser::postConstructor(); }

}  // namespace gwl::gui::components
