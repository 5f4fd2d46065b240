// ctest-label: subsystem-20
// unity-build: off (beside it, gcc 12 sees a false array bound in a neighbour's string concatenation)
// The connection delegates: the hit test against the line and the bounds (one table of the cases
// that decide it), the bounds grown by the stroke width, the line cut at the cores of its end nodes
// (pixel probes on a cairo image), the hover of the kinds that follow the pointer with the redraw of
// the connection's own area, the styles kept from installation across a change of style folder,
// the menus of every kind with their actions, and what a connection without both ends does.
#include <gtest/gtest.h>

#include <cstdint>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "gui/ControllerMenus.h"
#include "gui/GwlControl.h"
#include "gui/components/GwlCircuidView.h"
#include "gui/components/GwlConcreteConnection.h"
#include "gui/components/GwlConcreteProcessor.h"
#include "gui/components/GwlMenuLabel.h"
#include "gui/components/ui/GwlConnectionUI.h"
#include "gui/components/ui/GwlLookAndFeel.h"
#include "gui/components/ui/GwlNodeUI.h"
#include "gui/testing/CircuitViewRig.h"
#include "gui/testing/RecordingControl.h"
#include "tarsel/glint/components/Menu.h"
#include "tarsel/glint/components/MenuItem.h"
#include "tarsel/glint/components/Panel.h"
#include "tarsel/glint/components/PopupMenu.h"
#include "tarsel/glint/components/RootPane.h"
#include "tarsel/glint/components/events/ActionEvent.h"
#include "tarsel/glint/components/ui/UIManager.h"
#include "tarsel/glint/testing/PixelHelpers.h"
#include "tarsel/glint/testing/RecordingDrawContext.h"

// Named, not anonymous: the folder's tests are compiled as one unit.
namespace connectionUiTest {

using gwl::gui::GuardedAction;
using gwl::gui::GwlControl;
using gwl::gui::ViewAction;
using gwl::gui::components::GwlCircuidView;
using gwl::gui::components::GwlComponent;
using gwl::gui::components::GwlConcreteConnection;
using gwl::gui::components::GwlConcreteProcessor;
using gwl::gui::components::GwlConnection;
using gwl::gui::components::GwlMenuLabel;
using gwl::gui::components::ui::GwlConnectionUI;
using gwl::gui::components::ui::GwlLookAndFeel;
using gwl::gui::components::ui::GwlNodeUI;
using gwl::gui::testkit::CircuitViewRig;
using tarsel::glint::Coordinate;
using tarsel::glint::Point2D;
using tarsel::glint::Rectangle;
using tarsel::glint::components::AComponent;
using tarsel::glint::components::Menu;
using tarsel::glint::components::MenuItem;
using tarsel::glint::components::Panel;
using tarsel::glint::components::PopupMenu;
using tarsel::glint::components::events::MouseEvent;
using tarsel::glint::components::ui::UIManager;
using tarsel::glint::testing::Canvas;
using tarsel::glint::testing::paintLikeAWalk;
using tarsel::glint::testing::RecordingDrawContext;
using tarsel::glint::testing::worstStep;
namespace ct = gwl::gui::components::connectionTypes;
using Node = GwlConcreteProcessor<gwl::gui::components::processorTypes::Volume>;

/// Records what the connection delegates ask the controller; the menu actions are the real
/// guarded ones and the operator names those of the model.
class MenuControl final : public gwl::gui::testkit::IdleControl {
public:
    // The names passed to `addOperator`, in call order; the view and the connection are not kept.
    std::vector<std::string> added;
    std::vector<ComponentPtr> detailsShown;
    // Every event a delegate passes on, whatever its type, so an event that should have been held
    // back shows as an extra element.
    std::vector<MouseEvent> clicks;

