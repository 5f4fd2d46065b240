// ctest-label: subsystem-19
// A musician builds a circuit by the pointer alone in the look the project ships (the style folder
// as ./run.sh installs it, skins included), and hears each step: the scene menu opens the browser,
// which adds a Volume, a Pan and an Input Switch, each whole inside what the view shows and alone
// selected; drags wire the circuit's entry to each and each to the exit; each knob is turned; the
// switch's menu adds an input, which is wired and chosen; a drag wires the volume's knob to the
// pan's, whose menu adds an inverse operator and removes it again; the pan's menu removes it. After
// every step the instance plays a constant level and its output is what the circuit says it must
// be. The same journey runs again after a script added 120 volumes: they stand clear of each
// other, the view having scrolled on to free canvas whenever the shown part was full. The musician
// pans back to the circuit's entry and exit, where a volume from the browser makes the full view
// scroll the least way to free canvas, the entry still in sight; then draws a band around the
// entry and exit and drags its frame to carry them above the crowd, and goes on there as in the
// empty circuit. On the headless screen and, as real X windows with XTest's pointer, on a private
// Xvfb (skipped where there is none).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "gui/GwlControl.h"
#include "gui/ProcessorDescriptions.h"
#include "gui/components/GridwellEditor.h"
#include "gui/components/GroupPlacement.h"
#include "gui/components/GwlCircuidView.h"
#include "gui/components/GwlConcreteConnection.h"
#include "gui/components/GwlConnection.h"
#include "gui/components/GwlFlag.h"
#include "gui/components/GwlIO.h"
#include "gui/components/GwlParameter.h"
#include "gui/components/GwlProcessorNode.h"
#include "gui/components/GwlSelection.h"
#include "gui/components/browser/GwlMainBrowser.h"
#include "gui/testing/EditorRig.h"
#include "gui/testing/PointerJourney.h"
#include "gui/testing/WindowWatchControl.h"
#include "processing/GridwellPlug.h"
#include "processing/IViewModelMap.h"
#include "processing/ModelInterfaces.h"
#include "scripts/PluginScriptCtrl.h"
#include "scripts/testing/ScriptRig.h"
#include "tarsel/glint/components/Button.h"
#include "tarsel/glint/components/Menu.h"
#include "tarsel/glint/components/MenuItem.h"
#include "tarsel/glint/components/PopupMenu.h"
#include "tarsel/glint/components/Viewport.h"

