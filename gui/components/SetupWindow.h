// The window in which the user edits the plug-in's settings: the plug-in folders that scans walk,
// fast scan, the size of the editor window and the look and feel; it also starts scans, shown in
// the scanning dialog. Everything is read and written through the setup controller that the
// opener hands over (`setCtrl`): folder changes go into the settings at once, the size buttons
// resize the editor at once, fast scan and the style wait for "OK" or "rescan", which store them
// with the editor's size and save the settings; "Cancel" sets the editor back to the stored size.
//
// GUI thread only.
#pragma once

#include <array>
#include <memory>
#include <string>

#include "gui/components/ResizeBtnHandler.h"
#include "gui/components/SetupCtrl.h"
#include "tarsel/glint/components/List.h"
#include "tarsel/glint/components/Window.h"

namespace tarsel::glint::components {
class Button;
class CheckBox;
class Label;
class Panel;
class ScrollPane;
class SvgComponent;
}  // namespace tarsel::glint::components

namespace gwl::gui::components {

class SetupWindow : public tarsel::glint::components::FramedWindow {
public:
    using ResizeBtnHandler = components::ResizeBtnHandler;
    using ResizeDirection = ResizeBtnHandler::ResizeDirection;
    using NameList = tarsel::glint::components::List<std::string>;
    using ComponentPtr = std::shared_ptr<tarsel::glint::components::AComponent>;

    static constexpr double WIDTH = 623;
    static constexpr double HEIGHT = 462;
    /// The folder list's size when the window has room for it.
    static constexpr double FOLDER_LIST_WIDTH = 450;
    static constexpr double FOLDER_LIST_HEIGHT = 300;

    /// The window on `parent` (it closes with it), built and initialised, not open.
    static std::shared_ptr<SetupWindow> create(const std::shared_ptr<tarsel::glint::components::Window>& parent);
    ~SetupWindow() override;

    /// The look and feel, the colours and font of "SetupWindow.style", the main panel over the
    /// button panel, 623 × 462, not resizable.
    void postConstructor() override;

    virtual ComponentPtr createMainPanel();
    virtual ComponentPtr createFolderPanel();
    virtual ComponentPtr createFolderButtons();
    virtual ComponentPtr createButtonPanel();
    virtual std::shared_ptr<NameList> createFolderList();
    virtual std::shared_ptr<tarsel::glint::components::ScrollPane> createFolderListPane();

    /// Stores the controller, sets the title "Gridwell-<version> Setup" and loads the settings.
    void setCtrl(std::shared_ptr<SetupCtrl> ctrl);
    /// The folders into the list and the "Fastscan" box from the settings.
    void load();
    /// Fast scan, the editor's size and the selected style into the settings, then saves them.
    /// What the settings throw passes.
    void applySettings();
    /// Opens the process's scanning dialog (when none is open) on `parent` and starts a scan in
    /// it; "rescan" is disabled until that dialog closes.
    void openScanningDialog(const std::shared_ptr<tarsel::glint::components::Window>& parent);

    void onOk();
    void onCancel();
    void onRescan();
    void onAddFolder();
    void onChangeFolder();
    void onRemoveFolder();
    /// Shows the preview of the selected style.
    void onStyleSelected();
    /// Loads "<folder>/preview.svg" (the current style's folder for ""); a preview that cannot be
    /// loaded leaves the one shown, without a message.
    void showStylePreview(const std::string& styleFolder);
    /// Asks for the editor size stored in the settings.
    void restoreEditorSize();

    std::shared_ptr<SetupCtrl> getController() const { return controller; }
    std::shared_ptr<ResizeBtnHandler> getResizeHandler() const { return resizeHandler; }
    std::shared_ptr<NameList> getFolderList() const { return folderList; }
    std::shared_ptr<NameList> getStyleList() const { return styleList; }
    std::shared_ptr<tarsel::glint::components::CheckBox> getFastScanBox() const { return fastScanBox; }
    std::shared_ptr<tarsel::glint::components::Button> getRescanButton() const { return rescanButton; }
    std::shared_ptr<tarsel::glint::components::Button> getOkButton() const { return okButton; }
    /// What the window says when no folder chooser can be shown ("" while it can).
    std::string getNoChooserText() const;
    std::shared_ptr<tarsel::glint::components::Button> getCancelButton() const { return cancelButton; }
    /// "add directory", "change directory", "remove directory".
    std::shared_ptr<tarsel::glint::components::Button> getFolderButton(int index) const;
    /// Width -, width +, height -, height +.
    std::shared_ptr<tarsel::glint::components::Button> getSizeButton(int index) const;
    std::shared_ptr<tarsel::glint::components::SvgComponent> getPreview() const;

protected:
    friend class tarsel::glint::components::AComponent;
    explicit SetupWindow(const std::shared_ptr<tarsel::glint::components::Window>& parent);

private:
    static constexpr double MAIN_GAP = 5;  // the gaps of the main panel's flow
    static constexpr double MIN_FOLDER_LIST_WIDTH = 150;
    static constexpr double MIN_FOLDER_LIST_HEIGHT = 100;

    ComponentPtr createSettingsPanel();
    ComponentPtr createWindowSizePanel();
    ComponentPtr createLookAndFeelPanel();
    /// Shrinks the folder list until the main panel's flow fits `room`: the folder panel beside
    /// its buttons, the settings panel below them. The toolkit's borders take 15 on every side,
    /// so at the window's fixed size the list at its full size would wrap the buttons below it
    /// and push the size buttons, "Fastscan" and the styles out of the window.
    void fitFolderListPane(const tarsel::glint::Dimension& room);
    /// A button with the text whose action runs `handler` on this window for as long as it lives.
    std::shared_ptr<tarsel::glint::components::Button> makeButton(const std::string& text,
                                                                  void (SetupWindow::*handler)());
    /// Runs applySettings; a failure shows "saving setting failed: ..." and gives false.
    bool applyOrTell();
    std::weak_ptr<SetupWindow> weakSelf();

    std::shared_ptr<ResizeBtnHandler> resizeHandler;
    std::shared_ptr<SetupCtrl> controller;
    std::shared_ptr<tarsel::glint::components::ScrollPane> folderView;
    std::shared_ptr<tarsel::glint::components::Panel> folderButtonsPanel;
    std::shared_ptr<tarsel::glint::components::Panel> buttonPanel;
    /// Shown beside OK and Cancel once a folder was to be chosen without a chooser.
    std::shared_ptr<tarsel::glint::components::Label> noChooserNote;
    /// False, after saying how folders are added by hand, when no chooser can be shown.
    bool chooserAvailable();
    std::shared_ptr<tarsel::glint::components::Panel> previewPanel;
    ComponentPtr settingsPanel;
    std::shared_ptr<tarsel::glint::components::Button> rescanButton;
    std::shared_ptr<NameList> folderList;
    std::shared_ptr<NameList> styleList;
    std::shared_ptr<tarsel::glint::components::ScrollPane> folderListPane;
    std::shared_ptr<tarsel::glint::components::ScrollPane> styleListPane;
    std::shared_ptr<tarsel::glint::components::CheckBox> fastScanBox;
    std::shared_ptr<tarsel::glint::components::Button> okButton;
    std::shared_ptr<tarsel::glint::components::Button> cancelButton;
    std::array<std::shared_ptr<tarsel::glint::components::Button>, 3> folderButtons;
    std::array<std::shared_ptr<tarsel::glint::components::Button>, 4> sizeButtons;
    std::string stylesFolder;  // the settings' styles folder when the list was filled
};

}  // namespace gwl::gui::components
