// ctest-label: subsystem-21
// The skinned plug-in and knob nodes with our own skins, on a manual pump's fake clock: a plug-in
// skin with two buttons or a button without its pressed part, and a knob skin without
// "#corona-knob", fall back to the drawn look; the editor button opens and closes through the
// controller; the corona fades in over the button; the skinned knob turns the parameter's model and
// a change of the model turns its handle on screen; both coronas hide below alpha 0.1.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "gui/GwlControl.h"
#include "gui/components/GwlCircuidView.h"
#include "gui/components/GwlConcreteProcessor.h"
#include "gui/components/GwlParameter.h"
#include "gui/components/ui/GwlDualUI.h"
#include "gui/components/ui/GwlParameterUI.h"
#include "gui/components/ui/GwlProcessorNodeUI.h"
#include "gui/components/ui/GwlSvgKnobUI.h"
#include "gui/components/ui/GwlSvgPluginUI.h"
#include "gui/testing/RecordingControl.h"
#include "gui/testing/SkinRig.h"
#include "tarsel/glint/components/ComponentWrapper.h"
#include "tarsel/glint/components/Knob.h"
#include "tarsel/glint/components/PopupMenu.h"
#include "tarsel/glint/components/SvgComponent.h"
#include "tarsel/glint/components/events/ActionEvent.h"
#include "tarsel/glint/components/ui/UIManager.h"
#include "tarsel/glint/components/windowImpl/ManualGuiPump.h"
#include "tarsel/glint/testing/PixelHelpers.h"

namespace SvgPluginKnobUITest {

using namespace std::chrono_literals;
using gwl::gui::GwlControl;
using gwl::gui::components::GwlCircuidView;
using gwl::gui::components::GwlConcreteParameter;
using gwl::gui::components::GwlConcreteProcessor;
using gwl::gui::components::ui::GwlDualUI;
using gwl::gui::components::ui::GwlParameterUI;
using gwl::gui::components::ui::GwlProcessorNodeUI;
using gwl::gui::components::ui::GwlSvgKnobUI;
using gwl::gui::components::ui::GwlSvgPluginUI;
using gwl::gui::testkit::IdleControl;
using gwl::gui::testkit::SkinRig;
using tarsel::glint::Point2D;
using tarsel::glint::components::AComponent;
using tarsel::glint::components::ManualGuiPump;
using tarsel::glint::components::events::MouseEvent;
using tarsel::glint::components::ui::UIManager;
using tarsel::glint::testing::Canvas;
using Dummy = tarsel::glint::components::SvgComponent::Dummy;
using StdKnob = gwl::gui::components::contollerTypes::StdKnob;
using PluginNode = GwlConcreteProcessor<gwl::gui::components::processorTypes::Plugin>;
using KnobNode = GwlConcreteParameter<StdKnob>;
using PluginDual = GwlDualUI<GwlSvgPluginUI, GwlProcessorNodeUI<PluginNode>>;
using KnobDual = GwlDualUI<GwlSvgKnobUI, GwlParameterUI<StdKnob>>;

constexpr int LEFT = MouseEvent::BUTTON_LEFT;

/// Runs the guarded actions it hands out and keeps the editor's state as a plug-in would.
class EditorRecorder final : public IdleControl {
public:
    // Counts every call, so a test can tell one click that opened the editor from a click that was
    // reported twice.
    int openCloses = 0;
    bool editorOpen = false;

    // The returned action holds the view and the component weakly, so storing it in a button does
    // not keep either alive. They are looked up at each call, and one that is gone by then reaches
    // the action as null.
    gwl::gui::GuardedAction createGuardedAction(ViewPtr view, ComponentPtr component,
                                                gwl::gui::ViewAction action) override {
        std::weak_ptr<gwl::gui::components::GwlCircuidView> weakView = view;
        std::weak_ptr<gwl::gui::components::GwlComponent> weakComponent = component;
        return [weakView, weakComponent, action](void*, const tarsel::glint::components::events::ActionEvent&) {
            action(weakView.lock(), weakComponent.lock());
        };
    }
    // Flips the state without looking at the node: true after an odd number of calls, false after
    // an even one. It serves tests with a single plug-in.
    void openCloseEditor(ViewPtr, NodePtr) override {
        ++openCloses;
        editorOpen = !editorOpen;
    }
};

// Replaces the first occurrence alone and returns the text unchanged if there is none. A test that
// spoils a skin with it therefore depends on the searched words being in that skin exactly as
// written.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const auto at = text.find(from);
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// Places nodes with the dual delegate, so a test sees the choice between skin and drawn look as
// well as the skin's behaviour. Time moves only when a test advances `pump`.
class SvgPluginKnobRig : public ::testing::Test {
protected:
    SvgPluginKnobRig() {
        UIManager::reset();
        // With a 5 ms interval the fade has a tick exactly at its end, 150 ms, which is when the
        // full opacity is compared.
        UIManager::getInstance().putProperty("GwlNodeCorona.fadeAnimation.refreshRate", 5L);
        GwlControl::install(control);
    }
    // Takes the controller out of the global slot before the member that owns it is destroyed.
    ~SvgPluginKnobRig() override { GwlControl::install(nullptr); }

