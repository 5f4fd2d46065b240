// The pointer of a journey through the editor's windows: it moves, clicks and drags where the
// toolkit takes real input (the headless screen's, or XTest's on a private Xvfb) and lets the GUI
// run between its steps as a hand on a mouse would. GUI thread only.
#pragma once

#include <memory>
#include <string>

#include "tarsel/glint/Geometry.h"

namespace tarsel::glint::components {
class AComponent;
namespace testing {
class WindowRig;
}
}  // namespace tarsel::glint::components

namespace gwl::gui::components {
class GwlCircuidView;
class GwlMainBrowser;
}  // namespace gwl::gui::components

namespace gwl::gui::testkit {

class PointerJourney {
public:
    enum class Button { Left, Right };

    explicit PointerJourney(tarsel::glint::components::testing::WindowRig& screen) : screen(screen) {}

    /// The centre of a component on the screen.
    static tarsel::glint::Point2D centreOf(const std::shared_ptr<tarsel::glint::components::AComponent>& component);

    /// The screen point of the circuit's canvas at `fromCorner` of the area the view shows (the
    /// canvas is far larger than what is shown: its own coordinates start far outside).
    static tarsel::glint::Point2D onShownCanvas(const std::shared_ptr<components::GwlCircuidView>& view,
                                                const tarsel::glint::Point2D& fromCorner);

    /// A screen point of the shown canvas that no circuit component covers (a press there
    /// reaches the background), scanned from the shown area's corner; unset (infinite) when the
    /// view shows none.
    static tarsel::glint::Point2D freeCanvasPoint(const std::shared_ptr<components::GwlCircuidView>& view);

    /// Moves there and lets the GUI see it.
    void moveTo(const tarsel::glint::Point2D& onScreen);
    /// Moves there, presses and releases the button, and lets what the click started end (the
    /// browser's columns scroll to a new column in an animation).
    void click(const tarsel::glint::Point2D& onScreen, Button button = Button::Left);
    /// Presses the button at `from`, moves to `to` in four steps and lets go there (the left
    /// button wires, turns and moves; another pans the circuit).
    void drag(const tarsel::glint::Point2D& from, const tarsel::glint::Point2D& to, Button button = Button::Left);
    /// Scrolls the row named `name` of the browser's column `column` into sight and clicks it;
    /// whether the row is then selected (false when the column has no such row).
    bool clickRow(const std::shared_ptr<components::GwlMainBrowser>& browser, int column, const std::string& name);

    /// Presses or releases a button where the pointer is.
    void press(Button button);
    void release(Button button);

private:
    /// Lets the GUI take in one step of a gesture: on Xvfb the server's events come back first;
    /// on the headless screen the event has been handled already.
    void between();

    tarsel::glint::components::testing::WindowRig& screen;
};

}  // namespace gwl::gui::testkit
