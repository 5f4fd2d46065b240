/*
 * Assembles the browser window in postConstructor and passes the rest on to a controller and the
 * status bar. The controller is stored first and connects itself to the window; init later hands
 * it the view to show. The status bar and the columns exist only once postConstructor has run, so
 * the message methods, which use the status bar unchecked, must not be called earlier.
 */
#include "gui/components/browser/GwlColumnBrowser.h"

#include "gui/components/GwlStatusBar.h"
#include "gui/components/ui/GwlLookAndFeel.h"
#include "tarsel/glint/components/BorderLayout.h"
#include "tarsel/glint/components/RootPane.h"
#include "tarsel/glint/components/ui/ALookAndFeel.h"
#include "tarsel/glint/components/ui/UIManager.h"

namespace gwl::gui::components {

using tarsel::glint::components::BorderLayout;
using tarsel::glint::components::ComponentRef;
using tarsel::glint::components::Panel;

GwlColumnBrowser::GwlColumnBrowser(const std::shared_ptr<tarsel::glint::components::Window>& parent)
    : FramedWindow(parent) {}

GwlColumnBrowser::~GwlColumnBrowser() = default;

std::shared_ptr<tarsel::glint::components::ui::AComponentUI> GwlColumnBrowser::createUI(
    std::shared_ptr<tarsel::glint::components::ui::ALookAndFeel> lookAndFeel) {
    // The class is named here, not taken from the object, so a subclass that wants its own
    // registered delegate has to override this method, as GwlMainBrowser does.
    return lookAndFeel ? lookAndFeel->getUI<GwlColumnBrowser>() : nullptr;
}

void GwlColumnBrowser::postConstructor() {
    FramedWindow::postConstructor();
    // Every browser window carries its own look and feel: the columns get the browser's list
    // delegate and the column browser its styles.
    tarsel::glint::components::ui::UIManager::getInstance().installLookAndFeel(getRootPane(),
                                                                               ui::GwlLookAndFeel::create());
    std::shared_ptr<tarsel::glint::components::AContainer> content = getContentPane();

    columnBrowser = BrowserComponent::create();
    content->addImpl(ComponentRef(columnBrowser), -1, nullptr);

    std::shared_ptr<Panel> bottomPanel = Panel::create();
    buttonPanel = Panel::create();
    bottomPanel->setLayout(BorderLayout::create());

    statusBar = GwlStatusBar::create();
    statusBar->setBorder(nullptr);

    // The status bar takes the bottom edge of this inner panel and the buttons the space above it;
    // the whole panel then goes to the bottom edge of the window's content.
    bottomPanel->addImpl(ComponentRef(statusBar), -1, BorderLayout::constraint(BorderLayout::SOUTH));
    bottomPanel->addImpl(ComponentRef(buttonPanel), -1, nullptr);
    content->addImpl(ComponentRef(bottomPanel), -1, BorderLayout::constraint(BorderLayout::SOUTH));
}

// postConstructor of this class calls neither button method; a subclass calls them after the
// base's construction, when the button panel exists.
void GwlColumnBrowser::connectButtons() {}

void GwlColumnBrowser::createButtons() {}

void GwlColumnBrowser::setController(const std::shared_ptr<IGwlColumnBrowserCtrl>& newController) {
    // Stored before connecting, so getController already returns the new controller while connect
    // runs, and it stays stored if connect throws. An empty pointer just clears the field.
    controller = newController;
    if (controller) controller->connect(browserPtr());
}

std::shared_ptr<IGwlColumnBrowserCtrl> GwlColumnBrowser::getController() const { return controller; }

void GwlColumnBrowser::init(const std::shared_ptr<GwlCircuidView>& view) {
    if (!controller) return;
    controller->init(view, browserPtr());
}

void GwlColumnBrowser::showHint(const std::string& text) { statusBar->setMessage(text, "hint"); }

void GwlColumnBrowser::showMessage(const std::string& text) { statusBar->setMessage(text, "default"); }

void GwlColumnBrowser::showWarning(const std::string& text) { statusBar->setMessage(text, "warning"); }

}  // namespace gwl::gui::components
