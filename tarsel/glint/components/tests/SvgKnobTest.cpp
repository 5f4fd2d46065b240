// ctest-label: subsystem-16
// The SVG-skinned knob of skins/knob.svg: the model normalised at installation, drags measured from
// a left press on the handle (up or right raises), drags without a press ignored, wheel steps, the
// circular hit test, the look-and-feel numbers and the handle's pixels turning with the value.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "tarsel/glint/components/DefaultBoundedRangeModel.h"
#include "tarsel/glint/components/SvgComponent.h"
#include "tarsel/glint/components/events/MouseEvent.h"
#include "tarsel/glint/components/testing/SvgSkins.h"
#include "tarsel/glint/components/ui/SvgKnobUI.h"
#include "tarsel/glint/components/ui/UIManager.h"
#include "tarsel/glint/svg/SvgObject.h"
#include "tarsel/glint/svg/graphicElements/SceneGraph.h"

namespace {

using namespace tarsel::glint;
using namespace tarsel::glint::components;
using events::MouseEvent;
using ui::SvgKnobUI;
using Dummy = SvgComponent::Dummy;
using Model = DefaultBoundedRangeModel;

constexpr int L = MouseEvent::BUTTON_LEFT;

/// A knob component from skins/knob.svg; `prepare` runs on the knob's Dummy before its delegate.
std::shared_ptr<SvgComponent> knobComponent(const std::function<void(const std::shared_ptr<Dummy>&)>& prepare = {}) {
    auto svg = SvgComponent::create();
    if (prepare) {
        svg->setUICreator(".glint-knob", [prepare](std::shared_ptr<Dummy> d) {
            prepare(d);
            ui::createSvgKnobUI(d);
        });
    }
    svg->setSvgFile(tarsel::glint::components::testing::skinPath("knob.svg"));
    svg->setBounds(0, 0, 60, 60);
    svg->doLayout();
    return svg;
}

struct SvgKnobTest : ::testing::Test {
    SvgKnobTest() { ui::UIManager::reset(); }
    ~SvgKnobTest() override { ui::UIManager::reset(); }

    void load(const std::function<void(const std::shared_ptr<Dummy>&)>& prepare = {}) {
        svg = knobComponent(prepare);
        knob = svg->getDummyById("#knob");
        handle = svg->getDummyById("#handle");
        model = knob->getModel<Model>();
        model->changeEvents().addEventListener([this](void*, const Model::ChangeEvent&) { ++changes; });
    }

    /// An event straight to the handle's listeners, at a point in the handle's coordinates.
    void toHandle(int type, double x, double y, int buttons = L, float wheel = 0.0f) {
        MouseEvent event(handle, Point2D(x, y), buttons, type);
        event.setWheelRotation(wheel);
        handle->mouseEvents().notifyListeners(handle.get(), event);
    }

    /// The rotation angle of the handle's transformation in degrees; NaN when it has none.
    double handleDegrees() const {
        const auto graph = svg->getSvgObject()->getSceneGraph();
        const auto m = graph->getTransformationRef(handle->getElement());
        if (!m) return std::nan("");
        return std::atan2((*m)(1, 0), (*m)(0, 0)) * 180.0 / 3.141592653589793;
    }

    std::shared_ptr<SvgComponent> svg;
    std::shared_ptr<Dummy> knob, handle;
    std::shared_ptr<Model> model;
    int changes = 0;
};

TEST_F(SvgKnobTest, AFreshKnobIsNormalisedAndTurnedToZero) {
    load();
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->getMinimum(), 0.0);
    EXPECT_EQ(model->getMaximum(), 1.0);
    EXPECT_EQ(model->getValue(), 0.0);
    EXPECT_NEAR(handleDegrees(), 0.0, 1e-9);
    auto delegate = std::dynamic_pointer_cast<SvgKnobUI>(knob->getUI());
    ASSERT_NE(delegate, nullptr);
    EXPECT_EQ(delegate->getHandle(), handle);
    EXPECT_EQ(knob->getHitStrategy(), ui::getKnobHitStrategy());
    EXPECT_EQ(handle->getHitStrategy(), ui::getKnobHitStrategy());
    EXPECT_TRUE(knob->isWheelEventsEnabled());
    EXPECT_TRUE(handle->isWheelEventsEnabled());
    EXPECT_TRUE(svg->hasUICreator(".glint-knob"));
}

TEST_F(SvgKnobTest, AModelAlreadyNormalisedKeepsTheDocumentsOrientation) {
    load([](const std::shared_ptr<Dummy>& d) { d->setModel(std::make_shared<Model>(0.5, 0.0, 0.0, 1.0)); });
    EXPECT_EQ(model->getValue(), 0.5);
    EXPECT_TRUE(std::isnan(handleDegrees()));  // no change fired: the handle was never turned
    model->setValue(1.0);
    EXPECT_NEAR(handleDegrees(), -90.0, 1e-9);  // 270 degrees
}