    // Returns the dual and not the delegate inside it, because that one may be the skinned or the
    // drawn one. Tests ask isSvgActive or cast getCurrentUI to learn which.
    template <class Dual, class N>
    std::shared_ptr<Dual> place(const std::shared_ptr<N>& node, const Point2D& at, float z) {
        view->addComponent(node, z, false);
        node->setLocation(at);
        auto dual = Dual::create();
        node->setUI(dual);
        return dual;
    }
    std::shared_ptr<PluginNode> plugin() {
        auto node = PluginNode::create();
        // The type id is also the name under which the skin is looked up, so it has to be set
        // before the node gets its delegate. The same name is used for writeSkin below.
        node->setTypeId("gwl.gui.vst2x.Plugin");
        return node;
    }
    // Takes a point in the target's own coordinates, so callers need not know where the element
    // lies on the pane.
    static void send(const std::shared_ptr<AComponent>& target, const Point2D& local, int buttons, int type) {
        MouseEvent event(target, local, buttons, type);
        target->processMouseEvent(event);
    }
    // Returns null when no element has the class, so callers that need the element assert it
    // before sending events.
    static std::shared_ptr<Dummy> firstOfClass(const std::shared_ptr<GwlSvgKnobUI::SvgComponent>& image,
                                               const std::string& selector) {
        tarsel::glint::components::SvgComponent::DummyList found;
        image->getDummiesByClass(selector, found);
        return found.empty() ? nullptr : found.front();
    }

    ManualGuiPump pump;
    SkinRig skins;
    // Keeps the concrete type, so tests can read the counters of the object that is installed as
    // the global controller.
    std::shared_ptr<EditorRecorder> control = std::make_shared<EditorRecorder>();
    std::shared_ptr<GwlCircuidView> view = skins.view.makeView();
};

TEST_F(SvgPluginKnobRig, OurPluginSkinIsUsedAndAFaultyButtonFallsBack) {
    auto good = plugin();
    auto dual = place<PluginDual>(good, Point2D(100, 100), 4.0f);
    EXPECT_TRUE(dual->isSvgActive());
    // Title and "remove", as the drawn node of a plug-in the instance does not know.
    EXPECT_EQ(good->getComponentPopupMenu()->getComponentCount(), 2u);

    const std::string ours = SkinRig::ourSkin("gwl.gui.vst2x.Plugin");
    // A whole button, with idle, rollover and pressed parts, so that the number of buttons is the
    // sole thing wrong. It ends with the closing svg tag because it takes the place of that tag in
    // our skin.
    const std::string secondButton = R"(<g class="glint glint-button"><g class="glint glint-button-handle">
      <rect class="glint glint-button-handle-idle" x="2" y="2" width="5" height="5"/>
      <rect class="glint glint-button-handle-rollover" x="2" y="2" width="5" height="5"/>
      <rect class="glint glint-button-handle-pressed" x="2" y="2" width="5" height="5"/></g></g></svg>)";
    struct Case {
        const char* name;
        std::string text;
    };
    // The second case renames the class of the pressed part to plain "glint": the shape stays in
    // the skin, but the button can no longer find it.
    for (const Case& c : {Case{"two buttons", replaced(ours, "</svg>", secondButton)},
                          Case{"no pressed part", replaced(ours, "glint glint-button-handle-pressed", "glint")}}) {
        SCOPED_TRACE(c.name);
        // Changes the skin for nodes placed from here on; `good` already has its delegate.
        skins.writeSkin("gwl.gui.vst2x.Plugin", c.text);
        auto node = plugin();
        auto faulty = place<PluginDual>(node, Point2D(300, 100), 4.0f);
        EXPECT_FALSE(faulty->isSvgActive());
        EXPECT_TRUE(std::dynamic_pointer_cast<GwlProcessorNodeUI<PluginNode>>(faulty->getCurrentUI()));
    }
}

