// ctest-label: subsystem-13
// The button and check-box delegates: their state machines as tables of mouse events to model
// flags, actions and ActionEvents; one set of listeners per button however often a delegate is
// installed or replaced; the style per state; sizes; the arrow and the check mark as drawn paths.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tarsel/glint/CairoGlintFactory.h"
#include "tarsel/glint/IDrawContext.h"
#include "tarsel/glint/components/Button.h"
#include "tarsel/glint/components/CheckBox.h"
#include "tarsel/glint/components/ui/UIManager.h"
#include "tarsel/glint/components/ui/basic/BasicArrowButtonUI.h"
#include "tarsel/glint/components/ui/basic/BasicButtonUI.h"
#include "tarsel/glint/components/ui/basic/BasicCheckBoxUI.h"
#include "tarsel/glint/components/ui/basic/BasicLookAndFeel.h"
#include "tarsel/glint/testing/RecordingDrawContext.h"

namespace {

using namespace tarsel::glint;
using namespace tarsel::glint::components;
using namespace tarsel::glint::components::ui;
using namespace tarsel::glint::components::ui::basic;
using events::MouseEvent;
using tarsel::glint::testing::RecordingDrawContext;
using ButtonUI = BasicButtonUI<DefaultButtonModell>;
using CheckBoxUI = BasicCheckBoxUI<DefaultButtonModell>;

// Sends made-up mouse events straight into buttons and compares the results with tables. The
// fixture brings the shared UI defaults to a known state and makes a look and feel, a test
// installs that on a button, and drive() then sends the steps and gathers changes, actions and
// events in one ordered log. The final flags are read from the button afterwards, since the log
// does not hold them. The tests of styles, sizes and drawing send no events: they ask the delegate
// directly, and the drawing tests hand it a recording context whose calls are compared as text.
constexpr int ENTERED = MouseEvent::GLINT_MOUSE_ENTERED;
constexpr int EXITED = MouseEvent::GLINT_MOUSE_EXITED;
constexpr int PRESSED = MouseEvent::GLINT_MOUSE_PRESSED;
constexpr int RELEASED = MouseEvent::GLINT_MOUSE_RELEASED;
constexpr int MOVED = MouseEvent::GLINT_MOUSE_MOVED;

/// A button that tells how many listeners its mouse and model signals have.
template <class Base>
class Probe : public Base {
public:
    // The sender is named because the button has several bases with an eventSignal member, and the
    // bare name would be ambiguous.
    std::size_t mouseSlots() const { return AComponent::MouseSender::eventSignal.num_slots(); }
    std::size_t changeSlots() const { return DefaultButtonModell::ChangeSender::eventSignal.num_slots(); }

protected:
    // The constructor is protected, so AComponent::create can build a Probe only through this
    // friendship.
    friend class tarsel::glint::components::AComponent;
    Probe() = default;
};

// One mouse event to send. `buttons` is a bit mask: 1 is the left button, 2 the right, 3 both at
// once. `inside` picks the point, not the event type, so a release can be sent from beyond the
// button's edge.
struct Step {
    int type;
    int buttons;
    bool inside;
};

// What one run of drive() saw. The counters give totals, while the log keeps the order between the
// three kinds of report, which the counters cannot show.
struct Outcome {
    std::vector<std::string> log;  // "changed", "action", "event" in the order they came
    int actions = 0;
    int events = 0;
};

/// Sends the steps to a 100 × 30 button with its delegate installed and logs what it reports.
template <class B>
Outcome drive(const std::shared_ptr<B>& button, const std::vector<Step>& steps) {
    Outcome out;
    // The bounds give `inside` its meaning: with a width of 100, the point (10, 10) lies on the
    // button and (150, 10) lies to its right.
    button->setBounds(0, 0, 100, 30);
    // The action function is set before any step is sent, so each click that completes is counted.
    // It is expected to receive 0 as its argument.
    button->setActionFunction([&out](int argument) {
        EXPECT_EQ(argument, 0);
        ++out.actions;
        out.log.push_back("action");
    });
    auto changes = button->changeEvents().addEventListener(
        [&out](void*, const tarsel::com::events::ChangedEvent<DefaultButtonModell>&) { out.log.push_back("changed"); });
    // This listener holds a shared pointer to the button whose own signal stores it, a cycle that
    // lasts until the disconnect below. The cast makes both sides of the comparison the same
    // pointer type.
    auto clicks = button->actionEvents().addEventListener([&out, button](void*, const events::ActionEvent& e) {
        EXPECT_EQ(e.getSource(), std::static_pointer_cast<AComponent>(button));
        ++out.events;
        out.log.push_back("event");
    });
    for (const Step& step : steps) {
        // The event goes to the button directly, with no window to choose a target by position.
        // That is how a release at (150, 10) still reaches the button, as it must for the "release
        // outside" cases.
        MouseEvent event(button, step.inside ? Point2D(10, 10) : Point2D(150, 10), step.buttons, step.type);
        button->processMouseEvent(event);
    }
    // Disconnecting ends the ownership cycle through `clicks` and keeps a second run on the same
    // button from writing to this run's log.
    changes.disconnect();
    clicks.disconnect();
    return out;
}

class ButtonUITest : public ::testing::Test {
protected:
    void SetUp() override {
        // The reset comes before the look and feel is made, because making it puts the basic
        // defaults into the manager; the other way round they would be wiped before a button could
        // read them.
        UIManager::reset();
        lookAndFeel = BasicLookAndFeel::create();
    }
    // The manager is shared by the whole process, so what a test leaves in it would be seen by the
    // next one.
    void TearDown() override { UIManager::reset(); }

