// ctest-label: subsystem-20
// The drawn processor nodes and pins as the plug-in's look and feel installs them: sizes and radii
// from the icons or the radius defaults, the icon's place, the black disc without an icon, the
// palette colours, no connector from a processor's core; pins as outlined or filled circles with
// their number, the halo on state bit 1, a pin's menu holding only its title, and new sizes after
// a new radius.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gui/GridwellResourceManager.h"
#include "gui/components/GwlCircuidView.h"
#include "gui/components/GwlConcreteProcessor.h"
#include "gui/components/GwlIO.h"
#include "gui/components/GwlMenuLabel.h"
#include "gui/components/ui/AGwlDualUI.h"
#include "gui/components/ui/GwlIOUI.h"
#include "gui/components/ui/GwlLookAndFeel.h"
#include "gui/components/ui/GwlProcessorNodeUI.h"
#include "gui/testing/CircuitViewRig.h"
#include "gui/testing/RecordingControl.h"
#include "tarsel/com/EmbeddedResource.h"
#include "tarsel/glint/ColorRGBA.h"
#include "tarsel/glint/FileResourceManager.h"
#include "tarsel/glint/components/ComponentWrapper.h"
#include "tarsel/glint/components/PopupMenu.h"
#include "tarsel/glint/svg/graphicElements/Shapes.h"
#include "tarsel/glint/components/events/MouseEvent.h"
#include "tarsel/glint/components/ui/UIManager.h"
#include "tarsel/glint/components/windowImpl/WindowToolkit.h"
#include "tarsel/glint/testing/PixelHelpers.h"
#include "tarsel/glint/testing/RecordingDrawContext.h"

namespace ProcessorAndPinUITest {

using gwl::gui::components::GwlConcreteIO;
using gwl::gui::components::GwlConcreteProcessor;
using gwl::gui::components::GwlIO;
using gwl::gui::components::GwlMenuLabel;
using gwl::gui::components::GwlProcessorNode;
using gwl::gui::components::ui::GwlIOUI;
using gwl::gui::components::ui::GwlLookAndFeel;
using gwl::gui::components::ui::GwlNodeUI;
using gwl::gui::components::ui::GwlProcessorNodeUI;
using gwl::gui::testkit::CircuitViewRig;
using tarsel::glint::ColorRGBA;
using tarsel::glint::Dimension;
using tarsel::glint::Point2D;
using tarsel::glint::components::AComponent;
using tarsel::glint::components::events::MouseEvent;
using tarsel::glint::components::ui::UIManager;
using tarsel::glint::testing::Canvas;
using tarsel::glint::testing::paintLikeAWalk;
using tarsel::glint::testing::Pixel;
using tarsel::glint::testing::RecordingDrawContext;
using tarsel::glint::testing::worstStep;
namespace ioTypes = gwl::gui::components::ioTypes;
namespace processorTypes = gwl::gui::components::processorTypes;

/// A resource manager that holds no image at all.
class NoImages : public tarsel::glint::FileResourceManager {
public:
    // Answers null for whatever name is asked. The processor delegates then report no icon, fall
    // back to a core radius of 20 and paint a disc, which is what the image-free test relies on.
    std::shared_ptr<tarsel::glint::ISurface> getImage(const std::string&) override { return nullptr; }
};

/// A circuit view with its settings, the plug-in's embedded images (or none) in the installed
/// resource manager and the plug-in's look and feel with its defaults.
class DrawnNodeRig {
public:
    // By the time this body runs, the members are already built in declaration order, so the
    // property store has been emptied and noImages exists to be pointed at. The resource manager
    // is exchanged first, then the look and feel is created, then the view, so that a component
    // shown later meets the chosen images and the fresh defaults together.
    explicit DrawnNodeRig(bool withImages = true) {
        tarsel::glint::IResourceManager* manager = &noImages;
        if (withImages) {
            gwl::GridwellResourceManager::instance().init(tarsel::com::resources::plugin());
            manager = &gwl::GridwellResourceManager::instance();
        }
        // The call hands back the manager that was installed before. Keeping it lets the
        // destructor undo a process-wide change that would otherwise leak into the tests that
        // follow.
        previousManager = tarsel::glint::components::setResourceManager(manager);
        lookAndFeel = GwlLookAndFeel::create();
        view = rig.makeView();
    }
    // The old manager goes back in the destructor body, which runs before the members are
    // destroyed. Without this, the global pointer could be left pointing at the noImages of a rig
    // that no longer exists.
    ~DrawnNodeRig() { tarsel::glint::components::setResourceManager(previousManager); }
    // A copy would put the previous manager back a second time when it died, possibly while
    // another rig was still in use, so copying is ruled out.
    DrawnNodeRig(const DrawnNodeRig&) = delete;
    DrawnNodeRig& operator=(const DrawnNodeRig&) = delete;

