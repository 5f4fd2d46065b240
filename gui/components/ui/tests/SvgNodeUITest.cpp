// ctest-label: subsystem-21
// The skinned node and pin delegates with our own skins, on a manual pump's fake clock, with mouse
// events handed to the skin's elements as the toolkit hands them: the corona fades to the skin's
// opacity and shows only from 0.1, a click on the core passes the node as both ends, the status
// texts of a connector drag, a corona drag without a jump, the connector added once at z 1.0,
// `contains` of the core alone while the corona is hidden, a skin without its elements falling
// back to the drawn look; pins marking their active state from installation on and showing their
// display text (measured again at the next layout), and a fallen-back or replaced delegate
// hearing nothing of the pin.
//
// The timer service arms a toolkit timer started at fake time 0 at 10 ms; with an interval of 5 ms
// its ticks come at 15, 20, ... ms, so a 150 ms fade has a tick at exactly 75 and 150 ms.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "gui/GwlControl.h"
#include "gui/components/GwlCircuidView.h"
#include "gui/components/GwlConcreteProcessor.h"
#include "gui/components/GwlIO.h"
#include "gui/components/GwlStatusBar.h"
#include "gui/components/ui/GwlDualUI.h"
#include "gui/components/ui/GwlIOUI.h"
#include "gui/components/ui/GwlProcessorNodeUI.h"
#include "gui/components/ui/GwlSvgIOUI.h"
#include "gui/components/ui/GwlSvgNodeUI.h"
#include "gui/testing/RecordingControl.h"
#include "gui/testing/SkinRig.h"
#include "gui/testing/StatusKindIcons.h"
#include "tarsel/glint/IResourceManager.h"
#include "tarsel/glint/components/ComponentWrapper.h"
#include "tarsel/com/ArbitraryType.h"
#include "tarsel/glint/components/Label.h"
#include "tarsel/glint/components/PopupMenu.h"
#include "tarsel/glint/components/SvgComponent.h"
#include "tarsel/glint/components/ui/UIManager.h"
#include "tarsel/glint/components/windowImpl/ManualGuiPump.h"
#include "tarsel/glint/components/windowImpl/WindowToolkit.h"
#include "tarsel/glint/svg/graphicElements/Shapes.h"
#include "tarsel/glint/testing/PixelHelpers.h"

namespace SvgNodeUITest {

using namespace std::chrono_literals;
using gwl::gui::GwlControl;
using gwl::gui::components::GwlCircuidView;
using gwl::gui::components::GwlConcreteIO;
using gwl::gui::components::GwlConcreteProcessor;
using gwl::gui::components::GwlIO;
using gwl::gui::components::ui::GwlDualUI;
using gwl::gui::components::ui::GwlIOUI;
using gwl::gui::components::ui::GwlSvgIOUI;
using gwl::gui::components::ui::GwlSvgNodeUI;
using gwl::gui::components::ui::GwlSvgProcessorUI;
using gwl::gui::testkit::ConnectRecordingControl;
using gwl::gui::testkit::SkinRig;
using gwl::gui::testkit::StatusKindIcons;
using tarsel::glint::Point2D;
using tarsel::glint::components::AComponent;
using tarsel::glint::components::ManualGuiPump;
using tarsel::glint::components::events::MouseEvent;
using tarsel::glint::components::ui::UIManager;
using Dummy = tarsel::glint::components::SvgComponent::Dummy;
namespace ioTypes = gwl::gui::components::ioTypes;
using Input = GwlConcreteIO<ioTypes::Input>;
using Output = GwlConcreteIO<ioTypes::Output>;
using Volume = GwlConcreteProcessor<gwl::gui::components::processorTypes::Volume>;

constexpr int LEFT = MouseEvent::BUTTON_LEFT;

// Makes a delegate and hands it its own shared pointer, which make_shared does not do by itself.
// That handle does not keep the delegate alive: AReplacedDelegateHearsNothingOfThePin expects it
// to be gone as soon as the pin takes another one.
template <class UI>
std::shared_ptr<UI> skinnedDelegate() {
    auto made = std::make_shared<UI>();
    made->setSelf(made);
    return made;
}

// A complete skin, both elements present and marked "glint", so it is accepted as a skin. Its
// corona peaks at 0.08, below the 0.1 from which a corona shows, so the fade can run to its end
// without the corona becoming visible.
const char* const faintCorona = R"(<svg xmlns="http://www.w3.org/2000/svg" width="30" height="30">
  <circle id="corona" class="glint" cx="15" cy="15" r="14" style="fill:yellow;fill-opacity:0.08"/>
  <circle id="core" class="glint" cx="15" cy="15" r="9" style="fill:blue"/>
</svg>)";