TEST_F(SvgKnobTest, AModelOfAWiderRangeIsClampedIntoZeroToOne) {
    load([](const std::shared_ptr<Dummy>& d) { d->setModel(std::make_shared<Model>(50.0, 0.0, 0.0, 100.0)); });
    EXPECT_EQ(model->getMaximum(), 1.0);
    EXPECT_EQ(model->getValue(), 1.0);
    EXPECT_NEAR(handleDegrees(), -90.0, 1e-9);
}

TEST_F(SvgKnobTest, DragsAreMeasuredFromTheLeftPress) {
    load();
    struct Case {
        const char* what;
        double dx, dy;
        double expected;
    };
    const std::vector<Case> cases = {
        {"100 up", 0, -100, 0.5},
        {"100 right", 100, 0, 0.5},
        {"50 up and 50 right", 50, -50, 0.5},
        {"100 up and 100 left", -100, -100, 0.0},
        {"100 down, clamped", 0, 100, 0.0},
        {"300 up, clamped", 0, -300, 1.0},
    };
    for (const Case& c : cases) {
        model->setValue(0.0);
        toHandle(MouseEvent::GLINT_MOUSE_PRESSED, 3, 9);
        // Intermediate steps do not accumulate: the value follows the distance from the press.
        toHandle(MouseEvent::GLINT_MOUSE_DRAGGED, 3 + c.dx / 2, 9 + c.dy / 2);
        toHandle(MouseEvent::GLINT_MOUSE_DRAGGED, 3 + c.dx, 9 + c.dy);
        toHandle(MouseEvent::GLINT_MOUSE_RELEASED, 3 + c.dx, 9 + c.dy);
        EXPECT_NEAR(model->getValue(), c.expected, 1e-12) << c.what;
        EXPECT_NEAR(handleDegrees(), std::remainder(270.0 * c.expected, 360.0), 1e-9) << c.what;
    }
}

TEST_F(SvgKnobTest, OnlyALeftPressOnTheHandleStartsADrag) {
    load();
    // No press yet: a drag is ignored.
    toHandle(MouseEvent::GLINT_MOUSE_DRAGGED, 3, -91);
    EXPECT_EQ(model->getValue(), 0.0);
    // After a release the drag has ended.
    toHandle(MouseEvent::GLINT_MOUSE_PRESSED, 3, 9);
    toHandle(MouseEvent::GLINT_MOUSE_RELEASED, 3, 9);
    toHandle(MouseEvent::GLINT_MOUSE_DRAGGED, 3, -91);
    EXPECT_EQ(model->getValue(), 0.0);
    // A right press leaves the left press's state; a drag with another mask is ignored.
    toHandle(MouseEvent::GLINT_MOUSE_PRESSED, 3, 9);
    toHandle(MouseEvent::GLINT_MOUSE_PRESSED, 3, 50, MouseEvent::BUTTON_RIGHT);
    toHandle(MouseEvent::GLINT_MOUSE_DRAGGED, 3, -91, L | MouseEvent::BUTTON_RIGHT);
    EXPECT_EQ(model->getValue(), 0.0);
    toHandle(MouseEvent::GLINT_MOUSE_DRAGGED, 3, -91);
    EXPECT_NEAR(model->getValue(), 0.5, 1e-12);
    // A drag at the last position sets the same value again: no change event.
    const int before = changes;
    toHandle(MouseEvent::GLINT_MOUSE_DRAGGED, 3, -91);
    EXPECT_EQ(changes, before);
}

TEST_F(SvgKnobTest, WheelStepsWhateverTheButtons) {
    load();
    model->setValue(0.5);
    struct Case {
        float rotation;
        int buttons;
        double expected;
    };
    const std::vector<Case> cases = {{-1.0f, 0, 0.6}, {1.0f, 0, 0.5}, {0.0f, 0, 0.6}, {1.0f, L, 0.5}};
    for (const Case& c : cases) {
        toHandle(MouseEvent::GLINT_MOUSE_WHEEL, 3, 9, c.buttons, c.rotation);
        EXPECT_NEAR(model->getValue(), c.expected, 1e-12) << c.rotation;
    }
}

