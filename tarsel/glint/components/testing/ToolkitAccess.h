// The tests' way to the toolkit's process-wide state and to failures they cannot cause from
// outside: a fresh redraw registry per test, timer arms that fail.
#pragma once

#include "tarsel/glint/components/RedrawManager.h"
#include "tarsel/glint/components/windowImpl/GuiLoop.h"

namespace tarsel::glint::components::testing {

struct ToolkitAccess {
    /// Forgets every window's redraw manager and the redraw clock, as in a fresh process.
    static void forgetRedrawManagers() { RedrawManager::forgetAll(); }
    /// The next `count` arms of the loop (timers and the service) fail with ENOMEM.
    static void refuseTimerArms(GuiLoop& loop, int count) { loop.refusedArms = count; }
};

}  // namespace tarsel::glint::components::testing
