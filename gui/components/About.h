// The about box of the editor: a frameless, always-on-top window of 330 × 250 that shows the logo
// over a slowly drifting, zooming and turning background picture, and below it the version, the
// makers' web address and the external libraries in white bold text. A click anywhere in it closes
// it. Either picture may be missing ("About.logo", "About.bg" of the resource manager): its part
// is left out, and without the background no timer runs.
//
// GUI thread only.
#pragma once

#include <chrono>
#include <list>
#include <memory>
#include <string>

#include "tarsel/glint/components/ToolkitTimer.h"
#include "tarsel/glint/components/Window.h"
#include "tarsel/glint/components/events/MouseEvent.h"
#include "tarsel/math/Matrix.h"

namespace gwl::gui::components {

class About : public tarsel::glint::components::Window {
public:
    static constexpr double WIDTH = 330;
    static constexpr double HEIGHT = 250;
    static constexpr int ANIMATION_INTERVAL_MS = 50;
    /// The background's scale never comes closer to 0 than this: cairo refuses a singular matrix.
    static constexpr double MIN_BACKGROUND_SCALE = 0.01;

    /// The window on `parent` (it closes with it), built and initialised, not open.
    static std::shared_ptr<About> create(const std::shared_ptr<tarsel::glint::components::Window>& parent);
    ~About() override;

    /// The look and feel, the size, topmost and frameless, then the content.
    void postConstructor() override;
    /// The panel with the logo, the animated background and the text lines.
    virtual void createContent();
    /// The lines shown, in order.
    virtual void getTextLines(std::list<std::string>& lines);

    /// Closes the window on a click (type 1).
    void onClick(void* source, const tarsel::glint::components::events::MouseEvent& event);
    /// One step of the background animation: the pattern's matrix for the time since the window
    /// was made.
    static void animateBackground(const std::weak_ptr<About>& about);
    /// The background pattern's matrix `ms` milliseconds after opening.
    static tarsel::math::Matrix3 backgroundMatrix(double ms);

    /// The background timer (empty without a background picture).
    std::shared_ptr<tarsel::glint::components::ToolkitGenericTimer> getTimer() const { return timer; }
    /// The panel that holds everything (empty before createContent).
    std::shared_ptr<tarsel::glint::components::AContainer> getPanel() const { return panel; }

protected:
    friend class tarsel::glint::components::AComponent;
    explicit About(const std::shared_ptr<tarsel::glint::components::Window>& parent);

private:
    std::chrono::steady_clock::time_point started;
    std::shared_ptr<tarsel::glint::components::ToolkitGenericTimer> timer;
    std::shared_ptr<tarsel::glint::components::AContainer> panel;
};

}  // namespace gwl::gui::components
