/*
 * Builds the window's content once, then lets the caller fill it row by row and read the choice
 * back. The list shows only names, while the identifiers sit in a vector beside it, so a row index
 * is what ties the two together. Pressing "Ok" notifies the listeners first and closes afterwards,
 * and a listener asks for the selected plug-in during that call. The composed location is worked
 * out on each request and never written back to the stored record.
 */
#include "gui/components/browser/ShellPluginSelection.h"

#include "gui/components/ui/GwlLookAndFeel.h"
#include "tarsel/com/TypeName.h"
#include "tarsel/glint/Utf8.h"
#include "tarsel/glint/components/BorderLayout.h"
#include "tarsel/glint/components/Button.h"
#include "tarsel/glint/components/FlowLayout.h"
#include "tarsel/glint/components/Panel.h"
#include "tarsel/glint/components/RootPane.h"
#include "tarsel/glint/components/ScrollPane.h"
#include "tarsel/glint/components/ui/UIManager.h"

namespace gwl::gui::components {

namespace toolkit = tarsel::glint::components;

ShellPluginSelection::ShellPluginSelection(const std::shared_ptr<toolkit::Window>& parent) : FramedWindow(parent) {}

ShellPluginSelection::~ShellPluginSelection() = default;

std::shared_ptr<ShellPluginSelection> ShellPluginSelection::create(const std::shared_ptr<toolkit::Window>& parent) {
    std::shared_ptr<ShellPluginSelection> window = AComponent::create<ShellPluginSelection>(parent);
    window->initWindow();
    return window;
}

void ShellPluginSelection::postConstructor() {
    FramedWindow::postConstructor();
    toolkit::ui::UIManager::getInstance().installLookAndFeel(getRootPane(), ui::GwlLookAndFeel::create());
    std::shared_ptr<toolkit::AContainer> content = getContentPane();

    subPluginList = NameList::create();
    std::shared_ptr<toolkit::ScrollPane> scroller = toolkit::ScrollPane::create(subPluginList);
    scroller->setPreferredSize(tarsel::glint::Dimension(450, 300));
    content->addImpl(toolkit::ComponentRef(scroller), -1,
                     toolkit::BorderLayout::constraint(toolkit::BorderLayout::CENTER));

    std::shared_ptr<toolkit::Panel> buttons = toolkit::Panel::create();
    buttons->setLayout(toolkit::FlowLayout::create(toolkit::FlowLayout::CENTER, 5, 5));
    // The window holds the buttons and the buttons hold these listeners, so a strong pointer
    // captured here would form a cycle and the window would never be freed. Each listener locks
    // the weak pointer and does nothing once the window is gone.
    std::weak_ptr<ShellPluginSelection> weak = std::static_pointer_cast<ShellPluginSelection>(AComponent::getPtr());
    okButton = toolkit::Button::create();
    okButton->setText("Ok");
    okButton->actionEvents().addTrackedEventListener(
        [weak](void*, const toolkit::events::ActionEvent&) {
            if (auto me = weak.lock()) me->onOk();
        },
        weak);
    buttons->addImpl(toolkit::ComponentRef(okButton), -1, nullptr);
    cancelButton = toolkit::Button::create();
    cancelButton->setText("Cancel");
    cancelButton->actionEvents().addTrackedEventListener(
        [weak](void*, const toolkit::events::ActionEvent&) {
            if (auto me = weak.lock()) me->close();
        },
        weak);
    buttons->addImpl(toolkit::ComponentRef(cancelButton), -1, nullptr);
    content->addImpl(toolkit::ComponentRef(buttons), -1,
                     toolkit::BorderLayout::constraint(toolkit::BorderLayout::SOUTH));
}

void ShellPluginSelection::setPluginInfo(const ::processing::PluginInfo& info) {
    // Only the title gets the repaired name; the record copied below keeps the name exactly as the
    // plug-in gave it.
    setTitle(tarsel::glint::repairUtf8(info.name) + TITLE_SUFFIX);
    pluginInfo = info;
}

void ShellPluginSelection::addEntry(const SubPlugin& plugin) {
    // The names come from the plug-in: what is no UTF-8 is repaired before it is drawn.
    subPluginList->addElement(tarsel::glint::repairUtf8(plugin.first));
    // Rows and identifiers must grow together: entry n of this vector belongs to row n of the
    // list. Two sub-plug-ins with the same name therefore stay distinct.
    subPluginIds.push_back(plugin.second);
    subPluginList->redraw();
}

::processing::PluginInfo ShellPluginSelection::getSelectedPlugin() const {
    // Composed from the shell's own location each time: the stored record keeps it.
    ::processing::PluginInfo chosen = pluginInfo;
    const int row = subPluginList->getSelectedIndex();
    // The negative test comes first, so the cast never turns -1 into a huge index. With
    // identifiers 7 and 9 and row 1 selected, a shell at "/p/shell.so" gives "/p/shell.so@9"; with
    // no row selected the location is empty, though the name and other fields are still the
    // shell's.
    if (row < 0 || static_cast<std::size_t>(row) >= subPluginIds.size())
        chosen.location.clear();
    else
        chosen.location =
            tarsel::com::makeIndexedName(pluginInfo.location, subPluginIds[static_cast<std::size_t>(row)]);
    return chosen;
}

void ShellPluginSelection::onOk() {
    // This strong pointer lasts to the end of the method, so the window survives until `close`
    // returns even if a listener drops the last other reference to it.
    std::shared_ptr<AComponent> me = AComponent::getPtr();
    actionEvents().notifyListeners(this, toolkit::events::ActionEvent(me));
    close();
}

}  // namespace gwl::gui::components
