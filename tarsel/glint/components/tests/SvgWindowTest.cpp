// ctest-label: subsystem-16
// The SVG-skinned button and knob in a real window on a private Xvfb, driven by XTest: the window
// shows the skins' colours; the pointer over the button shows its rollover colour, a press its
// pressed colour, and a click counts once; a press, drag and release on the knob's handle turns the
// knob and its handle's pixels; a wheel notch turns it by one step. Skips without Xvfb. On the
// headless screen: a Dummy's repaint repaints the drawing under it, and a change of its style or
// visibility asks for one repaint of the whole component; its children and border show over it.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "tarsel/glint/components/DefaultBoundedRangeModel.h"
#include "tarsel/glint/components/DefaultButtonModell.h"
#include "tarsel/glint/components/IBorder.h"
#include "tarsel/glint/components/RedrawManager.h"
#include "tarsel/glint/components/SvgComponent.h"
#include "tarsel/glint/components/testing/SvgSkins.h"
#include "tarsel/glint/components/testing/WindowRig.h"
#include "tarsel/glint/components/windowImpl/X11Backend.h"
#include "tarsel/glint/svg/SvgObject.h"
#include "tarsel/glint/svg/graphicElements/SceneGraph.h"

namespace {

using namespace std::chrono_literals;
using namespace tarsel::glint;
using namespace tarsel::glint::components;
using tarsel::glint::components::testing::WindowRig;

constexpr std::uint32_t skinBackground = 0x202020, skinIdle = 0x0000ff, skinRollover = 0x00ff00, skinPressed = 0xff0000,
                        skinDial = 0x404040, skinHandle = 0xffffff;

// Where the skins lie on the window's content pane (its origin is the window's client origin).
constexpr int buttonLeft = 20, buttonTop = 20, knobLeft = 160, knobTop = 20;

class SvgWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!rig.unavailable().empty()) GTEST_SKIP() << rig.unavailable();
        auto window = rig.makeWindow<FramedWindow>(Rectangle(100, 50, 260, 120));
        button = SvgComponent::create();
        button->setSvgFile(tarsel::glint::components::testing::skinPath("button.svg"));
        button->setBounds(buttonLeft, buttonTop, 100, 60);
        knob = SvgComponent::create();
        knob->setSvgFile(tarsel::glint::components::testing::skinPath("knob.svg"));
        knob->setBounds(knobLeft, knobTop, 60, 60);
        window->getContentPane()->add(button);
        window->getContentPane()->add(knob);
        ASSERT_TRUE(rig.show());
        buttonModel = button->getDummyById("#button")->getModel<DefaultButtonModell>();
        buttonModel->setActionFunction([this](int) { ++clicks; });
        knobModel = knob->getDummyById("#knob")->getModel<DefaultBoundedRangeModel>();
        ASSERT_TRUE(buttonModel);
        ASSERT_TRUE(knobModel);
    }

    /// The pointer to a point of a component, in the component's coordinates.
    void pointAt(const std::shared_ptr<AComponent>& component, const Point2D& p) {
        rig.movePointer(component->pointToScreen(p));
    }

    /// Runs the pump, its time moving on 10 ms a turn, until `done` holds (at most 5 s).
    bool until(const std::function<bool()>& done) { return rig.pumpUntil(done, std::chrono::seconds(5), 10ms); }
    /// Lets the toolkit take in the input sent so far: 50 ms of its time.
    void takeIn() {
        rig.pumpUntil([] { return false; }, 50ms, 10ms);
    }

    /// Whether the knob's handle covers the point (in the knob's coordinates).
    bool handleAt(int x, int y) { return rig.pixel(knobLeft + x, knobTop + y) == skinHandle; }

    WindowRig rig{WindowRig::Screen::Xvfb};
    std::shared_ptr<SvgComponent> button, knob;
    std::shared_ptr<DefaultButtonModell> buttonModel;
    std::shared_ptr<DefaultBoundedRangeModel> knobModel;
    int clicks = 0;
};

TEST_F(SvgWindowTest, TheWindowShowsTheSkins) {
    struct Probe {
        int x, y;
        std::uint32_t colour;
        const char* what;
    };
    const std::vector<Probe> probes = {
        {buttonLeft + 5, buttonTop + 5, skinBackground, "button background"},
        {buttonLeft + 50, buttonTop + 30, skinIdle, "idle state"},
        {knobLeft + 30, knobTop + 50, skinDial, "dial"},
        {knobLeft + 30, knobTop + 12, skinHandle, "handle, pointing up"},
    };
    for (const Probe& p : probes) {
        EXPECT_TRUE(rig.waitForPixel(p.x, p.y, p.colour)) << p.what << ": " << std::hex << rig.pixel(p.x, p.y);
    }
    EXPECT_EQ(rig.x11()->errorCount(), 0);
}