// Sets up a view with a recording controller and a fake clock, and puts skinned nodes on it. The
// controller, the resource manager and the UI properties are process-wide, so the constructor
// installs them and the destructor takes the first two back. No window is needed: tests call the
// elements' event handling directly and move time with `pump`.
class SvgNodeRig : public ::testing::Test {
protected:
    SvgNodeRig() {
        UIManager::reset();
        // Put after the reset, so that it lands in the properties the delegates will read. The 5
        // ms interval is what gives the fades a tick at exactly 75 and 150 ms; with another
        // interval the exact opacities expected below may fall between two ticks.
        UIManager::getInstance().putProperty("GwlNodeCorona.fadeAnimation.refreshRate", 5L);
        GwlControl::install(control);
        // The call returns the manager that was installed before, kept so that the destructor can
        // put it back.
        previousResources = tarsel::glint::components::setResourceManager(&icons);
    }
    // Runs before the members are destroyed, so neither the global controller nor the global
    // resource manager is left pointing at this rig's `control` and `icons` when they go.
    ~SvgNodeRig() override {
        GwlControl::install(nullptr);
        tarsel::glint::components::setResourceManager(previousResources);
    }

    /// The node on the view's pane at `at` with a new skinned delegate of class UI.
    template <class UI = GwlSvgNodeUI, class N>
    std::shared_ptr<UI> place(const std::shared_ptr<N>& node, const Point2D& at, float z = 4.5f) {
        // The node gets its parent and its location before its delegate, so the delegate is
        // installed on a node that already stands on the pane. Tests that need a state from before
        // the installation set it on the node before calling place.
        view->addComponent(node, z, false);
        node->setLocation(at);
        auto delegate = skinnedDelegate<UI>();
        node->setUI(delegate);
        return delegate;
    }

    /// Hands an element an event at a point of the pane, as the toolkit's dispatch does.
    void sendAtPane(const std::shared_ptr<Dummy>& element, const Point2D& onPane, int buttons, int type) {
        // Goes from pane to screen to element coordinates at every call, so it uses the element's
        // position of that moment. This matters in a drag that moves the node: the same pane point
        // then has another local point than before the move.
        const Point2D local = element->pointFromScreen(view->getContentPane()->pointToScreen(onPane));
        MouseEvent event(element, local, buttons, type);
        element->processMouseEvent(event);
    }
    // The result is in pane coordinates, since the nodes are direct children of the pane, and fits
    // sendAtPane as it is. A node of 30 × 30 at (200, 100) gives (215, 115).
    static Point2D centreOf(const std::shared_ptr<AComponent>& node) {
        return {node->getX() + node->getWidth() / 2, node->getY() + node->getHeight() / 2};
    }
    // Sent to the core and not to the corona, because the corona is still hidden when the pointer
    // arrives. It merely starts the fade; the opacity changes when the test advances the pump.
    void enter(const std::shared_ptr<GwlSvgNodeUI>& delegate, const std::shared_ptr<AComponent>& node) {
        sendAtPane(delegate->getCoreElement(), centreOf(node), 0, MouseEvent::GLINT_MOUSE_ENTERED);
    }
    // The position is still the node's centre: the event type alone tells the core that the
    // pointer has gone.
    void leave(const std::shared_ptr<GwlSvgNodeUI>& delegate, const std::shared_ptr<AComponent>& node) {
        sendAtPane(delegate->getCoreElement(), centreOf(node), 0, MouseEvent::GLINT_MOUSE_EXITED);
    }