TEST_F(SvgPluginKnobRig, TheButtonOpensAndClosesTheEditorThroughTheController) {
    auto node = plugin();
    auto dual = place<PluginDual>(node, Point2D(100, 100), 4.0f);
    auto delegate = std::dynamic_pointer_cast<GwlSvgPluginUI>(dual->getCurrentUI());
    ASSERT_TRUE(delegate);
    const auto handle = firstOfClass(delegate->getImageComponent(), ".glint-button-handle");
    ASSERT_TRUE(handle);
    // Two clicks on the same button: the first opens the editor and the second closes it, so after
    // click 2 the count is 2 and the state false. Press and release are enough, no clicked event
    // is sent.
    for (int click = 1; click <= 2; ++click) {
        send(handle, Point2D(2, 2), LEFT, MouseEvent::GLINT_MOUSE_PRESSED);
        send(handle, Point2D(2, 2), LEFT, MouseEvent::GLINT_MOUSE_RELEASED);
        // Reaches the recorder through the guarded action the button was given, which shows that
        // the button acts through the installed controller.
        EXPECT_EQ(control->openCloses, click);
        EXPECT_EQ(control->editorOpen, click == 1);
    }
    // A press on the core draws no connector on a plug-in node.
    send(delegate->getCoreElement(), Point2D(30, 30), LEFT, MouseEvent::GLINT_MOUSE_PRESSED);
    // No parent means the line was never added to the pane, although the same press starts one on
    // an output pin.
    EXPECT_FALSE(delegate->getConnector()->getParent());
}

// The button lies above the core and takes the pointer events there, so it has to start and end
// the fade itself. Otherwise the corona would not react while the pointer is over the button.
TEST_F(SvgPluginKnobRig, TheCoronaFadesInOverTheButtonAndOutWhenLeavingIt) {
    auto node = plugin();
    auto dual = place<PluginDual>(node, Point2D(100, 100), 4.0f);
    auto delegate = std::dynamic_pointer_cast<GwlSvgPluginUI>(dual->getCurrentUI());
    ASSERT_TRUE(delegate);
    const auto button = firstOfClass(delegate->getImageComponent(), ".glint-button");
    const auto corona = delegate->getCoronaElement();
    send(button, Point2D(1, 1), 0, MouseEvent::GLINT_MOUSE_ENTERED);
    pump.advanceTo(150ms);
    EXPECT_TRUE(corona->isVisible());
    // The fade began at 0 ms on the fake clock, so at 150 ms it has reached the full opacity of
    // the plug-in's skin, 0.45.
    EXPECT_DOUBLE_EQ(corona->getStyle().getFillOpacity(), 0.45);
    send(button, Point2D(1, 1), 0, MouseEvent::GLINT_MOUSE_EXITED);
    // 170 ms after leaving, 20 ms more than the fade takes, so its last tick has come.
    pump.advanceTo(150ms + 170ms);
    EXPECT_FALSE(corona->isVisible());
}

TEST_F(SvgPluginKnobRig, AKnobSkinWithoutItsCoronaFallsBackToTheDrawnKnob) {
    // Renaming the id leaves a well-formed skin with the same shapes, so the fallback can be due
    // to nothing but the element that is not found.
    skins.writeSkin("gwl.gui.parameter.StdKnob",
                    replaced(SkinRig::ourSkin("gwl.gui.parameter.StdKnob"), "id=\"corona-knob\"", "id=\"other\""));
    auto node = KnobNode::create();
    auto dual = place<KnobDual>(node, Point2D(100, 100), 3.0f);
    EXPECT_FALSE(dual->isSvgActive());
    EXPECT_TRUE(std::dynamic_pointer_cast<GwlParameterUI<StdKnob>>(dual->getCurrentUI()));
    // The drawn knob is back in the node.
    EXPECT_EQ(node->getKnob()->getParent(), node);
}