    GuardedAction createGuardedAction(ViewPtr view, ComponentPtr component, ViewAction action) override {
        return gwl::gui::controllerMenus::createGuardedAction(view, component, std::move(action));
    }
    // The submenu "add operator" lists these names in this order, and tests pick entries by index:
    // "Inverse Operator" is 0 and "Offset Operator" is 3. Reordering the list changes what they
    // choose.
    void getOperatorNames(ViewPtr, std::list<std::string>& names) override {
        for (const char* name : {"Inverse Operator", "LOG Operator", "EXP Operator", "Offset Operator",
                                 "Multiplier Operator", "MinMax Operator"})
            names.emplace_back(name);
    }
    void addOperator(ViewPtr, ComponentPtr, const std::string& name) override { added.push_back(name); }
    /// The connection's chain as `getConnectionOperators` lists it; `removeOperatorAt` takes from it.
    std::vector<std::string> chain;
    // Each position asked for is noted, even one past the end of `chain`, so a test sees the
    // request itself and not only its effect.
    std::vector<std::uint64_t> removedAt;
    // Pairs each name with its index counted from 0. The same name may occur more than once, which
    // makes the position the only thing that tells two entries apart.
    void getConnectionOperators(ViewPtr, ComponentPtr, OperatorEntries& entries) override {
        for (std::size_t k = 0; k < chain.size(); ++k) entries.emplace_back(k, chain[k]);
    }
    // Takes the operator out of `chain` so that the next listing reflects it; later positions move
    // down by one. A position past the end is recorded and otherwise ignored.
    void removeOperatorAt(ViewPtr, ComponentPtr, std::uint64_t position) override {
        removedAt.push_back(position);
        if (position < chain.size()) chain.erase(chain.begin() + static_cast<long>(position));
    }
    void showConnectionDetails(ViewPtr, ComponentPtr connection) override { detailsShown.push_back(connection); }
    void handleMouseEvent(const MouseEvent& event) override { clicks.push_back(event); }
};

/// A pane that writes down what it is asked to redraw.
class RedrawPane final : public Panel {
public:
    // Goes through `AComponent::create` like the other components; the constructor is protected,
    // which is why the friend declaration below is needed.
    static std::shared_ptr<RedrawPane> create() { return AComponent::create<RedrawPane>(); }
    std::vector<Rectangle> areas;
    int whole = 0;
    using Panel::redraw;
    // Partial and whole redraws are kept apart, so a test can tell "its own area" from
    // "everything". Neither override calls the base, so a request ends here.
    void redraw(const Rectangle& r) override { areas.push_back(r); }
    void redraw() override { ++whole; }

protected:
    friend class tarsel::glint::components::AComponent;
    RedrawPane() = default;
};

/// A drawn node delegate as its creators make it: its self pointer set before it is installed.
std::shared_ptr<GwlNodeUI> drawnNodeDelegate() {
    auto delegate = std::make_shared<GwlNodeUI>();
    delegate->setSelf(delegate);
    return delegate;
}

/// An end: a node of the given size whose centre lies at `centre`; drawn (core 25) or bare (core 0).
std::shared_ptr<Node> endAt(const Point2D& centre, bool drawn, double size = 75) {
    auto node = Node::create();
    // Without a delegate the node reports a core radius of 0, and a line then runs up to its
    // centre. With the drawn delegate the radius is 25 at the default size of 75.
    if (drawn) node->setUI(drawnNodeDelegate());
    // The bounds start half a size up and left of the centre. For the centre (38, 88) and size 75
    // that is (0.5, 50.5), 75 by 75.
    node->setBounds(Rectangle(centre.x() - size / 2, centre.y() - size / 2, size, size));
    return node;
}

template <class T>
std::shared_ptr<GwlConcreteConnection<T>> connect(const std::shared_ptr<GwlComponent>& source,
                                                  const std::shared_ptr<GwlComponent>& target) {
    auto connection = GwlConcreteConnection<T>::create();
    // A null end is simply left unset, which is how a connection lacking one of its ends is made.
    if (source) connection->setSource(source);
    if (target) connection->setTarget(target);
    // Installed after the ends, so the bounds already contain the widening by the stroke width
    // when the helper returns.
    connection->setUI(GwlConnectionUI<T>::create());
    return connection;
}

template <class T>
std::shared_ptr<GwlConnectionUI<T>> delegateOf(const std::shared_ptr<GwlConcreteConnection<T>>& connection) {
    // Gives null when the connection carries a delegate of another kind or none at all.
    return std::dynamic_pointer_cast<GwlConnectionUI<T>>(connection->getUI());
}

/// Paints the connection as the toolkit does: at its location, inside a saved state.
void paintOn(Canvas& canvas, const std::shared_ptr<AComponent>& connection) {
    canvas.ctx->save();
    // The delegate paints in the connection's own coordinates, so the origin moves to its location
    // first. The surrounding save and restore undo that, and pixel positions read later are those
    // of the whole canvas.
    canvas.ctx->translate(Point2D(connection->getX(), connection->getY()));
    connection->getUI()->paint(canvas.ctx, connection);
    canvas.ctx->restore();
}

/// The summed coverage of a row: the length of a horizontal line's ink along it.
double inkAlong(const Canvas& canvas, int row, int width) {
    double sum = 0;
    // A partly covered pixel counts for its share, so a line end that falls inside a pixel still
    // adds up to the right length.
    for (int x = 0; x < width; ++x) sum += canvas.at(x, row).a / 255.0;
    return sum;
}

/// The number of rows of a column that hold ink: the thickness of a horizontal line.
int rowsInked(const Canvas& canvas, int column, int height) {
    int rows = 0;
    // Any ink at all counts as a full row. The result equals the stroke width only when the line's
    // edges fall on pixel borders: a width of 4 centred on y = 88 fills rows 86 to 89 and gives 4.
    for (int y = 0; y < height; ++y) rows += canvas.at(column, y).a > 0 ? 1 : 0;
    return rows;
}

/// Hands the component an event as its container's dispatch does: straight to its listeners.
void deliver(const std::shared_ptr<AComponent>& component, const Point2D& local, int buttons, int type) {
    const MouseEvent event(component, local, buttons, type);
    // No hit test takes place on this way. An event whose point lies outside the bounds arrives
    // just the same, which the tests of leaving and hovering make use of.
    component->mouseEvents().notifyListeners(component.get(), event);
}

void choose(const std::shared_ptr<AComponent>& entry) {
    auto item = std::dynamic_pointer_cast<MenuItem>(entry);
    // Fails for a null entry and for one that is not a menu item, and then returns from this
    // helper only.
    ASSERT_TRUE(item);
    item->fireActionPerformed(tarsel::glint::components::events::ActionEvent(item));
}

/// The texts of a menu's entries after its title; a submenu reads "text[entries...]".
std::vector<std::string> menuTexts(const std::shared_ptr<PopupMenu>& menu) {
    std::vector<std::string> texts;
    // Starts at 1 because entry 0 is the title, so an index into the result is one lower than the
    // index in the menu.
    for (std::size_t i = 1; i < menu->getComponentCount(); ++i) {
        auto entry = menu->getComponent(i);
        // A submenu is tried first so that its entries are written out too; an entry that is
        // neither kind is left out of the result.
        if (auto sub = std::dynamic_pointer_cast<Menu>(entry)) {
            std::string text = sub->getText();
            text += '[';
            const auto popup = sub->getPopupMenu();
            // Without a popup, or with an empty one, the loop does nothing and the text reads
            // "name[]". This is what the "remove operator" submenu gives while the chain is empty.
            for (std::size_t j = 0; popup && j < popup->getComponentCount(); ++j) {
                auto item = std::dynamic_pointer_cast<MenuItem>(popup->getComponent(j));
                if (j > 0) text += ',';
                text += item ? item->getText() : std::string("?");
            }
            text += ']';
            texts.push_back(text);
        } else if (auto item = std::dynamic_pointer_cast<MenuItem>(entry)) {
            texts.push_back(item->getText());
        }
    }
    return texts;
}

class ConnectionUITest : public ::testing::Test {
protected:
    ConnectionUITest() {
        // Properties live in a global manager, so those of an earlier test are dropped first. The
        // test of a style without a width puts in none and depends on starting with none.
        UIManager::reset();
        // The members are initialised before this body runs, so `control` already exists here
        // although it is declared further down.
        GwlControl::install(control);
    }
    // This body runs before the members are destroyed, so the control is taken out of its global
    // place while the test's objects still exist.
    ~ConnectionUITest() override { GwlControl::install(nullptr); }

