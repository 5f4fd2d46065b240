// A headless screen for browser tests: the test's thread is the GUI thread with a clock that
// moves only when the test moves it, the UI defaults start empty, and the browser images are
// installed. `click` presses and releases the first mouse button over the middle of a component
// of an open window.
#pragma once

#include <chrono>
#include <memory>

#include "gui/components/browser/testing/BrowserImages.h"
#include "tarsel/glint/components/AComponent.h"
#include "tarsel/glint/components/windowImpl/HeadlessBackend.h"
#include "tarsel/glint/components/windowImpl/ManualGuiPump.h"

namespace gwl::gui::testkit {

class BrowserScreen {
public:
    BrowserScreen();
    ~BrowserScreen();
    BrowserScreen(const BrowserScreen&) = delete;
    BrowserScreen& operator=(const BrowserScreen&) = delete;

    /// Presses and releases the first button over the middle of `component`, then lets 50 ms pass.
    void click(const std::shared_ptr<tarsel::glint::components::AComponent>& component);
    /// Lets `by` pass on the test's clock.
    void advance(std::chrono::milliseconds by) { pump.advance(by); }

    std::shared_ptr<tarsel::glint::components::HeadlessBackend> screen =
        tarsel::glint::components::HeadlessBackend::create();
    BrowserImages images;
    tarsel::glint::components::ManualGuiPump pump;
};

}  // namespace gwl::gui::testkit
