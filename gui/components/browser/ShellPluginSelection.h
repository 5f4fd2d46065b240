// The window in which the user picks one plug-in of a shell plug-in (one file that holds several):
// a list of the sub-plug-ins by name, "Ok" and "Cancel". "Ok" sends an action event whose source
// is the window to every listener, then closes it; "Cancel" only closes it. The browser's
// controller makes, fills and opens it and, on the event, reads the choice with
// `getSelectedPlugin`.
//
// GUI thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "processing/pluginTypes/PluginInfo.h"
#include "tarsel/com/events/EventSender.h"
#include "tarsel/glint/components/List.h"
#include "tarsel/glint/components/Window.h"
#include "tarsel/glint/components/events/ActionEvent.h"

namespace tarsel::glint::components {
class Button;
}

namespace gwl::gui::components {

class ShellPluginSelection : public tarsel::glint::components::FramedWindow,
                             public tarsel::com::events::EventSender<tarsel::glint::components::events::ActionEvent> {
public:
    /// One sub-plug-in: its name and its identifier in the shell.
    using SubPlugin = std::pair<std::string, std::int32_t>;
    using NameList = tarsel::glint::components::List<std::string>;
    using ActionSender = tarsel::com::events::EventSender<tarsel::glint::components::events::ActionEvent>;

    static constexpr const char* TITLE_SUFFIX = " is a shell plugin, select a plugin to open:";

    /// The window on `parent`, with its look and feel and content, initialised but not open.
    static std::shared_ptr<ShellPluginSelection> create(
        const std::shared_ptr<tarsel::glint::components::Window>& parent);
    ~ShellPluginSelection() override;

    /// The plug-in's look and feel for this window, the list in a scroll pane of 450 × 300 in the
    /// centre and the row "Ok", "Cancel" beneath it.
    void postConstructor() override;

    /// The title (the shell's name and " is a shell plugin, select a plugin to open:") and a copy
    /// of the shell's record.
    void setPluginInfo(const ::processing::PluginInfo& info);
    /// A row showing the sub-plug-in's name (repaired where it is no UTF-8); its identifier is
    /// kept for the row.
    void addEntry(const SubPlugin& plugin);
    /// The shell's record with the location of the selected row: the shell's location, "@" and
    /// the row's identifier (unchanged for identifier 0); an empty location when no valid row is
    /// selected. The stored record is left as it was, so asking twice gives the same answer.
    ::processing::PluginInfo getSelectedPlugin() const;
    /// "Ok": the action event to every listener, then the window closes. A listener that throws
    /// leaves the window open.
    void onOk();

    /// Where "Ok" sends its event.
    ActionSender& actionEvents() { return *this; }
    std::shared_ptr<NameList> getList() const { return subPluginList; }
    std::shared_ptr<tarsel::glint::components::Button> getOkButton() const { return okButton; }
    std::shared_ptr<tarsel::glint::components::Button> getCancelButton() const { return cancelButton; }

protected:
    friend class tarsel::glint::components::AComponent;
    explicit ShellPluginSelection(const std::shared_ptr<tarsel::glint::components::Window>& parent);

private:
    std::shared_ptr<NameList> subPluginList;
    std::vector<std::int32_t> subPluginIds;
    ::processing::PluginInfo pluginInfo;
    std::shared_ptr<tarsel::glint::components::Button> okButton;
    std::shared_ptr<tarsel::glint::components::Button> cancelButton;
};

}  // namespace gwl::gui::components
