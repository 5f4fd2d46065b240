// The delegate of the circuit view. It draws nothing of its own (the view's content draws the
// background picture): it routes the mouse events of the view's content pane to the circuit's
// background listener (rubber band, panning, the background's menu) and gives the pane the help
// text of the view's class as its tooltip, which the plug-in's tooltip manager shows in the status
// bar as a hint.
//
// GUI thread only; no lock of its own.
#pragma once

#include <memory>

#include <boost/signals2/connection.hpp>

#include "gui/components/ui/GwlCircuidMouseListener.h"
#include "tarsel/glint/components/ui/AComponentUI.h"

namespace gwl::gui::components::ui {

class GwlCircuidViewUI : public tarsel::glint::components::ui::AComponentUI {
public:
    using AComponent = tarsel::glint::components::AComponent;

    /// A new delegate with its listener and its self pointer set.
    static std::shared_ptr<GwlCircuidViewUI> create();

    GwlCircuidViewUI() = default;
    ~GwlCircuidViewUI() override;
    GwlCircuidViewUI(const GwlCircuidViewUI&) = delete;
    GwlCircuidViewUI& operator=(const GwlCircuidViewUI&) = delete;

    /// On a circuit view: the listener on the content pane's mouse events for as long as this
    /// delegate lives (a later installation moves it), and the pane's help tooltip. Nothing on
    /// any other component.
    void installUI(std::shared_ptr<AComponent> component) override;

    GwlCircuidMouseListener& getListener() { return listener; }

private:
    std::weak_ptr<GwlCircuidViewUI> self;
    GwlCircuidMouseListener listener;
    boost::signals2::scoped_connection paneConnection;
};

}  // namespace gwl::gui::components::ui