    std::string statusText() const { return view->getStatusBar()->getLabel()->getText(); }
    // Goes by the icon on the status label, which `icons` can name because it is the installed
    // resource manager. The result is a word such as "default" or "warning".
    std::string statusKind() const { return icons.kindOf(view->getStatusBar()->getLabel()->getIcon()); }

    // Declared first and so destroyed last: the nodes and delegates on the view, with any fade
    // still running, are gone before the pump is.
    ManualGuiPump pump;
    SkinRig skins;
    std::shared_ptr<ConnectRecordingControl> control = std::make_shared<ConnectRecordingControl>();
    StatusKindIcons icons;
    tarsel::glint::IResourceManager* previousResources = nullptr;
    // Built from `skins`, so it has to be declared after it. As the last member it is also the
    // first to be destroyed, while the controller object, the icons and the pump still exist.
    std::shared_ptr<GwlCircuidView> view = skins.view.makeView();
};

// Follows one fade up and one down. The saved opacity is the skin's own value, 0.5, which the
// delegate keeps while it sets the element itself to 0 and hides it.
TEST_F(SvgNodeRig, TheCoronaFadesToTheSkinsOpacityAndBack) {
    auto node = Output::create();
    auto delegate = place(node, Point2D(200, 100));
    const auto corona = delegate->getCoronaElement();
    EXPECT_DOUBLE_EQ(delegate->getSavedCoronaOpacity(), 0.5);
    EXPECT_FALSE(corona->isVisible());
    EXPECT_EQ(corona->getStyle().getFillOpacity(), 0.0);

    enter(delegate, node);
    pump.advanceTo(75ms);
    // Half of the 150 ms fade has passed, so the opacity is 0.5 × 75 / 150 = 0.25. Fill and stroke
    // get the same value, and at 0.25 the corona is past the 0.1 limit and visible.
    EXPECT_DOUBLE_EQ(corona->getStyle().getFillOpacity(), 0.25);
    EXPECT_DOUBLE_EQ(corona->getStyle().getStrokeOpacity(), 0.25);
    EXPECT_TRUE(corona->isVisible());
    pump.advanceTo(150ms);
    EXPECT_DOUBLE_EQ(corona->getStyle().getFillOpacity(), 0.5);

    leave(delegate, node);
    // The way down starts at 150 ms on the fake clock. 140 ms later about a fifteenth of 0.5 is
    // left, roughly 0.03, so the corona is hidden although its fade has not ended.
    pump.advanceTo(150ms + 140ms);
    EXPECT_FALSE(corona->isVisible());  // below 0.1 on the way down
    // 20 ms more than the fade takes, so that a tick at or after its end has come and the opacity
    // is exactly 0.
    pump.advanceTo(150ms + 170ms);
    EXPECT_EQ(corona->getStyle().getFillOpacity(), 0.0);
    EXPECT_FALSE(corona->isVisible());
}

TEST_F(SvgNodeRig, ACoronaFainterThanATenthIsNeverShown) {
    // Written before the node gets its delegate, so that the delegate finds this skin instead of
    // ours.
    skins.writeSkin("gwl.gui.io.Output", faintCorona);
    auto node = Output::create();
    auto delegate = place(node, Point2D(200, 100));
    const auto corona = delegate->getCoronaElement();
    enter(delegate, node);
    // Looks after every 5 ms, one timer interval, and 50 ms past the end of the fade, so a corona
    // that showed for a single tick would be noticed. The assertion stops at the first such moment
    // and names it.
    for (auto t = 5ms; t <= 200ms; t += 5ms) {
        pump.advanceTo(t);
        ASSERT_FALSE(corona->isVisible()) << t.count() << " ms";
    }
    // Proves that the fade did run. Without this line a corona that never left opacity 0 would
    // pass the loop too.
    EXPECT_DOUBLE_EQ(corona->getStyle().getFillOpacity(), 0.08);
}