    /// Every connection kind's styles: opaque black lines of the given width.
    /// The line cap is cairo's default (butt) unless `cap` names another.
    static void putStyles(double width, double hoverWidth, const std::string& cap = "") {
        UIManager& m = UIManager::getInstance();
        const auto styleText = [&cap](double lineWidth) {
            std::string text = "stroke-width: ";
            text += std::to_string(lineWidth);
            text += "; stroke: black;";
            // The property is left out altogether for an empty `cap`, rather than written with an
            // empty value, so the context's own default applies.
            if (!cap.empty()) text += "stroke-linecap: " + cap + ";";
            return text;
        };
        const std::string normal = styleText(width), hover = styleText(hoverWidth);
        for (const char* kind : {"IOCn", "ProcessorInputCn", "ProcessorOutputCn", "ProcessorParameterCn", "ParameterCn",
                                 "ParameterOPCn"}) {
            std::string key = kind;
            // Delegates keep the style they find at installation, so `putStyles` has to be called
            // before the connections of a test are made.
            m.putProperty(key + ".style", GwlLookAndFeel::createStyle(normal));
            m.putProperty(key + ".hoverStyle", GwlLookAndFeel::createStyle(hover));
        }
    }

    CircuitViewRig rig;
    std::shared_ptr<MenuControl> control = std::make_shared<MenuControl>();
};

TEST_F(ConnectionUITest, HitsLieInsideTheBoundsAndCloserThanTheHitDistanceToTheLine) {
    putStyles(4, 8);
    struct Case {
        const char* what;
        Point2D a, b;  // the end centres
        Point2D p;     // in the connection's coordinates
        bool hits;
    };
    // With a width of 4 the horizontal line has the bounds (96, 96, 208, 8) and runs at y = 4 from
    // x = 4 to x = 204 in its own coordinates. The bounds decide there, since their edges lie
    // nearer than the hit distance of 10. On the diagonal the distance decides: (54, 64) is (50,
    // 60) outside, 10 / √2 = 7.07 from the line, while (54, 69) is 15 / √2 = 10.6 away.
    const std::vector<Case> cases = {
        {"on the line", {100, 100}, {300, 100}, {104, 4}, true},
        {"3.9 below it", {100, 100}, {300, 100}, {104, 7.9}, true},
        {"on the lower edge of the bounds", {100, 100}, {300, 100}, {104, 8}, false},
        {"on the upper edge of the bounds", {100, 100}, {300, 100}, {104, 0}, false},
        {"beyond the source centre, still in the bounds", {100, 100}, {300, 100}, {1, 4}, true},
        {"outside the bounds to the left", {100, 100}, {300, 100}, {-1, 4}, false},
        {"diagonal, 7.07 from the line", {0, 0}, {100, 100}, {54, 64}, true},
        {"diagonal, 10.6 from the line", {0, 0}, {100, 100}, {54, 69}, false},
        {"both ends on one centre", {50, 50}, {50, 50}, {4, 4}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto connection = connect<ct::IO>(endAt(c.a, false, 20), endAt(c.b, false, 20));
        // Points on the upper and lower edge do not hit, so both are outside for this test. A
        // point beyond an end is measured to that end: (1, 4) is 3 away from it.
        EXPECT_EQ(connection->contains(c.p), c.hits);
    }
    auto straight = connect<ct::IO>(endAt({100, 100}, false, 20), endAt({300, 100}, false, 20));
    // The box of the centres is (100, 100, 200, 0), and every side moves out by the full stroke
    // width of 4, not by half of it. A line without height becomes 8 high and can be hit.
    EXPECT_EQ(straight->getBounds(), Rectangle(96, 96, 208, 8));
    auto diagonal = connect<ct::Parameter>(endAt({0, 0}, false, 20), endAt({100, 100}, false, 20));
    EXPECT_EQ(diagonal->getBounds(), Rectangle(-4, -4, 108, 108));
    auto single = connect<ct::IO>(endAt({50, 50}, false, 20), endAt({50, 50}, false, 20));
    EXPECT_EQ(single->getBounds(), Rectangle(46, 46, 8, 8)) << "the box of one point, grown by the width";
}

TEST_F(ConnectionUITest, TheHitDistanceFollowsTheNextInstallation) {
    putStyles(4, 8);
    auto diagonal = connect<ct::IO>(endAt({0, 0}, false, 20), endAt({100, 100}, false, 20));
    // Outside the connection's coordinates this is (48, 52), as the bounds start at (-4, -4); its
    // distance to the diagonal is 4 / √2.
    const Point2D near(52, 56);    // 2.83 from the line
    const Point2D middle(54, 64);  // 7.07
    // Nothing has put the property in yet, so the built-in distance of 10 applies and 7.07 lies
    // within it.
    EXPECT_TRUE(diagonal->contains(middle)) << "no hit distance given: 10";

    auto lookAndFeel = GwlLookAndFeel::create();  // installs 10
    EXPECT_TRUE(diagonal->contains(middle));
    UIManager::getInstance().putProperty("GwlConnection.hitDistance", Coordinate(3));
    EXPECT_TRUE(diagonal->contains(middle)) << "a cached read: nothing moves before an installation";
    // This is the step that lets the new distance through. No root pane is passed, and the
    // connection keeps its delegate, so only the cached value can have changed.
    UIManager::getInstance().installLookAndFeel(std::shared_ptr<tarsel::glint::components::RootPane>(), lookAndFeel);
    EXPECT_TRUE(diagonal->contains(near));
    // With the distance now 3, the point 7.07 away no longer hits, while the one 2.83 away still
    // does. The bounds contain both.
    EXPECT_FALSE(diagonal->contains(middle));
}

TEST_F(ConnectionUITest, TheLineRunsFromRimToRimAndNeverEntersACore) {
    constexpr int width = 300, height = 180;
    struct Case {
        const char* what;
        bool targetDrawn;
        const char* cap;
        // The centres are 200 apart. Two cores of 25 leave 200 - 50 = 150, and one leaves 200 - 25
        // = 175. A cap does not change this, since it is part of the visible length.
        double ink;  // the length of the line along its row
    };
    // A round cap reaches beyond the line's end: the line ends earlier and the cap on the rim.
    for (const Case& c : {Case{"two cores of 25", true, "", 150.0}, Case{"a target of core 0", false, "", 175.0},
                          Case{"round caps", true, "round", 150.0}, Case{"square caps", true, "square", 150.0}}) {
        SCOPED_TRACE(c.what);
        putStyles(4, 8, c.cap);
        auto source = endAt({38, 88}, true);
        auto target = endAt({238, 88}, c.targetDrawn);
        ASSERT_EQ(source->getCoreRadius(), 25.0);
        ASSERT_EQ(target->getCoreRadius(), c.targetDrawn ? 25.0 : 0.0);
        auto connection = connect<ct::IO>(source, target);
        if (*c.cap) {
            // Makes sure the cap named in the style text was really read. If it were dropped, the
            // round and square cases would pass as copies of the first.
            ASSERT_NE(delegateOf(connection)->getStyle().getLineCap(), tarsel::glint::IDrawContext::LINE_CAP_BUTT);
        }
        Canvas canvas(width, height);
        paintOn(canvas, connection);
        EXPECT_NEAR(inkAlong(canvas, 88, width), c.ink, 1.0);
        // The source's rim lies at x = 38 + 25 = 63. Column 62 ends exactly there and must be
        // nearly empty, and column 64 is wholly outside and must be full. Column 63 is not looked
        // at.
        EXPECT_LT(canvas.at(62, 88).a, 8) << "inside the source's core";
        EXPECT_EQ(canvas.at(64, 88).a, 255) << "just outside it";
        if (c.targetDrawn) {
            // The same on the other side: the rim is at 238 - 25 = 213, so column 213 is inside
            // the core and column 211 is well outside it.
            EXPECT_LT(canvas.at(213, 88).a, 8) << "inside the target's core";
            EXPECT_EQ(canvas.at(211, 88).a, 255);
        } else {
            EXPECT_EQ(canvas.at(236, 88).a, 255) << "up to the centre of a core-0 node";
            // The bare node's centre is at x = 238, where the line stops. This case uses no cap,
            // so nothing reaches beyond that point.
            EXPECT_EQ(canvas.at(239, 88).a, 0) << "and no further";
        }
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                // Measured from the middle of the pixel, hence the added 0.5. The middle of a
                // pixel is at most 0.71 from its corners, so one within 24.2 of the centre lies
                // wholly inside the radius of 25 and may hold no ink at all, whatever the
                // smoothing at the rim.
                const double d = std::hypot(x + 0.5 - 38, y + 0.5 - 88);
                if (d < 24.2) {
                    ASSERT_EQ(canvas.at(x, y).a, 0) << "ink in the source's core at " << x << "," << y;
                }
            }
    }
}

TEST_F(ConnectionUITest, ALineLeavingTheViewIsStrokedWhereItShowsWithItsDashesInPlace) {
    constexpr int width = 300, height = 120;
    const std::string dashed = "stroke-width: 4; stroke: black; stroke-dasharray: 9, 5;";
    // Only this kind's normal style is needed, as nothing hovers here. It must be in place before
    // `connect`, when the delegate takes its style.
    UIManager::getInstance().putProperty("ParameterCn.style", GwlLookAndFeel::createStyle(dashed));
    struct Case {
        const char* what;
        Point2D source, target;  // the centres; the target is drawn (core 25)
    };
    // The lines are thousands of pixels long and the view is 300 wide, so one or both ends lie far
    // outside. The last two cases also slope, which lets both coordinates of a shortened line go
    // wrong.
    for (const Case& c : {Case{"from far left", {-4000, 60}, {150, 60}}, Case{"to far right", {150, 60}, {4000, 90}},
                          Case{"across the whole view", {-3000, 20}, {3500, 100}}}) {
        SCOPED_TRACE(c.what);
        auto source = endAt(c.source, false), target = endAt(c.target, true);
        auto connection = connect<ct::Parameter>(source, target);
        Canvas drawn(width, height);
        // The clip marks the part of the canvas that shows. The delegate shortens the line to it,
        // so without a clip this would not exercise the shortening.
        drawn.ctx->clip(Rectangle(0, 0, width, height));
        paintOn(drawn, connection);

        // The whole line, as the style strokes it, from the source's centre to the target's rim.
        Canvas whole(width, height);
        GwlLookAndFeel::createStyle(dashed).intoContext(whole.ctx);
        const double dx = c.target.x() - c.source.x(), dy = c.target.y() - c.source.y();
        const double length = std::hypot(dx, dy);
        whole.ctx->moveTo(c.source);
        // The end is pulled back from the target's centre by 25 along the line's direction. In the
        // first case the line runs 4150 to the right, so it ends at (150 - 25, 60) = (125, 60).
        whole.ctx->lineTo(Point2D(c.target.x() - dx / length * 25, c.target.y() - dy / length * 25));
        whole.ctx->stroke();

        int worst = 0, inked = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                // Comparing the coverage is enough, as both images hold nothing but the same black
                // stroke.
                worst = std::max(worst, std::abs(drawn.at(x, y).a - whole.at(x, y).a));
                // Counted on the reference image, so that two blank canvases cannot pass as equal.
                inked += whole.at(x, y).a > 0 ? 1 : 0;
            }
        EXPECT_GT(inked, 200) << "dashes show";
        // A dash out of step would differ by whole pixels; the dasher's rounding over thousands of
        // pixels moves an edge by a few hundredths.
        EXPECT_LE(worst, 12) << "the same pixels as the whole line";

        // Only the part near the view is stroked: the recorded line starts and ends within reach.
        RecordingDrawContext recording;
        // The same situation as on the canvas, but with the calls written down. The clip comes
        // after the translation and is therefore given in the connection's coordinates, where the
        // view's corner is at minus its location.
        recording.translate(Point2D(connection->getX(), connection->getY()));
        recording.clip(Rectangle(-connection->getX(), -connection->getY(), width, height));
        // The recording lives on the stack, so the shared pointer gets a deleter that does
        // nothing. It must not be kept beyond this call.
        connection->getUI()->paint(std::shared_ptr<RecordingDrawContext>(&recording, [](auto*) {}), connection);
        for (const char* call : {"moveTo", "lineTo"}) {
            const auto calls = recording.callsNamed(call);
            // One start and one end: the visible part is drawn as a single line and the gaps are
            // left to the dash pattern. The assertion also guards the access to the first element
            // below.
            ASSERT_EQ(calls.size(), 1u);
            double x = 0, y = 0;
            // Skips the text up to the first bracket and reads the two numbers of the point. The
            // skipped part is not counted, so a full match returns 2.
            ASSERT_EQ(std::sscanf(calls[0].c_str(), "%*[^(](Point2D(%lf, %lf", &x, &y), 2) << calls[0];
            // The recorded point is in the connection's coordinates; adding its location gives the
            // position in the view. A tolerance of 10 on either side allows for a start slightly
            // outside, but not for one thousands of pixels away.
            EXPECT_GT(x + connection->getX(), -10.0) << calls[0];
            EXPECT_LT(x + connection->getX(), width + 10.0) << calls[0];
        }
    }
    // Wholly outside the view: nothing is stroked.
    auto away = connect<ct::Parameter>(endAt({-900, 60}, false), endAt({-500, 60}, true));
    RecordingDrawContext recording;
    recording.translate(Point2D(away->getX(), away->getY()));
    recording.clip(Rectangle(-away->getX(), -away->getY(), width, height));
    away->getUI()->paint(std::shared_ptr<RecordingDrawContext>(&recording, [](auto*) {}), away);
    // The line ends at x = -525, the target's rim, far left of the clip that begins at 0.
    EXPECT_TRUE(recording.callsNamed("stroke").empty());
}

