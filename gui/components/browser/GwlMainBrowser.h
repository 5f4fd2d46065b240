// The browser window with its two buttons, "add to scene" (disabled until the controller enables
// it for a selected leaf) and "close", in that order above the status bar; and the two details
// windows of a processor node and of a connection, which are the same window under class names of
// their own. Made by `create`, not yet open. GUI thread only.
#pragma once

#include <memory>

#include "gui/components/browser/GwlColumnBrowser.h"
#include "tarsel/glint/components/Button.h"

namespace gwl::gui::components {

class GwlMainBrowser : public GwlColumnBrowser {
public:
    static constexpr const char* ADD_BUTTON_TEXT = "add to scene";
    static constexpr const char* CLOSE_BUTTON_TEXT = "close";

    /// The window on `parent` (may be empty), built and initialised.
    static std::shared_ptr<GwlMainBrowser> create(const std::shared_ptr<tarsel::glint::components::Window>& parent);
    ~GwlMainBrowser() override;

    std::shared_ptr<tarsel::glint::components::ui::AComponentUI> createUI(
        std::shared_ptr<tarsel::glint::components::ui::ALookAndFeel> lookAndFeel) override;
    /// The window's content, then the buttons, then their listeners.
    void postConstructor() override;
    /// "add to scene" (disabled), then "close", appended to the button panel.
    void createButtons() override;
    /// "add to scene" runs `onAddButton`, "close" `closeBrowser`, for as long as the window lives.
    void connectButtons() override;

    virtual void closeBrowser();
    /// Does nothing: the controller connects its own handler to the add button.
    virtual void onAddButton();
    virtual std::shared_ptr<tarsel::glint::components::Button> getAddButton() const;
    virtual std::shared_ptr<tarsel::glint::components::Button> getCloseButton() const;

protected:
    friend class tarsel::glint::components::AComponent;
    explicit GwlMainBrowser(const std::shared_ptr<tarsel::glint::components::Window>& parent);

    /// Constructs a window of class W, runs its construction steps and initialises the window.
    template <class W>
    static std::shared_ptr<W> createWindow(const std::shared_ptr<tarsel::glint::components::Window>& parent) {
        std::shared_ptr<W> window = AComponent::create<W>(parent);
        window->initWindow();
        return window;
    }

private:
    std::shared_ptr<tarsel::glint::components::Button> addButton;
    std::shared_ptr<tarsel::glint::components::Button> closeButton;
};

/// The details window of a processor node.
class GwlProcessorBrowser : public GwlMainBrowser {
public:
    static std::shared_ptr<GwlProcessorBrowser> create(
        const std::shared_ptr<tarsel::glint::components::Window>& parent);
    ~GwlProcessorBrowser() override;
    std::shared_ptr<tarsel::glint::components::ui::AComponentUI> createUI(
        std::shared_ptr<tarsel::glint::components::ui::ALookAndFeel> lookAndFeel) override;
    void postConstructor() override;

protected:
    friend class tarsel::glint::components::AComponent;
    explicit GwlProcessorBrowser(const std::shared_ptr<tarsel::glint::components::Window>& parent);
};

/// The details window of a connection.
class GwlConnectionBrowser : public GwlMainBrowser {
public:
    static std::shared_ptr<GwlConnectionBrowser> create(
        const std::shared_ptr<tarsel::glint::components::Window>& parent);
    ~GwlConnectionBrowser() override;
    std::shared_ptr<tarsel::glint::components::ui::AComponentUI> createUI(
        std::shared_ptr<tarsel::glint::components::ui::ALookAndFeel> lookAndFeel) override;
    void postConstructor() override;

protected:
    friend class tarsel::glint::components::AComponent;
    explicit GwlConnectionBrowser(const std::shared_ptr<tarsel::glint::components::Window>& parent);
};

}  // namespace gwl::gui::components
