// ctest-label: subsystem-19
// The circuit view: its layers, depth order and hit tests (one table), the background from the
// style's bg.svg or the built-in one, the parallax of the background pattern, refused style names,
// adding and removing with their events, popups, status texts and the window-size callback.
#include <gtest/gtest.h>

#include <cfloat>
#include <cstddef>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "gui/components/GwlCircuidView.h"
#include "gui/components/GwlComponent.h"
#include "gui/components/GwlSelection.h"
#include "gui/components/GwlStatusBar.h"
#include "gui/testing/CircuitViewRig.h"
#include "tarsel/glint/IPattern.h"
#include "tarsel/glint/components/Label.h"
#include "tarsel/glint/components/PopupMenu.h"
#include "tarsel/glint/components/SvgComponent.h"
#include "tarsel/glint/components/Viewport.h"

namespace {

using gwl::gui::components::GwlCircuidView;
using gwl::gui::components::GwlCircuidViewEvent;
using gwl::gui::components::GwlComponent;
using gwl::gui::components::OnRemoving;
using gwl::gui::testkit::CircuitViewRig;
using tarsel::glint::Point2D;
using tarsel::glint::Rectangle;
using tarsel::glint::components::AComponent;

/// A circuit component of the view's tests.
struct ViewPiece : GwlComponent {};

/// A plain toolkit component (not a circuit component).
struct PlainPiece : AComponent {};

// The name is how the tests recognise a piece in orders and hits. It is set before the piece is
// added, because adding derives the upper flag text from it.
std::shared_ptr<ViewPiece> piece(const std::string& name, const Rectangle& bounds) {
    auto made = AComponent::create<ViewPiece>();
    made->setName(name);
    made->setBounds(bounds);
    return made;
}

/// The names of the content pane's children in index order (the selection left out).
std::vector<std::string> order(const std::shared_ptr<GwlCircuidView>& view) {
    std::vector<std::string> names;
    // The pane hands out weak references, so each child is locked first and one that has expired
    // is skipped.
    for (const auto& child : view->getContentPane()->getComponents())
        if (auto c = child.lock(); c && c != view->getSelection()) names.push_back(c->getName());
    return names;
}

// The listener holds its own share of the vector, so an event that arrives after the test's handle
// is gone still has a place to go.
void recordEvents(const std::shared_ptr<GwlCircuidView>& view, std::shared_ptr<std::vector<GwlCircuidViewEvent>> into) {
    view->viewEvents().addEventListener([into](void*, const GwlCircuidViewEvent& e) { into->push_back(e); });
}

TEST(CircuitViewTest, BuildsItsLayersAroundAContentPaneInTheMiddle) {
    CircuitViewRig rig;
    auto view = rig.makeView();
    EXPECT_EQ(view->getName(), "GwlCircuidView");
    ASSERT_TRUE(view->getBackgroundComponent());
    EXPECT_TRUE(view->isChild(view->getBackgroundComponent()));
    auto pane = view->getContentPane();
    EXPECT_EQ(pane->getSize(), tarsel::glint::Dimension(10000, 10000));
    EXPECT_FALSE(pane->isOpaque());
    EXPECT_FALSE(view->getViewport()->isOpaque());
    EXPECT_EQ(view->getViewport()->getView(), pane);
    // The middle of the 10000 x 10000 pane, so there is as much room to scroll left and up as the
    // pane has beyond this point. Tests that add at the view offset or check the parallax start
    // from this 5000.
    EXPECT_EQ(view->getViewport()->getViewPosition(), Point2D(5000, 5000));
    EXPECT_TRUE(pane->isChild(view->getSelection()));
    EXPECT_FALSE(view->getSelection()->isVisible());
    // The second argument is what zOf answers for a component without a depth. Getting 1.0 and not
    // -1 shows that the selection carries a depth of its own.
    EXPECT_EQ(GwlCircuidView::zOf(view->getSelection(), -1), 1.0f);
    ASSERT_TRUE(view->getStatusBar());
    EXPECT_FALSE(view->getStatusBar()->getParentComponent()) << "the view places its status bar nowhere";
    EXPECT_TRUE(rig.dialogs().shown.empty());
    // The viewport hangs in the SVG element with the id "main", which is why a background without
    // that element cannot be used.
    auto main = view->getBackgroundComponent()->getDummyById("#main");
    ASSERT_TRUE(main);
    EXPECT_TRUE(main->isChild(view->getViewport()));
}

/// One case of the depth and hit table: what is added (name, z, bounds, visible, without z), then
/// the expected order of the pane and hits.
struct Placed {
    // Pieces are added in the order of the list, which decides between equal depths.
    std::string name;
    float z;
    Rectangle bounds;
    bool visible = true;
    bool withoutZ = false;  // put on the pane directly, without "z_order"
    bool inactive = false;  // marked "GwlCircuidView.inactive" (as flags mark themselves)
};
struct Hit {
    // For a mouse search the two depths are ignored; the table writes 0 there.
    Point2D at;
    float z1, z2;
    std::string expected;      // "" for none
    bool mouseSearch = false;  // the pane's own search (findComponentAt) instead of getComponentAt
};
// Each case runs on a new view, whose pane already holds the invisible selection at depth 1.0. It
// counts for indexOfZ but is left out of the order and is never the expected hit.
struct DepthCase {
    std::string what;
    std::vector<Placed> placed;
    std::vector<std::string> order;
    std::vector<Hit> hits;
    std::vector<std::pair<float, int>> indexOfZ;  // z, expected index (the selection at 1.0 included)
};

TEST(CircuitViewTest, DepthOrderAndHitsFollowTheZValues) {
    const Rectangle box(100, 100, 50, 50);
    // The pane is sorted by rising depth and the lower index lies in front. In the first case the
    // selection has index 0, b 1, a 2 and c 3. A hit test from 3.0 to 4.5 meets b first; from 3.5
    // it passes b and gives a. indexOfZ answers the first index whose depth is not below the
    // value: 3.5 gives 2, and 4.1 gives -1 as no child is that deep. In the last case the flag
    // ends at y = 130, so (110, 140) lies on the node alone.
    const std::vector<DepthCase> cases = {
        {"4.0, 3.0, 4.0: the later 4.0 behind the earlier",
         {{"a", 4.0f, box}, {"b", 3.0f, box}, {"c", 4.0f, box}},
         {"b", "a", "c"},
         {{{120, 120}, 3.0f, 4.5f, "b"}, {{120, 120}, 3.5f, 4.5f, "a"}},
         {{3.0f, 1}, {3.5f, 2}, {4.0f, 2}, {4.1f, -1}}},
        {"a child without z_order: the largest float for adding, the smallest for searching",
         {{"bare", 0.0f, box, true, true}, {"front", 1.0f, box}},
         {"front", "bare"},
         {{{120, 120}, 0.5f, 0.6f, ""}, {{120, 120}, 0.0f, 2.0f, "front"}},
         {{1.5f, -1}, {0.5f, 0}}},  // 0: the selection (1.0); the bare one is passed over
        {"the z range in either order",
         {{"node", 4.0f, box}, {"pin", 4.5f, Rectangle(200, 200, 20, 20)}},
         {"node", "pin"},
         {{{205, 205}, 4.5f, 3.0f, "pin"}, {{205, 205}, 3.0f, 4.5f, "pin"}, {{120, 120}, 4.5f, 3.0f, "node"}},
         {}},
        {"overlapping nodes: the one in front; an invisible one passed over",
         {{"hidden", 4.0f, box, false}, {"under", 4.0f, Rectangle(120, 120, 50, 50)}, {"last", 4.0f, box}},
         {"hidden", "under", "last"},
         {{{130, 130}, 3.0f, 4.5f, "under"}, {{110, 110}, 3.0f, 4.5f, "last"}},
         {}},
        {"a connection outside the range is never returned",
         {{"connection", 5.0f, box}, {"node", 4.0f, Rectangle(300, 300, 50, 50)}},
         {"node", "connection"},
         {{{120, 120}, 3.0f, 4.5f, ""}, {{120, 120}, 3.0f, 5.0f, "connection"}},
         {}},
        {"an empty pane, and a range above every z", {}, {}, {{{120, 120}, 3.0f, 4.5f, ""}}, {{6.0f, -1}}},
        {"an inactive flag over a node: the mouse search finds the node, the hit test the flag",
         {{"node", 4.0f, box}, {"flag", 1.0f, Rectangle(90, 90, 80, 40), true, false, true}},
         {"flag", "node"},
         {{{110, 110}, 0, 0, "node", true}, {{110, 110}, 1.0f, 4.0f, "flag"}, {{110, 140}, 0, 0, "node", true}},
         {}},
    };
    CircuitViewRig rig;
    for (const DepthCase& c : cases) {
        SCOPED_TRACE(c.what);
        auto view = rig.makeView();
        for (const Placed& p : c.placed) {
            auto made = piece(p.name, p.bounds);
            made->setVisible(p.visible);
            // Marked before the piece joins the pane, so it is inactive from the start, as a flag
            // would be.
            if (p.inactive) made->putClientProperty(GwlCircuidView::INACTIVE_PROPERTY, tarsel::com::createObject(true));
            // Adding through the pane goes round addComponent, which is where a piece gets its
            // depth and its sorted place. Index -1 puts it at the end.
            if (p.withoutZ)
                view->getContentPane()->addImpl(made, -1, nullptr);
            else
                view->addComponent(made, p.z, false);
        }
        EXPECT_EQ(order(view), c.order);
        for (const Hit& h : c.hits) {
            // The pane's search is asked with true and so may answer the pane itself, while
            // getComponentAt looks through the given depth range. No hit becomes an empty name, as
            // the table writes it.
            auto found = h.mouseSearch ? view->getContentPane()->findComponentAt(h.at, true)
                                       : view->getComponentAt(h.at, h.z1, h.z2);
            EXPECT_EQ(found ? found->getName() : std::string(), h.expected)
                << "at " << h.at << " in " << h.z1 << " .. " << h.z2;
        }
        // Checked after the last piece is in, so the indexes belong to the finished pane.
        for (const auto& [z, index] : c.indexOfZ) EXPECT_EQ(view->indexOfZ(z), index) << "indexOfZ " << z;
    }
}

TEST(CircuitViewTest, ManyAddsInAnyDepthOrderKeepThePaneSortedAndTiesInTheirOrder) {
    // The depths the circuit uses, added in a fixed scrambled order: the pane stays sorted by depth
    // (the selection's 1.0 included), and components of one depth keep the order they came in.
    const float depths[] = {1.0f, 3.0f, 4.0f, 4.5f, 5.0f};
    CircuitViewRig rig;
    auto view = rig.makeView();
    // One list for each depth, filled in the order of adding. Joined by rising depth they give the
    // order the pane must have.
    std::vector<std::vector<std::string>> added(std::size(depths));
    unsigned next = 7;
    for (int i = 0; i < 300; ++i) {
        // A small linear congruential generator with a fixed seed, so a failure comes back the
        // same on each run. The unsigned overflow is well defined and part of the method.
        next = next * 1103515245u + 12345u;
        // Takes the upper bits, because the low bits of such a generator repeat after short
        // periods.
        const std::size_t which = (next >> 16) % std::size(depths);
        const std::string name = "c" + std::to_string(i);
        view->addComponent(piece(name, Rectangle(0, 0, 1, 1)), depths[which], false);
        added[which].push_back(name);
    }
    std::vector<std::string> expected;
    for (std::size_t d = 0; d < std::size(depths); ++d) {
        // The selection was on the pane before the first piece, so it comes ahead of the pieces
        // that share its depth of 1.0.
        if (depths[d] == 1.0f) expected.push_back(view->getSelection()->getName());
        expected.insert(expected.end(), added[d].begin(), added[d].end());
    }
    std::vector<std::string> names;
    float last = -FLT_MAX;
    for (const auto& child : view->getContentPane()->getComponents()) {
        const auto c = child.lock();
        ASSERT_TRUE(c);
        // A child without a depth counts as the deepest here, the same rule that adding follows,
        // so it would be accepted at the end alone.
        const float z = GwlCircuidView::zOf(c, FLT_MAX);
        // Equal depths are allowed at this point; whether ties kept their order is decided by
        // comparing the names at the end.
        EXPECT_LE(last, z) << c->getName();
        last = z;
        names.push_back(c->getName());
    }
    EXPECT_EQ(names, expected);
}

TEST(CircuitViewTest, AddingAtTheViewOffsetMovesByTheViewPosition) {
    CircuitViewRig rig;
    auto view = rig.makeView();
    auto placed = piece("p", Rectangle(10, 10, 5, 5));
    // With true the view position is added to the location: 10 + 5000 gives 5010 on both axes. The
    // piece then appears at (10, 10) of the visible part and not in the far corner of the pane.
    view->addComponent(placed, 4.0f, true);
    EXPECT_EQ(placed->getLocation(), Point2D(5010, 5010));
    auto kept = piece("k", Rectangle(10, 10, 5, 5));
    view->addComponent(kept, 4.0f, false);
    EXPECT_EQ(kept->getLocation(), Point2D(10, 10));
}

TEST(CircuitViewTest, TheMouseSearchAnswersThePaneWhereNothingLiesOnlyWhenAskedTo) {
    CircuitViewRig rig;
    auto view = rig.makeView();
    view->addComponent(piece("node", Rectangle(100, 100, 50, 50)), 4.0f, false);
    auto pane = view->getContentPane();
    // The second argument decides about a component that is hit itself without a child of its own
    // being hit: true returns it, false gives null. The last check shows that the same holds for a
    // node whose bounds contain the point.
    EXPECT_EQ(pane->findComponentAt(Point2D(2000, 2000), true), pane);
    EXPECT_EQ(pane->findComponentAt(Point2D(2000, 2000), false), nullptr);
    EXPECT_EQ(pane->findComponentAt(Point2D(110, 110), false), nullptr) << "a node without children passes";
}

TEST(CircuitViewTest, AddingAndRemovingAnnounceCircuitComponentsOnly) {
    CircuitViewRig rig;
    auto view = rig.makeView();
    auto events = std::make_shared<std::vector<GwlCircuidViewEvent>>();
    recordEvents(view, events);
    auto knob = piece("knob", Rectangle(0, 0, 10, 10));
    int removing = 0;
    std::shared_ptr<GwlCircuidView> removingFrom;
    // The listener belongs to the knob and captures it by reference. Capturing the shared pointer
    // by value would make the knob keep itself alive. The references stay valid because the
    // removal happens inside this test.
    knob->removingEvents().addEventListener([&](void* sender, const OnRemoving& e) {
        ++removing;
        removingFrom = e.view;
        EXPECT_EQ(sender, knob.get());
        // The order matters to listeners: at this moment the knob can still be found on the pane,
        // so they can clean up while its place is known.
        EXPECT_TRUE(view->getContentPane()->isChild(knob)) << "sent before the pane drops it";
    });
    // Goes on and off the pane through the same calls as the knob, but as it is no GwlComponent
    // the event count must not change.
    auto plain = AComponent::create<PlainPiece>();
    view->addComponent(knob, 3.0f, false);
    view->addComponent(plain, 1.0f, false);
    ASSERT_EQ(events->size(), 1u);
    EXPECT_EQ(events->at(0).kind, GwlCircuidViewEvent::Added);
    EXPECT_EQ(events->at(0).component, knob);
    view->remove(knob);
    // Must neither send the removing event again nor announce a second Removed; the counts of 1
    // and 2 below cover both.
    view->remove(knob);  // once more: it is no longer there
    view->remove(plain);
    EXPECT_EQ(removing, 1);
    EXPECT_EQ(removingFrom, view);
    ASSERT_EQ(events->size(), 2u);
    EXPECT_EQ(events->at(1).kind, GwlCircuidViewEvent::Removed);
    EXPECT_EQ(events->at(1).component, knob);
    EXPECT_FALSE(view->getContentPane()->isChild(knob));
    EXPECT_FALSE(view->getContentPane()->isChild(plain));
}

TEST(CircuitViewTest, AddingRenewsTheUpperFlagTextFromTheName) {
    CircuitViewRig rig;
    auto view = rig.makeView();
    auto node = piece("Volume", Rectangle(0, 0, 10, 10));
    // Set before adding, so the check below can tell a renewed text from one that was merely
    // filled in when missing.
    node->setUpperFlagText("something else");
    view->addComponent(node, 4.0f, false);
    EXPECT_EQ(node->getUpperFlagText(), "Volume");
}

TEST(CircuitViewTest, AskingForAPopupAnnouncesTheEnclosingCircuitComponent) {
    CircuitViewRig rig;
    auto view = rig.makeView();
    auto events = std::make_shared<std::vector<GwlCircuidViewEvent>>();
    recordEvents(view, events);
    // The node is not added to the view, so no Added event comes first and the popup request is
    // the first entry in the list.
    auto node = piece("node", Rectangle(0, 0, 40, 40));
    auto inner = AComponent::create<PlainPiece>();
    node->add(inner);
    auto menu = tarsel::glint::components::PopupMenu::create(inner);
    // The menu sits on the inner component, which is no circuit component. The event names the
    // node around it, so a listener learns which circuit component the menu is about.
    inner->setComponentPopupMenu(menu);
    EXPECT_EQ(view->popupMenuFor(inner), menu);
    ASSERT_EQ(events->size(), 1u);
    EXPECT_EQ(events->at(0).kind, GwlCircuidViewEvent::PopupRequested);
    EXPECT_EQ(events->at(0).component, node);
    // These two concern the view as a whole; the Deactivated event is checked to carry no
    // component.
    view->notifyActivated();
    view->notifyDeactivated();
    ASSERT_EQ(events->size(), 3u);
    EXPECT_EQ(events->at(1).kind, GwlCircuidViewEvent::Activated);
    EXPECT_EQ(events->at(2).kind, GwlCircuidViewEvent::Deactivated);
    EXPECT_FALSE(events->at(2).component);
}

TEST(CircuitViewTest, StatusTextsReachTheStatusBarWithTheirKinds) {
    CircuitViewRig rig;
    auto view = rig.makeView();
    // Fetched once and read after each call, so the texts must arrive in this same label; a status
    // bar that swapped its label would fail here.
    auto label = view->getStatusBar()->getLabel();
    EXPECT_EQ(label->getText(), "Ready");
    // The calls run one after the other on the same view, so each text must replace the one before
    // it. The kind itself is not compared, just the text.
    const std::vector<std::pair<std::function<void()>, std::string>> calls = {
        {[&] { view->showHint("a hint"); }, "a hint"},
        {[&] { view->showMessage("a message"); }, "a message"},
        {[&] { view->showWarning("a warning"); }, "a warning"},
        {[&] { view->setStatusMessage("own kind", "error"); }, "own kind"},
    };
    for (const auto& [call, text] : calls) {
        call();
        EXPECT_EQ(label->getText(), text);
    }
}

TEST(CircuitViewTest, SettingTheWindowSizeNeedsTheCallback) {
    CircuitViewRig rig;
    auto view = rig.makeView();
    // The size asked for here is dropped and not kept for later: after the callback is set, one
    // call leads to exactly one entry.
    view->setWindowSize(tarsel::glint::Dimension(640.9, 480.2));  // no callback yet: nothing
    std::vector<std::pair<int, int>> sizes;
    view->setWindowSizeCallback([&](int w, int h) { sizes.emplace_back(w, h); });
    view->setWindowSize(tarsel::glint::Dimension(640.9, 480.2));
    ASSERT_EQ(sizes.size(), 1u);
    // The fractions are cut off, not rounded: 640.9 becomes 640 and not 641.
    EXPECT_EQ(sizes[0], std::make_pair(640, 480));
}

// ---- the background -------------------------------------------------------------------------------

std::shared_ptr<tarsel::glint::IPattern> paneFill(const std::shared_ptr<GwlCircuidView>& view) {
    // Stays null when the pane has no fill property to read, which is how the tests recognise a
    // background without a pattern.
    std::shared_ptr<tarsel::glint::IPattern> fill;
    tarsel::com::getValue(view->getContentPane()->getClientProperty(GwlCircuidView::FILL_PROPERTY), fill);
    return fill;
}

TEST(CircuitViewTest, OurBackgroundLoadsSilentlyWithItsPattern) {
    CircuitViewRig rig;
    auto view = rig.makeView();
    EXPECT_TRUE(rig.dialogs().shown.empty());
    EXPECT_TRUE(paneFill(view));
    EXPECT_TRUE(view->getBackgroundComponent()->getDummyById("#background"));
}

TEST(CircuitViewTest, AMissingBackgroundShowsOneErrorAndTheBuiltInOne) {
    // The view must still come up usable when the file is not there: one dialog, then the built-in
    // background with both its pattern and its main element.
    CircuitViewRig rig(CircuitViewRig::Background::Missing);
    auto view = rig.makeView();
    ASSERT_EQ(rig.dialogs().shown.size(), 1u);
    EXPECT_EQ(rig.dialogs().shown[0].title, "Error:");
    // The title says error, but the dialog is of the warning kind, so both are pinned separately.
    EXPECT_EQ(rig.dialogs().shown[0].kind, com::DialogKind::Warning);
    EXPECT_TRUE(paneFill(view)) << "the built-in background has its pattern";
    // Looks into the built-in SVG text itself, which is where the user is told about the failure
    // once the dialog is closed.
    EXPECT_NE(gwl::gui::components::builtInBackgroundSvg().find("The background could not be loaded."),
              std::string::npos);
    EXPECT_TRUE(view->getBackgroundComponent()->getDummyById("#main"));
}

TEST(CircuitViewTest, ABackgroundWithoutMainIsRefusedAndOneWithoutBackgroundIsFine) {
    // The two texts mirror each other: this one has the pattern's element but no place for the
    // viewport, the next one has the place but no pattern. The missing place leads to a dialog,
    // the missing pattern does not.
    const std::string noMain = R"(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="100">
  <rect id="background" class="glint" width="100%" height="100%" style="fill:red"/></svg>)";
    const std::string noBackground = R"(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="100">
  <rect id="main" class="glint" width="100%" height="100%" style="fill:none"/></svg>)";
    {
        // Each half has its own block, so the first view and rig are gone, along with their
        // dialogs, before the second are made.
        CircuitViewRig rig(CircuitViewRig::Background::Text, noMain);
        auto view = rig.makeView();
        ASSERT_EQ(rig.dialogs().shown.size(), 1u);
        EXPECT_EQ(rig.dialogs().shown[0].text, "missing svg #main component");
    }
    {
        CircuitViewRig rig(CircuitViewRig::Background::Text, noBackground);
        auto view = rig.makeView();
        EXPECT_TRUE(rig.dialogs().shown.empty());
        EXPECT_FALSE(paneFill(view));
        // Scrolling normally moves the pattern, so this runs that path with none present.
        view->getViewport()->setViewPosition(Point2D(5100, 5000));  // moves no pattern, fails nowhere
    }
}