TEST_F(SvgWindowTest, RolloverAndPressChangeTheButtonsColour) {
    const int x = buttonLeft + 50, y = buttonTop + 30;
    ASSERT_TRUE(rig.waitForPixel(x, y, skinIdle)) << std::hex << rig.pixel(x, y);
    pointAt(button, Point2D(50, 30));
    takeIn();
    EXPECT_TRUE(rig.waitForPixel(x, y, skinRollover)) << std::hex << rig.pixel(x, y);
    rig.pressLeft();
    EXPECT_TRUE(rig.waitForPixel(x, y, skinPressed)) << std::hex << rig.pixel(x, y);
    EXPECT_EQ(clicks, 0);
    rig.releaseLeft();
    EXPECT_TRUE(until([&] { return clicks == 1; }));
    EXPECT_TRUE(rig.waitForPixel(x, y, skinRollover)) << std::hex << rig.pixel(x, y);
    pointAt(button, Point2D(-15, 30));  // off the button, onto the window
    EXPECT_TRUE(rig.waitForPixel(x, y, skinIdle)) << std::hex << rig.pixel(x, y);
    takeIn();
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(rig.x11()->errorCount(), 0);
}

TEST_F(SvgWindowTest, ADragOnTheHandleTurnsTheKnobAndAWheelNotchStepsIt) {
    ASSERT_TRUE(until([&] { return handleAt(30, 12); }));
    EXPECT_FALSE(handleAt(48, 30));
    const auto handle = knob->getDummyById("#handle");
    const Rectangle h = handle->getBounds();
    const Point2D grip(h.width / 2, h.height / 2);
    pointAt(handle, grip);
    takeIn();
    rig.pressLeft();
    takeIn();
    // Up by 67 pixels in steps: 67 / 200 of the range, the handle turned by about 90 degrees.
    for (int dy : {10, 20, 30, 40, 50, 60, 67}) {
        pointAt(handle, Point2D(grip.x(), grip.y() - dy));
        takeIn();
    }
    rig.releaseLeft();
    ASSERT_TRUE(until([&] { return knobModel->getValue() > 0.3; })) << knobModel->getValue();
    EXPECT_NEAR(knobModel->getValue(), 67.0 / 200.0, 1e-9);
    EXPECT_TRUE(until([&] { return handleAt(48, 30); }));
    EXPECT_FALSE(handleAt(30, 12));
    EXPECT_EQ(rig.pixel(knobLeft + 30, knobTop + 12), skinDial);

    // One notch over the handle, away from the user, raises by one step.
    const double before = knobModel->getValue();
    pointAt(handle, Point2D(handle->getWidth() / 2, handle->getHeight() / 2));
    takeIn();
    rig.turnWheel(-1);
    ASSERT_TRUE(until([&] { return knobModel->getValue() != before; }));
    EXPECT_NEAR(knobModel->getValue(), before + 0.1, 1e-9);
    EXPECT_EQ(rig.x11()->errorCount(), 0);
}

/// On the headless screen: a blue rectangle with its Dummy in a component at (30, 20).
class SvgHeadlessWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        window = rig.makeWindow(Rectangle(0, 0, 200, 120));
        svg = SvgComponent::create();
        svg->setSvgString(tarsel::glint::components::testing::document(
            100, 60, "<rect id='r' class='glint' x='10' y='10' width='40' height='30' fill='#0000ff' stroke='none'/>"));
        svg->setBounds(30, 20, 100, 60);
        window->getContentPane()->add(svg);
        ASSERT_TRUE(rig.show());
        dummy = svg->getDummyById("#r");
        ASSERT_TRUE(dummy);
        d = dummy->getBounds();
        x = 30 + static_cast<int>(d.x);
        y = 20 + static_cast<int>(d.y);
    }

    WindowRig rig{WindowRig::Screen::Headless};
    std::shared_ptr<Window> window;
    std::shared_ptr<SvgComponent> svg;
    std::shared_ptr<SvgComponent::Dummy> dummy;
    Rectangle d;       // the Dummy's bounds in the component
    int x = 0, y = 0;  // its top-left corner on the screen
};