TEST_F(ConnectionUITest, CoincidingCentresAndAMissingEndDrawAndHitNothing) {
    putStyles(4, 8);
    auto end = endAt({100, 100}, true);
    // Two separate nodes with one centre: the line has no length and so no direction along which
    // to cut it at a core.
    auto same = connect<ct::IO>(end, endAt({100, 100}, false));
    auto lonely = connect<ct::Parameter>(end, nullptr);
    // Bounds set by hand give the connection an area of its own. The misses below then come from
    // the absent end and not merely from empty bounds.
    lonely->setBounds(Rectangle(90, 90, 20, 20));
    for (const std::shared_ptr<AComponent>& connection :
         {std::shared_ptr<AComponent>(same), std::shared_ptr<AComponent>(lonely)}) {
        auto recording = std::make_shared<RecordingDrawContext>();
        connection->getUI()->paint(recording, connection);
        // Not a single call is allowed, not even a change of state, so nothing is left behind in
        // the context.
        EXPECT_TRUE(recording->getCalls().empty()) << connection->getName();
        // Steps of 0.5 over 20 by 20 cover the whole box of the lonely connection and reach well
        // beyond the 8 by 8 one of the coinciding ends.
        for (double x = 0; x <= 20; x += 0.5) {
            for (double y = 0; y <= 20; y += 0.5) {
                ASSERT_FALSE(connection->contains(Point2D(x, y)));
            }
        }
    }
}

