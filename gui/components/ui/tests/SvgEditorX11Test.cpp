// ctest-label: subsystem-21
// The editor with our skins on a private Xvfb, nested in an X window at the screen's corner: the
// real pointer (XTest) over the entry's core fades its corona in on screen, and a drag from the
// entry's core to the exit's core wires the two in the model. Skips without Xvfb or XTest.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>

#include "gui/ControllerMap.h"
#include "gui/components/GridwellEditor.h"
#include "gui/components/GwlCircuidView.h"
#include "gui/components/GwlConnection.h"
#include "gui/components/GwlIO.h"
#include "gui/components/ui/AGwlDualUI.h"
#include "gui/components/ui/GwlSvgIOUI.h"
#include "gui/testing/EditorRig.h"
#include "gui/testing/PointerJourney.h"
#include "gui/testing/XvfbWindows.h"
#include "processing/ModelObject.h"
#include "tarsel/glint/components/AContainer.h"

namespace {

using namespace std::chrono_literals;
using gwl::gui::components::GwlCircuidView;
using gwl::gui::testkit::EditorRig;
using gwl::gui::testkit::PointerJourney;
using tarsel::glint::Point2D;
using SkinnedEntry = gwl::gui::components::GwlConcreteIO<gwl::gui::components::ioTypes::Entry>;
using SkinnedExit = gwl::gui::components::GwlConcreteIO<gwl::gui::components::ioTypes::Exit>;

template <class T>
std::shared_ptr<T> firstSkinnedOf(const std::shared_ptr<GwlCircuidView>& view) {
    for (const auto& child : view->getContentPane()->getComponents())
        if (auto found = std::dynamic_pointer_cast<T>(child.lock())) return found;
    return nullptr;
}

TEST(SkinnedEditorOnXvfb, ThePointerFadesACoronaInAndADragWiresEntryAndExit) {
    EditorRig rig(EditorRig::Screen::Xvfb);
    if (!rig.unavailable().empty()) GTEST_SKIP() << rig.unavailable();
    rig.useOurSkins();
    auto& screen = rig.screen;
    auto& server = *screen.server();
    ASSERT_EQ(rig.open(), 1);
    ASSERT_TRUE(rig.editor().isOpen());
    screen.pumpUntil([] { return false; }, 300ms, 10ms);

    const auto view = rig.editor().getCurrentView();
    auto entry = firstSkinnedOf<SkinnedEntry>(view);
    auto exit = firstSkinnedOf<SkinnedExit>(view);
    ASSERT_TRUE(entry && exit);
    const auto dual = std::dynamic_pointer_cast<gwl::gui::components::ui::AGwlDualUI>(entry->getUI());
    ASSERT_TRUE(dual);
    ASSERT_TRUE(std::dynamic_pointer_cast<gwl::gui::components::ui::GwlSvgIOUI>(dual->getCurrentUI()))
        << "the entry is drawn from our skin";

    // Our entry: 48 × 48, the core of radius 17 around the centre, the corona out to 23.
    const Point2D centre = entry->pointToScreen(entry->getLocalCenter());
    const Point2D onRing(centre.x() + 20, centre.y());
    screen.movePointer(Point2D(centre.x() + 200, centre.y() + 200));
    screen.pumpUntil([] { return false; }, 200ms, 10ms);
    const std::uint32_t before = gwl::gui::testkit::xvfb::screenPixel(server, onRing);
    screen.movePointer(centre);
    screen.pumpUntil([] { return false; }, 400ms, 10ms);
    const std::uint32_t faded = gwl::gui::testkit::xvfb::screenPixel(server, onRing);
    EXPECT_NE(faded, before) << std::hex << before;
    EXPECT_GT((faded >> 16) & 0xff, (before >> 16) & 0xff)
        << std::hex << before << " " << faded << ": the yellow corona shows";

    // A drag from the entry's core to the exit's core.
    PointerJourney(screen).drag(centre, exit->pointToScreen(exit->getLocalCenter()));
    std::shared_ptr<gwl::gui::components::GwlConnection> wire;
    EXPECT_TRUE(screen.pumpUntil(
        [&] { return static_cast<bool>(wire = firstSkinnedOf<gwl::gui::components::GwlConnection>(view)); }, 3s, 10ms));
    ASSERT_TRUE(wire);
    EXPECT_TRUE(gwl::gui::getModelObject<gwl::processing::ModelObject>(view, wire)) << "the wire is in the model";
}

}  // namespace
