// ctest-label: subsystem-21
// The packet's delegates: the same menu below the packet's name for the skinned and the drawn one
// ("rename...", "unpack", nothing else); renaming through the text-input dialog "Name" (Drums in
// the flag; a cancelled dialog keeps the name); unpacking three components at their offsets from
// the packet, selected, with the packet removed through the controller, and nothing once the view
// is gone; the drawn packet's radii with and without a 40-wide icon; no connector from the core of
// either.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "OS_Specific/linux/com/Dialogs.h"
#include "gui/GwlControl.h"
#include "gui/components/GwlCircuidView.h"
#include "gui/components/GwlComponent.h"
#include "gui/components/GwlFlag.h"
#include "gui/components/GwlMenuLabel.h"
#include "gui/components/GwlPacket.h"
#include "gui/components/GwlSelection.h"
#include "gui/components/ui/AGwlDualUI.h"
#include "gui/components/ui/GwlLookAndFeel.h"
#include "gui/components/ui/GwlPacketUI.h"
#include "gui/components/ui/GwlSelectionUI.h"
#include "gui/testing/LookedCircuit.h"
#include "gui/testing/MenuEntries.h"
#include "gui/testing/RecordingControl.h"
#include "gui/testing/SkinRig.h"
#include "tarsel/glint/CairoGlintFactory.h"
#include "tarsel/glint/FileResourceManager.h"
#include "tarsel/glint/components/ComponentWrapper.h"
#include "tarsel/glint/components/PopupMenu.h"
#include "tarsel/glint/components/RootPane.h"
#include "tarsel/glint/components/windowImpl/AWindowImpl.h"
#include "tarsel/glint/components/windowImpl/WindowToolkit.h"
#include "tarsel/glint/svg/graphicElements/Shapes.h"

namespace PacketUITest {

using gwl::gui::components::GwlCircuidView;
using gwl::gui::components::GwlComponent;
using gwl::gui::components::GwlFlag;
using gwl::gui::components::GwlMenuLabel;
using gwl::gui::components::GwlPacket;
using gwl::gui::components::ui::AGwlDualUI;
using gwl::gui::components::ui::GwlPacketUI;
using gwl::gui::components::ui::GwlSelectionUI;
using gwl::gui::components::ui::GwlSvgPacketUI;
using gwl::gui::testkit::SkinRig;
using tarsel::glint::Point2D;
using tarsel::glint::Rectangle;
using tarsel::glint::components::AComponent;
using tarsel::glint::components::PopupMenu;
using tarsel::glint::components::events::MouseEvent;

/// A circuit component standing for a packed node.
struct PackedNode : GwlComponent {};

/// Answers the text-input dialog as told and keeps what it was asked.
struct NameDialog : com::IDialogs {
    // Returned by each call of show until a test assigns another one, so a test sets it before
    // choosing the menu entry.
    com::DialogAnswer answer;
    // Copies of the requests in the order they came; they pile up over a test, so the newest is at
    // the back.
    std::vector<com::DialogRequest> asked;
    // Returns at once without opening a window, so a rename has run to its end by the time the
    // menu choice returns.
    com::DialogAnswer show(const com::DialogRequest& request) override {
        asked.push_back(request);
        return answer;
    }
};

/// The packet image under its name, or nothing at all.
class PacketImage : public tarsel::glint::FileResourceManager {
public:
    // A width of 0 leaves the image null, which is how a test asks for a packet without an icon;
    // otherwise the surface is square.
    explicit PacketImage(int width) {
        if (width > 0) image = tarsel::glint::CairoGlintFactory::getInstance().createImageSurface(width, width);
    }
    // Null for other names too, so a lookup under a wrong name shows up as a missing icon.
    std::shared_ptr<tarsel::glint::ISurface> getImage(const std::string& name) override {
        return name == GwlPacketUI::IMAGE_NAME ? image : nullptr;
    }

private:
    std::shared_ptr<tarsel::glint::ISurface> image;
};

/// A view with the plug-in's look and feel in a headless window; skins ours or none.
struct PacketView : gwl::gui::testkit::LookedCircuit {
    explicit PacketView(SkinRig::Skins which = SkinRig::Skins::Ours) : LookedCircuit(which) {}