TEST_F(ConnectionUITest, AStyleWithoutAWidthWidensByNothing) {
    // No styles at all: the delegate keeps styles with every property unset.
    auto connection = connect<ct::ProcessorOutput>(endAt({10, 10}, false, 20), endAt({110, 60}, false, 20));
    // Exactly the box between (10, 10) and (110, 60). An unset width counts as 0 and must not fall
    // back to some default stroke width.
    EXPECT_EQ(connection->getBounds(), Rectangle(10, 10, 100, 50));
    Rectangle box(0, 0, 5, 5);
    // Asked directly as well, with a box that has nothing to do with the connection, to show that
    // the delegate itself adds nothing.
    delegateOf(connection)->adjustBounds(box, connection);
    EXPECT_EQ(box, Rectangle(0, 0, 5, 5));
}

TEST_F(ConnectionUITest, EnteringAConnectionThatFollowsThePointerWidensItAndRedrawsItsArea) {
    // The look and feel's own defaults: "IOCn.style" 4 wide, "IOCn.hoverStyle" 8.
    auto lookAndFeel = GwlLookAndFeel::create();
    auto pane = RedrawPane::create();
    pane->setBounds(Rectangle(0, 0, 300, 180));
    auto source = endAt({38, 88}, true), target = endAt({238, 88}, true);
    auto sourceIn = endAt({38, 88}, false), targetIn = endAt({238, 88}, false);
    for (const auto& end : {source, target, sourceIn, targetIn}) pane->add(end);
    auto io = GwlConcreteConnection<ct::IO>::create();
    auto input = GwlConcreteConnection<ct::ProcessorInput>::create();
    io->setSource(source);
    io->setTarget(target);
    input->setSource(sourceIn);
    input->setTarget(targetIn);
    // The connections join the pane before their delegates are installed. The pane is their
    // container, so their redraw requests end up in its lists.
    pane->add(io);
    pane->add(input);
    io->setUI(GwlConnectionUI<ct::IO>::create());
    input->setUI(GwlConnectionUI<ct::ProcessorInput>::create());
    // The centres (38, 88) and (238, 88) give a box 200 wide and 0 high, widened by 4 on every
    // side.
    ASSERT_EQ(io->getBounds(), Rectangle(34, 84, 208, 8));

    // Paints onto a new canvas each time, so no ink of an earlier state is counted, and measures
    // at x = 150, between the two rims at 63 and 213.
    const auto thickness = [&](const std::shared_ptr<AComponent>& connection) {
        Canvas canvas(300, 180);
        paintOn(canvas, connection);
        return rowsInked(canvas, 150, 180);
    };
    EXPECT_EQ(thickness(io), 4);
    // Adding the components and installing their delegates may already have asked for redraws;
    // those must not be mistaken for the ones caused by the hover.
    pane->areas.clear();
    pane->whole = 0;
    deliver(io, Point2D(100, 4), 0, MouseEvent::GLINT_MOUSE_ENTERED);
    EXPECT_TRUE(delegateOf(io)->isHovered());
    EXPECT_EQ(thickness(io), 8);
    EXPECT_EQ(pane->areas, std::vector<Rectangle>{io->getBounds()}) << "its own area, not the whole pane";
    EXPECT_EQ(pane->whole, 0);
    // The wide line still fits: 8 pixels centred on y = 88 cover 84 to 92, which is just the
    // height of these bounds. Widening by the whole normal width instead of half of it leaves that
    // room.
    EXPECT_EQ(io->getBounds(), Rectangle(34, 84, 208, 8)) << "the bounds stay as they were";

    // The point lies below the bounds, as it does when the pointer has really left. The hover must
    // end regardless of where the event points.
    deliver(io, Point2D(100, 40), 0, MouseEvent::GLINT_MOUSE_EXITED);
    EXPECT_FALSE(delegateOf(io)->isHovered());
    EXPECT_EQ(thickness(io), 4);
    // One request for entering and one for leaving. Without the second the wide line would stay on
    // the screen.
    EXPECT_EQ(pane->areas.size(), 2u);

    pane->areas.clear();
    // Compared with its own earlier value, as this kind has a style of its own whose width does
    // not matter here.
    const int before = thickness(input);
    deliver(input, Point2D(100, 4), 0, MouseEvent::GLINT_MOUSE_ENTERED);
    EXPECT_FALSE(delegateOf(input)->isHovered());
    EXPECT_EQ(thickness(input), before);
    EXPECT_TRUE(pane->areas.empty());
}

