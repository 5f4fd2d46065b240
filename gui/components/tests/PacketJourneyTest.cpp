// ctest-label: subsystem-21
// A musician folds part of a circuit into a packet with the mouse: in the editor (headless, the
// plug-in's look and feel) three Volume nodes are caught by a rubber band drawn with the pointer,
// dragged by (40, 0) on the selection frame, packed with "pack items" and renamed Drums. The
// project's chunk, loaded into a second instance, shows the same picture in its editor, and
// "unpack" there puts the nodes back in their arrangement, visible and selected.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <chrono>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "OS_Specific/linux/com/Dialogs.h"
#include "gui/GwlComponentFactory.h"
#include "gui/GwlControl.h"
#include "gui/components/GridwellEditor.h"
#include "gui/components/GwlCircuidView.h"
#include "gui/components/GwlFlag.h"
#include "gui/components/GwlIO.h"
#include "gui/components/GwlPacket.h"
#include "gui/components/GwlProcessorNode.h"
#include "gui/components/GwlSelection.h"
#include "gui/testing/EditorRig.h"
#include "gui/testing/MenuEntries.h"
#include "tarsel/glint/components/MenuItem.h"
#include "tarsel/glint/components/PopupMenu.h"
#include "tarsel/glint/components/Viewport.h"
#include "tarsel/glint/components/events/ActionEvent.h"
#include "tarsel/glint/ISurface.h"
#include "tarsel/glint/components/windowImpl/HeadlessBackend.h"
#include "tarsel/glint/testing/PixelHelpers.h"

