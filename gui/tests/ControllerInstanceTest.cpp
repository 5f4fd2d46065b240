// ctest-label: subsystem-18
// The controller of the process: the real one is handed out unless a test put its own in place,
// and the menu it showed last goes with the last plug-in instance.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "gui/GwlControl.h"
#include "gui/components/GwlCircuidView.h"
#include "gui/testing/RecordingControl.h"
#include "gui/testing/ShownCircuit.h"
#include "processing/GridwellPlug.h"
#include "tarsel/glint/components/MenuSelectionManager.h"
#include "tarsel/glint/components/PopupMenu.h"
#include "tarsel/glint/components/events/MouseEvent.h"

namespace gwl::gui {
namespace instanceTest {

using tarsel::glint::components::events::MouseEvent;

TEST(ControllerInstance, TheRealControllerUnlessATestInstalledOne) {
    auto real = GwlControl::instance();
    ASSERT_TRUE(std::dynamic_pointer_cast<GwlControl>(real));
    GwlControl::createInstance();
    EXPECT_EQ(GwlControl::instance(), real);
    {
        testkit::RecordedControl recorded;
        EXPECT_EQ(GwlControl::instance(), recorded.control);
    }
    EXPECT_EQ(GwlControl::instance(), real);
}

// The views below the controller reach it through the view they act on, and always reach the one
// handed out now: a test's own while it is in place, the real one around it.
TEST(ControllerInstance, AViewReachesTheControllerHandedOutNow) {
    const std::shared_ptr<components::GwlCircuidView> view = components::GwlCircuidView::create();
    const auto real = GwlControl::instance();
    EXPECT_EQ(controlOf(view), real);
    EXPECT_EQ(controlOf(nullptr), real);
    {
        testkit::RecordedControl recorded;
        EXPECT_EQ(controlOf(view), recorded.control);
    }
    EXPECT_EQ(controlOf(view), real);
}

TEST(ControllerInstance, TheLastShownMenuGoesWithTheLastPluginInstance) {
    using namespace std::chrono_literals;
    auto control = std::dynamic_pointer_cast<GwlControl>(GwlControl::instance());
    ASSERT_TRUE(control);
    { GwlControl another; }  // made and gone, as a test's own may be: the real one stays in charge
    auto circuit = std::make_unique<testkit::ShownCircuit>();
    ASSERT_TRUE(circuit->screen.show());
    ASSERT_EQ(processing::GridwellPlug::instanceCount(), 1);
    // A right click on the background builds the scene menu and shows it.
    MouseEvent event(circuit->view()->getContentPane(), tarsel::glint::Point2D(5, 5), 2,
                     MouseEvent::GLINT_MOUSE_CLICKED);
    control->handleMouseEvent(event);
    circuit->screen.pump().advance(60ms);
    auto menu = control->getShownPopupMenu();
    ASSERT_TRUE(menu);
    EXPECT_TRUE(menu->isVisible());
    menu->hidePopup();
    tarsel::glint::components::MenuSelectionManager::getInstance().clearSelectedPath();
    menu.reset();
    ASSERT_TRUE(control->getShownPopupMenu());  // kept while an instance lives

    circuit.reset();
    EXPECT_EQ(processing::GridwellPlug::instanceCount(), 0);
    EXPECT_FALSE(control->getShownPopupMenu());
}

}  // namespace instanceTest
}  // namespace gwl::gui
