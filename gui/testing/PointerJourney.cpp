/*
 * Turns gestures into pointer and button events on whichever screen the rig has, headless or Xvfb,
 * and settles the GUI between them. Gestures are built from moveTo, press and release, and
 * clickRow builds on click. The static helpers only compute screen points from components and move
 * nothing.
 */
#include "gui/testing/PointerJourney.h"

#include <chrono>
#include <cmath>

#include "gui/components/GwlCircuidView.h"
#include "gui/components/browser/GwlMainBrowser.h"
#include "tarsel/glint/components/AColumnBrowser.h"
#include "tarsel/glint/components/AComponent.h"
#include "tarsel/glint/components/AContainer.h"
#include "tarsel/glint/components/Viewport.h"
#include "tarsel/glint/components/testing/WindowRig.h"
#include "tarsel/glint/components/testing/XvfbServer.h"
#include "tarsel/glint/components/windowImpl/HeadlessBackend.h"

namespace gwl::gui::testkit {

using tarsel::glint::Point2D;

Point2D PointerJourney::centreOf(const std::shared_ptr<tarsel::glint::components::AComponent>& component) {
    return component->pointToScreen(Point2D(component->getWidth() / 2, component->getHeight() / 2));
}

Point2D PointerJourney::onShownCanvas(const std::shared_ptr<components::GwlCircuidView>& view,
                                      const Point2D& fromCorner) {
    // The view position is the canvas coordinate at the top left of what is shown, so adding it
    // turns an offset in the visible area into a canvas point.
    const Point2D corner = view->getViewport()->getViewPosition();
    return view->getContentPane()->pointToScreen(Point2D(corner.x() + fromCorner.x(), corner.y() + fromCorner.y()));
}

Point2D PointerJourney::freeCanvasPoint(const std::shared_ptr<components::GwlCircuidView>& view) {
    const auto pane = view->getContentPane();
    const tarsel::glint::Rectangle shown = view->getViewport()->getViewRect();
    // Tries a grid of points 15 apart, row by row, keeping 20 clear of the edges. With 800 shown,
    // x runs from 20 to 770 past the left edge. A point is free when the deepest component found
    // there is the pane itself.
    for (double y = shown.y + 20; y < shown.y + shown.height - 20; y += 15)
        for (double x = shown.x + 20; x < shown.x + shown.width - 20; x += 15)
            if (pane->findComponentAt(Point2D(x, y), true) == pane) return pane->pointToScreen(Point2D(x, y));
    return Point2D(INFINITY, INFINITY);
}

void PointerJourney::moveTo(const Point2D& onScreen) {
    screen.movePointer(onScreen);
    screen.settle();
}

void PointerJourney::press(Button button) {
    if (screen.headless()) {
        // The two screens number the right button differently: 2 on the headless one, 3 under X,
        // where 2 is the middle button.
        screen.headless()->pressButton(button == Button::Left ? 1 : 2);
    } else if (screen.server()) {
        screen.server()->button(button == Button::Left ? 1 : 3, true);
    }
}

void PointerJourney::release(Button button) {
    if (screen.headless()) {
        screen.headless()->releaseButton(button == Button::Left ? 1 : 2);
    } else if (screen.server()) {
        screen.server()->button(button == Button::Left ? 1 : 3, false);
    }
}

void PointerJourney::between() {
    if (!screen.headless()) screen.settle();
}

void PointerJourney::click(const Point2D& onScreen, Button button) {
    moveTo(onScreen);
    press(button);
    between();
    release(button);
    if (screen.headless()) {
        // The headless branch gives the GUI several rounds to finish what the click started, and
        // does not advance the pump's time itself.
        for (int i = 0; i < 8; ++i) screen.settle();
        return;
    }
    // The server's events first, then the animation's time at once.
    screen.settle();
    screen.pump().advance(std::chrono::milliseconds(700));
    screen.settle();
}

void PointerJourney::drag(const Point2D& from, const Point2D& to, Button button) {
    moveTo(from);
    press(button);
    between();
    // The last step lands exactly on the target: from x 100 to 180 the stops are 120, 140, 160 and
    // 180.
    for (int step = 1; step <= 4; ++step) {
        screen.movePointer(
            Point2D(from.x() + (to.x() - from.x()) * step / 4.0, from.y() + (to.y() - from.y()) * step / 4.0));
        between();
    }
    release(button);
    screen.settle();
}

bool PointerJourney::clickRow(const std::shared_ptr<components::GwlMainBrowser>& browser, int column,
                              const std::string& name) {
    auto list = browser->getBrowserComponent()->getColumnView()->getList(column);
    if (!list) return false;
    for (int i = 0; i < list->size(); ++i) {
        if (list->getElementAt(i).value.name != name) continue;
        // Scrolling and layout come before the cell's bounds are read, so that the click lands
        // where the row is now.
        list->ensureIndexIsVisible(i);
        browser->validate();
        const tarsel::glint::Rectangle cell = list->getCellBounds(i, i);
        click(list->pointToScreen(Point2D(cell.x + cell.width / 2, cell.y + cell.height / 2)));
        // Only the first row with the name is tried; a click that fails to select it gives false.
        return list->getSelectedIndex() == i;
    }
    return false;
}

}  // namespace gwl::gui::testkit
