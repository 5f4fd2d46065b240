// A circuit view under the plug-in's look and feel in a headless window, as the editor shows one:
// the UI defaults of earlier tests emptied first, a skin rig's settings (our skins or none), a view
// of 800 × 600 at the corner of a window of the given size, the look and feel installed on the
// window's root pane and the window shown. The thread that makes it is the GUI thread.
#pragma once

#include <memory>

#include "gui/components/GwlCircuidView.h"
#include "gui/components/ui/GwlLookAndFeel.h"
#include "gui/testing/SkinRig.h"
#include "tarsel/glint/Geometry.h"
#include "tarsel/glint/components/Window.h"
#include "tarsel/glint/components/testing/WindowRig.h"

namespace gwl::gui::testkit {

class LookedCircuit {
public:
    explicit LookedCircuit(SkinRig::Skins skins = SkinRig::Skins::Ours,
                           const tarsel::glint::Rectangle& windowBounds = tarsel::glint::Rectangle(0, 0, 800, 600));
    ~LookedCircuit();
    LookedCircuit(const LookedCircuit&) = delete;
    LookedCircuit& operator=(const LookedCircuit&) = delete;

    /// The native handle of the window, for the headless screen's pointer.
    void* handle() const;

    struct Emptied {
        Emptied();
    } emptied;
    tarsel::glint::components::testing::WindowRig screen{
        tarsel::glint::components::testing::WindowRig::Screen::Headless};
    SkinRig skins;
    std::shared_ptr<components::ui::GwlLookAndFeel> lookAndFeel;
    std::shared_ptr<components::GwlCircuidView> view;
    std::shared_ptr<tarsel::glint::components::Window> window;
};

}  // namespace gwl::gui::testkit