// Sends the three events of a click in their order. The press shows the connector and the release,
// still over the same node, reports a connection from the node to itself and hides the line. The
// clicked event is passed to the controller separately, with the core as its source.
TEST_F(SvgNodeRig, AClickOnTheCorePassesTheNodeAsBothEnds) {
    auto node = Output::create();
    auto delegate = place(node, Point2D(200, 100));
    const auto core = delegate->getCoreElement();
    sendAtPane(core, centreOf(node), LEFT, MouseEvent::GLINT_MOUSE_PRESSED);
    EXPECT_TRUE(delegate->getConnector()->isVisible());
    sendAtPane(core, centreOf(node), LEFT, MouseEvent::GLINT_MOUSE_RELEASED);
    sendAtPane(core, centreOf(node), LEFT, MouseEvent::GLINT_MOUSE_CLICKED);
    ASSERT_EQ(control->connections.size(), 1u);
    EXPECT_EQ(control->connections[0].first, node);
    EXPECT_EQ(control->connections[0].second, node);
    EXPECT_FALSE(delegate->getConnector()->isVisible());
    ASSERT_EQ(control->clicks.size(), 1u);
    EXPECT_EQ(control->clicks[0].getSource(), core);
}

// Three nodes cover the cases of a drag from an output: an input, which can be connected, another
// output, which cannot, and a point of the pane with no node. The names are set because the status
// text ends with them.
TEST_F(SvgNodeRig, TheDragNamesTheNodeUnderThePointerInTheStatusBar) {
    auto from = Output::create();
    from->setName("out 1");
    auto delegate = place(from, Point2D(100, 100));
    auto input = Input::create();
    input->setName("in 1");
    place(input, Point2D(300, 100));
    auto other = Output::create();
    other->setName("out 2");
    place(other, Point2D(300, 300));
    const auto core = delegate->getCoreElement();

    // The whole gesture goes to the core it began on, even when the pointer is over another node.
    // The delegate therefore has to find the node under the pointer from the position.
    sendAtPane(core, centreOf(from), LEFT, MouseEvent::GLINT_MOUSE_PRESSED);
    sendAtPane(core, centreOf(input), LEFT, MouseEvent::GLINT_MOUSE_DRAGGED);
    EXPECT_EQ(statusText(), "connecting to...in 1");
    EXPECT_EQ(statusKind(), "default");
    sendAtPane(core, centreOf(other), LEFT, MouseEvent::GLINT_MOUSE_DRAGGED);
    EXPECT_EQ(statusText(), "unable connecting to...out 2");
    EXPECT_EQ(statusKind(), "warning");
    // No node lies at (700, 700), so the text loses its name, and the kind must return from
    // "warning" to "default" rather than keep what the other output left.
    sendAtPane(core, Point2D(700, 700), LEFT, MouseEvent::GLINT_MOUSE_DRAGGED);
    EXPECT_EQ(statusText(), "connecting to...");
    EXPECT_EQ(statusKind(), "default");
    const auto line = delegate->getConnector()->getElement();
    // The line's free end is in pane coordinates and sits exactly at the pointer.
    EXPECT_DOUBLE_EQ(line->x2.value, 700.0);
    EXPECT_DOUBLE_EQ(line->y2.value, 700.0);

    // The release goes straight from the empty spot to the input with no drag event in between, so
    // the target is found from the release's own position. The status bar is emptied at the same
    // time.
    sendAtPane(core, centreOf(input), LEFT, MouseEvent::GLINT_MOUSE_RELEASED);
    EXPECT_EQ(statusText(), "");
    ASSERT_EQ(control->connections.size(), 1u);
    EXPECT_EQ(control->connections[0].first, from);
    EXPECT_EQ(control->connections[0].second, input);
}