TEST(CircuitViewTest, AStyleNameThatLeavesTheStylesFolderIsRefused) {
    for (const std::string name : {"../x", "..", "a/b", ""}) {
        SCOPED_TRACE(name);
        // The other arguments are those of a view that loads silently, so the dialog can come from
        // the name alone.
        CircuitViewRig rig(CircuitViewRig::Background::Ours, "", 1.5, name);
        auto view = rig.makeView();
        ASSERT_EQ(rig.dialogs().shown.size(), 1u);
        EXPECT_NE(rig.dialogs().shown[0].text.find("no folder name"), std::string::npos);
        EXPECT_TRUE(paneFill(view)) << "the built-in background";
    }
}

// In the pattern's matrix column 2 holds the translation, row 0 for x and row 1 for y.
double translationX(const std::shared_ptr<tarsel::glint::IPattern>& p) { return p->getMatrix()(0, 2); }
double translationY(const std::shared_ptr<tarsel::glint::IPattern>& p) { return p->getMatrix()(1, 2); }

TEST(CircuitViewTest, ScrollingMovesThePatternByTheParallaxFactor) {
    struct ParallaxCase {
        double factor;
        Point2D to;
        double dx, dy;  // translation relative to the initial one
    };
    // The expected translation is the view position times the factor. With 1.5, scrolling from
    // (5000, 5000) to (5100, 5000) takes it from (7500, 7500) to (7650, 7500); going up to y =
    // 4900 gives 7350. A factor of 0 holds the pattern still.
    for (const ParallaxCase& c : {ParallaxCase{1.5, {5100, 5000}, 7650, 7500},
                                  ParallaxCase{1.5, {5000, 4900}, 7500, 7350}, ParallaxCase{0.0, {5100, 5000}, 0, 0}}) {
        SCOPED_TRACE(c.factor);
        CircuitViewRig rig(CircuitViewRig::Background::Ours, "", c.factor);
        auto view = rig.makeView();
        // Fetched once, before scrolling. The later checks read the same object, so the view has
        // to change this pattern's matrix in place and not put a new pattern on the pane.
        auto fill = paneFill(view);
        ASSERT_TRUE(fill);
        // The initial transformation of our pattern is the identity.
        const double startX = c.factor > 0 ? 7500 : 0, startY = startX;
        EXPECT_DOUBLE_EQ(translationX(fill), startX);
        EXPECT_DOUBLE_EQ(translationY(fill), startY);
        view->getViewport()->setViewPosition(c.to);
        EXPECT_DOUBLE_EQ(translationX(fill), c.dx);
        EXPECT_DOUBLE_EQ(translationY(fill), c.dy);
    }
}

}  // namespace