TEST_F(SvgKnobTest, LookAndFeelNumbersAreReadAfterAnInstallationAndABadRangeIsIgnored) {
    load();
    // The caches have read the (empty) defaults once.
    EXPECT_EQ(ui::getWheelIncrement(), 0.1);
    EXPECT_EQ(ui::getMaxDegree(), 270.0);
    EXPECT_EQ(ui::getKnobRange(), 200.0);
    auto& manager = ui::UIManager::getInstance();
    manager.putProperty("Knob.wheelIncrement", 0.01);
    manager.putProperty("Knob.range", 0.0);  // no range: kept at 200
    manager.putProperty("SvgKnob.maxDegree", 180.0);
    // Not read until a look and feel is installed.
    toHandle(MouseEvent::GLINT_MOUSE_WHEEL, 3, 9, 0, -1.0f);
    EXPECT_NEAR(model->getValue(), 0.1, 1e-12);
    ++ui::UIManager::installationCounter;
    toHandle(MouseEvent::GLINT_MOUSE_WHEEL, 3, 9, 0, -1.0f);
    EXPECT_NEAR(model->getValue(), 0.11, 1e-12);
    EXPECT_NEAR(handleDegrees(), 180.0 * 0.11, 1e-9);
    model->setValue(0.0);
    toHandle(MouseEvent::GLINT_MOUSE_PRESSED, 3, 9);
    toHandle(MouseEvent::GLINT_MOUSE_DRAGGED, 3, -91);
    EXPECT_NEAR(model->getValue(), 0.5, 1e-12);
    EXPECT_NEAR(ui::getKnobRange(), 200.0, 0.0);
    manager.putProperty("Knob.range", 100.0);
    ++ui::UIManager::installationCounter;
    EXPECT_EQ(ui::getKnobRange(), 100.0);
}

TEST_F(SvgKnobTest, TheHitCircleFollowsTheHeight) {
    auto box = Dummy::create();
    box->setBounds(0, 0, 40, 20);
    const auto strategy = ui::getKnobHitStrategy();
    struct Case {
        double x, y;
        bool hit;
    };
    const std::vector<Case> cases = {{20, 10, true}, {27, 10, true},    {28, 10, false}, {12, 10, false},
                                     {20, 17, true}, {20, 17.1, false}, {0, 0, false}};
    for (const Case& c : cases) EXPECT_EQ(strategy->contains(box, Point2D(c.x, c.y)), c.hit) << c.x << "," << c.y;
}

TEST_F(SvgKnobTest, TheHandlesPixelsTurnWithTheValue) {
    load();
    // The handle points up from the centre at 0; at 1/3 of 270 degrees (90) it points right.
    EXPECT_EQ(tarsel::glint::components::testing::paint(*svg).at(30, 12),
              tarsel::glint::testing::Pixel({255, 255, 255, 255}));
    EXPECT_NE(tarsel::glint::components::testing::paint(*svg).at(48, 30),
              tarsel::glint::testing::Pixel({255, 255, 255, 255}));
    model->setValue(1.0 / 3.0);
    const tarsel::glint::testing::Canvas turned = tarsel::glint::components::testing::paint(*svg);
    EXPECT_NE(turned.at(30, 12), tarsel::glint::testing::Pixel({255, 255, 255, 255}));
    EXPECT_EQ(turned.at(48, 30), tarsel::glint::testing::Pixel({255, 255, 255, 255}));
}

TEST_F(SvgKnobTest, APressAndDragThroughTheComponentTurnsTheKnob) {
    load();
    // The handle's Dummy lies over the handle at the top of the dial; the component's hit test
    // picks it, and the drag stays with it.
    const Rectangle h = handle->getBounds();
    const Point2D centre(h.x + h.width / 2, h.y + h.height / 2);
    MouseEvent press(svg, centre, L, MouseEvent::GLINT_MOUSE_PRESSED);
    svg->processMouseEvent(press);
    MouseEvent drag(svg, Point2D(centre.x(), centre.y() - 40), L, MouseEvent::GLINT_MOUSE_DRAGGED);
    svg->processMouseEvent(drag);
    MouseEvent release(svg, Point2D(centre.x(), centre.y() - 40), L, MouseEvent::GLINT_MOUSE_RELEASED);
    svg->processMouseEvent(release);
    EXPECT_NEAR(model->getValue(), 0.2, 1e-12);
}

TEST(SvgKnobMisuseTest, MisuseGivesItsMessages) {
    EXPECT_THROW(
        {
            try {
                SvgKnobUI::create()->installUI(SvgComponent::create());
            } catch (const std::runtime_error& e) {
                EXPECT_STREQ(e.what(), "SvgKnobUI: wrong component");
                throw;
            }
        },
        std::runtime_error);
    auto svg = SvgComponent::create();
    try {
        svg->setSvgString(
            tarsel::glint::components::testing::document(40, 40, "<circle id='k' class='glint glint-knob' r='10'/>"));
        ADD_FAILURE() << "a knob without handle installed";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "SvgComponentUI: '.glint-knob-handle' not found");
    }
    // Installation stopped before normalising and before any listener.
    const auto model = svg->getDummyById("#k")->getModel<Model>();
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->getMaximum(), 100.0);
}

}  // namespace