// A connection redrawn whole, as the circuit's redraw draws it, comes from its kept image until the
// hover or an end changes, and looks as drawn directly within one step of a channel.
TEST_F(ConnectionUITest, AConnectionRedrawnWholeIsDrawnFromItsKeptImage) {
    auto lookAndFeel = GwlLookAndFeel::create();
    auto pane = RedrawPane::create();
    pane->setBounds(Rectangle(0, 0, 300, 200));
    // The positions with fractions matter: a kept image placed on whole pixels only would be off
    // by part of a pixel and differ from the direct drawing by far more than one step.
    auto source = endAt({38.5, 60.25}, true), target = endAt({238, 150.5}, true);
    pane->add(source);
    pane->add(target);
    auto io = connect<ct::IO>(source, target);
    pane->add(io);
    const auto paint = [&](const std::shared_ptr<tarsel::glint::IDrawContext>& on) { io->getUI()->paint(on, io); };
    const auto drawn = [&](bool whole) {
        auto canvas = std::make_shared<Canvas>(300, 200);
        // A clip wider than the connection makes the delegate draw directly.
        const tarsel::glint::Dimension area = io->getSize();
        // One pixel more in width is enough to leave the way through the kept image. This gives a
        // reference drawn by the same delegate in the same state.
        paintLikeAWalk(*canvas, io->getLocation(), whole ? area : tarsel::glint::Dimension(area.width + 1, area.height),
                       paint);
        return canvas;
    };
    const auto direct = drawn(false);
    // Drawing directly must not fill the kept image, so the count is still 0 and the next check
    // starts from a known value.
    EXPECT_EQ(delegateOf(io)->getKeptDrawing().renderCount(), 0);
    const auto first = drawn(true), again = drawn(true);
    // Two whole drawings and one rendering: the first makes the image and the second reuses it.
    EXPECT_EQ(delegateOf(io)->getKeptDrawing().renderCount(), 1);
    // One step of a channel is left for rounding, as the image is blended onto the canvas in a
    // second pass.
    EXPECT_LE(worstStep(*first, *direct), 1);
    EXPECT_LE(worstStep(*again, *direct), 1);
    // The centres are about 219 apart, so roughly 169 by 4 pixels show between the rims, well
    // above 300. This keeps blank canvases from passing as equal.
    EXPECT_GT(direct->inkedPixels(), 300) << "the line";

    deliver(io, Point2D(100, 40), 0, MouseEvent::GLINT_MOUSE_ENTERED);
    const auto hovered = drawn(true), hoveredDirect = drawn(false);
    // Rendered once more and only once: the direct drawing made beside it does not count. An image
    // kept across the change of hover would still show the thin line.
    EXPECT_EQ(delegateOf(io)->getKeptDrawing().renderCount(), 2) << "the hover style";
    EXPECT_LE(worstStep(*hovered, *hoveredDirect), 1);
    EXPECT_GT(hovered->inkedPixels(), direct->inkedPixels()) << "wider";
}

TEST_F(ConnectionUITest, ClicksReachTheControllerOnlyFromTheKindsThatFollowThePointer) {
    putStyles(4, 8);
    auto parameter = connect<ct::Parameter>(endAt({0, 0}, false, 20), endAt({100, 0}, false, 20));
    auto operatorKnob = connect<ct::ParameterOP>(endAt({0, 0}, false, 20), endAt({100, 0}, false, 20));
    deliver(parameter, Point2D(50, 4), MouseEvent::BUTTON_RIGHT, MouseEvent::GLINT_MOUSE_CLICKED);
    ASSERT_EQ(control->clicks.size(), 1u);
    // The event arrives with the connection as its source and with its button unchanged, so the
    // controller can tell what was clicked and how.
    EXPECT_EQ(control->clicks[0].getSource(), parameter);
    EXPECT_EQ(control->clicks[0].getButtons(), MouseEvent::BUTTON_RIGHT);
    deliver(operatorKnob, Point2D(50, 4), MouseEvent::BUTTON_RIGHT, MouseEvent::GLINT_MOUSE_CLICKED);
    // Still the one click from before: the operator kind held its own back.
    EXPECT_EQ(control->clicks.size(), 1u);
    // The last value joins two types in one. It counts neither as a click nor as entering, so the
    // delegate has to compare the type as a whole and not test single bits.
    for (int type : std::vector<int>{MouseEvent::GLINT_MOUSE_PRESSED, MouseEvent::GLINT_MOUSE_DRAGGED,
                                     MouseEvent::GLINT_MOUSE_MOVED, MouseEvent::GLINT_MOUSE_RELEASED,
                                     MouseEvent::GLINT_MOUSE_WHEEL,
                                     MouseEvent::GLINT_MOUSE_ENTERED | MouseEvent::GLINT_MOUSE_CLICKED})
        deliver(parameter, Point2D(50, 4), MouseEvent::BUTTON_LEFT, type);
    EXPECT_EQ(control->clicks.size(), 1u);
    // The left-over state is checked too, because the joined type contains the bit for entering.
    EXPECT_FALSE(delegateOf(parameter)->isHovered());
}

