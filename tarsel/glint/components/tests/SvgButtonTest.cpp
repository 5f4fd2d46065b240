// ctest-label: subsystem-16
// The SVG-skinned button of skins/button.svg: which state element shows and how many clicks are
// counted as the pointer enters, presses, releases inside or outside and leaves; the pixels of the
// state shown; the messages of the delegate bases for misuse.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "tarsel/com/events/PropertyChanged.h"
#include "tarsel/glint/components/DefaultButtonModell.h"
#include "tarsel/glint/components/SvgComponent.h"
#include "tarsel/glint/components/events/MouseEvent.h"
#include "tarsel/glint/components/testing/SvgSkins.h"
#include "tarsel/glint/components/ui/SvgButtonUI.h"
#include "tarsel/glint/svg/SvgObject.h"
#include "tarsel/glint/svg/graphicElements/SceneGraph.h"

namespace {

using namespace tarsel::glint;
using namespace tarsel::glint::components;
using events::MouseEvent;
using ui::SvgButtonUI;
using ui::SvgComponentUIBase;
using Dummy = SvgComponent::Dummy;
using tarsel::glint::components::testing::messageOf;

struct SvgButtonTest : ::testing::Test {
    // The order matters: the Dummies can be looked up only once the document is loaded, and the
    // hit test needs bounds and a layout. No model is set here; the one fetched was given to the
    // button while the skin was loaded.
    SvgButtonTest() {
        svg = SvgComponent::create();
        svg->setSvgFile(tarsel::glint::components::testing::skinPath("button.svg"));
        svg->setBounds(0, 0, 100, 60);
        svg->doLayout();
        button = svg->getDummyById("#button");
        model = button->getModel<DefaultButtonModell>();
        // Clicks are counted by two routes, the action function and the action event, so that a
        // test can see both fire equally often. The event names the button as its source, not the
        // model.
        model->setActionFunction([this](int) { ++actions; });
        model->actionEvents().addEventListener([this](void*, const events::ActionEvent& e) {
            ++actionEvents;
            EXPECT_EQ(e.getSource(), button);
        });
    }

    /// The state elements shown, as "idle", "rollover", "pressed" joined by blanks.
    std::string shown() const {
        // Visibility is read from the scene graph and compared with the Dummy's own flag, so the
        // two cannot drift apart unnoticed. Two states shown together would give a text like "idle
        // rollover", so a match with one name also proves the others hidden.
        std::string text;
        for (const char* id : {"idle", "rollover", "pressed"}) {
            const auto dummy = svg->getDummyById(std::string("#") + id);
            const bool visible = svg->getSvgObject()->getSceneGraph()->isVisible(dummy->getElement());
            EXPECT_EQ(visible, dummy->isVisible()) << id;
            if (visible) text += text.empty() ? id : std::string(" ") + id;
        }
        return text;
    }

    /// Sends the event to the component as the window would: the hit test picks the Dummy.
    void send(int type, double x, double y, int buttons = MouseEvent::BUTTON_LEFT) {
        // Addressed to the whole component, never to the button, so the position alone decides who
        // gets it.
        MouseEvent event(svg, Point2D(x, y), buttons, type);
        svg->processMouseEvent(event);
    }

