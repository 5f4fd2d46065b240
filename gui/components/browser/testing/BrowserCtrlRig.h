// A scene browser on a running instance, as the circuit controller opens it: the circuit view in a
// window of its own on the headless screen, a main browser over that window with a
// GwlMainBrowserCtrl set and initialised on the view, and helpers to read the tree and to select
// rows as a click does. `BrowserDatabase` gives the instance a plug-in database in a folder of its
// own for as long as it lives.
#pragma once

#include <boost/filesystem/path.hpp>

#include <memory>
#include <string>
#include <vector>

#include "com/PluginCollection.h"
#include "gui/components/browser/GwlMainBrowser.h"
#include "gui/components/browser/GwlMainBrowserCtrl.h"
#include "gui/components/browser/testing/BrowserScreen.h"
#include "gui/testing/ControllerRig.h"
#include "gui/testing/RecordedDialogs.h"
#include "OS_Specific/linux/com/Dialogs.h"
#include "tarsel/com/testing/TestFiles.h"

namespace gwl::gui::testkit {

class BrowserCtrlRig {
public:
    using Node = components::BrowserComponent::Node;

    BrowserCtrlRig();
    ~BrowserCtrlRig();
    BrowserCtrlRig(const BrowserCtrlRig&) = delete;
    BrowserCtrlRig& operator=(const BrowserCtrlRig&) = delete;

    /// The names of a node's children, in order.
    std::vector<std::string> childNames(Node node) const;
    /// The child of that name; a test failure and `node` itself when there is none.
    Node childNamed(Node node, const std::string& name) const;
    /// Selects the row named `name` in column `index` as a click does; false (and a test failure)
    /// when there is no such row.
    bool select(int index, const std::string& name);
    /// What the browser's status bar shows.
    std::string status() const;
    /// The message boxes shown so far (the circuit rig records them).
    std::vector<::com::DialogRequest>& shownBoxes() { return rig.circuit.dialogs().shown; }
    /// Children of the circuit's content pane.
    std::size_t paneChildren() const;

    BrowserScreen screen;
    testkit::ControllerRig rig;
    std::shared_ptr<tarsel::glint::components::Window> circuitWindow;
    std::shared_ptr<components::GwlMainBrowser> window;
    std::shared_ptr<components::GwlMainBrowserCtrl> ctrl;
    std::shared_ptr<components::BrowserComponent> columns;
};

class BrowserDatabase {
public:
    BrowserDatabase();
    ~BrowserDatabase();
    BrowserDatabase(const BrowserDatabase&) = delete;
    BrowserDatabase& operator=(const BrowserDatabase&) = delete;

    void run(const std::string& sql);
    /// The stored record of the plug-in at `location`.
    ::processing::PluginInfo stored(const std::string& location);
    /// Records a plug-in of folder 1 (the root) and returns its stored record.
    ::processing::PluginInfo addPlugin(const std::string& location, const std::string& name, int isSynth = 0);
    /// The number of history rows.
    int historyRows();

    const tarsel::com::testing::TempFolder made{"gw-browser"};
    const boost::filesystem::path home{made.path.string()};
    std::shared_ptr<com::PluginCollection> collection;
};

}  // namespace gwl::gui::testkit