namespace gwl::gui::packetJourneyTest {

using namespace std::chrono_literals;
using components::GwlCircuidView;
using components::GwlPacket;
using components::GwlProcessorNode;
using tarsel::glint::Point2D;
using tarsel::glint::components::AComponent;
using tarsel::glint::components::MenuItem;
using tarsel::glint::components::PopupMenu;
using tarsel::glint::components::events::MouseEvent;

/// Answers the rename dialog with Drums.
struct DrumsDialog : com::IDialogs {
    com::DialogAnswer show(const com::DialogRequest&) override {
        return {com::DialogAnswer::Outcome::Confirmed, "Drums"};
    }
};

void choose(const std::shared_ptr<PopupMenu>& menu, const std::string& text) {
    ASSERT_TRUE(testkit::chooseEntry(menu, text)) << text;
}

template <class T>
std::vector<std::shared_ptr<T>> allOnPane(const std::shared_ptr<GwlCircuidView>& view) {
    std::vector<std::shared_ptr<T>> found;
    for (const auto& child : view->getContentPane()->getComponents())
        if (auto one = std::dynamic_pointer_cast<T>(child.lock())) found.push_back(one);
    return found;
}

/// The pointer to a point of the screen, then the pump's turn.
void pointerTo(testkit::EditorRig& rig, const Point2D& onScreen) {
    rig.screen.headless()->movePointer(onScreen.x(), onScreen.y());
    rig.screen.pump().advance(10ms);
}

/// Every pixel the editor shows now, row by row.
std::vector<tarsel::glint::testing::Pixel> pixelsOf(testkit::EditorRig& rig) {
    std::vector<tarsel::glint::testing::Pixel> pixels;
    auto image = rig.picture();
    if (!image) return pixels;
    const tarsel::glint::Rectangle size = image->getSize();
    for (int y = 0; y < static_cast<int>(size.height); ++y)
        for (int x = 0; x < static_cast<int>(size.width); ++x)
            pixels.push_back(tarsel::glint::testing::Canvas::pixelOf(*image, x, y));
    return pixels;
}

/// The largest difference of one channel between two pictures of the same size.
int largestDifference(const std::vector<tarsel::glint::testing::Pixel>& a,
                      const std::vector<tarsel::glint::testing::Pixel>& b) {
    int largest = 0;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
        largest = std::max({largest, std::abs(a[i].a - b[i].a), std::abs(a[i].r - b[i].r), std::abs(a[i].g - b[i].g),
                            std::abs(a[i].b - b[i].b)});
    return largest;
}

/// Rests the pointer on the background's corner and lets everything settle, as before a picture.
void rest(testkit::EditorRig& rig, const std::shared_ptr<GwlCircuidView>& view) {
    pointerTo(rig, view->pointToScreen(Point2D(20, 20)));
    rig.screen.pump().advance(300ms);
    rig.settle();
}

TEST(PacketJourney, ANamedPacketComesBackInANewInstanceAndUnpacksThere) {
    std::vector<char> chunk;
    std::vector<tarsel::glint::testing::Pixel> firstPicture;
    std::vector<Point2D> placed;  // the nodes' places after the drag
    {
        testkit::EditorRig rig(testkit::CircuitViewRig::Background::Missing);
        ASSERT_EQ(rig.open(), 1);
        auto view = rig.editor().getCurrentView();
        auto control = GwlControl::instance(view);
        auto& factory = components::GwlComponentFactory::instance(view);
        std::vector<std::shared_ptr<GwlProcessorNode>> nodes;
        for (int i = 0; i < 3; ++i) {
            auto node =
                std::dynamic_pointer_cast<GwlProcessorNode>(factory.getProcessorCreator("internal.Volume")(view));
            ASSERT_TRUE(node);
            control->addProcessor(view, node);
            nodes.push_back(node);
        }
        view->getSelection()->clearSelection();
        // The nodes came at the visible part's corner with their pins and knobs: room around them
        // for the band, and the entry and the exit out of its way.
        const Point2D corner = view->getViewport()->getViewPosition();
        view->getViewport()->setViewPosition(Point2D(corner.x() - 200, corner.y() - 200));
        allOnPane<components::GwlConcreteIO<components::ioTypes::Entry>>(view).at(0)->setLocation(corner.x() - 150,
                                                                                                  corner.y() + 450);
        allOnPane<components::GwlConcreteIO<components::ioTypes::Exit>>(view).at(0)->setLocation(corner.x() + 100,
                                                                                                 corner.y() + 450);
        rig.settle();

        // The band from above left of the three nodes and everything that came with them to below
        // right of it, on the background.
        double left = std::numeric_limits<double>::max(), top = left, right = -left, bottom = -left;
        for (const auto& child : view->getContentPane()->getComponents()) {
            const auto c = child.lock();
            if (!c || !c->isVisible() || c == view->getSelection()) continue;
            if (std::dynamic_pointer_cast<components::GwlConcreteIO<components::ioTypes::Entry>>(c) ||
                std::dynamic_pointer_cast<components::GwlConcreteIO<components::ioTypes::Exit>>(c))
                continue;
            const Point2D at = c->pointToScreen(Point2D(0, 0));
            left = std::min<double>(left, at.x());
            top = std::min<double>(top, at.y());
            right = std::max<double>(right, at.x() + c->getWidth());
            bottom = std::max<double>(bottom, at.y() + c->getHeight());
        }
        pointerTo(rig, Point2D(left - 30, top - 30));
        rig.screen.headless()->pressButton(MouseEvent::BUTTON_LEFT);
        rig.screen.pump().advance(10ms);
        pointerTo(rig, Point2D((left + right) / 2, (top + bottom) / 2));
        pointerTo(rig, Point2D(right + 30, bottom + 30));
        rig.screen.headless()->releaseButton(MouseEvent::BUTTON_LEFT);
        rig.screen.pump().advance(10ms);
        auto selection = view->getSelection();
        for (const auto& node : nodes) {
            const bool selected = std::any_of(selection->getSelected().begin(), selection->getSelected().end(),
                                              [&](const auto& entry) { return entry.lock() == node; });
            EXPECT_TRUE(selected);
        }
        ASSERT_TRUE(selection->isVisible());

        // A drag by (40, 0) on the frame, as the toolkit hands it to the selection.
        std::vector<Point2D> before;
        for (const auto& node : nodes) before.push_back(node->getLocation());
        const auto sendToFrame = [&](int type, const Point2D& local) {
            MouseEvent event(selection, local, MouseEvent::BUTTON_LEFT, type);
            selection->processMouseEvent(event);
        };
        sendToFrame(MouseEvent::GLINT_MOUSE_PRESSED, Point2D(2, 2));
        sendToFrame(MouseEvent::GLINT_MOUSE_DRAGGED, Point2D(22, 2));
        sendToFrame(MouseEvent::GLINT_MOUSE_DRAGGED, Point2D(22, 2));  // the frame moved under the pointer
        for (std::size_t i = 0; i < nodes.size(); ++i) {
            EXPECT_EQ(nodes[i]->getLocation(), Point2D(before[i].x() + 40, before[i].y())) << i;
            placed.push_back(nodes[i]->getLocation());
        }

        choose(selection->getComponentPopupMenu(), "pack items");
        auto packets = allOnPane<GwlPacket>(view);
        ASSERT_EQ(packets.size(), 1u);
        auto packet = packets[0];
        for (const auto& node : nodes) EXPECT_FALSE(node->isVisible());
        auto dialogs = std::make_shared<DrumsDialog>();
        com::setDialogs(dialogs);
        choose(packet->getComponentPopupMenu(), "rename...");
        EXPECT_EQ(packet->getName(), "Drums");
        auto flags = allOnPane<components::GwlFlag>(view);
        EXPECT_TRUE(std::any_of(flags.begin(), flags.end(), [&](const auto& f) { return f->getTarget() == packet; }));

        // Back to where a new editor shows the circuit: the view position is no part of the project.
        view->getViewport()->setViewPosition(corner);
        view->redraw();
        rest(rig, view);
        rig.png("packet-journey-first.png");
        firstPicture = pixelsOf(rig);
        chunk = rig.host.getChunk();
        ASSERT_FALSE(chunk.empty());
        rig.close();
    }

    testkit::EditorRig again(testkit::CircuitViewRig::Background::Missing);
    ASSERT_EQ(again.host.setChunk(chunk), static_cast<intptr_t>(chunk.size()));
    ASSERT_EQ(again.open(), 1);
    auto view = again.editor().getCurrentView();
    rest(again, view);
    again.png("packet-journey-second.png");
    const std::vector<tarsel::glint::testing::Pixel> secondPicture = pixelsOf(again);
    ASSERT_FALSE(secondPicture.empty());
    ASSERT_EQ(secondPicture.size(), firstPicture.size());
    // The same picture; translucent layers of one depth may be stacked in another order after a
    // load, which moves a colour by a rounding step at most.
    EXPECT_LE(largestDifference(firstPicture, secondPicture), 2) << "the second instance shows another picture";

    auto packets = allOnPane<GwlPacket>(view);
    ASSERT_EQ(packets.size(), 1u);
    auto packet = packets[0];
    EXPECT_EQ(packet->getName(), "Drums");
    auto nodes = allOnPane<GwlProcessorNode>(view);
    ASSERT_EQ(nodes.size(), 3u);
    for (const auto& node : nodes) EXPECT_FALSE(node->isVisible());
    const Point2D at = packet->getLocation();
    const GwlPacket::ItemList items = packet->getItems();
    ASSERT_EQ(items.size(), 12u);  // the nodes with their pins and knobs
    choose(packet->getComponentPopupMenu(), "unpack");
    EXPECT_TRUE(allOnPane<GwlPacket>(view).empty());
    for (const auto& [component, offset] : items)
        EXPECT_EQ(component->getLocation(), Point2D(at.x() + offset.x(), at.y() + offset.y()));
    std::vector<Point2D> shown, expected;
    for (const auto& node : nodes) {
        EXPECT_TRUE(node->isVisible());
        shown.push_back(Point2D(node->getX() - nodes[0]->getX(), node->getY() - nodes[0]->getY()));
    }
    for (const Point2D& p : placed) expected.push_back(Point2D(p.x() - placed[0].x(), p.y() - placed[0].y()));
    EXPECT_EQ(shown, expected);
    auto selection = view->getSelection();
    for (const auto& node : nodes) {
        const bool selected = std::any_of(selection->getSelected().begin(), selection->getSelected().end(),
                                          [&](const auto& entry) { return entry.lock() == node; });
        EXPECT_TRUE(selected);
    }
}

}  // namespace gwl::gui::packetJourneyTest