namespace mouseCircuitJourney {

namespace gc = gwl::gui::components;
using namespace std::chrono_literals;
using gwl::gui::testkit::EditorRig;
using gwl::gui::testkit::PointerJourney;
using gwl::scripts::PluginScriptCtrl;
using tarsel::glint::Point2D;
using tarsel::glint::Rectangle;
using tarsel::glint::components::AComponent;
using tarsel::glint::components::Menu;
using tarsel::glint::components::MenuItem;
using tarsel::glint::components::PopupMenu;
using Knob = gc::GwlConcreteParameter<gc::contollerTypes::StdKnob>;
using Entry = gc::GwlConcreteIO<gc::ioTypes::Entry>;
using Exit = gc::GwlConcreteIO<gc::ioTypes::Exit>;
using AudioWire = gc::GwlConcreteConnection<gc::connectionTypes::IO>;
using KnobWire = gc::GwlConcreteConnection<gc::connectionTypes::Parameter>;
using Button = PointerJourney::Button;

// What the host plays into the instance: a constant level on each channel.
constexpr float inLeft = 0.4f, inRight = 0.2f;

template <class T>
std::vector<std::shared_ptr<T>> onPane(const std::shared_ptr<gc::GwlCircuidView>& view) {
    std::vector<std::shared_ptr<T>> found;
    for (const auto& reference : view->getContentPane()->getComponents())
        if (auto component = std::dynamic_pointer_cast<T>(reference.lock())) found.push_back(component);
    return found;
}

/// Whether the pointer at `at` (pane coordinates) reaches `component` (or a part of it): the
/// point shows, and what takes it there is the component.
bool reaches(const std::shared_ptr<gc::GwlCircuidView>& view, const std::shared_ptr<AComponent>& component,
             const Point2D& at) {
    const Rectangle shown = view->getViewport()->getViewRect();
    if (at.x() < shown.x || at.y() < shown.y || at.x() >= shown.x + shown.width || at.y() >= shown.y + shown.height)
        return false;
    const auto pane = view->getContentPane();
    for (auto found = pane->findComponentAt(at, true); found && found != pane; found = found->getParentComponent())
        if (found == component) return true;
    return false;
}

/// A screen point where the pointer reaches the component, its centre first, then rings around
/// it: in a crowded view another node may cover a part of it. The unset point when none does.
Point2D reachable(const std::shared_ptr<gc::GwlCircuidView>& view, const std::shared_ptr<AComponent>& component) {
    const auto pane = view->getContentPane();
    const Rectangle& b = component->getBounds();
    const Point2D centre(b.x + b.width / 2, b.y + b.height / 2);
    if (reaches(view, component, centre)) return pane->pointToScreen(centre);
    for (double r = 2; r < std::max(b.width, b.height) / 2; r += 2)
        for (int step = 0; step < 16; ++step) {
            const double angle = step * M_PI / 8;
            const Point2D at(centre.x() + r * std::cos(angle), centre.y() + r * std::sin(angle));
            if (reaches(view, component, at)) return pane->pointToScreen(at);
        }
    return Point2D(INFINITY, INFINITY);
}

bool isSet(const Point2D& p) { return std::isfinite(p.x()) && std::isfinite(p.y()); }

/// The entry of the menu with this text.
template <class Item = MenuItem>
std::shared_ptr<Item> entryOf(const std::shared_ptr<PopupMenu>& menu, const std::string& text) {
    if (!menu) return nullptr;
    for (std::size_t i = 0; i < menu->getComponentCount(); ++i)
        if (auto item = std::dynamic_pointer_cast<Item>(menu->getComponent(i)))
            if (item->getText() == text) return item;
    return nullptr;
}

bool inside(const Rectangle& inner, const Rectangle& outer) {
    return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.width <= outer.x + outer.width &&
           inner.y + inner.height <= outer.y + outer.height;
}

bool meet(const Rectangle& a, const Rectangle& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

Rectangle unite(const Rectangle& a, const Rectangle& b) {
    const double left = std::min(a.x, b.x), top = std::min(a.y, b.y);
    return Rectangle(left, top, std::max(a.x + a.width, b.x + b.width) - left,
                     std::max(a.y + a.height, b.y + b.height) - top);
}

/// The shown part of the circuit, `inset` in from its edges, in the content pane's coordinates.
Rectangle shownInset(const std::shared_ptr<gc::GwlCircuidView>& view, double inset) {
    const Rectangle shown = view->getViewport()->getViewRect();
    return Rectangle(shown.x + inset, shown.y + inset, shown.width - 2 * inset, shown.height - 2 * inset);
}

/// The longest drag along `d` (pane coordinates) that starts where the pointer reaches `target`
/// (the background when it is the pane) and ends inside the shown part; {from, to} on the pane,
/// both unset when no point reaches it.
std::pair<Point2D, Point2D> longestDrag(const std::shared_ptr<gc::GwlCircuidView>& view,
                                        const std::shared_ptr<AComponent>& target, const Point2D& d) {
    const auto pane = view->getContentPane();
    const Rectangle inner = shownInset(view, 20);
    // How far along d a point inside `inner` may go before it leaves it.
    const auto room = [&](const Point2D& p) {
        double t = 1.0;
        if (d.x() > 0) t = std::min(t, (inner.x + inner.width - p.x()) / d.x());
        if (d.x() < 0) t = std::min(t, (inner.x - p.x()) / d.x());
        if (d.y() > 0) t = std::min(t, (inner.y + inner.height - p.y()) / d.y());
        if (d.y() < 0) t = std::min(t, (inner.y - p.y()) / d.y());
        return std::max(t, 0.0);
    };
    double best = -1;
    std::pair<Point2D, Point2D> found{Point2D(INFINITY, INFINITY), Point2D(INFINITY, INFINITY)};
    for (double y = inner.y; y <= inner.y + inner.height; y += 15)
        for (double x = inner.x; x <= inner.x + inner.width; x += 15) {
            const Point2D p(x, y);
            const double t = room(p);
            if (t <= best) continue;
            const auto hit = pane->findComponentAt(p, true);
            if (target == pane ? hit != pane : !reaches(view, target, p)) continue;
            best = t;
            found = {p, Point2D(x + d.x() * t, y + d.y() * t)};
        }
    return found;
}

/// One journey through the editor of the rig; the steps report their failures as the test's.
class Journey {
public:
    Journey(EditorRig& rig, std::shared_ptr<gwl::gui::testkit::WindowWatchControl> watch)
        : rig(rig), watch(std::move(watch)), pointer(rig.screen), view(rig.editor().getCurrentView()) {}

    /// The mean of the instance's output while it plays the constant level: after the glides and
    /// fades (and the graph's new order, made on its own timer) settle, it must come to the levels
    /// the circuit's wiring and parameters give. Written to standard output for the reader.
    void expectLevels(const std::string& step) {
        constexpr std::int32_t frames = 64;
        std::vector<float> l(frames, inLeft), r(frames, inRight), outL(frames), outR(frames);
        float* inputs[] = {l.data(), r.data()};
        float* outputs[] = {outL.data(), outR.data()};
        double left = 0, right = 0, wantLeft = 0, wantRight = 0;
        for (int attempt = 0; attempt < 60; ++attempt) {
            for (int block = 0; block < 30; ++block) rig.host.process(inputs, outputs, frames);
            left = right = 0;
            for (std::int32_t k = 0; k < frames; ++k) {
                left += outL[k] / frames;
                right += outR[k] / frames;
            }
            expected(wantLeft, wantRight);
            if (std::abs(left - wantLeft) < 2e-3 && std::abs(right - wantRight) < 2e-3) break;
            rig.settle();
            std::this_thread::sleep_for(20ms);
        }
        std::printf("[ level    ] %-40s left %.4f right %.4f (circuit: %.4f %.4f)\n", step.c_str(), left, right,
                    wantLeft, wantRight);
        EXPECT_NEAR(left, wantLeft, 2e-3) << step;
        EXPECT_NEAR(right, wantRight, 2e-3) << step;
    }

    /// A right click on the background, "Modify Scene...", and in the browser Main Scene, Plugins,
    /// Internal, then each processor and "add to scene"; "close" at the end.
    void addFromTheBrowser() {
        addThroughTheBrowser({"Volume", "Pan", "InputSwitch"}, nodes);
        if (::testing::Test::HasFatalFailure()) return;
        volume = nodes.at(0);
        pan = nodes.at(1);
        switcher = nodes.at(2);
        for (const auto& node : nodes) knobs.push_back(knobOf(node));
        for (const auto& knob : knobs) ASSERT_TRUE(knob);
    }

    /// The browser's steps for these kinds, each added appended to `added`: each whole inside what
    /// the view shows, clear of what was there and alone selected.
    void addThroughTheBrowser(const std::vector<std::string>& kinds,
                              std::vector<std::shared_ptr<gc::GwlProcessorNode>>& added) {
        const Point2D background = PointerJourney::freeCanvasPoint(view);
        ASSERT_TRUE(isSet(background)) << "some canvas shows";
        pointer.click(background, Button::Right);
        const auto menu = view->getComponentPopupMenu();
        ASSERT_TRUE(menu && menu->isPopupVisible()) << "the scene menu";
        const auto modify = entryOf(menu, "Modify Scene...");
        ASSERT_TRUE(modify);
        pointer.click(PointerJourney::centreOf(modify));
        const auto browsers = watch->windows<gc::GwlMainBrowser>();
        ASSERT_EQ(browsers.size(), 1u);
        const auto browser = browsers[0];
        browser->validate();
        ASSERT_TRUE(pointer.clickRow(browser, 0, "Main Scene"));
        ASSERT_TRUE(pointer.clickRow(browser, 1, "Plugins"));
        ASSERT_TRUE(pointer.clickRow(browser, 2, "Internal"));
        for (const std::string& kind : kinds) {
            SCOPED_TRACE(kind);
            const auto before = onPane<gc::GwlProcessorNode>(view);
            ASSERT_TRUE(pointer.clickRow(browser, 3, gwl::gui::processorDisplayName(kind)));
            pointer.click(PointerJourney::centreOf(browser->getAddButton()));
            rig.settle();
            std::shared_ptr<gc::GwlProcessorNode> node;
            for (const auto& one : onPane<gc::GwlProcessorNode>(view))
                if (std::find(before.begin(), before.end(), one) == before.end()) node = one;
            ASSERT_TRUE(node) << "added to the circuit";
            // Whole inside what the view shows, flags included, and alone selected.
            const Rectangle extent = gc::groupPlacement::extentOfSelection(*view);
            EXPECT_TRUE(inside(extent, view->getViewport()->getViewRect()))
                << extent << " in " << view->getViewport()->getViewRect();
            // Clear of what was there: nothing of the circuit but its own wires lies on it.
            for (const auto& reference : view->getContentPane()->getComponents()) {
                const auto other = std::dynamic_pointer_cast<gc::GwlComponent>(reference.lock());
                if (!other || !other->isVisible() || std::dynamic_pointer_cast<gc::GwlConnection>(other)) continue;
                bool own = false;
                for (const auto& member : view->getSelection()->getSelected()) own = own || member.lock() == other;
                if (const auto flag = std::dynamic_pointer_cast<gc::GwlFlag>(other))
                    for (const auto& member : view->getSelection()->getSelected())
                        own = own || member.lock() == flag->getTarget();
                EXPECT_TRUE(own || !meet(extent, other->getBounds())) << other->getName() << " lies on it";
            }
            const auto selected = view->getSelection()->getSelected();
            EXPECT_EQ(selected.size(), 1u + 1u + node->getInputs().size() + node->getOutputs().size())
                << "the node, its knob and its pins";
            for (const auto& member : selected) {
                const auto m = member.lock();
                EXPECT_TRUE(m == node || m->getParentComponent() == node->getParentComponent());
            }
            added.push_back(node);
        }
        pointer.click(PointerJourney::centreOf(browser->getCloseButton()));
        EXPECT_TRUE(watch->windows<gc::GwlMainBrowser>().empty() || !browser->isVisible());
        // A click on the background clears the selection.
        pointer.click(PointerJourney::freeCanvasPoint(view));
        EXPECT_TRUE(view->getSelection()->getSelected().empty());
        for (const auto& node : added)
            for (const auto& member : view->getSelection()->getSelected()) EXPECT_NE(member.lock(), node);
    }

    /// A drag from a reachable point of one to one of the other; whether it made a wire.
    template <class Wire = AudioWire>
    bool wire(const std::shared_ptr<AComponent>& from, const std::shared_ptr<AComponent>& to) {
        const std::size_t before = onPane<Wire>(view).size();
        const Point2D a = reachable(view, from), b = reachable(view, to);
        if (!isSet(a) || !isSet(b)) {
            ADD_FAILURE() << "no point of a pin reaches it";
            return false;
        }
        // Over the node first, so that a skin's lit corona is where the press meets it.
        pointer.moveTo(a);
        for (int i = 0; i < 6; ++i) rig.settle();
        pointer.drag(a, b);
        rig.settle();
        return onPane<Wire>(view).size() == before + 1;
    }

    void wireEachBetweenEntryAndExit() {
        const auto entry = onPane<Entry>(view).at(0);
        const auto exit = onPane<Exit>(view).at(0);
        EXPECT_TRUE(wire(entry, volume->getInput(0)));
        EXPECT_TRUE(wire(volume->getOutput(0), exit));
        volumeWired = true;
        expectLevels("entry > volume > exit");
        EXPECT_TRUE(wire(entry, pan->getInput(0)));
        EXPECT_TRUE(wire(pan->getOutput(0), exit));
        panWired = true;
        expectLevels("entry > pan > exit");
        EXPECT_TRUE(wire(entry, switcher->getInput(0)));
        EXPECT_TRUE(wire(switcher->getOutput(0), exit));
        // The switch comes with two inputs; only the first is wired.
        switchInputs.assign(switcher->getInputs().size(), false);
        switchInputs.at(0) = true;
        switchWired = true;
        expectLevels("entry > switch > exit");
    }

    /// Each knob turned by a drag of 30 pixels from its centre, down or up.
    void turnEachKnob() {
        for (std::size_t i = 0; i < knobs.size(); ++i) turn(knobs[i], i == 2 ? -30.0 : 30.0);
    }

    void turn(const std::shared_ptr<Knob>& knob, double down) {
        const auto parameter = parameterOf(knob);
        ASSERT_TRUE(parameter);
        const float before = parameter->getValue();
        const Point2D at = reachable(view, knob);
        ASSERT_TRUE(isSet(at));
        pointer.drag(at, Point2D(at.x(), at.y() + down));
        rig.settle();
        EXPECT_NE(parameter->getValue(), before) << "the drag turned " << parameter->getName();
        expectLevels("turned " + parameter->getName());
    }

    /// The switch's menu: "add input"; the new pin follows the pointer until a click drops it; a
    /// drag wires it from the entry; the knob, turned up, chooses it.
    void addAnInputToTheSwitch() {
        const std::size_t inputs = switcher->getInputs().size();
        std::shared_ptr<MenuItem> add = openMenuOf(switcher, "add input");
        ASSERT_TRUE(add);
        pointer.click(PointerJourney::centreOf(add));
        ASSERT_EQ(switcher->getInputs().size(), inputs + 1);
        const auto pin = switcher->getInputs().back();
        // Dropped beside the switch, where the canvas is free: left of it first.
        const auto pane = view->getContentPane();
        const Rectangle& b = switcher->getBounds();
        Point2D drop(INFINITY, INFINITY);
        for (const Point2D beside :
             {Point2D(b.x - 30, b.y + b.height / 2), Point2D(b.x - 30, b.y - 10),
              Point2D(b.x + b.width / 2, b.y + b.height + 40), Point2D(b.x - 30, b.y + b.height + 10)})
            if (!isSet(drop) && inside(Rectangle(beside.x() - 12, beside.y() - 12, 24, 24), shownInset(view, 0)) &&
                pane->findComponentAt(beside, true) == pane)
                drop = pane->pointToScreen(beside);
        ASSERT_TRUE(isSet(drop)) << "free canvas beside the switch";
        pointer.moveTo(drop);
        rig.settle();
        pointer.click(drop);
        rig.settle();
        switchInputs.push_back(false);
        expectLevels("switch with an added input");
        EXPECT_TRUE(wire(onPane<Entry>(view).at(0), pin));
        switchInputs.back() = true;
        expectLevels("entry > switch's added input");
        // Turned up until the selector chooses the new input, the last.
        turn(knobs[2], -120.0);
        const float chosen = parameterOf(knobs[2])->getValue();
        EXPECT_GE(chosen * switchInputs.size(), switchInputs.size() - 1.0) << "the new input is chosen";
    }

    /// A drag from the volume knob's ring wires it to the pan's knob; the wire's menu adds an
    /// inverse operator, and its "remove operator" takes it off again.
    void addAndRemoveAnOperator() {
        // Over the knob first, so that its ring fades in: a drag from the ring wires.
        const auto from = knobs[0];
        const Point2D centre = reachable(view, from);
        ASSERT_TRUE(isSet(centre));
        pointer.moveTo(centre);
        for (int i = 0; i < 6; ++i) rig.settle();
        const Point2D ring(centre.x() - 22, centre.y());
        pointer.drag(ring, reachable(view, knobs[1]));
        rig.settle();
        const auto wires = onPane<KnobWire>(view);
        ASSERT_EQ(wires.size(), 1u) << "the drag from the ring wired the knobs";
        const auto knobWire = wires[0];
        const auto connection = std::dynamic_pointer_cast<gwl::processing::IParameterConnection>(
            rig.host.plug().getViewModelMap()->getModelObject(knobWire));
        ASSERT_TRUE(connection);
        turn(knobs[0], 20.0);
        EXPECT_NEAR(parameterOf(knobs[1])->getValue(), parameterOf(knobs[0])->getValue(), 1e-6) << "pan follows";

        ASSERT_TRUE(chooseFromWireMenu(knobWire, "add operator", "Inverse Operator"));
        EXPECT_EQ(connection->getNumOperators(), 1u);
        turn(knobs[0], 20.0);
        EXPECT_NEAR(parameterOf(knobs[1])->getValue(), 1.0f - parameterOf(knobs[0])->getValue(), 1e-6)
            << "through the inverse";

        ASSERT_TRUE(chooseFromWireMenu(knobWire, "remove operator", "Inverse Operator"));
        EXPECT_EQ(connection->getNumOperators(), 0u);
        turn(knobs[0], -20.0);
        EXPECT_NEAR(parameterOf(knobs[1])->getValue(), parameterOf(knobs[0])->getValue(), 1e-6) << "straight again";
    }

    /// The pan's menu: "remove".
    void removeThePan() {
        const auto remove = openMenuOf(pan, "remove");
        ASSERT_TRUE(remove);
        pointer.click(PointerJourney::centreOf(remove));
        rig.settle();
        const auto left = onPane<gc::GwlProcessorNode>(view);
        EXPECT_EQ(std::find(left.begin(), left.end(), pan), left.end()) << "the pan is gone";
        EXPECT_TRUE(onPane<KnobWire>(view).empty()) << "with its knob's wire";
        panWired = false;
        expectLevels("pan removed");
    }

    /// Everything after the adds: the wires between entry and exit, the knobs, the switch's new
    /// input, the operator added and removed, the pan removed.
    void wireTurnGrowAndRemove() {
        wireEachBetweenEntryAndExit();
        turnEachKnob();
        addAnInputToTheSwitch();
        if (::testing::Test::HasFatalFailure()) return;
        addAndRemoveAnOperator();
        if (::testing::Test::HasFatalFailure()) return;
        removeThePan();
    }

    /// Right-button drags on the free canvas until the view shows the circuit from `position`;
    /// each drag stays inside the view.
    void panTo(const Point2D& position) {
        const auto viewport = view->getViewport();
        for (int step = 0; step < 40; ++step) {
            const Point2D now = viewport->getViewPosition();
            const Point2D d(position.x() - now.x(), position.y() - now.y());
            if (std::abs(d.x()) < 1 && std::abs(d.y()) < 1) return;
            // Dragging the pointer right shows what lies further right: the view moves with it.
            const auto [from, to] = longestDrag(view, view->getContentPane(), d);
            ASSERT_TRUE(isSet(from)) << "some canvas to pan by";
            const auto pane = view->getContentPane();
            pointer.drag(pane->pointToScreen(from), pane->pointToScreen(to), Button::Right);
            rig.settle();
            const auto menu = view->getComponentPopupMenu();
            ASSERT_FALSE(menu && menu->isPopupVisible()) << "a pan opens no menu";
            ASSERT_NE(viewport->getViewPosition(), now) << "the drag panned";
        }
        ADD_FAILURE() << "the view did not come to " << position;
    }

    /// The view shows the circuit's entry and exit, the entry near its top.
    void panToTheEntryAndExit() {
        const auto entry = onPane<Entry>(view).at(0);
        const Rectangle shown = view->getViewport()->getViewRect();
        panTo(Point2D(entry->getX() + entry->getWidth() / 2 - shown.width / 2, entry->getY() - 20));
        const Rectangle now = view->getViewport()->getViewRect();
        EXPECT_TRUE(inside(entry->getBounds(), now) && inside(onPane<Exit>(view).at(0)->getBounds(), now));
    }

    /// Drags the selection's frame, from a point of it that is the frame's own, until its members
    /// moved by `d`; before each drag the view pans to show the frame and where it goes, as far
    /// as it can.
    void dragTheFrameBy(const Point2D& d) {
        const auto selection = view->getSelection();
        const Point2D start = selection->getLocation();
        const Point2D goal(start.x() + d.x(), start.y() + d.y());
        for (int step = 0; step < 10; ++step) {
            const Rectangle frame = selection->getBounds();
            const Point2D rest(goal.x() - frame.x, goal.y() - frame.y);
            // A hand drops it near enough.
            if (std::hypot(rest.x(), rest.y()) <= 20) return;
            const Rectangle shown = view->getViewport()->getViewRect();
            panTo(Point2D(frame.x + frame.width / 2 + rest.x() / 2 - shown.width / 2,
                          frame.y + frame.height / 2 + rest.y() / 2 - shown.height / 2));
            if (::testing::Test::HasFatalFailure()) return;
            const auto [from, to] = longestDrag(view, selection, rest);
            ASSERT_TRUE(isSet(from)) << "the frame takes the pointer somewhere: " << frame << " in "
                                     << view->getViewport()->getViewRect();
            ASSERT_GE(std::hypot(to.x() - from.x(), to.y() - from.y()), 30.0)
                << "room to drag it: " << frame << " in " << view->getViewport()->getViewRect() << " from " << from
                << " to " << to << " rest " << rest;
            const auto pane = view->getContentPane();
            pointer.drag(pane->pointToScreen(from), pane->pointToScreen(to));
            rig.settle();
        }
        ADD_FAILURE() << "the frame did not come to " << goal;
    }

    /// A band drawn with the left button around the circuit's entry and exit selects the two;
    /// drags of the frame between them carry them straight up, clear above everything else; a
    /// click on the canvas lets them go. The view then shows them, and free canvas around them.
    void bringTheEntryAndExitAboveTheCrowd() {
        const auto entry = onPane<Entry>(view).at(0);
        const auto exit = onPane<Exit>(view).at(0);
        panToTheEntryAndExit();
        if (::testing::Test::HasFatalFailure()) return;
        const auto pane = view->getContentPane();
        const Rectangle pair = unite(entry->getBounds(), exit->getBounds());
        const Rectangle band(pair.x - 8, pair.y - 8, pair.width + 16, pair.height + 16);
        const Point2D corners[4] = {{band.x, band.y},
                                    {band.x + band.width, band.y + band.height},
                                    {band.x + band.width, band.y},
                                    {band.x, band.y + band.height}};
        bool drawn = false;
        for (int k = 0; k < 4 && !drawn; k += 2)
            if (pane->findComponentAt(corners[k], true) == pane) {
                pointer.drag(pane->pointToScreen(corners[k]), pane->pointToScreen(corners[k + 1]));
                drawn = true;
            }
        ASSERT_TRUE(drawn) << "a corner of the band lies on free canvas";
        rig.settle();
        std::vector<std::shared_ptr<AComponent>> chosen;
        for (const auto& member : view->getSelection()->getSelected()) chosen.push_back(member.lock());
        ASSERT_EQ(chosen.size(), 2u) << "the band selects the entry and the exit alone";
        EXPECT_TRUE(std::find(chosen.begin(), chosen.end(), entry) != chosen.end());
        EXPECT_TRUE(std::find(chosen.begin(), chosen.end(), exit) != chosen.end());

        double top = INFINITY;
        for (const auto& reference : view->getContentPane()->getComponents()) {
            const auto other = std::dynamic_pointer_cast<gc::GwlComponent>(reference.lock());
            if (other && other->isVisible() && other != entry && other != exit)
                top = std::min<double>(top, other->getY());
        }
        dragTheFrameBy(Point2D(0, top - 40 - (exit->getY() + exit->getHeight())));
        if (::testing::Test::HasFatalFailure()) return;
        pointer.click(PointerJourney::freeCanvasPoint(view));
        EXPECT_TRUE(view->getSelection()->getSelected().empty());
        panToTheEntryAndExit();
        expectLevels("entry and exit moved");
    }

    /// In a view that a script filled: the entry and the exit stay within reach, a drag wires one
    /// to the other and the input is heard; panned to the crowd, a node of it answers a right
    /// click with its own menu, which a click on the canvas closes.
    void expectTheCrowdWithinReach(const std::vector<std::shared_ptr<gc::GwlProcessorNode>>& crowd) {
        const auto entry = onPane<Entry>(view).at(0);
        const auto exit = onPane<Exit>(view).at(0);
        EXPECT_TRUE(wire(entry, exit)) << "entry and exit uncovered";
        direct = true;
        expectLevels("entry > exit among 120 volumes");
        // The view pans to the crowd's node nearest to it.
        const Rectangle shown = view->getViewport()->getViewRect();
        const auto distance = [&](const std::shared_ptr<gc::GwlProcessorNode>& node) {
            return std::hypot(node->getX() - shown.x - shown.width / 2, node->getY() - shown.y - shown.height / 2);
        };
        const auto nearest = *std::min_element(crowd.begin(), crowd.end(),
                                               [&](const auto& a, const auto& b) { return distance(a) < distance(b); });
        panTo(Point2D(nearest->getX() - shown.width / 2, nearest->getY() - shown.height / 2));
        if (::testing::Test::HasFatalFailure()) return;
        std::shared_ptr<gc::GwlProcessorNode> reached;
        for (const auto& node : crowd)
            if (isSet(reachable(view, node))) reached = node;
        ASSERT_TRUE(reached) << "some node of the crowd shows";
        ASSERT_TRUE(openMenuOf(reached, "remove")) << "its own menu, not the frame's";
        const auto menu = reached->getComponentPopupMenu();
        pointer.click(PointerJourney::freeCanvasPoint(view));
        EXPECT_FALSE(menu->isPopupVisible());
    }

    std::vector<std::shared_ptr<gc::GwlProcessorNode>> nodes;

private:
    void expected(double& left, double& right) const {
        left = right = 0;
        if (direct) {
            left += inLeft;
            right += inRight;
        }
        if (volumeWired) {
            const double g = parameterOf(knobs[0])->getValue();
            left += inLeft * g;
            right += inRight * g;
        }
        if (panWired) {
            const double p = parameterOf(knobs[1])->getValue();
            left += inLeft * (1 - p);
            right += inRight * p;
        }
        if (switchWired) {
            const float v = parameterOf(knobs[2])->getValue();
            const int count = static_cast<int>(switchInputs.size());
            const int chosen = v > 0.0f ? static_cast<int>(static_cast<float>(count) * std::min(v, 0.99999f)) : 0;
            if (switchInputs.at(static_cast<std::size_t>(chosen))) {
                left += inLeft;
                right += inRight;
            }
        }
    }

    std::shared_ptr<gwl::processing::IParameter> parameterOf(const std::shared_ptr<Knob>& knob) const {
        return std::dynamic_pointer_cast<gwl::processing::IParameter>(
            rig.host.plug().getViewModelMap()->getModelObject(knob));
    }

    /// The knob the controller gave the node (its first parameter's).
    std::shared_ptr<Knob> knobOf(const std::shared_ptr<gc::GwlProcessorNode>& node) const {
        auto processor = std::dynamic_pointer_cast<gwl::processing::IProcessor>(
            rig.host.plug().getViewModelMap()->getModelObject(node));
        if (!processor) return nullptr;
        gwl::processing::ModelObject::ParameterList parameters;
        processor->getParameters("*", parameters);
        for (const auto& parameter : parameters)
            if (auto knob =
                    std::dynamic_pointer_cast<Knob>(rig.host.plug().getViewModelMap()->getViewObject(parameter)))
                return knob;
        return nullptr;
    }

    /// A right click on the node; the entry of its menu with this text.
    std::shared_ptr<MenuItem> openMenuOf(const std::shared_ptr<gc::GwlProcessorNode>& node, const std::string& text) {
        const Point2D at = reachable(view, node);
        if (!isSet(at)) return nullptr;
        pointer.click(at, Button::Right);
        const auto menu = node->getComponentPopupMenu();
        if (!menu || !menu->isPopupVisible()) {
            ADD_FAILURE() << "no menu for " << node->getName();
            return nullptr;
        }
        return entryOf(menu, text);
    }

    /// A right click on the middle of the wire; the pointer rests on the submenu until it opens
    /// and clicks its entry.
    bool chooseFromWireMenu(const std::shared_ptr<KnobWire>& knobWire, const std::string& submenu,
                            const std::string& text) {
        // Its middle first, then outwards along it, where no other wire passes close by.
        const Rectangle line = knobWire->getBounds();
        Point2D at(INFINITY, INFINITY);
        for (const double t : {0.5, 0.4, 0.6, 0.3, 0.7, 0.2, 0.8})
            for (const double rising : {0.0, 1.0}) {
                const Point2D on(line.x + line.width * t, line.y + line.height * (rising > 0 ? 1 - t : t));
                if (!isSet(at) && reaches(view, knobWire, on)) at = view->getContentPane()->pointToScreen(on);
            }
        if (!isSet(at)) return false;
        pointer.click(at, Button::Right);
        const auto menu = knobWire->getComponentPopupMenu();
        if (!menu || !menu->isPopupVisible()) return false;
        const auto sub = entryOf<Menu>(menu, submenu);
        if (!sub || !sub->isEnabled()) return false;
        pointer.moveTo(PointerJourney::centreOf(sub));
        for (int i = 0; i < 8 && !sub->isPopupMenuVisible(); ++i) rig.settle();
        if (!sub->isPopupMenuVisible()) return false;
        const auto item = entryOf(sub->getPopupMenu(), text);
        if (!item) return false;
        // Across to the submenu along the entry's row, then onto the item.
        pointer.moveTo(Point2D(PointerJourney::centreOf(item).x(), PointerJourney::centreOf(sub).y()));
        pointer.click(PointerJourney::centreOf(item));
        rig.settle();
        return !menu->isPopupVisible();
    }

    EditorRig& rig;
    std::shared_ptr<gwl::gui::testkit::WindowWatchControl> watch;
    PointerJourney pointer;
    std::shared_ptr<gc::GwlCircuidView> view;
    std::shared_ptr<gc::GwlProcessorNode> volume, pan, switcher;
    std::vector<std::shared_ptr<Knob>> knobs;
    bool direct = false, volumeWired = false, panWired = false, switchWired = false;
    std::vector<bool> switchInputs;
};

struct InstalledWatch {
    std::shared_ptr<gwl::gui::testkit::WindowWatchControl> watch = gwl::gui::testkit::WindowWatchControl::install();
    ~InstalledWatch() { gwl::gui::GwlControl::install(nullptr); }
};

/// The editor with the style folder as ./run.sh installs it and the instance's own script
/// controller, opened in the host's window on the screen.
struct JourneyRig {
    explicit JourneyRig(EditorRig::Screen screen) : rig(screen) {}
    /// Empty when the editor opened; otherwise why the test skips.
    std::string open() {
        if (!rig.unavailable().empty()) return rig.unavailable();
        rig.useOurSkins();
        gwl::scripts::testkit::installFactory();
        ctrl = std::dynamic_pointer_cast<PluginScriptCtrl>(rig.host.plug().getScriptCtrl());
        rig.editor().setScriptCtrlSource(
            [c = ctrl] { return std::static_pointer_cast<gwl::processing::IScriptCtrl>(c); });
        installed = std::make_unique<InstalledWatch>();
        if (rig.open() != 1) return "the editor did not open";
        rig.settle();
        return "";
    }
    std::string png(const std::string& step) {
        const std::string name =
            std::string("mouse-circuit-journey-") + (rig.screen.x11() ? "xvfb" : "headless") + "-" + step + ".png";
        rig.png(name);
        return name;
    }

    EditorRig rig;
    std::shared_ptr<PluginScriptCtrl> ctrl;
    std::unique_ptr<InstalledWatch> installed;
};

class MouseCircuitJourney : public ::testing::TestWithParam<EditorRig::Screen> {};

TEST_P(MouseCircuitJourney, EachStepByThePointerIsHeard) {
    JourneyRig journeyRig(GetParam());
    const std::string why = journeyRig.open();
    if (!why.empty()) GTEST_SKIP() << why;
    EditorRig& rig = journeyRig.rig;
    Journey journey(rig, journeyRig.installed->watch);
    journey.expectLevels("nothing wired");
    journey.addFromTheBrowser();
    if (::testing::Test::HasFatalFailure()) return;
    journey.wireTurnGrowAndRemove();
    journeyRig.png("done");
    EXPECT_TRUE(rig.dialogTexts().empty());
}

/// The parts (node, pins and knobs) of a circuit's groups: no part of one meets a part of another.
void expectEachGroupClearOfTheOthers(const std::shared_ptr<gc::GwlCircuidView>& view,
                                     const std::shared_ptr<gwl::processing::IViewModelMap>& map) {
    std::vector<std::vector<Rectangle>> groups;
    std::vector<gwl::processing::ModelObject::ParameterList> parameters;
    for (const auto& node : onPane<gc::GwlProcessorNode>(view)) {
        std::vector<Rectangle> parts{node->getBounds()};
        for (const auto& pin : node->getInputs()) parts.push_back(pin->getBounds());
        for (const auto& pin : node->getOutputs()) parts.push_back(pin->getBounds());
        groups.push_back(parts);
        parameters.emplace_back();
        if (const auto processor = std::dynamic_pointer_cast<gwl::processing::IProcessor>(map->getModelObject(node)))
            processor->getParameters("*", parameters.back());
    }
    // A knob belongs to the group of the node whose processor owns its parameter.
    for (const auto& knob : onPane<Knob>(view)) {
        const auto parameter = std::dynamic_pointer_cast<gwl::processing::IParameter>(map->getModelObject(knob));
        for (std::size_t k = 0; k < groups.size(); ++k)
            if (std::find(parameters[k].begin(), parameters[k].end(), parameter) != parameters[k].end())
                groups[k].push_back(knob->getBounds());
    }
    int meeting = 0;
    for (std::size_t a = 0; a < groups.size(); ++a)
        for (std::size_t b = a + 1; b < groups.size(); ++b)
            for (const Rectangle& one : groups[a])
                for (const Rectangle& other : groups[b])
                    if (meet(one, other) && ++meeting <= 3) ADD_FAILURE() << one << " meets " << other;
    EXPECT_EQ(meeting, 0);
}

TEST_P(MouseCircuitJourney, AfterAScriptAddedAHundredAndTwentyVolumesEachStepIsHeardAsWell) {
    JourneyRig journeyRig(GetParam());
    const std::string why = journeyRig.open();
    if (!why.empty()) GTEST_SKIP() << why;
    EditorRig& rig = journeyRig.rig;
    const auto view = rig.editor().getCurrentView();
    journeyRig.ctrl->executeString("for i = 1, 120 do gwl.view:add('internal.Volume') end");
    rig.settle();
    const auto crowd = onPane<gc::GwlProcessorNode>(view);
    ASSERT_EQ(crowd.size(), 120u);
    // Only the last group is selected: its frame takes no more than that group's place.
    EXPECT_EQ(view->getSelection()->getSelected().size(), 4u) << "node, knob, input, output";
    // None went behind or under another: the view scrolled on to free canvas instead.
    expectEachGroupClearOfTheOthers(view, rig.host.plug().getViewModelMap());
    EXPECT_TRUE(inside(gc::groupPlacement::extentOfSelection(*view), view->getViewport()->getViewRect()))
        << "the last whole in view";
    journeyRig.png("crowd");
    Journey journey(rig, journeyRig.installed->watch);
    journey.expectLevels("nothing wired");
    journey.panToTheEntryAndExit();
    if (::testing::Test::HasFatalFailure()) return;
    journeyRig.png("crowd-entry");
    // The shown part is full: the browser's add scrolls the view the least way to free canvas,
    // the entry still in sight.
    const Point2D full = view->getViewport()->getViewPosition();
    std::vector<std::shared_ptr<gc::GwlProcessorNode>> scrolledTo;
    journey.addThroughTheBrowser({"Volume"}, scrolledTo);
    if (::testing::Test::HasFatalFailure()) return;
    EXPECT_NE(view->getViewport()->getViewPosition(), full) << "the view scrolled";
    EXPECT_TRUE(inside(onPane<Entry>(view).at(0)->getBounds(), view->getViewport()->getViewRect()));
    expectEachGroupClearOfTheOthers(view, rig.host.plug().getViewModelMap());
    journeyRig.png("crowd-scrolled");
    journey.bringTheEntryAndExitAboveTheCrowd();
    if (::testing::Test::HasFatalFailure()) return;
    journeyRig.png("crowd-room");
    // The scene menu on the canvas left free, the browser's three groups each whole in the view
    // and alone selected, and a click on the canvas clears the selection.
    journey.addFromTheBrowser();
    if (::testing::Test::HasFatalFailure()) return;
    expectEachGroupClearOfTheOthers(view, rig.host.plug().getViewModelMap());
    journeyRig.png("crowd-added");
    journey.wireTurnGrowAndRemove();
    journeyRig.png("crowd-wired");
    journey.expectTheCrowdWithinReach(crowd);
    journeyRig.png("crowd-done");
    EXPECT_TRUE(rig.dialogTexts().empty());
}

INSTANTIATE_TEST_SUITE_P(OnEachScreen, MouseCircuitJourney,
                         ::testing::Values(EditorRig::Screen::Headless, EditorRig::Screen::Xvfb),
                         [](const ::testing::TestParamInfo<EditorRig::Screen>& screen) {
                             return screen.param == EditorRig::Screen::Xvfb ? "Xvfb" : "Headless";
                         });

}  // namespace mouseCircuitJourney