    /// The component in the view at `z`, with the delegate the look and feel registers for it.
    template <class C>
    std::shared_ptr<C> shown(const std::shared_ptr<C>& component, float z) {
        // The component joins the view first and gets its delegate second. The installation is the
        // step that gives the node its size, colours and menu, so the tests read those only after
        // this function has returned.
        view->addComponent(component, z, false);
        component->installLookAndFeel(lookAndFeel);
        return component;
    }

    /// The defaults of earlier tests are gone before the rig puts its own.
    struct Emptied {
        // This member is declared before the others because C++ initialises members in declaration
        // order: the reset has to happen before CircuitViewRig and the look and feel write their
        // settings. Moved further down, it would wipe what they had just stored.
        Emptied() { UIManager::reset(); }
    } emptied;
    // Must stay below the emptied member and above the view, which is made from it. Destruction
    // runs in reverse, so the rig outlives its own reference to the view.
    CircuitViewRig rig;
    NoImages noImages;
    tarsel::glint::IResourceManager* previousManager = nullptr;
    std::shared_ptr<GwlLookAndFeel> lookAndFeel;
    std::shared_ptr<gwl::gui::components::GwlCircuidView> view;
};

// Returns the base pointer type for each kind, so that the instances share one signature and can
// be stored as factories in the table of cases.
template <class Kind>
std::shared_ptr<GwlProcessorNode> processorOf() {
    return GwlConcreteProcessor<Kind>::create();
}

// One row of expectations for a processor kind with the embedded images present. The table holds a
// factory instead of a node, so each test builds its nodes inside its own rig.
struct KindCase {
    std::string name;
    std::function<std::shared_ptr<GwlProcessorNode>()> make;
    // Core radius in pixels. The corona lies 10 further out.
    double core;
    // Expected width and height. The values follow 2 × (core + 10) + 5: a core of 24.5 gives 69 +
    // 5 = 74, a core of 25 gives 75, and a core of 20 gives 65. A row whose core changes needs its
    // side changed too.
    double side;
    bool withIcon;
};

// The table is built at the first call and shared afterwards. Its core, side and withIcon columns
// hold only with images installed; the test without images takes just the names and factories from
// it.
const std::vector<KindCase>& everyKind() {
    namespace p = processorTypes;
    static const std::vector<KindCase> cases = {
        {"Plugin", processorOf<p::Plugin>, 24.5, 74, true},
        {"Volume", processorOf<p::Volume>, 24.5, 74, true},
        {"Pan", processorOf<p::Pan>, 24.5, 74, true},
        {"InStep", processorOf<p::InStep>, 24.5, 74, true},
        {"OutStep", processorOf<p::OutStep>, 24.5, 74, true},
        {"InSwitch", processorOf<p::InSwitch>, 24.5, 74, true},
        {"OutSwitch", processorOf<p::OutSwitch>, 24.5, 74, true},
        {"ADSR", processorOf<p::ADSR>, 24.5, 74, true},
        {"PeakTracker", processorOf<p::PeakTracker>, 24.5, 74, true},
        {"MIDIReceiver", processorOf<p::MIDIReceiver>, 24.5, 74, true},
        {"RemoteChReceiver", processorOf<p::RemoteChReceiver>, 25, 75, true},
        {"DCTester", processorOf<p::DCTester>, 20, 65, false},
    };
    return cases;
}

/// The delegate that draws the component: node kinds get a dual delegate, which uses the drawn
/// one here, where the style folder holds no skins.
std::shared_ptr<tarsel::glint::components::ui::AComponentUI> drawnUI(const std::shared_ptr<AComponent>& component) {
    auto delegate = component->getUI();
    // Tests that look into the delegate need the concrete drawn one, and a cast on the dual
    // wrapper would miss it. A delegate that is not dual is returned unchanged, and so is a null
    // one.
    if (auto dual = std::dynamic_pointer_cast<gwl::gui::components::ui::AGwlDualUI>(delegate))
        return dual->getCurrentUI();
    return delegate;
}

// The returned reference does not keep the delegate alive: the local shared pointer is gone on
// return and the component's own hold remains. Fetch it again after another installation instead
// of storing it across one.
GwlNodeUI& nodeUI(const std::shared_ptr<AComponent>& component) {
    auto delegate = std::dynamic_pointer_cast<GwlNodeUI>(drawnUI(component));
    // A null delegate or one of another type ends the test with a message naming the component,
    // instead of a null dereference further on.
    if (!delegate) throw std::logic_error("no drawn node delegate on " + component->getName());
    return *delegate;
}

TEST(ProcessorAndPinUITest, EveryProcessorKindHasItsIconRadiusAndSize) {
    DrawnNodeRig rig;
    // The nodes of earlier passes stay in the same view, so the kinds are checked side by side and
    // not in isolation.
    for (const KindCase& c : everyKind()) {
        SCOPED_TRACE(c.name);
        auto node = rig.shown(c.make(), 4.0f);
        GwlNodeUI& delegate = nodeUI(node);
        EXPECT_EQ(static_cast<bool>(delegate.getIcon()), c.withIcon);
        // Exact comparison of doubles is fine here, because 24.5, 25 and 20 have exact binary
        // representations.
        EXPECT_EQ(delegate.coreRadius(node), c.core);
        EXPECT_EQ(delegate.coronaRadius(node), c.core + 10);
        EXPECT_EQ(node->getCoreRadius(), c.core) << "connections end where the delegate says";
        EXPECT_EQ(node->getSize(), Dimension(c.side, c.side));
        // The menu is the drawn node's: the title, then "remove".
        ASSERT_TRUE(node->getComponentPopupMenu());
        EXPECT_EQ(node->getComponentPopupMenu()->getComponentCount(), 2u);
    }
}

TEST(ProcessorAndPinUITest, IconNamesFollowTheTypeNames) {
    // The names come from static functions, so no rig, image or installed delegate is needed. The
    // pairs are the places where the image name departs from the type's spelling, plus DCTester,
    // which has a name even though the table expects no icon for it.
    EXPECT_EQ(GwlProcessorNodeUI<GwlConcreteProcessor<processorTypes::InSwitch>>::imageName(), "InputSwitch.image");
    EXPECT_EQ(GwlProcessorNodeUI<GwlConcreteProcessor<processorTypes::MIDIReceiver>>::imageName(),
              "MidiProcessor.image");
    EXPECT_EQ(GwlProcessorNodeUI<GwlConcreteProcessor<processorTypes::ADSR>>::imageName(), "ADSRTrigger.image");
    EXPECT_EQ(GwlProcessorNodeUI<GwlConcreteProcessor<processorTypes::DCTester>>::imageName(), "DCTester.image");
}

TEST(ProcessorAndPinUITest, VolumeIconIsDrawnAtItsOffset) {
    DrawnNodeRig rig;
    auto node = rig.shown(processorOf<processorTypes::Volume>(), 4.0f);
    ASSERT_EQ(node->getSize(), Dimension(74, 74));
    auto context = std::make_shared<RecordingDrawContext>();
    node->getUI()->paint(context, node);
    // The whole call list is compared, so one additional recorded call fails the test. The node is
    // 74 wide with its centre at 37, and the icon's core radius is 24.5, so x is 37 − 24.5 = 12.5;
    // y is expected one pixel higher, at 11.5.
    EXPECT_EQ(context->getCalls(),
              (std::vector<std::string>{"translate(" + RecordingDrawContext::text(Point2D(12.5, 11.5)) + ")",
                                        "drawSurface(surface, " + RecordingDrawContext::text(1.0) + ")"}))
        << "no corona before the pointer entered, no disc under the icon";
}

/// Whether the pixel is opaque black.
bool black(const Pixel& p) { return p.a == 255 && p.r == 0 && p.g == 0 && p.b == 0; }

TEST(ProcessorAndPinUITest, DcTesterIsABlackDiscOfTheProcessorRadius) {
    DrawnNodeRig rig;
    auto node = rig.shown(processorOf<processorTypes::DCTester>(), 4.0f);
    ASSERT_EQ(node->getSize(), Dimension(65, 65));
    Canvas canvas(65, 65);
    node->getUI()->paint(canvas.ctx, node);
    // Centre (32.5, 32.5), radius 20.
    EXPECT_TRUE(black(canvas.at(32, 32)));
    // Pixel 50 has its centre at 50.5, which is 18 from the disc's centre and fully inside radius
    // 20, so it must be opaque.
    EXPECT_TRUE(black(canvas.at(32 + 18, 32)));
    // Pixel row 13 spans distances 18.5 to 19.5 above the centre. It is the last row still wholly
    // inside the disc, and one further out would be partly covered at the edge and fail the opaque
    // test.
    EXPECT_TRUE(black(canvas.at(32, 32 - 19)));
    // Pixel 53 begins 20.5 from the centre, just past the radius, so not even an antialiased edge
    // may reach it. Together with the row above, this pins the radius to within about a pixel.
    EXPECT_EQ(canvas.at(32 + 21, 32).a, 0);
    EXPECT_EQ(canvas.at(2, 2).a, 0);
}

TEST(ProcessorAndPinUITest, WithoutImagesEveryKindIsADisc) {
    DrawnNodeRig rig(false);
    for (const KindCase& c : everyKind()) {
        SCOPED_TRACE(c.name);
        auto node = rig.shown(c.make(), 4.0f);
        EXPECT_FALSE(nodeUI(node).getIcon());
        // The expectation is the fixed 20 and not the row's core: kinds listed with 24.5 or 25 owe
        // those values to their icons, and without one they shrink to the same 65-pixel square as
        // DCTester.
        EXPECT_EQ(nodeUI(node).coreRadius(node), 20);
        EXPECT_EQ(node->getSize(), Dimension(65, 65));
        Canvas canvas(65, 65);
        node->getUI()->paint(canvas.ctx, node);
        EXPECT_TRUE(black(canvas.at(32, 32)));
        EXPECT_EQ(canvas.at(32 + 21, 32).a, 0);
    }
}

TEST(ProcessorAndPinUITest, EachInstallationTakesTheNextPaletteColour) {
    DrawnNodeRig rig;
    std::vector<ColorRGBA> worn;
    // Sixteen passes are one more than the length of the palette, the least that shows it wrapping
    // round. The checks compare colours with each other, so they do not depend on where the
    // palette stood at the start.
    for (int i = 0; i < 16; ++i) {
        auto node = rig.shown(processorOf<processorTypes::Pan>(), 4.0f);
        worn.push_back(node->getBackgroundColor());
        EXPECT_DOUBLE_EQ(worn.back().alpha(), 0.4);
    }
    EXPECT_EQ(worn[15], worn[0]) << "fifteen colours, then the first again";
    EXPECT_NE(worn[1], worn[0]);
    // Sixteen installations took sixteen colours: the palette goes on with the second.
    EXPECT_EQ(tarsel::glint::getNextPaletteColor(), worn[1]);
}

TEST(ProcessorAndPinUITest, ProcessorCoreDrawsNoConnectorButTheCoronaMovesTheNode) {
    DrawnNodeRig rig;
    gwl::gui::testkit::RecordedControl control;
    auto node = rig.shown(processorOf<processorTypes::Volume>(), 4.0f);
    node->setLocation(100, 100);
    GwlNodeUI& delegate = nodeUI(node);
    // Half of the 74-pixel side. The press therefore lands in the middle of the core, not in the
    // ring around it.
    const Point2D centre(37, 37);
    delegate.onMouseEvent(nullptr, MouseEvent(node, centre, MouseEvent::BUTTON_LEFT, MouseEvent::GLINT_MOUSE_PRESSED));
    // A press inside the core is reported as drag mode 2, and the mode has to be back at 0 after
    // the release, or the next gesture would start in the middle of this one.
    EXPECT_EQ(delegate.getDragMode(), 2);
    // The pointer travels by (23, 33) and ends about 40 from the centre, beyond the corona radius
    // of 34.5. The drag is long enough that a node following the pointer would show a changed
    // location below.
    delegate.onMouseEvent(nullptr,
                          MouseEvent(node, Point2D(60, 70), MouseEvent::BUTTON_LEFT, MouseEvent::GLINT_MOUSE_DRAGGED));
    delegate.onMouseEvent(nullptr,
                          MouseEvent(node, Point2D(60, 70), MouseEvent::BUTTON_LEFT, MouseEvent::GLINT_MOUSE_RELEASED));
    // The connector object does exist after the gesture, so its mere presence proves nothing; the
    // missing parent is what shows that it was not put into the view. The assertion guards the
    // dereference on the next line.
    ASSERT_TRUE(delegate.getConnector());
    EXPECT_FALSE(delegate.getConnector()->getParent()) << "the connector never joins the view";
    EXPECT_EQ(node->getLocation(), Point2D(100, 100));
    EXPECT_EQ(delegate.getDragMode(), 0);
}

// ---- pins ----------------------------------------------------------------------------------------

bool near(double a, double b) { return std::fabs(a - b) <= 2.0 / 255; }

/// Whether the pixel shows the pins' blue (0.352, 0.76, 1.0) at least half covered.
bool pinBlue(const Pixel& p) {
    // The channels are stored multiplied by alpha, so red and green are divided by it to get the
    // colour back, while full blue simply equals the alpha. The alpha test comes first on purpose:
    // it keeps a transparent pixel from reaching the divisions by zero.
    return p.a >= 128 && near(p.r / double(p.a), 0.352) && near(p.g / double(p.a), 0.76) && p.b == p.a;
}

/// The number of white pixels (at least 40 % covered, colour channels equal to the coverage) in
/// the square of side 2 × `half` at the centre.
int whitePixelsNearCentre(const Canvas& canvas, int centre, int half) {
    int n = 0;
    // Both ends are included, so a half of 6 scans 13 × 13 pixels, from 16 to 28 around centre 22.
    // The canvas must contain that whole range.
    for (int y = centre - half; y <= centre + half; ++y)
        for (int x = centre - half; x <= centre + half; ++x) {
            const Pixel p = canvas.at(x, y);
            // White multiplied by its coverage has three channels equal to the alpha. The pins'
            // blue fails this because its red and green are lower, so the circle does not add to
            // the count.
            if (p.a > 100 && p.r == p.a && p.g == p.a && p.b == p.a) ++n;
        }
    return n;
}

TEST(ProcessorAndPinUITest, InputIsAnOutlinedCircleWithItsNumber) {
    DrawnNodeRig rig;
    auto pin = rig.shown(GwlConcreteIO<ioTypes::Input>::create(), 4.5f);
    ASSERT_EQ(pin->getSize(), Dimension(45, 45));
    EXPECT_EQ(nodeUI(pin).coreRadius(pin), 10);
    EXPECT_EQ(pin->getCoreRadius(), 10);
    EXPECT_FALSE(nodeUI(pin).getIcon());

    Canvas plain(45, 45);
    pin->getUI()->paint(plain.ctx, pin);
    // The 45-pixel canvas has its centre at 22.5, and pixel 32 is centred exactly 10 away, right
    // on the outline.
    EXPECT_TRUE(pinBlue(plain.at(22 + 10, 22))) << plain.at(32, 22);
    EXPECT_TRUE(pinBlue(plain.at(22, 22 - 10))) << plain.at(22, 12);
    EXPECT_EQ(plain.at(22 - 6, 22).a, 0) << "transparent inside";
    EXPECT_EQ(whitePixelsNearCentre(plain, 22, 6), 0) << "no text without a display text";

    pin->setDisplayText("2");
    // A fresh canvas is needed, since painting over the first one would mix both drawings and blur
    // what the display text contributed.
    Canvas numbered(45, 45);
    pin->getUI()->paint(numbered.ctx, pin);
    EXPECT_GT(whitePixelsNearCentre(numbered, 22, 6), 3) << "the number in white";
}

// A pin redrawn whole, as the circuit's redraw draws it, comes from its kept image until its number
// or its state changes, and looks as drawn directly within one step of a channel.
TEST(ProcessorAndPinUITest, APinRedrawnWholeIsDrawnFromItsKeptImage) {
    DrawnNodeRig rig;
    auto pin = rig.shown(GwlConcreteIO<ioTypes::Output>::create(), 4.5f);
    pin->setDisplayText("3");
    // The kept drawing is reachable only through the concrete pin delegate. The raw pointer stays
    // good because the pin is not given another delegate within this test.
    auto* delegate = dynamic_cast<GwlIOUI<ioTypes::Output>*>(&nodeUI(pin));
    ASSERT_TRUE(delegate);
    const auto paint = [&](const std::shared_ptr<tarsel::glint::IDrawContext>& on) { pin->getUI()->paint(on, pin); };
    // Both coordinates are fractional on purpose, so the kept image is compared with the direct
    // drawing away from whole pixels, where a shift or a second smoothing would show.
    const Point2D at(7.5, 7.25);  // the pin's centre at (30, 29.75)
    Canvas direct(60, 60), first(60, 60), again(60, 60);
    paintLikeAWalk(direct, at, Dimension(46, 46), paint);  // a clip wider than the pin: drawn directly
    // The direct drawing must leave the count at 0; otherwise the reference image would itself
    // come from the kept image and the comparisons below would prove little.
    EXPECT_EQ(delegate->getKeptDrawing().renderCount(), 0);
    paintLikeAWalk(first, at, pin->getSize(), paint);
    paintLikeAWalk(again, at, pin->getSize(), paint);
    // Two paints with one rendering: the first fills the kept image and the second reuses it.
    EXPECT_EQ(delegate->getKeptDrawing().renderCount(), 1);
    EXPECT_LE(worstStep(first, direct), 1);
    EXPECT_LE(worstStep(again, direct), 1);

    pin->setDisplayText("4");
    // This paints over the old number on the same canvas. That does no harm, as just the rendering
    // count is read afterwards and this canvas is not compared again.
    paintLikeAWalk(again, at, pin->getSize(), paint);
    EXPECT_EQ(delegate->getKeptDrawing().renderCount(), 2) << "a new number";
    pin->setState(1, true);
    Canvas active(60, 60), activeDirect(60, 60);
    paintLikeAWalk(active, at, pin->getSize(), paint);
    EXPECT_EQ(delegate->getKeptDrawing().renderCount(), 3) << "the halo";
    // The direct reference is drawn again because the earlier one shows neither the new number nor
    // the halo. The clip of 46 against the pin's 45 is what bypasses the kept image.
    paintLikeAWalk(activeDirect, at, Dimension(46, 46), paint);
    EXPECT_LE(worstStep(active, activeDirect), 1);
}

TEST(ProcessorAndPinUITest, OutputIsAFilledCircle) {
    DrawnNodeRig rig;
    auto pin = rig.shown(GwlConcreteIO<ioTypes::Output>::create(), 4.5f);
    ASSERT_EQ(pin->getSize(), Dimension(45, 45));
    Canvas canvas(45, 45);
    pin->getUI()->paint(canvas.ctx, pin);
    // This is the spot, 6 left of the centre, that is transparent in an input pin; here it must be
    // blue.
    EXPECT_TRUE(pinBlue(canvas.at(22 - 6, 22))) << canvas.at(16, 22);
    EXPECT_TRUE(pinBlue(canvas.at(22, 22)));
    EXPECT_EQ(canvas.at(22 + 14, 22).a, 0);
}

TEST(ProcessorAndPinUITest, EntryAndExitShowTheirIconsAndBlackText) {
    DrawnNodeRig rig;
    // Both elements are converted to the base pointer by hand, since the braced list needs a
    // single element type.
    for (const std::shared_ptr<GwlIO>& pin : {std::shared_ptr<GwlIO>(GwlConcreteIO<ioTypes::Entry>::create()),
                                              std::shared_ptr<GwlIO>(GwlConcreteIO<ioTypes::Exit>::create())}) {
        SCOPED_TRACE(pin->getName());
        rig.shown(pin, 4.5f);
        ASSERT_TRUE(nodeUI(pin).getIcon());
        EXPECT_EQ(nodeUI(pin).coreRadius(pin), 24.5);
        EXPECT_EQ(pin->getSize(), Dimension(74, 74));
        auto context = std::make_shared<RecordingDrawContext>();
        pin->getUI()->paint(context, pin);
        EXPECT_EQ(context->callsNamed("drawSurface").size(), 1u);
        EXPECT_TRUE(context->callsNamed("arc").empty()) << "no circle under the icon";

        // One of the two casts succeeds in each pass, for Entry first and for Exit second, and the
        // other gives null. The choice below picks the delegate that is there.
        auto delegate = std::dynamic_pointer_cast<GwlIOUI<ioTypes::Entry>>(drawnUI(pin));
        auto exitDelegate = std::dynamic_pointer_cast<GwlIOUI<ioTypes::Exit>>(drawnUI(pin));
        const auto& style = delegate ? delegate->getTextStyle() : exitDelegate->getTextStyle();
        EXPECT_EQ(style.getFontFamily(), "arial");
        EXPECT_EQ(style.getFontSize(), 11);
        ASSERT_TRUE(style.getFillPattern());
        EXPECT_EQ(style.getFillPattern()->getColor(), ColorRGBA(0, 0, 0, 1));
    }
}

TEST(ProcessorAndPinUITest, HaloShowsWhileStateBitOneIsSet) {
    DrawnNodeRig rig;
    auto pin = rig.shown(GwlConcreteIO<ioTypes::Input>::create(), 4.5f);
    // Paints onto a new canvas at each call, so a halo from an earlier state cannot linger in the
    // pixel that is read.
    const auto haloAt = [&pin]() {
        Canvas canvas(45, 45);
        pin->getUI()->paint(canvas.ctx, pin);
        // 14.45 from the centre: the brightest part of the ring, outside the pin's circle.
        return canvas.at(22 + 14, 22);
    };
    EXPECT_EQ(haloAt().a, 0);
    pin->setState(1, true);
    const Pixel lit = haloAt();
    // The bounds ask for a partly transparent ring, roughly 35 to 63 % opaque. Red equal to alpha
    // and green at 0 then fit a red stored multiplied by its coverage.
    EXPECT_GT(lit.a, 90);
    EXPECT_LT(lit.a, 160);
    EXPECT_EQ(lit.r, lit.a) << "red";
    EXPECT_EQ(lit.g, 0);
    // Bit 0 is set before bit 1 is cleared, so the state is not empty at the last check. A
    // delegate that tested for a nonzero state instead of bit 1 would still draw the halo and
    // fail.
    pin->setState(0, true);
    pin->setState(1, false);
    EXPECT_EQ(haloAt().a, 0) << "bit 0 alone shows no halo";
}

TEST(ProcessorAndPinUITest, PinMenuHoldsOnlyItsTitle) {
    DrawnNodeRig rig;
    auto pin = rig.shown(GwlConcreteIO<ioTypes::Output>::create(), 4.5f);
    const auto menu = pin->getComponentPopupMenu();
    ASSERT_TRUE(menu);
    // A processor's menu has two entries, the second being "remove"; a pin's must stop after the
    // title.
    ASSERT_EQ(menu->getComponentCount(), 1u);
    auto title = std::dynamic_pointer_cast<GwlMenuLabel>(menu->getComponent(0));
    ASSERT_TRUE(title);
    EXPECT_EQ(title->getText(), "GwlOutput");
}

TEST(ProcessorAndPinUITest, OutlineTakesTheBackgroundWithoutAForeground) {
    DrawnNodeRig rig;
    // The properties go in after the rig is built, because building it resets the store, and
    // before the pin is shown, because the installation is what reads them.
    UIManager::getInstance().putProperty("ProcessorInput.bgColor", ColorRGBA(0, 1, 0, 1));
    // A value of the wrong type stands in for a missing foreground. It must be passed over without
    // an error, leaving the foreground equal to the green background.
    UIManager::getInstance().putProperty("ProcessorInput.fgColor", std::string("not a colour"));
    auto pin = rig.shown(GwlConcreteIO<ioTypes::Input>::create(), 4.5f);
    EXPECT_EQ(pin->getBackgroundColor(), ColorRGBA(0, 1, 0, 1));
    EXPECT_EQ(pin->getForegroundColor(), ColorRGBA(0, 1, 0, 1));
}

TEST(ProcessorAndPinUITest, NewRadiusAppliesAtOnceAndResizesAtTheNextInstallation) {
    DrawnNodeRig rig;
    auto output = rig.shown(GwlConcreteIO<ioTypes::Output>::create(), 4.5f);
    // DCTester is used because it has no icon: its radius comes from the property, whereas a kind
    // with an icon takes its radius from the image.
    auto disc = rig.shown(processorOf<processorTypes::DCTester>(), 4.0f);
    ASSERT_EQ(output->getSize(), Dimension(45, 45));

    UIManager::getInstance().putProperty("ProcessorOutput.radius", 15.0);
    UIManager::getInstance().putProperty("Processor.radius", 30.0);
    EXPECT_EQ(nodeUI(output).coreRadius(output), 10) << "served from the cache until an installation";
    // Reloading drops the cached radii but resizes nothing. Until the next installation, the
    // radius of 15 and the side of 45 do not match, and the checks below fix exactly this
    // in-between state.
    rig.lookAndFeel->reloadMiscStyles();
    EXPECT_EQ(nodeUI(output).coreRadius(output), 15);
    EXPECT_EQ(nodeUI(disc).coreRadius(disc), 30);
    EXPECT_EQ(output->getSize(), Dimension(45, 45)) << "the size waits for the next installation";

    output->installLookAndFeel(rig.lookAndFeel);
    disc->installLookAndFeel(rig.lookAndFeel);
    // The sizes follow the same sum as before: 2 × (15 + 10) + 5 = 55 for the pin and 2 × (30 +
    // 10) + 5 = 85 for the disc.
    EXPECT_EQ(output->getSize(), Dimension(55, 55));
    EXPECT_EQ(disc->getSize(), Dimension(85, 85));
    // This pin is installed after both changes, so its unchanged size shows that neither the
    // output's radius nor the processors' radius reaches an input.
    auto input = rig.shown(GwlConcreteIO<ioTypes::Input>::create(), 4.5f);
    EXPECT_EQ(input->getSize(), Dimension(45, 45)) << "inputs keep their own radius";
}

}  // namespace ProcessorAndPinUITest