TEST_F(ConnectionUITest, EachKindHasItsMenuAndTheParameterKindOffersTheOperators) {
    putStyles(4, 8);
    auto view = rig.makeView();
    const auto place = [&](const std::shared_ptr<GwlComponent>& connection) {
        view->addComponent(connection, 5.0f, false);
        return connection;
    };
    // All six connections share these two ends; only the kind of the connection differs between
    // the cases.
    const auto a = endAt({0, 0}, false, 20), b = endAt({100, 0}, false, 20);
    struct Case {
        std::shared_ptr<GwlComponent> connection;
        std::vector<std::string> texts;
    };
    const std::vector<std::string> removeOnly = {"remove"};
    std::shared_ptr<GwlComponent> parameterConnection;
    std::vector<Case> cases;
    // Added to the view before the delegate is installed, as the controller does.
    const auto make = [&](auto tag, std::vector<std::string> texts) {
        using T = decltype(tag);
        // The argument serves only to carry the kind; its type picks both the connection and the
        // matching delegate.
        auto connection = GwlConcreteConnection<T>::create();
        connection->setSource(a);
        connection->setTarget(b);
        place(connection);
        connection->setUI(GwlConnectionUI<T>::create());
        // The table holds the connection strongly. Most callers drop the returned pointer, and the
        // component would otherwise be gone before the loop looks at its menu.
        cases.push_back({connection, std::move(texts)});
        return connection;
    };
    make(ct::IO{}, removeOnly);
    make(ct::ProcessorInput{}, removeOnly);
    make(ct::ProcessorOutput{}, removeOnly);
    make(ct::ProcessorParameter{}, removeOnly);
    // These texts start after the title, so in the menu itself "show details..." is entry 2, "add
    // operator" entry 3 and "remove operator" entry 4. The last one is empty because the control's
    // chain is.
    parameterConnection = make(ct::Parameter{}, {"remove", "show details...",
                                                 "add operator[Inverse Operator,LOG Operator,EXP Operator,Offset "
                                                 "Operator,Multiplier Operator,MinMax Operator]",
                                                 "remove operator[]"});
    make(ct::ParameterOP{}, removeOnly);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.connection->getTypeId());
        const auto menu = c.connection->getComponentPopupMenu();
        ASSERT_TRUE(menu);
        auto title = std::dynamic_pointer_cast<GwlMenuLabel>(menu->getComponent(0));
        ASSERT_TRUE(title);
        EXPECT_EQ(title->getText(), c.connection->getName());
        EXPECT_EQ(menuTexts(menu), c.texts);
    }

    const auto menu = parameterConnection->getComponentPopupMenu();
    auto operators = std::dynamic_pointer_cast<Menu>(menu->getComponent(3));
    ASSERT_TRUE(operators);
    // The submenu has no title of its own, so index 3 is the fourth name the control lists,
    // "Offset Operator".
    choose(operators->getPopupMenu()->getComponent(3));
    EXPECT_EQ(control->added, std::vector<std::string>{"Offset Operator"});
    choose(menu->getComponent(2));
    // Choosing an operator before this must not have opened the details, so exactly one request is
    // expected.
    ASSERT_EQ(control->detailsShown.size(), 1u);
    EXPECT_EQ(control->detailsShown[0], parameterConnection);
}

TEST_F(ConnectionUITest, RemoveOperatorListsTheChainWheneverTheMenuIsAskedForAndRemovesByPosition) {
    putStyles(4, 8);
    auto view = rig.makeView();
    auto connection = GwlConcreteConnection<ct::Parameter>::create();
    connection->setSource(endAt({0, 0}, false, 20));
    connection->setTarget(endAt({100, 0}, false, 20));
    view->addComponent(connection, 5.0f, false);
    connection->setUI(GwlConnectionUI<ct::Parameter>::create());
    const auto menu = connection->getComponentPopupMenu();
    auto removers = std::dynamic_pointer_cast<Menu>(menu->getComponent(4));
    ASSERT_TRUE(removers);
    EXPECT_EQ(removers->getText(), "remove operator");
    // The chain was empty when the delegate was installed. The submenu stays in the menu but
    // cannot be opened.
    EXPECT_FALSE(removers->isEnabled()) << "nothing to remove yet";

    // Two operators (one name twice) by the time the menu is asked for again.
    control->chain = {"LOG Operator", "Offset Operator", "LOG Operator"};
    // Asking the view for the menu is what fetches the chain anew. The menu object stays the same
    // and only the submenu's entries are replaced, so the pointers taken above remain usable.
    EXPECT_EQ(view->popupMenuFor(connection), menu);
    EXPECT_EQ(menuTexts(menu).back(), "remove operator[LOG Operator,Offset Operator,LOG Operator]");
    EXPECT_TRUE(removers->isEnabled());
    // The second "LOG Operator". An entry that removed by name would hit the one at position 0
    // instead.
    choose(removers->getPopupMenu()->getComponent(2));
    EXPECT_EQ(control->removedAt, std::vector<std::uint64_t>{2}) << "the entry's own position";
    // Removing does not refresh the entries by itself; the menu has to be asked for again before
    // positions match the chain, which now holds two operators.
    view->popupMenuFor(connection);
    EXPECT_EQ(menuTexts(menu).back(), "remove operator[LOG Operator,Offset Operator]");
    choose(removers->getPopupMenu()->getComponent(0));
    // Position 0 was the remaining "LOG Operator", so only the other name is left. The menu is not
    // asked for again here, which matters for the last check of this test.
    EXPECT_EQ(control->chain, std::vector<std::string>{"Offset Operator"});

    // Another connection's menu lists nothing of this one's.
    control->chain = {"EXP Operator"};
    auto other = GwlConcreteConnection<ct::Parameter>::create();
    other->setSource(endAt({0, 50}, false, 20));
    other->setTarget(endAt({100, 50}, false, 20));
    view->addComponent(other, 5.0f, false);
    other->setUI(GwlConnectionUI<ct::Parameter>::create());
    view->popupMenuFor(other);
    // The first menu still shows the two entries of its last listing, although the chain has
    // changed since. A request for one connection's menu refreshes that connection's submenu only.
    EXPECT_EQ(menuTexts(menu).back(), "remove operator[LOG Operator,Offset Operator]") << "not listed again";
}

