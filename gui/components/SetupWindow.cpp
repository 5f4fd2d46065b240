/*
 * Builds the setup window's component tree and wires its buttons to the handlers further down.
 * Construction runs through postConstructor, whose builder methods fill the fields that later code
 * reads, so the tree exists before setCtrl hands over the controller and load fills the folder
 * list and the check box. The handlers that need a controller return early or skip that part while
 * it is null. Listeners hold weak pointers to the window, its resize handler or a button, so
 * neither the window's own buttons nor the process-wide scanning dialog keeps the window alive.
 */
#include "gui/components/SetupWindow.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <list>

#include "OS_Specific/linux/com/win_one4All.h"
#include "com/Settings.h"
#include "gui/components/ScanningDialog.h"
#include "gui/components/ui/GwlLookAndFeel.h"
#include "tarsel/com/ArbitraryType.h"
#include "tarsel/glint/components/BorderLayout.h"
#include "tarsel/glint/components/Button.h"
#include "tarsel/glint/components/CheckBox.h"
#include "tarsel/glint/components/GridLayout.h"
#include "tarsel/glint/components/Label.h"
#include "tarsel/glint/components/Panel.h"
#include "tarsel/glint/components/RootPane.h"
#include "tarsel/glint/components/ScrollPane.h"
#include "tarsel/glint/components/SolidBorder.h"
#include "tarsel/glint/components/SvgComponent.h"
#include "tarsel/glint/components/TitledBorder.h"
#include "tarsel/glint/components/ui/UIManager.h"
#include "tarsel/glint/components/windowImpl/AWindowImpl.h"
#include "tarsel/glint/components/windowImpl/WindowFlags.h"
#include "tarsel/glint/svg/graphicElements/Style.h"