// Checks both directions of the link. The skinned knob has no value of its own: its model is the
// parameter's Knob object, so a drag and a call of setValue change the same number.
TEST_F(SvgPluginKnobRig, TheSkinnedKnobTurnsTheModelAndTheModelTurnsTheHandle) {
    auto node = KnobNode::create();
    auto dual = place<KnobDual>(node, Point2D(100, 100), 3.0f);
    ASSERT_TRUE(dual->isSvgActive());
    auto delegate = std::dynamic_pointer_cast<GwlSvgKnobUI>(dual->getCurrentUI());
    const auto knob = std::dynamic_pointer_cast<tarsel::glint::components::Knob>(node->getKnob());
    ASSERT_TRUE(knob);
    EXPECT_NE(knob->getParent(), node);  // the drawn knob left the node
    // The knob is converted to its model base so that both pointers have the same type. Being
    // equal means one shared object, not two models kept in step.
    EXPECT_EQ(delegate->getKnobElement()->getModel<tarsel::glint::components::DefaultBoundedRangeModel>(),
              std::shared_ptr<tarsel::glint::components::DefaultBoundedRangeModel>(knob));

    // Dragging the handle up turns the parameter's model.
    const auto handle = delegate->getHandleElement();
    // Read before the drag, since the check is relative: the value must have grown, by whatever
    // amount 60 pixels are worth.
    const double before = knob->getValue();
    const Point2D centre(handle->getWidth() / 2, handle->getHeight() / 2);
    // The press fixes the point from which the drag is measured, so it has to come first. Screen y
    // grows downwards, so 60 less is up.
    send(handle, centre, LEFT, MouseEvent::GLINT_MOUSE_PRESSED);
    send(handle, Point2D(centre.x(), centre.y() - 60), LEFT, MouseEvent::GLINT_MOUSE_DRAGGED);
    send(handle, Point2D(centre.x(), centre.y() - 60), LEFT, MouseEvent::GLINT_MOUSE_RELEASED);
    EXPECT_GT(knob->getValue(), before);

    // A change of the model turns the handle on screen.
    const auto image = delegate->getImageComponent();
    // Paints the skin on a new canvas at each call, so the two pictures share no pixels and can be
    // compared afterwards.
    const auto drawn = [&] {
        Canvas canvas(70, 70);
        image->paintComponent(canvas.ctx);
        return canvas;
    };
    // The two ends of the range put the handle in its two most distant positions, which makes the
    // difference in the picture as clear as it can be.
    knob->setValue(knob->getMinimum());
    const Canvas low = drawn();
    knob->setValue(knob->getMaximum());
    const Canvas high = drawn();
    int differing = 0;
    for (int y = 0; y < 70; ++y)
        for (int x = 0; x < 70; ++x)
            if (!(low.at(x, y) == high.at(x, y))) ++differing;
    // Out of 70 × 70 = 4900 pixels more than 20 must differ, so a few stray ones do not pass for a
    // turned handle.
    EXPECT_GT(differing, 20);
}

// Sets the alpha directly and needs no clock. On a knob, getCoreElement gives the corona around
// the knob, so there are two coronas that have to appear and disappear together.
TEST_F(SvgPluginKnobRig, BothCoronasHideBelowATenthAndShowFromIt) {
    auto node = KnobNode::create();
    auto dual = place<KnobDual>(node, Point2D(100, 100), 3.0f);
    auto delegate = std::dynamic_pointer_cast<GwlSvgKnobUI>(dual->getCurrentUI());
    ASSERT_TRUE(delegate);
    const auto corona = delegate->getCoronaElement();
    const auto coronaKnob = delegate->getCoreElement();
    EXPECT_FALSE(coronaKnob->isVisible());
    delegate->setCoronaAlpha(0.05);
    EXPECT_FALSE(corona->isVisible());
    EXPECT_FALSE(coronaKnob->isVisible());
    // The limit belongs to the visible side: 0.05 hides both, exactly 0.1 shows both, and the
    // opacity is the alpha as given.
    delegate->setCoronaAlpha(0.1);
    EXPECT_TRUE(corona->isVisible());
    EXPECT_TRUE(coronaKnob->isVisible());
    EXPECT_DOUBLE_EQ(coronaKnob->getStyle().getFillOpacity(), 0.1);
    EXPECT_DOUBLE_EQ(corona->getStyle().getStrokeOpacity(), 0.1);
    // Title and "remove", as the drawn knob's.
    EXPECT_EQ(node->getComponentPopupMenu()->getComponentCount(), 2u);
}

TEST_F(SvgPluginKnobRig, TheConnectorStartsFromTheVisibleKnobCoronaOnly) {
    auto node = KnobNode::create();
    auto dual = place<KnobDual>(node, Point2D(100, 100), 3.0f);
    auto delegate = std::dynamic_pointer_cast<GwlSvgKnobUI>(dual->getCurrentUI());
    ASSERT_TRUE(delegate);
    // Looked up by its id, because getCoreElement stands for the knob's corona here and not for
    // the element named "core".
    const auto core = delegate->getElement("#core");
    send(core, Point2D(5, 5), LEFT, MouseEvent::GLINT_MOUSE_PRESSED);
    // The knob's corona is still hidden, and a press on the core beside it must not put a
    // connector on the pane.
    EXPECT_FALSE(delegate->getConnector()->getParent());
    // Shows the corona at once, without a pointer event or a fade, so that the same kind of press
    // now finds it visible and starts the line.
    delegate->setCoronaAlpha(0.45);
    send(delegate->getCoreElement(), Point2D(2, 25), LEFT, MouseEvent::GLINT_MOUSE_PRESSED);
    EXPECT_TRUE(delegate->getConnector()->isVisible());
}

}  // namespace SvgPluginKnobUITest