TEST_F(SvgNodeRig, TheConnectorIsAddedOnceAtZOneAndStaysHidden) {
    auto node = Output::create();
    auto delegate = place(node, Point2D(100, 100));
    const auto core = delegate->getCoreElement();
    const auto pane = view->getContentPane();
    // Counted after the node is placed, so the later difference is due to the drags alone.
    const std::size_t before = pane->getComponentCount();
    // Two rounds, because the first press adds the connector to the pane and the second must use
    // that same one again. Both releases are over empty pane, so the line is hidden each time.
    for (int drag = 0; drag < 2; ++drag) {
        sendAtPane(core, centreOf(node), LEFT, MouseEvent::GLINT_MOUSE_PRESSED);
        sendAtPane(core, Point2D(400, 400), LEFT, MouseEvent::GLINT_MOUSE_RELEASED);
    }
    EXPECT_EQ(pane->getComponentCount(), before + 1);
    const auto connector = delegate->getConnector();
    EXPECT_EQ(connector->getParent(), pane);
    // Starts at 0, so a property that is absent or cannot be read fails the comparison with 1
    // instead of passing by chance.
    float z = 0;
    tarsel::com::getValue(connector->getClientProperty("z_order"), z);
    EXPECT_EQ(z, 1.0f);
    EXPECT_FALSE(connector->isVisible());
    // A right press starts no line.
    sendAtPane(core, centreOf(node), MouseEvent::BUTTON_RIGHT, MouseEvent::GLINT_MOUSE_PRESSED);
    EXPECT_FALSE(connector->isVisible());
}

// The node must keep the distance between its origin and the point where it was grabbed. It is at
// (100, 100) and is grabbed at (102, 115), so it follows the pointer from 2 and 15 pixels behind.
TEST_F(SvgNodeRig, DraggingTheCoronaMovesTheNodeWithoutAJump) {
    auto node = Output::create();
    auto delegate = place(node, Point2D(100, 100));
    enter(delegate, node);
    // The corona has to be faded in first, since a hidden one is no place to start a drag.
    pump.advanceTo(150ms);
    const auto corona = delegate->getCoronaElement();
    ASSERT_TRUE(corona->isVisible());
    const Point2D onRing(100 + 2, 100 + 15);
    sendAtPane(corona, onRing, LEFT, MouseEvent::GLINT_MOUSE_PRESSED);
    sendAtPane(corona, Point2D(onRing.x() + 10, onRing.y() + 4), LEFT, MouseEvent::GLINT_MOUSE_DRAGGED);
    EXPECT_EQ(node->getLocation(), Point2D(110, 104));
    // Both offsets count from the press, not from the previous event. The pointer is now at (115,
    // 116); less the grab offset of 2 and 15 that is (113, 101), which is 3 right and 3 up from
    // the last position.
    sendAtPane(corona, Point2D(onRing.x() + 13, onRing.y() + 1), LEFT, MouseEvent::GLINT_MOUSE_DRAGGED);
    EXPECT_EQ(node->getLocation(), Point2D(113, 101));
    EXPECT_TRUE(control->connections.empty());
}

