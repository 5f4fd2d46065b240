// ctest-label: subsystem-21
// The plug-in's tooltip manager on a headless screen with the fake clock: over the empty circuit
// background "Use the contextmenu." is in the status bar as a hint at once and stays after the
// pointer left; a component inside a circuit view shows its text there and never opens a tooltip
// window; outside a circuit view the window opens 1000 ms after the entry at the pointer plus
// (15, 50) and closes, its timer stopped, when the pointer leaves; the look and feel installs the
// manager only when no provider was set before.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "gui/components/GwlCircuidView.h"
#include "gui/components/GwlStatusBar.h"
#include "gui/components/GwlTooltipManager.h"
#include "gui/components/ui/GwlLookAndFeel.h"
#include "gui/testing/LookedCircuit.h"
#include "gui/testing/StatusKindIcons.h"
#include "tarsel/glint/components/AContainer.h"
#include "tarsel/glint/components/DefaultTooltipManager.h"
#include "tarsel/glint/components/ITooltipManager.h"
#include "tarsel/glint/components/Label.h"
#include "tarsel/glint/components/TooltipWindow.h"
#include "tarsel/glint/components/ui/UIManager.h"
#include "tarsel/glint/components/windowImpl/AWindowImpl.h"
#include "tarsel/glint/components/windowImpl/HeadlessBackend.h"
#include "tarsel/glint/components/windowImpl/WindowToolkit.h"

namespace GwlTooltipManagerTest {

using namespace std::chrono_literals;
using gwl::gui::components::GwlCircuidView;
using gwl::gui::components::GwlTooltipManager;
using gwl::gui::components::ui::GwlLookAndFeel;
using tarsel::glint::Rectangle;
using tarsel::glint::components::DefaultTooltipManager;
using tarsel::glint::components::Label;
using tarsel::glint::components::ui::UIManager;

/// No tooltip-manager provider yet: the look and feel made next installs ours.
struct NoProvider {
    NoProvider() { tarsel::glint::components::setTooltipManagerProvider({}); }
};

/// A window of 1000 × 700 with the plug-in's look and feel: an 800 × 600 circuit view at its
/// corner and a label with a tooltip beside the view.
struct TooltipScreen : NoProvider, gwl::gui::testkit::LookedCircuit {
    gwl::gui::testkit::StatusKindIcons icons;
    tarsel::glint::IResourceManager* previousResources = tarsel::glint::components::setResourceManager(&icons);
    std::shared_ptr<Label> outside = Label::create();
    std::shared_ptr<Label> inside = Label::create();

    TooltipScreen() : LookedCircuit(gwl::gui::testkit::SkinRig::Skins::None, Rectangle(0, 0, 1000, 700)) {
        outside->setText("outside");
        outside->setBounds(Rectangle(850, 100, 100, 30));
        outside->setTooltipText("tip outside");
        window->getContentPane()->add(outside);
        inside->setText("inside");
        inside->setSize(100, 30);
        inside->setTooltipText("tip inside");
        view->addComponent(inside, 4.0f, true);  // at (100, 100) of the visible part
        inside->setLocation(inside->getX() + 100, inside->getY() + 100);
        screen.settle();
    }
    ~TooltipScreen() {
        DefaultTooltipManager::releaseCurrentTooltipWindow();
        tarsel::glint::components::setResourceManager(previousResources);
    }

    void pointAt(double x, double y) { screen.headless()->movePointerTo(handle(), x, y); }
    std::string status() const { return view->getStatusBar()->getLabel()->getText(); }
    std::string statusKind() const { return icons.kindOf(view->getStatusBar()->getLabel()->getIcon()); }
    static bool tooltipShown() {
        auto tooltip = DefaultTooltipManager::getCurrentTooltipWindow();
        return tooltip && tooltip->isWindowOpen();
    }
};

TEST(GwlTooltipManager, TheLookAndFeelInstallsItAsTheToolkitsManager) {
    TooltipScreen shown;
    EXPECT_EQ(&tarsel::glint::components::getTooltipManager(),
              static_cast<tarsel::glint::components::ITooltipManager*>(&GwlTooltipManager::instance()));
    EXPECT_TRUE(GwlTooltipManager::instance().isRegistered(shown.view->getContentPane()));
}

TEST(GwlTooltipManager, TheBackgroundsHelpIsAHintAtOnceAndStaysAfterLeaving) {
    TooltipScreen shown;
    shown.pointAt(400, 400);
    shown.screen.pump().advance(1ms);
    EXPECT_EQ(shown.status(), "Use the contextmenu.");
    EXPECT_EQ(shown.statusKind(), "hint");
    shown.pointAt(900, 650);  // out of the view
    shown.screen.pump().advance(50ms);
    EXPECT_EQ(shown.status(), "Use the contextmenu.");
}

TEST(GwlTooltipManager, InsideACircuitViewNoTooltipWindowOpensHoweverLongThePointerRests) {
    TooltipScreen shown;
    const auto at = shown.inside->pointToScreen(tarsel::glint::Point2D(10, 10));
    shown.pointAt(at.x(), at.y());
    shown.screen.pump().advance(1ms);
    EXPECT_EQ(shown.status(), "tip inside");
    shown.screen.pump().advance(5s);
    EXPECT_FALSE(TooltipScreen::tooltipShown());
}

TEST(GwlTooltipManager, OutsideACircuitViewTheWindowOpensAfterTheDelayAndClosesOnLeaving) {
    TooltipScreen shown;
    shown.pointAt(870, 110);
    shown.screen.pump().advance(900ms);
    EXPECT_FALSE(TooltipScreen::tooltipShown());
    shown.screen.pump().advance(200ms);
    ASSERT_TRUE(TooltipScreen::tooltipShown());
    auto tooltip = DefaultTooltipManager::getCurrentTooltipWindow();
    EXPECT_EQ(tooltip->getLabel()->getText(), "tip outside");
    const Rectangle bounds = shown.screen.headless()->screenBounds(tooltip->getWindowImpl()->getNativeHandle());
    EXPECT_EQ(bounds.x, 870 + 15);
    EXPECT_EQ(bounds.y, 110 + 50);
    EXPECT_NE(shown.status(), "tip outside");

    shown.pointAt(960, 300);  // off the label
    shown.screen.pump().advance(60ms);
    EXPECT_FALSE(TooltipScreen::tooltipShown());

    // Left before the delay: the timer stopped, nothing opens later.
    DefaultTooltipManager::releaseCurrentTooltipWindow();
    shown.pointAt(870, 110);
    shown.screen.pump().advance(500ms);
    shown.pointAt(960, 300);
    shown.screen.pump().advance(2s);
    EXPECT_FALSE(DefaultTooltipManager::getCurrentTooltipWindow());
}

TEST(GwlTooltipManager, AProviderSetBeforeTheLookAndFeelIsKept) {
    UIManager::reset();
    DefaultTooltipManager& ours = DefaultTooltipManager::getInstance();
    tarsel::glint::components::setTooltipManagerProvider(
        [&ours]() -> tarsel::glint::components::ITooltipManager& { return ours; });
    auto lookAndFeel = GwlLookAndFeel::create();
    EXPECT_EQ(&tarsel::glint::components::getTooltipManager(),
              static_cast<tarsel::glint::components::ITooltipManager*>(&ours));
    tarsel::glint::components::setTooltipManagerProvider({});
}

}  // namespace GwlTooltipManagerTest