    std::shared_ptr<SvgComponent> svg;
    std::shared_ptr<Dummy> button;
    std::shared_ptr<DefaultButtonModell> model;
    int actions = 0;
    int actionEvents = 0;
};

TEST_F(SvgButtonTest, TheButtonGetsItsModelAndDelegateAndShowsIdle) {
    ASSERT_NE(model, nullptr);
    auto delegate = std::dynamic_pointer_cast<SvgButtonUI>(button->getUI());
    ASSERT_NE(delegate, nullptr);
    EXPECT_EQ(delegate->getButton(), button);
    EXPECT_EQ(delegate->getHandle(), svg->getDummyById("#handle"));
    EXPECT_EQ(delegate->getModel(), model);
    EXPECT_EQ(shown(), "idle");
    // Blue is the idle colour, taken at the middle of the 100 x 60 component.
    EXPECT_EQ(tarsel::glint::components::testing::paint(*svg).at(50, 30), tarsel::glint::testing::BLUE);
}

TEST_F(SvgButtonTest, MouseStepsShowTheirStateAndCountClicks) {
    struct Step {
        const char* what;
        int type;
        double x, y;
        int buttons;
        const char* shown;
        int actions;
    };
    const int L = MouseEvent::BUTTON_LEFT;
    // The rows form one sequence on one button: each starts in the state the row before has left,
    // so they cannot be reordered. The point 50, 30 lies on the button; 5, 5 and 95, 55 lie
    // outside. Only the left button alone presses, a release without a press counts nothing, and
    // leaving while pressed gives up the click: coming back with the button held shows rollover,
    // not pressed.
    const std::vector<Step> steps = {
        {"enter", MouseEvent::GLINT_MOUSE_MOVED, 50, 30, 0, "rollover", 0},
        {"right press", MouseEvent::GLINT_MOUSE_PRESSED, 50, 30, MouseEvent::BUTTON_RIGHT, "rollover", 0},
        {"left and right press", MouseEvent::GLINT_MOUSE_PRESSED, 50, 30, L | MouseEvent::BUTTON_RIGHT, "rollover", 0},
        {"press", MouseEvent::GLINT_MOUSE_PRESSED, 50, 30, L, "pressed", 0},
        {"release inside", MouseEvent::GLINT_MOUSE_RELEASED, 50, 30, L, "rollover", 1},
        {"second release", MouseEvent::GLINT_MOUSE_RELEASED, 50, 30, L, "rollover", 1},
        {"press again", MouseEvent::GLINT_MOUSE_PRESSED, 50, 30, L, "pressed", 1},
        {"leave while pressed", MouseEvent::GLINT_MOUSE_MOVED, 5, 5, L, "idle", 1},
        {"release outside", MouseEvent::GLINT_MOUSE_RELEASED, 5, 5, L, "idle", 1},
        {"enter with a button held", MouseEvent::GLINT_MOUSE_MOVED, 50, 30, L, "rollover", 1},
        {"exit", MouseEvent::GLINT_MOUSE_MOVED, 95, 55, 0, "idle", 1},
    };
    for (const Step& s : steps) {
        send(s.type, s.x, s.y, s.buttons);
        EXPECT_EQ(shown(), s.shown) << s.what;
        EXPECT_EQ(actions, s.actions) << s.what;
        // The event route has to agree with the action function after every step, not just at the
        // end.
        EXPECT_EQ(actionEvents, s.actions) << s.what;
    }
}

TEST_F(SvgButtonTest, EachStateShowsItsColour) {
    struct Case {
        bool rollover, pressed;
        tarsel::glint::testing::Pixel colour;
    };
    const std::vector<Case> cases = {
        {false, false, tarsel::glint::testing::BLUE},
        {true, false, tarsel::glint::testing::GREEN},
        {true, true, tarsel::glint::testing::RED},
        {false, true, tarsel::glint::testing::RED},
    };
    // The model is driven directly, without a mouse, so this shows that the delegate follows the
    // model itself. Both flags are set in each round, so nothing is carried over from the last
    // one. Pressed wins over rollover: with and without it the colour is red.
    for (const Case& c : cases) {
        model->setRollover(c.rollover);
        model->setPressed(c.pressed);
        EXPECT_EQ(tarsel::glint::components::testing::paint(*svg).at(50, 30), c.colour) << c.rollover << c.pressed;
    }
}

TEST_F(SvgButtonTest, AModelReplacedBindsTheDelegateToTheNewOne) {
    auto replacement = std::make_shared<DefaultButtonModell>();
    // Setting the model is announced as a property change, on which the delegate lets go of the
    // old model and binds to this one.
    button->setModel(replacement);
    replacement->setPressed(true);
    EXPECT_EQ(shown(), "pressed");
    model->setRollover(true);  // the old model no longer drives the skin
    EXPECT_EQ(shown(), "pressed");
    // A model of another type leaves the binding; a change of another property is ignored.
    button->setModel(std::make_shared<int>(1));
    // The button now holds an int, but the delegate still listens to the replacement, which the
    // local variable keeps alive. Idle is the proof: the first model still has rollover set and
    // would show that state if it were in charge.
    replacement->setPressed(false);
    EXPECT_EQ(shown(), "idle");
    button->setName("renamed");
    EXPECT_EQ(shown(), "idle");
}

TEST_F(SvgButtonTest, AModelThatGoesMakesTheListenerReportIt) {
    auto replacement = std::make_shared<DefaultButtonModell>();
    button->setModel(replacement);
    button->setModel(std::make_shared<int>(1));  // the delegate still holds the replacement weakly
    // The button gave up its reference when it got the int, so this was the last one. The next
    // mouse move makes the listener lock an expired pointer, and that is reported by an exception
    // naming the model's type.
    replacement.reset();
    EXPECT_EQ(messageOf([&] { send(MouseEvent::GLINT_MOUSE_MOVED, 50, 30, 0); }),
              "SvgComponentUIBase:tarsel::glint::components::DefaultButtonModell = null");
}

/// A document with a button, for the misuse cases.
std::string buttonDocument(const std::string& inside) {
    return tarsel::glint::components::testing::document(100, 60,
                                                        "<g id='button' class='glint glint-button'>" + inside + "</g>");
}

TEST(SvgButtonMisuseTest, DelegateMisuseGivesItsMessages) {
    // Idle and rollover without pressed, so that the lookup passes the first two states and fails
    // on the third.
    const std::string state =
        "<rect class='glint glint-button-handle-idle' width='5' height='5'/>"
        "<rect class='glint glint-button-handle-rollover' width='5' height='5'/>";
    struct Case {
        std::string what, expected;
        std::function<void()> run;
    };
    // The delegate is installed while the document is being loaded, so for most cases setSvgString
    // is the call that throws. Each case makes its own objects and can run in any order.
    const std::vector<Case> cases = {
        {"no document", "SvgComponent::getSvgObject NULL_PTR", [] { SvgComponent::create()->getSceneGraph(); }},
        {"wrong component", "SvgButtonUI: wrong component",
         [] { SvgButtonUI::create()->installUI(SvgComponent::create()); }},
        {"wrong model", "SvgComponentUI: wrong model",
         [&] {
             auto svg = SvgComponent::create();
             // Has to be registered before the document is set. It takes the place of the usual
             // set-up for the button and gives it an int model first, so the delegate finds the
             // wrong type when it is installed.
             svg->setUICreator(".glint-button", [](std::shared_ptr<Dummy> d) {
                 d->setModel(std::make_shared<int>(0));
                 d->setUserUI(SvgButtonUI::create());
             });
             svg->setSvgString(buttonDocument("<g class='glint glint-button-handle'>" + state + "</g>"));
         }},
        {"handle missing", "SvgComponentUI: '.glint-button-handle' not found",
         [] { SvgComponent::create()->setSvgString(buttonDocument("<rect class='glint' width='5' height='5'/>")); }},
        {"pressed state missing", "SvgComponentUI: '.glint-button-handle-pressed' not found",
         [&] {
             SvgComponent::create()->setSvgString(
                 buttonDocument("<g class='glint glint-button-handle'>" + state + "</g>"));
         }},
        {"handle without Dummy", "no related dummy for 'Compound'",
         [] { SvgComponent::create()->setSvgString(buttonDocument("<g class='glint-button-handle'/>")); }},
        {"no svg parent", "SvgComponentUIBase no svg parent found",
         [] { SvgComponentUIBase::getSvgParent(Dummy::create()); }},
        {"no scene graph", "no related scenegraph", [] { SvgComponentUIBase::getSceneGraph(nullptr); }},
        {"no element", "no related drawable for 'SvgComponent::Dummy'",
         [] {
             auto svg = SvgComponent::create();
             svg->setSvgString(tarsel::glint::components::testing::document(10, 10, ""));
             // Made by hand and not from the document, so this Dummy has a parent but no SVG
             // element to search below.
             auto dummy = Dummy::create();
             svg->add(dummy);
             SvgComponentUIBase::lookupElement(".glint", dummy);
         }},
        {"Dummy gone", "SvgComponentUIBase:tarsel::glint::components::SvgComponent::Dummy = null",
         [] { SvgComponentUIBase::lockOrThrow(std::weak_ptr<Dummy>()); }},
        {"model property without value", "SvgComponentUI model property null",
         [] {
             // The delegate is called directly, bound to nothing, with a change whose old and new
             // values are both empty.
             ui::SvgComponentUI<DefaultButtonModell> delegate;
             delegate.onPropertyChanged(tarsel::com::events::PropertyChanged(
                 Dummy::MODEL_PROPERTY, tarsel::com::ArbitraryPtr(), tarsel::com::ArbitraryPtr()));
         }},
    };
    for (const Case& c : cases) EXPECT_EQ(messageOf(c.run), c.expected) << c.what;
    // With false as the second argument an expired pointer gives null instead of an exception.
    EXPECT_EQ(SvgComponentUIBase::lockOrThrow(std::weak_ptr<Dummy>(), false), nullptr);
}

TEST(SvgButtonMisuseTest, TheFirstMatchNearestTheButtonWinsAndClassesIgnoreCase) {
    // Three elements could match. The first in the document lies outside the button and does not
    // count, h2 comes next but sits one level deeper inside #deep, and h1 is a direct child of the
    // button and wins, although its class is written in capitals.
    auto svg = SvgComponent::create();
    svg->setSvgString(tarsel::glint::components::testing::document(
        100, 60,
        "<rect id='outside' class='glint glint-button-handle' width='5' height='5'/>"
        "<g id='button' class='glint glint-button'>"
        "<g id='deep'><g id='h2' class='glint glint-button-handle'/></g>"
        "<g id='h1' class='glint GLINT-BUTTON-HANDLE'>"
        "<rect id='i' class='glint glint-button-handle-idle'/><rect class='glint glint-button-handle-rollover'/>"
        "<rect class='glint glint-button-handle-pressed'/></g></g>"));
    auto delegate = std::dynamic_pointer_cast<SvgButtonUI>(svg->getDummyById("#button")->getUI());
    ASSERT_NE(delegate, nullptr);
    EXPECT_EQ(delegate->getHandle(), svg->getDummyById("#h1"));
    // The states are searched below the handle that was chosen.
    EXPECT_EQ(delegate->getIdle(), svg->getDummyById("#i"));
}

}  // namespace