// Checks the hit area before and after the fade. The point (2, 15) lies 13 from the centre (15,
// 15), outside the core's radius of 9, so it belongs to the node just as long as the corona is
// visible.
TEST_F(SvgNodeRig, ContainsIsTheCoreAloneWhileTheCoronaIsHidden) {
    auto node = Output::create();
    auto delegate = place(node, Point2D(100, 100));
    // Our output's core: a circle of radius 9 around (15, 15), its bounds grown by the stroke.
    const auto coreBounds = delegate->getCoreElement()->getBounds();
    // Taken from the element and not written as 15 + 9, because the stroke widens the bounds. The
    // right edge itself does not count as inside, while half a pixel before it does.
    const double right = coreBounds.x + coreBounds.width;
    EXPECT_TRUE(delegate->contains(node, Point2D(15, 15)));
    EXPECT_FALSE(delegate->contains(node, Point2D(right, 15)));  // the edge is outside
    EXPECT_TRUE(delegate->contains(node, Point2D(right - 0.5, 15)));
    EXPECT_FALSE(delegate->contains(node, Point2D(2, 15)));  // on the hidden corona
    enter(delegate, node);
    pump.advanceTo(150ms);
    EXPECT_TRUE(delegate->contains(node, Point2D(2, 15)));
}

// Goes through the same press and release that start and finish a line on a pin. Here the
// connector must not get a parent, which means it was never put on the pane, and the controller
// must hear of no connection.
TEST_F(SvgNodeRig, AProcessorDrawsNoConnectorAndOffersTheDrawnNodesEntries) {
    auto node = Volume::create();
    node->setTypeId("gwl.gui.internal.Volume");
    auto delegate = place<GwlSvgProcessorUI>(node, Point2D(100, 100), 4.0f);
    EXPECT_EQ(node->getSize(), tarsel::glint::Dimension(84, 84));
    sendAtPane(delegate->getCoreElement(), centreOf(node), LEFT, MouseEvent::GLINT_MOUSE_PRESSED);
    EXPECT_FALSE(delegate->getConnector()->getParent());
    sendAtPane(delegate->getCoreElement(), centreOf(node), LEFT, MouseEvent::GLINT_MOUSE_RELEASED);
    EXPECT_TRUE(control->connections.empty());
    ASSERT_TRUE(node->getComponentPopupMenu());
    // Title and "remove": a node whose processor the instance does not know gets no more.
    EXPECT_EQ(node->getComponentPopupMenu()->getComponentCount(), 2u);
}

// Each skin lacks something the delegate needs: the corona element, the "glint" class on it, or
// well-formed text. The dual must then switch to the drawn delegate while it is being installed,
// and leave no trace of the skinned one.
TEST_F(SvgNodeRig, ASkinWithoutItsElementsFallsBackToTheDrawnLook) {
    using Dual = GwlDualUI<GwlSvgIOUI, GwlIOUI<ioTypes::Output>>;
    struct Case {
        const char* name;
        std::string text;
    };
    const std::string coreOnly = R"(<svg xmlns="http://www.w3.org/2000/svg" width="30" height="30">
      <circle id="core" class="glint" cx="15" cy="15" r="9"/></svg>)";
    const std::string notGlint = R"(<svg xmlns="http://www.w3.org/2000/svg" width="30" height="30">
      <circle id="corona" cx="15" cy="15" r="14"/><circle id="core" class="glint" cx="15" cy="15" r="9"/></svg>)";
    for (const Case& c :
         {Case{"no corona", coreOnly}, Case{"corona without glint", notGlint}, Case{"broken", "<svg"}}) {
        SCOPED_TRACE(c.name);
        skins.writeSkin("gwl.gui.io.Output", c.text);
        auto node = Output::create();
        view->addComponent(node, 4.5f, false);
        auto dual = Dual::create();
        // Held weakly and taken before setUI, while the skinned delegate is still the current one.
        // A shared pointer here would keep it alive and make the check for its end fail.
        const std::weak_ptr<tarsel::glint::components::ui::AComponentUI> skinned = dual->getCurrentUI();
        node->setUI(dual);
        EXPECT_FALSE(dual->isSvgActive());
        EXPECT_TRUE(std::dynamic_pointer_cast<GwlIOUI<ioTypes::Output>>(dual->getCurrentUI()));
        EXPECT_TRUE(skinned.expired());
        // Nothing of the skin is left on the pin, and state changes reach nothing of it.
        for (std::size_t i = 0; i < node->getComponentCount(); ++i)
            EXPECT_FALSE(std::dynamic_pointer_cast<tarsel::glint::components::SvgComponent>(node->getComponent(i)));
        // A state change after the fallback: had the skinned delegate left a listener on the pin,
        // it would be called here with its elements gone.
        EXPECT_NO_THROW(node->setState(GwlIO::ACTIVE_BIT, true));
    }
}