namespace gwl::gui::components {

namespace {

namespace setupToolkit = tarsel::glint::components;
using setupToolkit::BorderLayout;
using setupToolkit::ComponentRef;

/// The style's name when `path` is a folder right inside `stylesFolder` with a plain name; ""
/// otherwise (deeper folders, names such as "..", other places).
std::string styleNameOf(const std::string& path, const std::string& stylesFolder) {
    // With the styles folder "/a/styles" (9 characters) and the path "/a/styles/dark", the match
    // is at 0, one more character is skipped for the separator, and the name is what follows
    // position 10: "dark".
    const std::size_t at = path.find(stylesFolder);
    // The size check rejects the styles folder itself, with or without a trailing separator, and
    // keeps substr from starting past the end, which would throw.
    if (at == std::string::npos || path.size() <= at + stylesFolder.size() + 1) return "";
    const std::string name = path.substr(at + stylesFolder.size() + 1);
    // The length 3 is needed because the set of characters contains a NUL: built from the bare
    // literal, the string would end before it and NUL would not be searched for.
    if (name == "." || name == ".." || name.find_first_of(std::string("/\\\0", 3)) != std::string::npos) return "";
    return name;
}

// For panels whose layout needs no constraint; the overload below is for the content pane, where
// the constraint names the region.
void setupAdd(const std::shared_ptr<setupToolkit::AContainer>& container, const SetupWindow::ComponentPtr& child) {
    container->addImpl(ComponentRef(child), -1, nullptr);
}

void setupAdd(const std::shared_ptr<setupToolkit::AContainer>& container, const SetupWindow::ComponentPtr& child,
              BorderLayout::Constraint where) {
    container->addImpl(ComponentRef(child), -1, BorderLayout::constraint(where));
}

// Shared by applyOrTell and onRescan, so a failed save reads the same from both; they differ in
// what they do next.
void tellSavingFailed(const std::string& reason) {
    ::com::showMessageBox("Error", "saving setting failed: " + reason, 2);
}

}  // namespace

// Builds nothing here: no shared pointer to the window exists while its constructor runs, so
// weakSelf could not work yet, and virtual builders would not reach an override in a derived
// class.
SetupWindow::SetupWindow(const std::shared_ptr<setupToolkit::Window>& parent) : FramedWindow(parent) {}

SetupWindow::~SetupWindow() = default;

std::shared_ptr<SetupWindow> SetupWindow::create(const std::shared_ptr<setupToolkit::Window>& parent) {
    // The toolkit's create sets the self link that weakSelf and the listeners depend on, so
    // initWindow is called on its result and not from the constructor.
    std::shared_ptr<SetupWindow> window = AComponent::create<SetupWindow>(parent);
    window->initWindow();
    return window;
}

std::weak_ptr<SetupWindow> SetupWindow::weakSelf() {
    // Handed out weak because the window owns its buttons and they own their listeners: a shared
    // pointer captured there would close a cycle and the window would not be freed.
    return std::static_pointer_cast<SetupWindow>(AComponent::getPtr());
}

void SetupWindow::postConstructor() {
    FramedWindow::postConstructor();
    setupToolkit::ui::UIManager::getInstance().installLookAndFeel(getRootPane(), ui::GwlLookAndFeel::create());
    using tarsel::glint::svg::graphicElements::Style;
    Style style = Style::DEFAULT_STYLE();
    // Style starts as the default, so those values stay in force for whatever getProperty does not
    // write.
    setupToolkit::ui::UIManager::getInstance().getProperty("SetupWindow.style", style);
    std::shared_ptr<setupToolkit::AContainer> content = getContentPane();
    // The colours have to be set before the builders run, because several of them copy the content
    // pane's background into their own panels.
    content->setBackground(style.getFillPattern());
    content->setForeground(style.getStrokePattern());
    content->setFont(style.getFont());
    setupAdd(content, createMainPanel(), BorderLayout::CENTER);
    const ComponentPtr buttons = createButtonPanel();
    setupAdd(content, buttons, BorderLayout::SOUTH);
    // Has to follow both builders, since it measures their panels. The main panel gets what the
    // button row leaves: with a row 40 high, 462 - 40 = 422.
    fitFolderListPane(tarsel::glint::Dimension(WIDTH, HEIGHT - buttons->getPreferredSize().height));
    setWindowSize(tarsel::glint::Dimension(WIDTH, HEIGHT));
    getWindowImpl()->setFlag(setupToolkit::WindowFlags::RESIZABLE, false);
}

// The handler is a member function pointer, so a new button needs just a text and a method without
// parameters.
std::shared_ptr<setupToolkit::Button> SetupWindow::makeButton(const std::string& text, void (SetupWindow::*handler)()) {
    auto button = setupToolkit::Button::create();
    button->setText(text);
    std::weak_ptr<SetupWindow> weak = weakSelf();
    button->actionEvents().addTrackedEventListener(
        [weak, handler](void*, const setupToolkit::events::ActionEvent&) {
            // The locked pointer makes a late click harmless once the window is gone, and holds
            // the window until the handler returns, which matters for onOk and onCancel, as they
            // close it.
            if (auto me = weak.lock()) ((*me).*handler)();
        },
        weak);
    return button;
}

// ---- the component tree ------------------------------------------------------------------------------

SetupWindow::ComponentPtr SetupWindow::createMainPanel() {
    auto panel = setupToolkit::Panel::create();
    panel->setOpaque(false);
    // The order of the three adds is the order of the flow, which fitFolderListPane assumes:
    // folders, their buttons beside them, settings below.
    setupAdd(panel, createFolderPanel());
    setupAdd(panel, createFolderButtons());
    settingsPanel = createSettingsPanel();
    setupAdd(panel, settingsPanel);
    return panel;
}

void SetupWindow::fitFolderListPane(const tarsel::glint::Dimension& room) {
    if (!folderListPane || !folderButtonsPanel || !settingsPanel) return;  // a builder made other parts
    const std::shared_ptr<setupToolkit::AComponent> folderPanel = folderListPane->getParentComponent();
    if (!folderPanel) return;
    // The main panel's flow puts MAIN_GAP before, between and after its rows and columns.
    const tarsel::glint::Dimension wanted = folderListPane->getPreferredSize();
    // Measured with the list still at its current size, so this includes the list and whatever
    // surrounds it; a shortfall can therefore be taken straight off the list's own size.
    const tarsel::glint::Dimension folders = folderPanel->getPreferredSize();
    const tarsel::glint::Dimension buttons = folderButtonsPanel->getPreferredSize();
    const tarsel::glint::Dimension settings = settingsPanel->getPreferredSize();
    // With a room 623 wide, folders 490 and buttons 150, the spare width is 623 - 15 - 490 - 150 =
    // -32, so a list 450 wide becomes 418.
    const double spareWidth = room.width - 3 * MAIN_GAP - folders.width - buttons.width;
    // Folder panel and buttons share a row, so the taller one counts. With a room 422 high,
    // folders 340, buttons 130 and settings 130, the spare height is 422 - 15 - 340 - 130 = -63,
    // and a list 300 high becomes 237.
    const double spareHeight = room.height - 3 * MAIN_GAP - std::max(folders.height, buttons.height) - settings.height;
    // Taking the smaller of 0 and the spare means the list shrinks but does not grow; the minimum
    // sizes win even if the parts then do not fit.
    folderListPane->setPreferredSize(
        tarsel::glint::Dimension(std::max(MIN_FOLDER_LIST_WIDTH, wanted.width + std::min(0.0, spareWidth)),
                                 std::max(MIN_FOLDER_LIST_HEIGHT, wanted.height + std::min(0.0, spareHeight))));
    folderListPane->invalidate();
}

SetupWindow::ComponentPtr SetupWindow::createFolderPanel() {
    auto panel = setupToolkit::Panel::create();
    panel->setBorder(setupToolkit::SolidBorder::create());
    // An override of createFolderListPane can return another pane, which lands in folderView
    // alone; folderListPane is set by this class's own builder, hence the null check in
    // fitFolderListPane.
    folderView = createFolderListPane();
    setupAdd(panel, folderView);
    return panel;
}

std::shared_ptr<SetupWindow::NameList> SetupWindow::createFolderList() {
    // Created empty; the folders arrive in load, once there is a controller to ask.
    folderList = NameList::create();
    return folderList;
}

std::shared_ptr<setupToolkit::ScrollPane> SetupWindow::createFolderListPane() {
    folderListPane = setupToolkit::ScrollPane::create(createFolderList());
    folderListPane->setPreferredSize(tarsel::glint::Dimension(FOLDER_LIST_WIDTH, FOLDER_LIST_HEIGHT));
    return folderListPane;
}

SetupWindow::ComponentPtr SetupWindow::createFolderButtons() {
    folderButtonsPanel = setupToolkit::Panel::create();
    folderButtonsPanel->setBackground(getContentPane()->getBackgroundColor());
    folderButtonsPanel->setLayout(setupToolkit::GridLayout::create(5, 0, 0, 5));
    // The positions are those getFolderButton hands out and also the order in which the loop below
    // adds the buttons, so moving one changes both.
    folderButtons[0] = makeButton("add directory", &SetupWindow::onAddFolder);
    folderButtons[1] = makeButton("change directory", &SetupWindow::onChangeFolder);
    folderButtons[2] = makeButton("remove directory", &SetupWindow::onRemoveFolder);
    rescanButton = makeButton("rescan", &SetupWindow::onRescan);
    for (const auto& button : folderButtons) setupAdd(folderButtonsPanel, button);
    setupAdd(folderButtonsPanel, rescanButton);
    fastScanBox = setupToolkit::CheckBox::create();
    fastScanBox->setText("Fastscan");
    fastScanBox->setOpaque(false);
    setupAdd(folderButtonsPanel, fastScanBox);
    return folderButtonsPanel;
}

SetupWindow::ComponentPtr SetupWindow::createSettingsPanel() {
    auto panel = setupToolkit::Panel::create();
    panel->setBackground(getContentPane()->getBackgroundColor());
    setupAdd(panel, createWindowSizePanel());
    setupAdd(panel, createLookAndFeelPanel());
    return panel;
}

SetupWindow::ComponentPtr SetupWindow::createWindowSizePanel() {
    std::weak_ptr<SetupWindow> weak = weakSelf();
    // The handler gets a function instead of the controller because this panel is built before
    // setCtrl runs. Each call looks up the controller of that moment and gives null before setCtrl
    // or after the window is gone.
    resizeHandler = ResizeBtnHandler::create([weak]() -> std::shared_ptr<SetupCtrl> {
        auto me = weak.lock();
        return me ? me->controller : nullptr;
    });
    auto panel = setupToolkit::Panel::create();
    panel->setName("Window Size");
    panel->setBorder(setupToolkit::TitledBorder::create());
    panel->setOpaque(false);
    auto inner = setupToolkit::Panel::create();
    inner->setOpaque(false);

    auto buttons = setupToolkit::Panel::create();
    buttons->setBackground(getContentPane()->getBackgroundColor());
    buttons->setLayout(setupToolkit::GridLayout::create(0, 2, 2, 5));
    // The order matches the indexes of getSizeButton. The loop below runs over sizeButtons, so
    // this table needs an entry for each of its four places.
    const struct {
        const char* text;
        ResizeDirection direction;
    } sizes[] = {{"-", ResizeBtnHandler::WIDTH_SMALLER},
                 {"+", ResizeBtnHandler::WIDTH_LARGER},
                 {"-", ResizeBtnHandler::HEIGHT_SMALLER},
                 {"+", ResizeBtnHandler::HEIGHT_LARGER}};
    std::weak_ptr<ResizeBtnHandler> handler = resizeHandler;
    for (std::size_t i = 0; i < sizeButtons.size(); ++i) {
        auto button = setupToolkit::Button::create();
        button->setText(sizes[i].text);
        button->putClientProperty("Button.cornerRadius", tarsel::com::createObject(tarsel::glint::Coordinate(0)));
        const ResizeDirection direction = sizes[i].direction;
        // Listens to mouse events, not to the action event that makeButton uses, so the resize
        // handler receives the source and the event itself together with this button's direction.
        button->mouseEvents().addTrackedEventListener(
            [handler, direction](void* source, const setupToolkit::events::MouseEvent& event) {
                if (auto me = handler.lock()) me->onMouse(source, event, direction);
            },
            handler);
        sizeButtons[i] = button;
        setupAdd(buttons, button);
    }
    setupAdd(inner, buttons);

    auto labels = setupToolkit::Panel::create();
    labels->setOpaque(false);
    labels->setLayout(setupToolkit::GridLayout::create(2, 0, 0, 0));
    // Width comes first here as in the table of sizes, so that each label belongs to its pair of
    // buttons.
    for (const char* text : {"Window Width", "Window Height"}) {
        auto label = setupToolkit::Label::create();
        label->setText(text);
        label->setOpaque(false);
        setupAdd(labels, label);
    }
    setupAdd(inner, labels);
    setupAdd(panel, inner);
    return panel;
}

SetupWindow::ComponentPtr SetupWindow::createLookAndFeelPanel() {
    auto panel = setupToolkit::Panel::create();
    panel->setName("Look&Feel");
    panel->setBorder(setupToolkit::TitledBorder::create());
    styleList = NameList::create();
    styleListPane = setupToolkit::ScrollPane::create(styleList);
    styleListPane->setPreferredSize(tarsel::glint::Dimension(183, 83));
    setupAdd(panel, styleListPane);
    previewPanel = setupToolkit::Panel::create();
    // getPreview looks for this component at index 0, so it has to stay the panel's first child.
    setupAdd(previewPanel, setupToolkit::SvgComponent::create());
    setupAdd(panel, previewPanel);

    std::weak_ptr<SetupWindow> weak = weakSelf();
    // Registered after the preview exists and before the initial selection at the end of this
    // method, so that selection can already reach onStyleSelected.
    styleList->selectionEvents().addTrackedEventListener(
        [weak](void*, const setupToolkit::events::ListSelectionEvent&) {
            if (auto me = weak.lock()) me->onStyleSelected();
        },
        weak);

    const ::com::Settings& settings = ::com::Settings::instance();
    std::list<std::string> folders;
    settings.getStyleFolders(folders);
    // Kept in a field because the list holds bare names: onStyleSelected joins the two again to
    // find the folder. It must be set before an entry is selected.
    stylesFolder = settings.getStylesFolder();
    const std::string current = settings.getStyle();
    int selected = -1;
    for (const auto& folder : folders) {
        const std::string name = styleNameOf(folder, stylesFolder);
        if (name.empty()) continue;
        styleList->addElement(name);
        // The index comes from the list's size, not from a loop counter, because skipped folders
        // take no place. If the first folder is skipped and the next two are added, the second of
        // those has index 1.
        if (name == current) selected = styleList->size() - 1;
    }
    // When the current style is not among the entries, the first one is selected, and OK or
    // "rescan" then stores that one. An empty list stays without a selection, and applySettings
    // leaves the style alone.
    if (styleList->size() > 0) styleList->setSelectedIndex(selected >= 0 ? selected : 0);
    return panel;
}

SetupWindow::ComponentPtr SetupWindow::createButtonPanel() {
    // Kept as a field because chooserAvailable later inserts its note into this panel.
    buttonPanel = setupToolkit::Panel::create();
    buttonPanel->setBackground(getContentPane()->getBackgroundColor());
    okButton = makeButton("OK", &SetupWindow::onOk);
    cancelButton = makeButton("Cancel", &SetupWindow::onCancel);
    setupAdd(buttonPanel, okButton);
    setupAdd(buttonPanel, cancelButton);
    return buttonPanel;
}

std::shared_ptr<setupToolkit::Button> SetupWindow::getFolderButton(int index) const {
    // An index outside 0 to 2 gives null instead of reading past the array.
    return index >= 0 && index < 3 ? folderButtons[static_cast<std::size_t>(index)] : nullptr;
}

std::shared_ptr<setupToolkit::Button> SetupWindow::getSizeButton(int index) const {
    return index >= 0 && index < 4 ? sizeButtons[static_cast<std::size_t>(index)] : nullptr;
}

std::shared_ptr<setupToolkit::SvgComponent> SetupWindow::getPreview() const {
    if (!previewPanel || previewPanel->getComponentCount() == 0) return nullptr;
    // Gives null if the first child is of another type, and showStylePreview then does nothing.
    return std::dynamic_pointer_cast<setupToolkit::SvgComponent>(previewPanel->getComponent(0));
}

// ---- the settings ------------------------------------------------------------------------------------

void SetupWindow::setCtrl(std::shared_ptr<SetupCtrl> ctrl) {
    controller = std::move(ctrl);
    // A null controller is accepted: the title stays as it is and load returns at once.
    if (controller) setTitle("Gridwell-" + controller->getString("version") + " Setup");
    load();
}

void SetupWindow::load() {
    if (!controller) return;
    std::list<std::string> folders;
    controller->getFolders(folders);
    for (const auto& folder : folders) folderList->addElement(folder);
    fastScanBox->setSelected(controller->getBool("fastScan"));
    // The added entries can change the layout, so it is redone before the repaint.
    revalidate();
    redraw();
}

void SetupWindow::applySettings() {
    if (!controller) return;
    controller->setBool("fastScan", fastScanBox->isSelected());
    const tarsel::glint::Dimension size = controller->getEditorSize();
    // Converting NaN or infinity to int is undefined behaviour. Both values are tested together,
    // so a bad size leaves the stored pair untouched; a good one is truncated, 640.7 to 640.
    if (std::isfinite(size.width) && std::isfinite(size.height)) {
        controller->setInt("editorWidth", static_cast<int>(size.width));
        controller->setInt("editorHeight", static_cast<int>(size.height));
    }
    const std::string* selected = styleList ? styleList->getSelectedValue() : nullptr;
    if (selected && !selected->empty()) {
        // Copied before the message box, so the value stored afterwards does not depend on a
        // pointer into the list.
        const std::string style = *selected;
        if (style != ::com::Settings::instance().getStyle())
            ::com::showMessageBox("Look And Feel changed!", "you need to reopen the editor.", 0);
        controller->setStyle(style);
    }
    // Comes last so that one save covers all the values above; an exception from an earlier step
    // skips it.
    controller->save();
}

bool SetupWindow::applyOrTell() {
    try {
        // True means that the save went through as well; onOk keeps the window open on false, so
        // the user can try again or cancel.
        applySettings();
        return true;
    } catch (const std::exception& e) {
        tellSavingFailed(e.what());
    } catch (...) {
        tellSavingFailed("unknown reason.");
    }
    return false;
}

void SetupWindow::restoreEditorSize() {
    if (!controller) return;
    // Reads the same two keys that applySettings writes, so after a "rescan" Cancel returns to the
    // size stored then, not to the one the window was opened with.
    controller->setEditorSize(
        tarsel::glint::Dimension(controller->getInt("editorWidth"), controller->getInt("editorHeight")));
}

// ---- the buttons -------------------------------------------------------------------------------------

void SetupWindow::onOk() {
    if (!applyOrTell()) return;
    if (!controller) return;
    // The scanning dialog outlives this window: it opens on the window this one was opened from.
    std::shared_ptr<setupToolkit::Window> parent = getParentWindow();
    close();
    // Tested after the save, so a scan starts just when the controller reports the folders as out
    // of date.
    if (!controller->foldersUpToDate()) openScanningDialog(parent);
}

void SetupWindow::onCancel() {
    // Without a controller this does nothing and Cancel simply closes.
    restoreEditorSize();
    close();
}

void SetupWindow::onRescan() {
    try {
        applySettings();
    } catch (const std::exception& e) {
        tellSavingFailed(e.what());  // the scan goes on with the settings as they are
    } catch (...) {
        tellSavingFailed("unknown reason.");
        // Unlike a std::exception, a failure of unknown kind ends the rescan here.
        return;
    }
    if (!controller) return;
    // The copy of the process-wide pointer keeps the dialog alive through this block. A dialog
    // that is already open is reused for the new scan.
    if (auto open = currentScanningDialog()) {
        rescanButton->setEnabled(false);
        std::weak_ptr<setupToolkit::Button> button = rescanButton;
        // Registered before start, so "rescan" is enabled again even if the dialog closes while
        // starting. The weak button lets the dialog outlive this window.
        open->addOnCloseListener(
            [button](void*, const setupToolkit::OnCloseEvent&) {
                if (auto b = button.lock()) b->setEnabled(true);
            },
            weakSelf());
        open->start(controller);
        return;
    }
    // This window stays open during a rescan, so it can be the parent itself, whereas onOk has to
    // pass its own parent.
    openScanningDialog(std::static_pointer_cast<setupToolkit::Window>(AComponent::getPtr()));
}

void SetupWindow::openScanningDialog(const std::shared_ptr<setupToolkit::Window>& parent) {
    // A reference, so that the assignment below publishes the new dialog to the whole process.
    std::shared_ptr<ScanningDialog>& current = currentScanningDialog();
    bool made = false;
    if (!current) {
        current = ScanningDialog::create(parent);
        current->validate();
        current->pack();
        current->setLocationRelativeTo(nullptr);
        // Captures nothing, so this process-wide listener works whether or not this window still
        // exists.
        current->addOnCloseListener([](void*, const setupToolkit::OnCloseEvent&) { onScanningDialogClosed(); });
        current->open();
        made = true;
    }
    // The local copy holds the dialog until this method ends, even if the shared pointer changes
    // in the meantime.
    std::shared_ptr<ScanningDialog> dialog = current;
    rescanButton->setEnabled(false);
    std::weak_ptr<setupToolkit::Button> button = rescanButton;
    dialog->addOnCloseListener(
        [button](void*, const setupToolkit::OnCloseEvent&) {
            if (auto b = button.lock()) b->setEnabled(true);
        },
        weakSelf());
    // Started last, with the listeners in place. A dialog that was already there is not started
    // again; "rescan" merely waits for it to close.
    if (made) dialog->start(controller);
}

std::string SetupWindow::getNoChooserText() const { return noChooserNote ? noChooserNote->getText() : ""; }

bool SetupWindow::chooserAvailable() {
    // Uses the controller unchecked: callers test it first. The question is asked anew at each
    // click, so a chooser that becomes available later is used.
    if (controller->canSelectFolders()) return true;
    if (!noChooserNote && buttonPanel) {
        noChooserNote = setupToolkit::Label::create();
        noChooserNote->setOpaque(false);
        // Index 0 puts the note before OK and Cancel. It is created once; later calls just set its
        // text.
        buttonPanel->addImpl(ComponentRef(noChooserNote), 0, nullptr);
    }
    if (noChooserNote) {
        noChooserNote->setText("No folder chooser (zenity) here: add in_dir=<folder> lines to " +
                               controller->getSettingsPath());
        // The note changes the space the row needs, so the layout is recomputed before the redraw.
        buttonPanel->invalidate();
        getContentPane()->validate();
        redraw();
    }
    return false;
}

void SetupWindow::onAddFolder() {
    if (!controller || !chooserAvailable()) return;
    // The window takes no input while the folder is being chosen, and is enabled again before the
    // result is examined, so a cancelled choice also leaves it usable.
    setEnabled(false);
    const std::string path =
        controller->selectFolder("", std::static_pointer_cast<setupToolkit::Window>(AComponent::getPtr()));
    setEnabled(true);
    // The list follows the controller: a folder it refuses is not shown.
    if (path.empty() || !controller->addFolder(path)) return;
    folderList->addElement(path);
    folderList->redraw();
}

void SetupWindow::onChangeFolder() {
    if (!controller || !chooserAvailable()) return;
    const std::string* selected = folderList->getSelectedValue();
    if (!selected) return;
    const int index = folderList->getSelectedIndex();
    // Index and text are taken before the chooser opens, so the later steps do not depend on the
    // pointer into the list.
    const std::string old = *selected;
    setEnabled(false);
    const std::string path =
        controller->selectFolder(old, std::static_pointer_cast<setupToolkit::Window>(AComponent::getPtr()));
    setEnabled(true);
    // Changing "/a" to "/b" removes "/a", adds "/b" and overwrites the same row. An empty path or
    // a refused removal stops before the list is touched.
    if (path.empty() || !controller->removeFolder(old)) return;
    if (controller->addFolder(path)) {
        folderList->setElementAt(index, path);
        folderList->redraw();
    } else {
        // The new folder was refused, so the old one goes back into the settings and its row stays
        // as it was.
        controller->addFolder(old);
    }
}

void SetupWindow::onRemoveFolder() {
    if (!controller) return;
    const std::string* selected = folderList->getSelectedValue();
    if (!selected) return;
    const int index = folderList->getSelectedIndex();
    // The controller decides first; the selected pointer is still valid here because the list has
    // not changed yet.
    if (!controller->removeFolder(*selected)) return;
    folderList->removeElementAt(index);
    // A second click then finds no selection and returns, instead of removing another folder.
    folderList->clearSelection();
    folderList->redraw();
}

// ---- the style preview ---------------------------------------------------------------------------------

void SetupWindow::onStyleSelected() {
    if (!styleList) return;
    const std::string* selected = styleList->getSelectedValue();
    // Without a selection the preview shown last stays.
    if (!selected) return;
    showStylePreview(stylesFolder + "/" + *selected);
}

void SetupWindow::showStylePreview(const std::string& styleFolder) {
    const auto preview = getPreview();
    if (!preview) return;
    try {
        // Inside the try block, so a failure to find the style's path is swallowed like a failure
        // to load the file.
        const std::string folder = styleFolder.empty() ? ::com::Settings::instance().getStylePath() : styleFolder;
        // Loaded first: if this throws, the stretch and size settings below are skipped.
        preview->setSvgFile(folder + "/preview.svg");
        preview->setStretch(true);
        preview->setPreferredSize(tarsel::glint::Dimension(100, 80));
        preview->revalidate();
        preview->redraw();
    } catch (...) {
        // A preview that cannot be shown leaves the one before.
    }
}

}  // namespace gwl::gui::components
