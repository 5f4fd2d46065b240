/*
 * Sets up a browser over a circuit view on a headless screen and gives tests short ways to read
 * its tree, columns and status bar. A lookup that fails records a test failure and returns a
 * fallback instead of stopping the test. The database helper is separate: it points the settings
 * at a temporary folder, opens the plug-in collection there and reads or writes it through the
 * collection and its SQL executer.
 */
#include "gui/components/browser/testing/BrowserCtrlRig.h"

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <chrono>
#include <string>

#include "com/Settings.h"
#include "gui/components/GwlCircuidView.h"
#include "gui/components/GwlStatusBar.h"
#include "com/FolderInfo.h"
#include "tarsel/cpsqlite/DataBase.h"

namespace gwl::gui::testkit {

namespace fs = boost::filesystem;

// The order matters: the view is placed in its window before the browser is made over that window,
// and the controller is set before the browser opens and is initialised on the view.
BrowserCtrlRig::BrowserCtrlRig() {
    // The circuit in a window of its own, as the editor shows it: the controller adds to views
    // that are shown only.
    circuitWindow = tarsel::glint::components::Window::create();
    circuitWindow->setWindowBounds(tarsel::glint::Rectangle(0, 0, 800, 600));
    rig.view->setBounds(tarsel::glint::Rectangle(0, 0, 800, 600));
    circuitWindow->getContentPane()->add(rig.view);
    window = components::GwlMainBrowser::create(circuitWindow);
    ctrl = components::GwlMainBrowserCtrl::create();
    window->setController(ctrl);
    window->setWindowBounds(tarsel::glint::Rectangle(20, 20, 800, 400));
    window->open();
    // The test's clock stands still by itself, so work timed to follow the opening runs only
    // because time is moved on here.
    screen.advance(std::chrono::milliseconds(100));
    window->init(rig.view);
    window->validate();
    columns = window->getBrowserComponent();
}

// The browser closes before the circuit window it was made over. The members go afterwards in
// reverse order of declaration, so `screen` outlives the windows and the rig.
BrowserCtrlRig::~BrowserCtrlRig() {
    window->close();
    circuitWindow->close();
}

std::vector<std::string> BrowserCtrlRig::childNames(Node node) const {
    std::vector<Node> children;
    columns->getChildren(node, children);
    std::vector<std::string> names;
    for (Node child : children) names.push_back(columns->getNodeValue(child).name);
    return names;
}

BrowserCtrlRig::Node BrowserCtrlRig::childNamed(Node node, const std::string& name) const {
    std::vector<Node> children;
    columns->getChildren(node, children);
    for (Node child : children)
        if (columns->getNodeValue(child).name == name) return child;
    // ADD_FAILURE does not return from the function, so the caller carries on with the node it
    // passed in; later checks in that test may fail as a consequence.
    ADD_FAILURE() << "no child " << name;
    return node;
}

bool BrowserCtrlRig::select(int index, const std::string& name) {
    auto list = columns->getColumnView()->getList(index);
    if (!list) {
        ADD_FAILURE() << "no column " << index;
        return false;
    }
    // The first row with the name wins, so a second row of the same name cannot be reached this
    // way. The selection is set on the list directly, without moving the pointer.
    for (int i = 0; i < list->size(); ++i) {
        if (list->getElementAt(i).value.name != name) continue;
        list->setSelectedIndex(i);
        return true;
    }
    ADD_FAILURE() << "no row " << name << " in column " << index;
    return false;
}

std::string BrowserCtrlRig::status() const { return window->getStatusBar()->getLabel()->getText(); }

std::size_t BrowserCtrlRig::paneChildren() const { return rig.view->getContentPane()->getComponentCount(); }

BrowserDatabase::BrowserDatabase() {
    // The settings must know the temporary folder before the collection is asked for. `made` and
    // `home` are declared ahead of `collection`, so the folder's path is ready when this body
    // runs.
    com::Settings::instance().init(home.string());
    collection = com::PluginCollection::instance();
}

BrowserDatabase::~BrowserDatabase() {
    collection.reset();  // the database is closed before its folder goes
}

void BrowserDatabase::run(const std::string& sql) { collection->getDataBase()->getExecuter()->query(sql); }

::processing::PluginInfo BrowserDatabase::stored(const std::string& location) {
    return collection->findPlugin(fs::path(location));
}

::processing::PluginInfo BrowserDatabase::addPlugin(const std::string& location, const std::string& name, int isSynth) {
    ::processing::PluginInfo info;
    info.location = location;
    info.name = name;
    info.plugin_type = ::processing::PluginInfo::Vst2x;
    info.is_synth = isSynth;
    info.access = ::processing::PluginInfo::Usable;
    collection->insertPlugin(collection->getFolder(1), info);
    // Reads the record back instead of returning `info`, so the caller sees what the database
    // holds for that location.
    return stored(location);
}

int BrowserDatabase::historyRows() {
    tarsel::cpsqlite::DataBase::ResultList rows;
    collection->getDataBase()->getExecuter()->query("SELECT COUNT(*) AS n FROM history;", rows);
    // The count comes back as text in the column named `n`. An empty table gives 0, whereas -1
    // means that the query returned no row at all.
    return rows.empty() ? -1 : std::stoi(rows.front()->getColumnValue("n"));
}

}  // namespace gwl::gui::testkit
