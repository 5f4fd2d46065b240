// The controllers of the details browsers: the window of one processor node
// (`GwlProcessorBrowserCtrl`) or one connection (`GwlConnectionBrowserCtrl`). They are main
// browser controllers with every handler and action of one, but in place of the category tree
// their `init` lists one entry, the component's name and " parameters", holding the component's
// parameters (group "." directly, other groups as folders), and, for a processor with programs,
// a "presets" folder. A parameter connection lists the parameters of its operators.
//
// The entries are made once: what the component gains later, and a new name, show in the next
// details browser; the values stay live. The controller holds its component strongly for as long
// as the window holds the controller. GUI thread only.
#pragma once

#include <memory>

#include "gui/components/browser/GwlMainBrowserCtrl.h"

namespace gwl::gui::components {

class GwlProcessorBrowserCtrl : public GwlMainBrowserCtrl {
public:
    static std::shared_ptr<GwlProcessorBrowserCtrl> create();
    ~GwlProcessorBrowserCtrl() override;

    /// Lists the shown node's entry and its details; no circuit listener, no category tree.
    void init(const std::shared_ptr<GwlCircuidView>& view, const std::shared_ptr<GwlColumnBrowser>& browser) override;

    void setProcessor(const std::shared_ptr<GwlComponent>& component) { shownComponent = component; }
    std::shared_ptr<GwlComponent> getProcessor() const { return shownComponent; }
    /// The same as setProcessor.
    void setComponent(const std::shared_ptr<GwlComponent>& component) { setProcessor(component); }

protected:
    GwlProcessorBrowserCtrl() = default;

private:
    std::shared_ptr<GwlComponent> shownComponent;
};

class GwlConnectionBrowserCtrl : public GwlMainBrowserCtrl {
public:
    static std::shared_ptr<GwlConnectionBrowserCtrl> create();
    ~GwlConnectionBrowserCtrl() override;

    void init(const std::shared_ptr<GwlCircuidView>& view, const std::shared_ptr<GwlColumnBrowser>& browser) override;

    void setConnection(const std::shared_ptr<GwlComponent>& component) { shownComponent = component; }
    std::shared_ptr<GwlComponent> getConnection() const { return shownComponent; }
    /// The same as setConnection.
    void setComponent(const std::shared_ptr<GwlComponent>& component) { setConnection(component); }

protected:
    GwlConnectionBrowserCtrl() = default;

private:
    std::shared_ptr<GwlComponent> shownComponent;
};

}  // namespace gwl::gui::components