    // The bounds are in the view's large coordinate space; the caller keeps the returned pointer
    // to check position and visibility later.
    std::shared_ptr<PackedNode> node(const Rectangle& bounds) {
        auto made = AComponent::create<PackedNode>();
        made->setBounds(bounds);
        view->addComponent(made, 4.0f, false);
        return made;
    }
    /// A packet of the nodes, made as "pack items" makes it.
    std::shared_ptr<GwlPacket> pack(const std::vector<std::shared_ptr<PackedNode>>& nodes) {
        // Keeps the order of the nodes, on which the selection order expected after unpacking
        // depends.
        GwlSelectionUI::SelectedList list;
        for (const auto& n : nodes) list.push_back(n);
        return GwlSelectionUI::makePacket(view, list);
    }

    // Holds the recording controller for as long as the view is in use; the unpack tests read its
    // list of removals.
    gwl::gui::testkit::RecordedControl recorded;
};

// Uses EXPECT, so a missing entry fails the test under the entry's text but lets the remaining
// checks run.
void choose(const std::shared_ptr<PopupMenu>& menu, const std::string& text) {
    EXPECT_TRUE(gwl::gui::testkit::chooseEntry(menu, text)) << text;
}

TEST(PacketUI, BothDelegatesOfferRenameAndUnpackBelowThePacketsName) {
    for (SkinRig::Skins which : {SkinRig::Skins::Ours, SkinRig::Skins::None}) {
        const bool skinned = which == SkinRig::Skins::Ours;
        SCOPED_TRACE(skinned);
        PacketView shown(which);
        auto packet = shown.pack({shown.node(Rectangle(5100, 5100, 40, 40))});
        auto dual = std::dynamic_pointer_cast<AGwlDualUI>(packet->getUI());
        ASSERT_TRUE(dual);
        // Checks which delegate is in use first, as otherwise both passes could examine the same
        // one and still agree.
        if (skinned)
            EXPECT_TRUE(std::dynamic_pointer_cast<GwlSvgPacketUI>(dual->getCurrentUI()));
        else
            EXPECT_TRUE(std::dynamic_pointer_cast<GwlPacketUI>(dual->getCurrentUI()));
        // The menu was built when the packet joined the view, before "pack items" named it: its
        // title follows the name all the same.
        auto menu = packet->getComponentPopupMenu();
        ASSERT_TRUE(menu);
        // Compares the whole list, so an additional entry or a changed order fails as well as a
        // missing one.
        EXPECT_EQ(gwl::gui::testkit::menuEntries(menu), (std::vector<std::string>{"title", "rename...", "unpack"}));
        // Without this, the title check below would also pass if packet and menu both still said
        // "Packet".
        EXPECT_NE(packet->getName(), "Packet");
        EXPECT_EQ(std::dynamic_pointer_cast<GwlMenuLabel>(menu->getComponent(0))->getText(), packet->getName());
    }
}

TEST(PacketUI, RenamingShowsTheNameInTheFlagAndACancelKeepsIt) {
    PacketView shown;
    auto dialog = std::make_shared<NameDialog>();
    // Has to be in place before "rename..." is chosen, because that is when the dialog is asked
    // for.
    com::setDialogs(dialog);
    auto packet = shown.pack({shown.node(Rectangle(5100, 5100, 40, 40)), shown.node(Rectangle(5200, 5100, 40, 40))});
    std::shared_ptr<GwlFlag> flag;
    // The pane holds its children weakly, hence the lock; a child that is gone gives null and is
    // passed over by the cast.
    for (const auto& child : shown.view->getContentPane()->getComponents())
        if (auto f = std::dynamic_pointer_cast<GwlFlag>(child.lock())) flag = f;
    ASSERT_TRUE(flag);
    // The count in the name comes from the two nodes packed above; the dialog must later offer
    // this same text.
    ASSERT_EQ(packet->getName(), "Packet [2 items]");

    dialog->answer = {com::DialogAnswer::Outcome::Confirmed, "Drums"};
    choose(packet->getComponentPopupMenu(), "rename...");
    // ASSERT rather than EXPECT, since the next lines index the first request.
    ASSERT_EQ(dialog->asked.size(), 1u);
    EXPECT_EQ(dialog->asked[0].kind, com::DialogKind::InputText);
    EXPECT_EQ(dialog->asked[0].title, "Name");
    EXPECT_EQ(dialog->asked[0].text, "Packet [2 items]");
    // The request carries its owner window as an integer, so the native handle is converted before
    // comparing.
    EXPECT_EQ(dialog->asked[0].owner,
              reinterpret_cast<std::uintptr_t>(shown.window->getWindowImpl()->getNativeHandle()));
    EXPECT_EQ(packet->getName(), "Drums");
    // Follows the flag to its target and reads the text there, which shows that the flag points at
    // the renamed component.
    EXPECT_EQ(std::dynamic_pointer_cast<GwlComponent>(flag->getTarget())->getUpperFlagText(), "Drums");
    EXPECT_EQ(std::dynamic_pointer_cast<GwlMenuLabel>(packet->getComponentPopupMenu()->getComponent(0))->getText(),
              "Drums")
        << "the menu's title follows the new name";

    // The answer's text is empty in both cases, so a rename that ignored the outcome would blank
    // the name and fail here.
    for (auto outcome : {com::DialogAnswer::Outcome::Declined, com::DialogAnswer::Outcome::Failed}) {
        dialog->answer = {outcome, ""};
        choose(packet->getComponentPopupMenu(), "rename...");
        // back() is needed because the confirmed rename already left one request; this also shows
        // that the dialog opens with the current name.
        EXPECT_EQ(dialog->asked.back().text, "Drums");
        EXPECT_EQ(packet->getName(), "Drums");
        EXPECT_EQ(packet->getUpperFlagText(), "Drums");
    }
    com::setDialogs(nullptr);
}

TEST(PacketUI, UnpackingShowsTheComponentsAtTheirOffsetsSelectedAndRemovesThePacket) {
    PacketView shown;
    // The top left corner of the three together is (5100, 5100), so their offsets are (0, 0), (60,
    // 20) and (20, 100).
    auto a = shown.node(Rectangle(5100, 5100, 40, 40));
    auto b = shown.node(Rectangle(5160, 5120, 30, 30));
    auto c = shown.node(Rectangle(5120, 5200, 20, 50));
    auto packet = shown.pack({a, b, c});
    // Moves the packet away from where it was made, so restoring the old positions cannot pass for
    // applying the offsets.
    packet->setLocation(6000, 6100);
    for (const auto& n : {a, b, c}) ASSERT_FALSE(n->isVisible());
    // Emptied so that whatever is selected afterwards was put there by the unpacking.
    shown.view->getSelection()->clear();

    choose(packet->getComponentPopupMenu(), "unpack");
    EXPECT_EQ(a->getLocation(), Point2D(6000, 6100));
    // Offset (60, 20) added to the packet's new location (6000, 6100).
    EXPECT_EQ(b->getLocation(), Point2D(6060, 6120));
    EXPECT_EQ(c->getLocation(), Point2D(6020, 6200));
    std::vector<std::shared_ptr<AComponent>> selected;
    // Selection entries are weak; an expired one becomes null here and makes the comparison fail.
    for (const auto& entry : shown.view->getSelection()->getSelected()) selected.push_back(entry.lock());
    EXPECT_EQ(selected, (std::vector<std::shared_ptr<AComponent>>{a, b, c}));
    for (const auto& n : {a, b, c}) EXPECT_TRUE(n->isVisible());
    // The removal is looked for at the controller, with the packet and its view.
    const auto& removals = shown.recorded.control->removals;
    ASSERT_EQ(removals.size(), 1u);
    EXPECT_EQ(removals[0].component, packet);
    EXPECT_EQ(removals[0].view, shown.view);
}

TEST(PacketUI, NothingIsUnpackedOnceTheViewIsGone) {
    PacketView shown;
    auto a = shown.node(Rectangle(5100, 5100, 40, 40));
    auto packet = shown.pack({a});
    std::weak_ptr<GwlCircuidView> closed;
    {
        auto other = shown.skins.view.makeView();
        closed = other;
    }
    // Makes sure nothing else keeps the second view alive; otherwise the call below would run
    // against a living view.
    ASSERT_TRUE(closed.expired());
    gwl::gui::components::ui::unpackPacket(closed, packet);
    // Still hidden as packing left it, so the call returned before showing the components.
    EXPECT_FALSE(a->isVisible());
    EXPECT_TRUE(shown.recorded.control->removals.empty());
    // A component that is no packet is not unpacked either.
    gwl::gui::components::ui::unpackPacket(shown.view, a);
    // The view is alive this time, so the component's type is what stops the unpacking.
    EXPECT_TRUE(shown.recorded.control->removals.empty());
}

TEST(PacketUI, TheDrawnPacketsRadiiFollowItsIcon) {
    struct Case {
        int iconWidth;
        double core;
        double corona;
    };
    // With the 40-wide icon the core is half of it, 20, and the corona reaches 10 further, 30;
    // without an icon that leaves 0 and 10.
    for (const Case& row : {Case{40, 20, 30}, Case{0, 0, 10}}) {
        SCOPED_TRACE(row.iconWidth);
        PacketImage images(row.iconWidth);
        // Set before the delegate is installed so that its icon comes from this manager; the
        // previous one is kept to be put back.
        auto* previous = tarsel::glint::components::setResourceManager(&images);
        auto packet = GwlPacket::create();
        auto delegate = GwlPacketUI::create();
        delegate->installUI(packet);
        EXPECT_EQ(delegate->getIcon() != nullptr, row.iconWidth > 0);
        EXPECT_EQ(delegate->coreRadius(packet), row.core);
        EXPECT_EQ(delegate->coronaRadius(packet), row.corona);
        // Twice the corona plus 5: 65 with the icon, 25 without.
        EXPECT_EQ(packet->getWidth(), 2 * row.corona + 5);
        // Must happen within the pass, because the manager is held by pointer and images ends with
        // the loop body.
        tarsel::glint::components::setResourceManager(previous);
    }
}

TEST(PacketUI, NoConnectorIsDrawnFromAPacketsCore) {
    for (SkinRig::Skins which : {SkinRig::Skins::Ours, SkinRig::Skins::None}) {
        SCOPED_TRACE(which == SkinRig::Skins::Ours);
        PacketView shown(which);
        auto packet = shown.pack({shown.node(Rectangle(5100, 5100, 40, 40))});
        packet->setLocation(5300, 5300);
        auto dual = std::dynamic_pointer_cast<AGwlDualUI>(packet->getUI());
        ASSERT_TRUE(dual);
        const auto pane = shown.view->getContentPane();
        // Taken before the mouse events, so a connector added to the pane would change the count.
        const std::size_t before = pane->getComponents().size();
        const Point2D centre(packet->getWidth() / 2, packet->getHeight() / 2);
        if (auto skinned = std::dynamic_pointer_cast<GwlSvgPacketUI>(dual->getCurrentUI())) {
            auto core = skinned->getCoreElement();
            // The core takes events in its own coordinates, so the packet's centre goes through
            // screen coordinates to reach them.
            const Point2D local = core->pointFromScreen(packet->pointToScreen(centre));
            // Press first, then drag: the gesture that would pull out a connector if the core
            // started one.
            for (int type : {MouseEvent::GLINT_MOUSE_PRESSED, MouseEvent::GLINT_MOUSE_DRAGGED}) {
                MouseEvent event(core,
                                 Point2D(local.x() + (type == MouseEvent::GLINT_MOUSE_DRAGGED ? 60 : 0), local.y()),
                                 MouseEvent::BUTTON_LEFT, type);
                core->processMouseEvent(event);
            }
            // A connector object may exist; what matters is that it has no parent and so is not
            // shown.
            EXPECT_FALSE(skinned->getConnector() && skinned->getConnector()->getParent());
        } else {
            auto drawn = std::dynamic_pointer_cast<GwlPacketUI>(dual->getCurrentUI());
            ASSERT_TRUE(drawn);
            for (int type : {MouseEvent::GLINT_MOUSE_PRESSED, MouseEvent::GLINT_MOUSE_DRAGGED})
                drawn->onMouseEvent(nullptr, MouseEvent(packet, centre, MouseEvent::BUTTON_LEFT, type));
            EXPECT_FALSE(drawn->getConnector() && drawn->getConnector()->getParent());
        }
        // Checked for both delegates, and independent of what getConnector reports.
        EXPECT_EQ(pane->getComponents().size(), before);
    }
}

}  // namespace PacketUITest