// ---- pins ----------------------------------------------------------------------------------------

class SvgPinRig : public SvgNodeRig {
protected:
    // Asks the scene graph of the skin's image whether the mark is shown. The skin must have a
    // mark, so callers check getActiveElement first where that is in doubt.
    bool markShown(const std::shared_ptr<GwlSvgIOUI>& delegate) {
        const auto graph = GwlSvgIOUI::getSceneGraph(delegate->getImageComponent());
        return graph->isVisible(delegate->getActiveElement());
    }
    // Sets bits 0 to 2 one after the other, so listeners hear up to three separate changes. The
    // word 6, binary 110, clears bit 0 and sets bits 1 and 2.
    static void setWord(const std::shared_ptr<GwlIO>& pin, std::uint32_t word) {
        for (unsigned bit = 0; bit < 3; ++bit) pin->setState(bit, (word >> bit) & 1u);
    }
};

TEST_F(SvgPinRig, TheActiveMarkFollowsBitOneFromInstallationOn) {
    // 2, 3 and 6 have bit one set, alone and beside each neighbour; 0, 1 and 4 do not. A mark that
    // followed another bit, or any bit at all, would fail for at least one of them.
    for (const std::uint32_t word : {2u, 3u, 6u, 0u, 1u, 4u}) {
        SCOPED_TRACE(word);
        const bool expected = (word & 2u) != 0;
        // Set before the installation: shown at once.
        auto before = Input::create();
        setWord(before, word);
        auto early = place<GwlSvgIOUI>(before, Point2D(100, 100));
        ASSERT_TRUE(early->getActiveElement());
        EXPECT_EQ(markShown(early), expected);
        // Set after it: follows the change.
        auto after = Input::create();
        auto late = place<GwlSvgIOUI>(after, Point2D(200, 100));
        // Flips bit one first, so that the next call really changes it. With the word 0 the pin
        // goes to 2 and back to 0; without this step a mark that never reacted would pass for 0, 1
        // and 4.
        setWord(after, word ^ 2u);
        setWord(after, word);
        EXPECT_EQ(markShown(late), expected);
    }
}

// The first pin has its text before the installation and gets another after it, so both ways into
// the skin's text element are covered.
TEST_F(SvgPinRig, TheDisplayTextShowsTheNumberAlsoWithoutAMark) {
    auto pin = Input::create();
    pin->setDisplayText("1");
    auto delegate = place<GwlSvgIOUI>(pin, Point2D(100, 100));
    auto text = std::dynamic_pointer_cast<tarsel::glint::svg::graphicElements::Text>(delegate->getDisplayElement());
    ASSERT_TRUE(text);
    EXPECT_EQ(text->text, "1");
    pin->setDisplayText("3");
    EXPECT_EQ(text->text, "3");

    // This skin has the display text but no element for the active mark. It must still be
    // accepted, with a null active element, and a change of the state must simply have nothing to
    // show.
    skins.writeSkin("gwl.gui.io.Input", R"(<svg xmlns="http://www.w3.org/2000/svg" width="30" height="30">
      <circle id="corona" class="glint" cx="15" cy="15" r="14" style="fill-opacity:0.5"/>
      <circle id="core" class="glint" cx="15" cy="15" r="9"/>
      <text id="gwl-io-display" x="10" y="18">x</text></svg>)");
    auto unmarked = Input::create();
    auto plain = place<GwlSvgIOUI>(unmarked, Point2D(200, 100));
    EXPECT_FALSE(plain->getActiveElement());
    unmarked->setDisplayText("3");
    auto shown = std::dynamic_pointer_cast<tarsel::glint::svg::graphicElements::Text>(plain->getDisplayElement());
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->text, "3");
    EXPECT_NO_THROW(setWord(unmarked, 2u));
}