    std::shared_ptr<ALookAndFeel> lookAndFeel;
};

// One row of the push button's table. `enabled` is set before the steps; `pressed`, `rollover` and
// `actions` are what is expected after the last one.
struct ButtonCase {
    const char* name;
    std::vector<Step> steps;
    bool enabled;
    bool pressed;
    bool rollover;
    int actions;
};

// A click needs a press and a release with mask exactly 1, both inside, with no exit between them.
// A release with mask 3 is not taken as the left button's, so the button stays pressed. Leaving
// clears the pressed flag, and coming back with the button held does not restore it, so the later
// release does nothing. A disabled button still tracks its flags and only withholds the action.
TEST_F(ButtonUITest, PushButtonStateMachine) {
    const std::vector<ButtonCase> cases = {
        {"left click", {{ENTERED, 0, true}, {PRESSED, 1, true}, {RELEASED, 1, true}}, true, false, true, 1},
        {"right button", {{ENTERED, 0, true}, {PRESSED, 2, true}, {RELEASED, 2, true}}, true, false, true, 0},
        {"two buttons held", {{ENTERED, 0, true}, {PRESSED, 3, true}, {RELEASED, 3, true}}, true, false, true, 0},
        {"left press, release with mask 3",
         {{ENTERED, 0, true}, {PRESSED, 1, true}, {RELEASED, 3, true}},
         true,
         true,
         true,
         0},
        {"release outside", {{ENTERED, 0, true}, {PRESSED, 1, true}, {RELEASED, 1, false}}, true, false, false, 0},
        {"exit clears pressed",
         {{ENTERED, 0, true}, {PRESSED, 1, true}, {EXITED, 1, false}, {RELEASED, 1, false}},
         true,
         false,
         false,
         0},
        {"exit and back while held",
         {{ENTERED, 0, true}, {PRESSED, 1, true}, {EXITED, 1, false}, {ENTERED, 1, true}, {RELEASED, 1, true}},
         true,
         false,
         true,
         0},
        {"release without press", {{ENTERED, 0, true}, {MOVED, 0, true}, {RELEASED, 1, true}}, true, false, true, 0},
        {"disabled", {{ENTERED, 0, true}, {PRESSED, 1, true}, {RELEASED, 1, true}}, false, false, true, 0},
        {"disabled, held", {{ENTERED, 0, true}, {PRESSED, 1, true}}, false, true, true, 0},
    };
    for (const ButtonCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto button = Button::create();
        button->installLookAndFeel(lookAndFeel);
        // Without the expected delegate the table would test some other handlers, so the whole
        // test stops here and does not go on to misleading failures.
        ASSERT_TRUE(std::dynamic_pointer_cast<ButtonUI>(button->getUI()));
        button->setEnabled(c.enabled);
        const Outcome out = drive(button, c.steps);
        EXPECT_EQ(button->isPressed(), c.pressed);
        EXPECT_EQ(button->isRollover(), c.rollover);
        EXPECT_FALSE(button->isSelected());
        EXPECT_EQ(out.actions, c.actions);
        EXPECT_EQ(out.events, c.actions);  // one ActionEvent per action, the action first
        // Without an action the log may end in "changed" or be empty, and back() needs an element.
        // With one action and one event in the log, an event at the end proves that the action
        // came before it.
        if (c.actions == 1) {
            EXPECT_EQ(out.log.back(), "event");
        }
    }
}

// No action function is set here, unlike in drive(), so the click has to complete without calling
// one.
TEST_F(ButtonUITest, ButtonWithoutActionCompletesTheClickWithTheEventAlone) {
    auto button = Button::create();
    button->installLookAndFeel(lookAndFeel);
    button->setBounds(0, 0, 100, 30);
    int events = 0;
    auto c = button->actionEvents().addEventListener([&](void*, const events::ActionEvent&) { ++events; });
    for (int type : {ENTERED, PRESSED, RELEASED}) {
        MouseEvent e(button, Point2D(5, 5), type == ENTERED ? 0 : 1, type);
        button->processMouseEvent(e);
    }
    EXPECT_EQ(events, 1);
}

// One row of the check box's table. The whole log is compared, so an extra or missing model change
// fails the row even when the final selection is right.
struct CheckCase {
    const char* name;
    bool selectedBefore;
    std::vector<Step> steps;
    bool enabled;
    bool selectedAfter;
    std::vector<std::string> log;
};

// The selection changes on release, not on press. In the selecting click, entering, pressing,
// clearing the pressed flag and selecting give four changes, and only then come the action and the
// event. A disabled box stops after the third change, since it never reaches the selection. A
// right click leaves only the change from entering.
TEST_F(ButtonUITest, CheckBoxStateMachine) {
    const std::vector<Step> click = {{ENTERED, 0, true}, {PRESSED, 1, true}, {RELEASED, 1, true}};
    const std::vector<CheckCase> cases = {
        // rollover, pressed, released (pressed cleared, then selected), action, event
        {"selecting click", false, click, true, true, {"changed", "changed", "changed", "changed", "action", "event"}},
        // unchecking is quiet: the setup window relies on it
        {"deselecting click", true, click, true, false, {"changed", "changed", "changed", "changed"}},
        {"release outside",
         false,
         {{ENTERED, 0, true}, {PRESSED, 1, true}, {RELEASED, 1, false}},
         true,
         false,
         {"changed", "changed", "changed", "changed"}},
        {"disabled", false, click, false, false, {"changed", "changed", "changed"}},
        {"right click", false, {{ENTERED, 0, true}, {PRESSED, 2, true}, {RELEASED, 2, true}}, true, false, {"changed"}},
    };
    for (const CheckCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto box = CheckBox::create();
        box->installLookAndFeel(lookAndFeel);
        ASSERT_TRUE(std::dynamic_pointer_cast<CheckBoxUI>(box->getUI()));
        // Selection and enabling are set before drive() connects its listeners, so changes
        // reported by this preparation stay out of the log.
        box->setSelected(c.selectedBefore);
        box->setEnabled(c.enabled);
        const Outcome out = drive(box, c.steps);
        EXPECT_EQ(box->isSelected(), c.selectedAfter);
        EXPECT_EQ(out.log, c.log);
    }
}

TEST_F(ButtonUITest, OneSetOfListenersHowEverOftenADelegateIsInstalledOrReplaced) {
    auto button = AComponent::create<Probe<Button>>();
    // The count before installation is the baseline, so listeners a component may have of its own
    // do not matter; the delegate may add exactly one.
    const std::size_t mouseBefore = button->mouseSlots();
    button->installLookAndFeel(lookAndFeel);
    button->installLookAndFeel(lookAndFeel);
    // Installs the delegate a third time, now directly and not through the look and feel, to show
    // that repeating installUI by itself adds no listener either.
    button->getUI()->installUI(button);
    EXPECT_EQ(button->mouseSlots(), mouseBefore + 1);
    EXPECT_EQ(button->changeSlots(), 1u);

    // A replaced delegate is gone; the listeners never held it, and the button still clicks.
    std::weak_ptr<AComponentUI> old = button->getUI();
    button->setUI(ButtonUI::create());
    EXPECT_TRUE(old.expired());
    EXPECT_EQ(button->mouseSlots(), mouseBefore + 1);
    const Outcome out = drive(button, {{ENTERED, 0, true}, {PRESSED, 1, true}, {RELEASED, 1, true}});
    EXPECT_EQ(out.actions, 1);
    EXPECT_EQ(out.events, 1);

    // A check-box delegate put on the same button replaces the push button's handlers.
    button->setUI(CheckBoxUI::create());
    EXPECT_EQ(button->mouseSlots(), mouseBefore + 1);
    drive(button, {{ENTERED, 0, true}, {PRESSED, 1, true}, {RELEASED, 1, true}});
    // Selection tells which handlers ran: a push button's click leaves it false, as the first
    // table checks, so true can only come from the check box's.
    EXPECT_TRUE(button->isSelected());
}

TEST_F(ButtonUITest, TheListenersKeepNothingAlive) {
    auto button = Button::create();
    button->installLookAndFeel(lookAndFeel);
    std::weak_ptr<Button> watch = button;
    // This drops the test's only strong reference. A listener or delegate holding a shared pointer
    // to the button would keep it alive, and the weak pointer would not expire.
    button.reset();
    EXPECT_TRUE(watch.expired());  // no listener keeps the button alive
}

TEST_F(ButtonUITest, StyleFollowsTheState) {
    auto button = Button::create();
    button->installLookAndFeel(lookAndFeel);
    auto ui = std::dynamic_pointer_cast<ButtonUI>(button->getUI());
    ASSERT_TRUE(ui);
    struct Case {
        bool enabled, rollover, pressed;
        const svg::graphicElements::Style& expected;
    };
    // Disabled wins over the other flags. Among enabled states, pressed counts only together with
    // rollover: {true, false, true}, a button held with the pointer elsewhere, has the normal
    // style.
    const std::vector<Case> cases = {
        {true, false, false, ui->getNormalStyle()},  {true, true, false, ui->getRolloverStyle()},
        {true, true, true, ui->getPressedStyle()},   {true, false, true, ui->getNormalStyle()},
        {false, true, true, ui->getDisabledStyle()}, {false, false, false, ui->getDisabledStyle()},
    };
    for (const Case& c : cases) {
        button->setEnabled(c.enabled);
        button->setRollover(c.rollover);
        button->setPressed(c.pressed);
        EXPECT_EQ(ui->getStyle(button).getFillPattern(), c.expected.getFillPattern())
            << c.enabled << c.rollover << c.pressed;
    }
    // The basic look and feel's values; distinct styles.
    EXPECT_EQ(ui->getCornerRadius(), 3.5);
    EXPECT_EQ(ui->getIconGap(), 2.0);
    EXPECT_TRUE(ui->getDrawRect());
    // If these two patterns were equal, the table above could not tell the normal state from the
    // rollover state.
    EXPECT_NE(ui->getNormalStyle().getFillPattern(), ui->getRolloverStyle().getFillPattern());
}

// The properties are put on the button before the look and feel is installed. The string under
// "padding" cannot be read as a rectangle, so the default stays; the other two have the expected
// types and win over the defaults.
TEST_F(ButtonUITest, ClientPropertiesOverrideTheDefaultsWhenOfTheRightType) {
    auto button = Button::create();
    button->putClientProperty("padding", tarsel::com::createObject(std::string("wide")));  // wrong type: ignored
    button->putClientProperty("Button.cornerRadius", tarsel::com::createObject(Coordinate(7)));
    button->putClientProperty("margin", tarsel::com::createObject(Rectangle(Point2D(1, 2), Point2D(3, 4))));
    button->installLookAndFeel(lookAndFeel);
    auto ui = std::dynamic_pointer_cast<ButtonUI>(button->getUI());
    ASSERT_TRUE(ui);
    EXPECT_EQ(ui->getPadding(), Rectangle(Point2D(15, 15), Point2D(10, 10)));
    EXPECT_EQ(ui->getCornerRadius(), 7.0);
    EXPECT_EQ(ui->getMargin(), Rectangle(Point2D(1, 2), Point2D(3, 4)));
}

TEST_F(ButtonUITest, PreferredSizesOfAnEmptyButtonAndACheckBox) {
    auto button = Button::create();
    button->installLookAndFeel(lookAndFeel);
    // Font metrics differ between machines, so the expected sizes are measured with the button's
    // own font and not written as constants.
    auto measure = CairoGlintFactory::getInstance().createContext();
    measure->setFont(button->getFont());
    const double line = measure->getFontAscent() + measure->getFontDescent();
    // An empty button keeps the height of a text line, so setting a text later does not make it
    // grow from nothing.
    EXPECT_EQ(button->getUI()->getPreferredSize(button), Dimension(25, line + 10));
    EXPECT_EQ(button->getUI()->getMinimumSize(button), button->getUI()->getPreferredSize(button));
    EXPECT_EQ(button->getUI()->getMaximumSize(button), button->getUI()->getPreferredSize(button));

    button->setText("OK");
    const Rectangle t = measure->textBounds("OK");
    // The text adds just its own width to the 25 of the empty button; with no icon, the icon gap
    // adds nothing.
    EXPECT_EQ(button->getUI()->getPreferredSize(button).width, t.width + 25);

    auto box = CheckBox::create();
    box->installLookAndFeel(lookAndFeel);
    EXPECT_EQ(box->getUI()->getPreferredSize(box), Dimension(25, 20));  // box 15 + 10; max(15 + 5, 0 + 15)
}

TEST_F(ButtonUITest, ArrowsInTheFourDirections) {
    auto ui = BasicArrowButtonUI<DefaultButtonModell>::create();
    // The rectangle spans x from 10 to 18 and y from 20 to 26. Direction 0 has its tip at the
    // middle of the top edge, (14, 20), and so points up; 1 points left, 2 down and 3 right. Each
    // path ends where it began.
    const Rectangle r(10, 20, 8, 6);
    const std::vector<std::vector<std::string>> expected = {
        {"moveTo(Point2D(18, 26))", "lineTo(Point2D(10, 26))", "lineTo(Point2D(14, 20))", "lineTo(Point2D(18, 26))"},
        {"moveTo(Point2D(18, 20))", "lineTo(Point2D(18, 26))", "lineTo(Point2D(10, 23))", "lineTo(Point2D(18, 20))"},
        {"moveTo(Point2D(10, 20))", "lineTo(Point2D(18, 20))", "lineTo(Point2D(14, 26))", "lineTo(Point2D(10, 20))"},
        {"moveTo(Point2D(10, 20))", "lineTo(Point2D(10, 26))", "lineTo(Point2D(18, 23))", "lineTo(Point2D(10, 20))"},
        {},  // any other direction: no path
    };
    for (int direction = 0; direction < 5; ++direction) {
        auto context = std::make_shared<RecordingDrawContext>();
        // The fifth round passes 7, a value outside 0 to 3, and expects no calls at all.
        ui->drawArrow(context, direction == 4 ? 7 : direction, r);
        EXPECT_EQ(context->getCalls(), expected[static_cast<std::size_t>(direction)]) << direction;
    }
}

TEST_F(ButtonUITest, CheckMarkShadesStrokesAndCrosses) {
    auto ui = CheckBoxUI::create();
    const Rectangle box(5, 10, 15, 15);
    auto context = std::make_shared<RecordingDrawContext>();
    context->setFillColor(ColorRGBA(0, 0, 1, 1));
    // Clearing the calls keeps the setup out of the comparison, while the colour stays in force:
    // the shade uses the same blue with alpha 0.5.
    context->clearCalls();
    // With both flags set, the box is shaded, framed and crossed. The cross keeps 3.5 from the
    // edges: x runs from 5 + 3.5 = 8.5 to 20 - 3.5 = 16.5, and y from 13.5 to 21.5. With both
    // flags off, only the frame is left.
    ui->drawCheckMark(context, box, true, true);
    EXPECT_EQ(
        context->getCalls(),
        (std::vector<std::string>{
            "setFillColor(ColorRGBA(0, 0, 1, 0.5))", "rect(Rectangle(Point2D(5, 10), Point2D(20, 25)))", "fill()",
            "rect(Rectangle(Point2D(5, 10), Point2D(20, 25)))", "stroke()", "moveTo(Point2D(8.5, 13.5))",
            "lineTo(Point2D(16.5, 21.5))", "moveTo(Point2D(8.5, 21.5))", "lineTo(Point2D(16.5, 13.5))", "stroke()"}));
    context->clearCalls();
    ui->drawCheckMark(context, box, false, false);
    EXPECT_EQ(context->getCalls(),
              (std::vector<std::string>{"rect(Rectangle(Point2D(5, 10), Point2D(20, 25)))", "stroke()"}));
}

}  // namespace
