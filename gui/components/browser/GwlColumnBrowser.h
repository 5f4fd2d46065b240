// The browser window: a framed window with its own look and feel, holding a column browser over a
// tree of BrowserNodeData entries, a row of buttons beneath it and a status bar at the bottom. It
// knows nothing of what it shows: a controller (IGwlColumnBrowserCtrl) fills the tree, follows the
// selection and acts on the buttons. This class makes no buttons; GwlMainBrowser adds them.
//
// GUI thread only; the window adds no lock of its own.
#pragma once

#include <memory>
#include <string>

#include "gui/components/browser/BrowserComponent.h"
#include "gui/components/browser/IGwlColumnBrowserCtrl.h"
#include "tarsel/glint/components/Panel.h"
#include "tarsel/glint/components/Window.h"

namespace gwl::gui::components {

class GwlStatusBar;

class GwlColumnBrowser : public tarsel::glint::components::FramedWindow {
public:
    ~GwlColumnBrowser() override;

    /// The delegate registered for exactly this class.
    std::shared_ptr<tarsel::glint::components::ui::AComponentUI> createUI(
        std::shared_ptr<tarsel::glint::components::ui::ALookAndFeel> lookAndFeel) override;
    /// The plug-in's look and feel for this window, then the column browser in the centre and,
    /// beneath it, the button panel over the status bar.
    void postConstructor() override;

    /// Nothing here: windows with buttons make and connect them.
    virtual void connectButtons();
    virtual void createButtons();
    /// Stores the controller (the previous one is released) and, when there is one, lets it
    /// connect itself to this window at once. What its `connect` throws reaches the caller.
    virtual void setController(const std::shared_ptr<IGwlColumnBrowserCtrl>& newController);
    virtual std::shared_ptr<IGwlColumnBrowserCtrl> getController() const;
    /// Lets the controller fill the tree for `view`; nothing without a controller.
    virtual void init(const std::shared_ptr<GwlCircuidView>& view);

    std::shared_ptr<BrowserComponent> getBrowserComponent() const { return columnBrowser; }
    std::shared_ptr<GwlStatusBar> getStatusBar() const { return statusBar; }
    std::shared_ptr<tarsel::glint::components::Panel> getButtonPanel() const { return buttonPanel; }
    /// The status bar's message with the kind "hint", "default" or "warning".
    void showHint(const std::string& text);
    void showMessage(const std::string& text);
    void showWarning(const std::string& text);

protected:
    friend class tarsel::glint::components::AComponent;
    explicit GwlColumnBrowser(const std::shared_ptr<tarsel::glint::components::Window>& parent);

    std::shared_ptr<GwlColumnBrowser> browserPtr() const {
        return std::static_pointer_cast<GwlColumnBrowser>(AComponent::getPtr());
    }

private:
    // Released in the reverse order: the column browser, the button panel, the status bar, the
    // controller.
    std::shared_ptr<IGwlColumnBrowserCtrl> controller;
    std::shared_ptr<GwlStatusBar> statusBar;
    std::shared_ptr<tarsel::glint::components::Panel> buttonPanel;
    std::shared_ptr<BrowserComponent> columnBrowser;
};

}  // namespace gwl::gui::components