TEST_F(SvgPinRig, ANewDisplayTextIsMeasuredAtTheNextLayout) {
    auto pin = Input::create();
    pin->setDisplayText("1");
    auto delegate = place<GwlSvgIOUI>(pin, Point2D(100, 100));
    const auto image = delegate->getImageComponent();
    const auto graph = GwlSvgIOUI::getSceneGraph(image);
    // The layout comes first because that is when a new text is measured; the bounding box alone
    // could still be that of the old text.
    const auto measured = [&]() {
        image->doLayout();
        return graph->getBoundingBox(delegate->getDisplayElement()).width;
    };
    const double one = measured();
    pin->setDisplayText("1888");
    const double four = measured();
    // Four digits against one. Asking for more than twice the width leaves room for narrow glyphs
    // but not for a width that was never measured again. Going back to "1" must then give exactly
    // the first width.
    EXPECT_GT(four, 2 * one);
    pin->setDisplayText("1");
    EXPECT_EQ(measured(), one);
}

TEST_F(SvgPinRig, AReplacedDelegateHearsNothingOfThePin) {
    auto pin = Input::create();
    // The shared pointer that place returns ends with this statement, so the pin is left as the
    // delegate's owner and replacing it should destroy the delegate.
    std::weak_ptr<GwlSvgIOUI> first = place<GwlSvgIOUI>(pin, Point2D(100, 100));
    pin->setUI(skinnedDelegate<GwlSvgIOUI>());
    EXPECT_TRUE(first.expired());
    EXPECT_NO_THROW(setWord(pin, 2u));
    EXPECT_NO_THROW(pin->setDisplayText("7"));
}

TEST_F(SvgPinRig, ChangesFromAnotherThreadMeetPaintsOfTheSkin) {
    // The controller's add-pin operations change a pin on their caller's thread while the GUI
    // thread paints the skin: both go through the skin's lock.
    auto pin = Input::create();
    auto delegate = place<GwlSvgIOUI>(pin, Point2D(100, 100));
    const auto image = delegate->getImageComponent();
    // Set after the last change, so the painting loop ends when there is nothing left to meet. It
    // is atomic because one thread writes it while the other reads it.
    std::atomic<bool> done{false};
    std::thread changer([&] {
        for (int i = 0; i < 200; ++i) {
            pin->setState(GwlIO::ACTIVE_BIT, i % 2 == 0);
            pin->setDisplayText(std::to_string(i));
        }
        done = true;
    });
    tarsel::glint::testing::Canvas canvas(30, 30);
    while (!done) image->paintComponent(canvas.ctx);
    // Joined before the checks: they need the final state, and a failed ASSERT returns from the
    // test, where destroying a thread that is still joinable would end the program. The last round
    // is i = 199, which is odd, so the active bit ends cleared and the text is "199".
    changer.join();
    EXPECT_FALSE(markShown(delegate));
    auto text = std::dynamic_pointer_cast<tarsel::glint::svg::graphicElements::Text>(delegate->getDisplayElement());
    ASSERT_TRUE(text);
    EXPECT_EQ(text->text, "199");
}

// The menu is there for a pin too, but with one entry where a processor node has two: "remove" is
// not offered.
TEST_F(SvgPinRig, APinOffersOnlyItsTitle) {
    auto pin = Input::create();
    place<GwlSvgIOUI>(pin, Point2D(100, 100));
    ASSERT_TRUE(pin->getComponentPopupMenu());
    EXPECT_EQ(pin->getComponentPopupMenu()->getComponentCount(), 1u);
}

}  // namespace SvgNodeUITest
