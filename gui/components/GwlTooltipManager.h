// The plug-in's tooltip manager. Inside a circuit view a component's tooltip text is shown at
// once as a hint in the view's status bar, and no tooltip window opens however long the pointer
// rests; leaving such a component leaves the hint until the next message replaces it. Elsewhere
// (browser, setup and other windows) it is the toolkit's manager: a tooltip window one initial
// delay after the pointer entered, at the pointer plus (15, 50), closed and its timer stopped when
// the pointer leaves.
//
// One instance per process (a Loki singleton, made on first use, destroyed at exit; a use after
// that throws Loki's dead-reference error). The plug-in's look and feel installs it as the
// toolkit's tooltip manager when it is constructed and no other manager was installed before.
// GUI thread only; no lock.
#pragma once

#include "tarsel/glint/components/DefaultTooltipManager.h"

namespace gwl::gui::components {

class GwlTooltipManager : public tarsel::glint::components::DefaultTooltipManager {
public:
    using MouseEvent = tarsel::glint::components::events::MouseEvent;

    static GwlTooltipManager& instance();

    GwlTooltipManager() = default;
    ~GwlTooltipManager() override = default;

    /// Inside a circuit view: the source's tooltip text as a hint in the view's status bar.
    /// Elsewhere the toolkit's: the show timer starts.
    void mouseEntered(const MouseEvent& event) override;
    /// Inside a circuit view nothing (the hint stays); elsewhere the toolkit's: the timer stops and
    /// the tooltip window closes.
    void mouseExited(const MouseEvent& event) override;

    /// Makes this manager the toolkit's, unless a provider is installed already.
    static void installUnlessProvided();
};

}  // namespace gwl::gui::components
