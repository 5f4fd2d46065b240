// The real circuit controller with the windows it announces recorded, for tests that must find the
// browsers, details and editor windows the controller opened (it keeps none of them itself).
// `install` puts it in place of the controller handed out before (the process's real one, which
// it forwards to; a second GwlControl object would take the real one's place as the live
// controller); `GwlControl::install(nullptr)` takes it out again. GUI thread only.
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "gui/GwlControl.h"
#include "gui/components/IGwlControl.h"
#include "tarsel/glint/components/Window.h"

namespace gwl::gui::testkit {

class WindowWatchControl final : public IGwlControl {
public:
    struct Announced {
        std::weak_ptr<tarsel::glint::components::Window> window;
        std::string key;
    };
    std::vector<Announced> announced;

    /// A watch in place of the controller handed out now, forwarding to that one.
    static std::shared_ptr<WindowWatchControl> install() {
        auto watch = std::shared_ptr<WindowWatchControl>(new WindowWatchControl());
        watch->real = GwlControl::install(watch);
        return watch;
    }

    /// The announced windows of class W that still exist, in the order of their announcement.
    template <class W>
    std::vector<std::shared_ptr<W>> windows() const {
        std::vector<std::shared_ptr<W>> found;
        for (const Announced& a : announced)
            if (auto w = std::dynamic_pointer_cast<W>(a.window.lock())) found.push_back(w);
        return found;
    }
    /// Closes every announced window that still exists.
    void closeAll() {
        for (const Announced& a : announced)
            if (auto w = a.window.lock()) w->close();
    }

    void registerWindow(std::shared_ptr<tarsel::glint::components::Window> window, const std::string& key) override {
        announced.push_back({window, key});
        real->registerWindow(std::move(window), key);
    }
    void connectModelListeners(ViewPtr v, ComponentPtr c) override { real->connectModelListeners(v, c); }
    void addProcessor(ViewPtr v, NodePtr n) override { real->addProcessor(v, n); }
    void addKnob(ViewPtr v, ComponentPtr k) override { real->addKnob(v, k); }
    EntryAndExit createEntryAndExit(ViewPtr v) override { return real->createEntryAndExit(v); }
    std::shared_ptr<tarsel::glint::components::PopupMenu> createSceneMenu(ViewPtr v) override {
        return real->createSceneMenu(v);
    }
    ComponentPtr connect(ViewPtr v, ComponentPtr a, ComponentPtr b) override { return real->connect(v, a, b); }
    void handleMouseEvent(const tarsel::glint::components::events::MouseEvent& e) override {
        real->handleMouseEvent(e);
    }
    ComponentPtr addParameterKnob(ViewPtr v, ComponentPtr o, std::shared_ptr<processing::IParameter> p) override {
        return real->addParameterKnob(v, o, std::move(p));
    }
    PinPtr addInput(ViewPtr v, NodePtr n, bool h) override { return real->addInput(v, n, h); }
    PinPtr addOutput(ViewPtr v, NodePtr n, bool h) override { return real->addOutput(v, n, h); }
    GuardedAction createGuardedAction(ViewPtr v, ComponentPtr c, ViewAction a) override {
        return real->createGuardedAction(v, c, std::move(a));
    }
    void getOperatorNames(ViewPtr v, std::list<std::string>& n) override { real->getOperatorNames(v, n); }
    void getConnectionOperators(ViewPtr v, ComponentPtr c, OperatorEntries& o) override {
        real->getConnectionOperators(v, c, o);
    }
    void removeOperatorAt(ViewPtr v, ComponentPtr c, std::uint64_t p) override { real->removeOperatorAt(v, c, p); }
    void openSceneBrowser(ViewPtr v, const std::string& p) override { real->openSceneBrowser(v, p); }
    void openSetupDialog(ViewPtr v) override { real->openSetupDialog(v); }
    void openAboutDialog(ViewPtr v) override { real->openAboutDialog(v); }
    void removeComponents(ViewPtr v, ComponentPtr c) override { real->removeComponents(v, c); }
    void showProcessorDetails(ViewPtr v, NodePtr n) override { real->showProcessorDetails(v, n); }
    void showConnectionDetails(ViewPtr v, ComponentPtr c) override { real->showConnectionDetails(v, c); }
    void openCloseEditor(ViewPtr v, NodePtr n) override { real->openCloseEditor(v, n); }
    void addOperator(ViewPtr v, ComponentPtr c, const std::string& o) override { real->addOperator(v, c, o); }

private:
    WindowWatchControl() = default;

    std::shared_ptr<IGwlControl> real;
};

}  // namespace gwl::gui::testkit