TEST_F(SvgHeadlessWindowTest, ARepaintOfADummyRepaintsTheDrawingUnderIt) {
    EXPECT_EQ(rig.pixel(x + 20, y + 15), 0x0000ffu);
    // The element turns red behind the component's back; its Dummy asks for a repaint of its
    // top-left corner, then of the whole.
    const auto graph = svg->getSvgObject()->getSceneGraph();
    auto style = graph->getStyle(dummy->getElement());
    style.setFillColor(ColorRGBA(1, 0, 0, 1));
    graph->setStyle(dummy->getElement(), style);
    dummy->redraw(Rectangle(0, 0, 10, 10));
    rig.settle();
    EXPECT_EQ(rig.pixel(x + 5, y + 5), 0xff0000u);
    EXPECT_EQ(rig.pixel(x + 20, y + 15), 0x0000ffu);  // not asked for yet
    dummy->redraw();
    rig.settle();
    EXPECT_EQ(rig.pixel(x + 20, y + 15), 0xff0000u);
}

TEST_F(SvgHeadlessWindowTest, ADummysStyleOrVisibilityChangeAsksForTheWholeComponentOnly) {
    ASSERT_EQ(rig.pixel(x + 20, y + 15), 0x0000ffu);
    const auto manager = RedrawManager::currentManager(svg);
    ASSERT_TRUE(manager);
    struct Change {
        const char* what;
        std::function<void()> change;
        std::uint32_t shown;
    };
    const Change changes[] = {
        {"a style",
         [&]() {
             auto style = dummy->getStyle();
             style.setFillColor(ColorRGBA(1, 0, 0, 1));
             dummy->setStyle(style);
         },
         0xff0000u},
        {"hidden", [&]() { dummy->setVisible(false); }, rig.pixel(5, 5)},
        {"shown", [&]() { dummy->setVisible(true); }, 0xff0000u},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        rig.settle();
        c.change();
        // One request for the whole component, none for a part of it through the Dummy.
        const Rectangle dirty = manager->getDirtyRegion(svg);
        EXPECT_EQ(dirty.x, 0.0);
        EXPECT_EQ(dirty.y, 0.0);
        EXPECT_EQ(dirty.width, 100.0);
        EXPECT_EQ(dirty.height, 60.0);
        EXPECT_EQ(manager->getDirtyRegion(dummy).width, 0.0);
        rig.settle();
        EXPECT_EQ(rig.pixel(x + 20, y + 15), c.shown);
    }
}

/// Paints its whole area green.
struct GreenPatch : AComponent {
    void paintComponent(std::shared_ptr<IDrawContext> context) override {
        context->rect(Rectangle(0, 0, getWidth(), getHeight()));
        context->setFillColor(ColorRGBA(0, 1, 0, 1));
        context->fill();
    }
};

/// Strokes the edge of what it surrounds red.
struct RedEdge : IBorder {
    Rectangle getBorderInsets(std::shared_ptr<AComponent>) override { return {}; }
    bool isBorderOpaque() override { return false; }
    void paintBorder(std::shared_ptr<AComponent>, std::shared_ptr<IDrawContext> context, const Rectangle& r) override {
        context->rect(Rectangle(r.x + 1, r.y + 1, r.width - 2, r.height - 2));
        context->setStrokeWidth(2);
        context->setStrokeColor(ColorRGBA(1, 0, 0, 1));
        context->stroke();
    }
};

TEST_F(SvgHeadlessWindowTest, ADummysChildrenAndBorderArePaintedOverTheDrawing) {
    const int midX = x + static_cast<int>(d.width / 2), midY = y + static_cast<int>(d.height / 2);
    EXPECT_EQ(rig.pixel(midX, midY), 0x0000ffu) << "a Dummy alone leaves the drawing as it is";

    auto patch = AComponent::create<GreenPatch>();
    patch->setBounds(static_cast<int>(d.width / 2) - 4, static_cast<int>(d.height / 2) - 4, 8, 8);
    dummy->add(patch);
    dummy->setBorder(std::make_shared<RedEdge>());
    svg->redraw();
    rig.settle();
    EXPECT_EQ(rig.pixel(midX, midY), 0x00ff00u) << "the child";
    EXPECT_EQ(rig.pixel(x + 1, midY), 0xff0000u) << "the border";

    dummy->remove(patch);
    dummy->setBorder(nullptr);
    svg->redraw();
    rig.settle();
    EXPECT_EQ(rig.pixel(midX, midY), 0x0000ffu);
    EXPECT_EQ(rig.pixel(x + 1, midY), 0x0000ffu);
}

}  // namespace