TEST_F(ConnectionUITest, AnOperatorEntryLapsesWithItsConnection) {
    putStyles(4, 8);
    auto view = rig.makeView();
    auto connection = GwlConcreteConnection<ct::Parameter>::create();
    connection->setSource(endAt({0, 0}, false, 20));
    connection->setTarget(endAt({100, 0}, false, 20));
    connection->setUI(GwlConnectionUI<ct::Parameter>::create());
    auto operators = std::dynamic_pointer_cast<Menu>(connection->getComponentPopupMenu()->getComponent(3));
    ASSERT_TRUE(operators);
    // Holds on to one operator entry while everything around it goes away, as its action must cope
    // with being run late.
    std::shared_ptr<AComponent> entry = operators->getPopupMenu()->getComponent(0);
    std::weak_ptr<AComponent> gone = connection;
    connection.reset();
    // Fails if an operator's action owned the connection, because the connection owns the menu
    // that holds the action.
    ASSERT_TRUE(gone.expired());
    choose(entry);
    EXPECT_TRUE(control->added.empty());
}

TEST_F(ConnectionUITest, ConnectionsKeepTheStylesOfTheirInstallationAcrossAStyleChange) {
    auto lookAndFeel = GwlLookAndFeel::create();  // the built-in styles: no Misc file in the rig's style
    auto first = connect<ct::IO>(endAt({0, 0}, false, 20), endAt({100, 0}, false, 20));
    EXPECT_EQ(delegateOf(first)->getStyle().getStrokeWidth(), 4);
    // The width of 4 comes from the look and feel here: the box from (0, 0) to (100, 0) starts at
    // (-4, -4) and is 108 by 8.
    EXPECT_EQ(first->getBounds(), Rectangle(-4, -4, 108, 8));

    // The stream is a temporary and closes at the end of this statement, so the file is complete
    // before it is read again. "I2O" supplies the normal style of this kind and "I2O_R" the one
    // for hovering.
    std::ofstream(rig.folder() / "styles" / "default" / gwl::gui::components::ui::MISC_STYLES_FILE)
        << R"(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="100">)"
        << R"(<line id="I2O" x1="0" y1="0" x2="50" y2="0" style="stroke:blue;stroke-width:6"/>)"
        << R"(<line id="I2O_R" x1="0" y1="0" x2="50" y2="0" style="stroke:blue;stroke-width:12"/></svg>)";
    lookAndFeel->reloadMiscStyles();
    // Stops here when the file could not be read; the widths compared below would otherwise fail
    // without showing why.
    ASSERT_FALSE(lookAndFeel->hasMiscLoadFailed());

    auto second = connect<ct::IO>(endAt({0, 0}, false, 20), endAt({100, 0}, false, 20));
    EXPECT_EQ(delegateOf(second)->getStyle().getStrokeWidth(), 6);
    EXPECT_EQ(delegateOf(second)->getHoverStyle().getStrokeWidth(), 12);
    // Widened by the new width: -6 on both axes, 100 + 12 = 112 and 0 + 12 = 12.
    EXPECT_EQ(second->getBounds(), Rectangle(-6, -6, 112, 12));
    EXPECT_EQ(delegateOf(first)->getStyle().getStrokeWidth(), 4) << "the old connection keeps its style";
    first->getTarget()->setLocation(Point2D(90, 0));  // its centre from (100, 0) to (100, 10)
    // The line now goes from (0, 0) to (100, 10), and 10 + 2 * 4 = 18. With the new width of 6 the
    // height would be 22, so this shows which style the widening uses.
    EXPECT_EQ(first->getBounds(), Rectangle(-4, -4, 108, 18)) << "and widens by it when its ends move";
    first->setUI(GwlConnectionUI<ct::IO>::create());
    EXPECT_EQ(delegateOf(first)->getStyle().getStrokeWidth(), 6) << "until it is installed again";
}

TEST_F(ConnectionUITest, TheLookAndFeelGivesEveryKindItsOwnDelegate) {
    auto lookAndFeel = GwlLookAndFeel::create();
    const auto check = [&](auto tag) {
        using T = decltype(tag);
        auto made = lookAndFeel->getUI<GwlConcreteConnection<T>>();
        EXPECT_TRUE(std::dynamic_pointer_cast<GwlConnectionUI<T>>(made)) << T::typeId;
        // A delegate holds the style, the hover state and the kept image of its one connection.
        // Sharing it would make one connection light up with another.
        EXPECT_NE(made, lookAndFeel->getUI<GwlConcreteConnection<T>>()) << "a new delegate each time";
        auto delegate = std::dynamic_pointer_cast<GwlConnectionUI<T>>(made);
        ASSERT_TRUE(delegate);
        EXPECT_EQ(delegate->getPtr(), delegate) << "its self pointer set";
    };
    check(ct::IO{});
    check(ct::ProcessorInput{});
    check(ct::ProcessorOutput{});
    check(ct::ProcessorParameter{});
    check(ct::Parameter{});
    check(ct::ParameterOP{});
    // The lookup answers with an empty pointer for a type that has no delegate, so a caller has to
    // expect null.
    EXPECT_FALSE(lookAndFeel->getUI<GwlConnection>()) << "no delegate for the base";
}

}  // namespace connectionUiTest
