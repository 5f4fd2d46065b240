// ctest-label: subsystem-12
// The redraw manager of a headless window on the manual pump's fake clock: the throttle of native
// repaints, the timed updater's ticks, dirty regions and their painting, and redraw requests from
// several threads while the window paints.
#include <gtest/gtest.h>

#include <cairo.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tarsel/glint/CairoSurface.h"
#include "tarsel/glint/CairoGlintFactory.h"
#include "tarsel/glint/Graphics.h"
#include "tarsel/glint/components/ClientProperties.h"
#include "tarsel/glint/components/PaintWalk.h"
#include "tarsel/glint/components/RedrawManager.h"
#include "tarsel/glint/components/RootPane.h"
#include "tarsel/glint/components/SolidBorder.h"
#include "tarsel/glint/components/TimedUpdater.h"
#include "tarsel/glint/components/Window.h"
#include "tarsel/glint/components/testing/ComponentProbe.h"
#include "tarsel/glint/components/testing/ToolkitAccess.h"
#include "tarsel/glint/components/ui/AComponentUI.h"
#include "tarsel/glint/components/windowImpl/AWindowImpl.h"
#include "tarsel/glint/components/windowImpl/HeadlessBackend.h"
#include "tarsel/glint/components/windowImpl/ManualGuiPump.h"
#include "tarsel/glint/testing/RecordingDrawContext.h"

namespace {

using namespace std::chrono_literals;
using namespace tarsel::glint;
using namespace tarsel::glint::components;
using namespace tarsel::glint::components::testing;

/// A window that counts the native repaints asked of it.
class CountingWindow : public Window {
public:
    std::atomic<int> repaints{0};
    void invalidateWindow() override {
        ++repaints;
        Window::invalidateWindow();
    }

protected:
    friend class AComponent;
    explicit CountingWindow(const std::shared_ptr<Window>& parent) : Window(parent) {}
};

/// Logs "painted <name>" for every component it is asked to paint.
class PaintLoggingUI : public ui::AComponentUI {
public:
    explicit PaintLoggingUI(Log log) : log(std::move(log)) {}
    void paint(std::shared_ptr<IDrawContext>, std::shared_ptr<AComponent> component) override {
        log->push_back("painted " + component->getName());
    }

private:
    Log log;
};

/// A component and a container with the toolkit's own drawing.
class WalkedLeaf : public AComponent {
protected:
    friend class AComponent;
    WalkedLeaf() = default;
};
class WalkedBox : public AContainer {
protected:
    friend class AComponent;
    WalkedBox() = default;
};

struct RedrawTest : ::testing::Test {
    RedrawTest() {
        setNativeBackend(screen);
        tarsel::glint::components::testing::ToolkitAccess::forgetRedrawManagers();
        window = AComponent::create<CountingWindow>(std::shared_ptr<Window>());
        window->initWindow();
        window->setWindowBounds(Rectangle(0, 0, 300, 200));
        window->open();
        pump.advance(60ms);
        content = window->getContentPane();
        content->setLayout(nullptr);
        parent = make<Box>("parent", Rectangle(10, 10, 200, 100), log);
        child = make<Leaf>("child", Rectangle(5, 5, 40, 20), log);
        sibling = make<Leaf>("sibling", Rectangle(100, 5, 40, 20), log);
        parent->add(child);
        parent->add(sibling);
        content->add(parent);
        manager = RedrawManager::currentManager(child);
        pump.advance(200ms);  // whatever the set-up asked for is painted
        manager->paintDirtyRegions();
        log->clear();
        window->repaints = 0;
    }
    ~RedrawTest() override {
        window->close();
        pump.advance(100ms);
        setNativeBackend(nullptr);
    }

    std::int64_t timestamp() {
        std::int64_t at = -1;
        getClientProperty(window, RedrawManager::TIMESTAMP_PROPERTY, at);
        return at;
    }
    Rectangle bounds() {
        Rectangle r(-1, -1, -1, -1);
        getClientProperty(window, RedrawManager::BOUNDS_PROPERTY, r);
        return r;
    }

    std::shared_ptr<HeadlessBackend> screen = HeadlessBackend::create();
    ManualGuiPump pump;
    Log log = std::make_shared<std::vector<std::string>>();
    std::shared_ptr<CountingWindow> window;
    std::shared_ptr<AContainer> content;
    std::shared_ptr<Box> parent;
    std::shared_ptr<Leaf> child;
    std::shared_ptr<Leaf> sibling;
    std::shared_ptr<RedrawManager> manager;
};

// ---- the throttle ----------------------------------------------------------------------------------

TEST_F(RedrawTest, TheFirstRequestOfTheProcessIsDeferredUntilTheClockShows33) {
    tarsel::glint::components::testing::ToolkitAccess::
        forgetRedrawManagers();  // a new clock: it reads 0, and no timestamp is there
    putClientProperty(window, RedrawManager::TIMESTAMP_PROPERTY, std::int64_t(0));
    RedrawManager::requestWindowRepaint(window, Rectangle(1, 2, 3, 4));
    EXPECT_EQ(window->repaints, 0);
    EXPECT_EQ(bounds(), Rectangle(1, 2, 3, 4));
    pump.advance(32ms);
    EXPECT_EQ(window->repaints, 0);
    pump.advance(40ms);
    EXPECT_EQ(window->repaints, 1);
    EXPECT_GE(timestamp(), 33);
    pump.advance(200ms);
    EXPECT_EQ(window->repaints, 1);  // the key is done
}

TEST_F(RedrawTest, RequestsWithin33msOfARepaintGiveOneDeferredRepaintWithTheLatestRectangle) {
    pump.advance(100ms);
    RedrawManager::requestWindowRepaint(window, Rectangle(0, 0, 1, 1));
    ASSERT_EQ(window->repaints, 1);  // quiet for long enough: at once
    const std::int64_t first = timestamp();
    pump.advance(10ms);
    RedrawManager::requestWindowRepaint(window, Rectangle(1, 0, 1, 1));
    pump.advance(5ms);
    RedrawManager::requestWindowRepaint(window, Rectangle(2, 0, 1, 1));
    pump.advance(5ms);
    RedrawManager::requestWindowRepaint(window, Rectangle(3, 0, 1, 1));
    EXPECT_EQ(window->repaints, 1);
    EXPECT_EQ(bounds(), Rectangle(3, 0, 1, 1));  // only the latest survives
    pump.advance(12ms);                          // 32 ms after the repaint
    EXPECT_EQ(window->repaints, 1);
    pump.advance(40ms);  // the next tick finds 33 ms passed
    EXPECT_EQ(window->repaints, 2);
    EXPECT_GE(timestamp() - first, 33);
    EXPECT_LT(timestamp() - first, 33 + 34);  // within one period of the updater
    pump.advance(200ms);
    EXPECT_EQ(window->repaints, 2);
}

TEST_F(RedrawTest, ThirtyThreeMsAfterARepaintIsDeferredAndThirtyFourIsAtOnce) {
    struct Case {
        std::chrono::milliseconds after;
        int atOnce;
    };
    for (const Case& c : {Case{33ms, 0}, Case{34ms, 1}, Case{100ms, 1}}) {
        pump.advance(200ms);  // nothing pending from the case before
        RedrawManager::requestWindowRepaint(window, Rectangle(0, 0, 5, 5));
        const int before = window->repaints;
        pump.advance(c.after);
        RedrawManager::requestWindowRepaint(window, Rectangle(0, 0, 5, 5));
        EXPECT_EQ(window->repaints - before, c.atOnce) << c.after.count();
    }
}

TEST_F(RedrawTest, AWindowClosedOrGoneBeforeItsDeferredRepaintIsDropped) {
    pump.advance(100ms);
    RedrawManager::requestWindowRepaint(window, Rectangle(0, 0, 1, 1));
    RedrawManager::requestWindowRepaint(window, Rectangle(0, 0, 2, 2));  // deferred
    window->close();
    const int before = window->repaints;
    pump.advance(100ms);
    EXPECT_EQ(window->repaints, before);

    // A window that is gone: its weak key expires and is dropped.
    auto other = AComponent::create<CountingWindow>(std::shared_ptr<Window>());
    other->initWindow();
    putClientProperty(other, RedrawManager::TIMESTAMP_PROPERTY, RedrawManager::clock()->milliseconds());
    RedrawManager::requestWindowRepaint(other, Rectangle(0, 0, 1, 1));
    std::weak_ptr<Window> watch = other;
    other.reset();
    EXPECT_TRUE(watch.expired());
    pump.advance(100ms);  // nothing to repaint, nothing crashes
}

TEST_F(RedrawTest, RequestsFromOtherThreadsAreHandedToTheGuiThread) {
    pump.advance(100ms);
    std::thread([&] { RedrawManager::requestWindowRepaint(window, Rectangle(0, 0, 7, 7)); }).join();
    EXPECT_EQ(window->repaints, 0);  // not on the requesting thread
    pump.runPending();
    EXPECT_EQ(window->repaints, 1);
}

// ---- the updater ---------------------------------------------------------------------------------

std::atomic<int> stubbornCalls{0};
std::atomic<int> stubbornAnswersFalse{0};

/// Answers false as often as it is told to, then true.
struct Stubborn {
    bool operator()(const std::weak_ptr<int>&) const {
        ++stubbornCalls;
        return stubbornAnswersFalse-- <= 0;
    }
};

TEST(TimedUpdaterTest, AKeyThatAnswersFalseWaitsForTheNextTickAndOtherWorkRunsBetween) {
    ManualGuiPump pump;
    using Updater = TimedUpdater<std::weak_ptr<int>, Stubborn, 20>;
    auto key = std::make_shared<int>(1);
    stubbornCalls = 0;
    stubbornAnswersFalse = 2;
    Updater::instance().update(key);
    Updater::instance().update(key);  // pending once
    EXPECT_EQ(Updater::instance().pendingCount(), 1u);
    int between = 0;
    pump.advance(35ms);           // the service starts the timer, the first tick comes 20 ms later
    EXPECT_EQ(stubbornCalls, 1);  // once per tick, no spinning
    pump.loop().post([&] { ++between; });
    pump.advance(20ms);
    EXPECT_EQ(between, 1);
    EXPECT_EQ(stubbornCalls, 2);
    pump.advance(20ms);
    EXPECT_EQ(stubbornCalls, 3);
    EXPECT_EQ(Updater::instance().pendingCount(), 0u);
    pump.advance(100ms);
    EXPECT_EQ(stubbornCalls, 3);  // ticks without keys do nothing
}

TEST(TimedUpdaterTest, AnIdleTickStopsTheTimerAndTheNextRequestStartsItAgain) {
    ManualGuiPump pump;
    using Updater = TimedUpdater<std::weak_ptr<int>, Stubborn, 25>;
    auto key = std::make_shared<int>(2);
    stubbornCalls = 0;
    stubbornAnswersFalse = 0;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        const int callsBefore = stubbornCalls;
        Updater::instance().update(key);
        EXPECT_TRUE(Updater::instance().isTicking());
        pump.advance(40ms);  // the service starts the timer, its tick serves the key
        EXPECT_EQ(stubbornCalls, callsBefore + 1);
        EXPECT_TRUE(Updater::instance().isTicking()) << "one idle tick first";
        pump.advance(25ms);  // the tick that finds nothing stops it
        EXPECT_FALSE(Updater::instance().isTicking());
        const auto turns = pump.loop().turnCount();
        pump.advance(500ms);
        EXPECT_LE(pump.loop().turnCount() - turns, 3u) << "an idle updater does not wake the loop";
        EXPECT_EQ(stubbornCalls, callsBefore + 1);
    }
}

TEST(TimedUpdaterTest, KeysAreOrderedByOwnerAndHoldNothingAlive) {
    using Less = timedUpdaterDetail::KeyLess<std::pair<std::weak_ptr<int>, int>>;
    auto a = std::make_shared<int>(1);
    std::weak_ptr<int> first = a, again = a;
    Less less;
    EXPECT_FALSE(less({first, 1}, {again, 1}));
    EXPECT_FALSE(less({again, 1}, {first, 1}));
    EXPECT_TRUE(less({first, 1}, {again, 2}));
    std::set<std::pair<std::weak_ptr<int>, int>, Less> keys{{first, 1}, {again, 1}};
    EXPECT_EQ(keys.size(), 1u);
    a.reset();
    EXPECT_TRUE(first.expired());
    EXPECT_EQ(keys.count({again, 1}), 1u);  // an expired key keeps its place
}

// ---- dirty regions -------------------------------------------------------------------------------

TEST_F(RedrawTest, OneEntryPerComponentHoldsTheUnionAndOnlyTheFirstAsksForARepaint) {
    pump.advance(100ms);
    child->redraw(Rectangle(0, 0, 10, 10));
    child->redraw(Rectangle(20, 5, 10, 10));
    EXPECT_EQ(manager->getDirtyRegion(child), Rectangle(0, 0, 30, 15));
    EXPECT_EQ(window->repaints, 1);
    EXPECT_FALSE(manager->isCompletelyDirty(child));
    manager->markCompletelyDirty(sibling);
    EXPECT_TRUE(manager->isCompletelyDirty(sibling));
    manager->markCompletelyClean(child);
    EXPECT_EQ(manager->getDirtyRegion(child), Rectangle(0, 0, 0, 0));
}

// A union that reaches up or left keeps the far edges of both: a request above an earlier one
// loses neither, also when a dirty child is folded into its dirty parent above it.
TEST_F(RedrawTest, AUnionReachingUpOrLeftKeepsBothFarEdges) {
    struct Case {
        Rectangle first, second, together;
    };
    for (const Case& c : {Case{Rectangle(0, 12, 10, 8), Rectangle(0, 0, 10, 12), Rectangle(0, 0, 10, 20)},
                          Case{Rectangle(20, 0, 10, 5), Rectangle(2, 3, 4, 4), Rectangle(2, 0, 28, 7)},
                          Case{Rectangle(5, 5, 2, 2), Rectangle(0, 0, 1, 1), Rectangle(0, 0, 7, 7)}}) {
        manager->markCompletelyClean(child);
        child->redraw(c.first);
        child->redraw(c.second);
        EXPECT_EQ(manager->getDirtyRegion(child), c.together);
    }
    manager->markCompletelyClean(child);
    parent->redraw(Rectangle(0, 50, 10, 10));
    child->redraw(Rectangle(0, 0, 5, 5));  // (5, 5) in the parent: above the parent's own region
    log->clear();
    const std::vector<Rectangle> painted = manager->paintDirtyRegions();
    EXPECT_EQ(log->front(), "paint parent");
    // The parent sits at (10, 10) of the window: its painted area runs from the child's request
    // down to its own.
    ASSERT_EQ(painted.size(), 1u);
    EXPECT_LE(painted[0].y, 10 + 5);
    EXPECT_GE(painted[0].y + painted[0].height, 10 + 60);
    EXPECT_TRUE(manager->paintDirtyRegions().empty());
}

// Requests far apart on one component (knobs refreshed across a view at one tick) are painted
// as areas of their own; those that meet, or lie so close that the rectangle around them costs
// about as much, are joined.
TEST_F(RedrawTest, AreasFarApartArePaintedApartAndAreasThatMeetTogether) {
    pump.advance(100ms);
    parent->redraw(Rectangle(20, 60, 8, 8));
    parent->redraw(Rectangle(185, 88, 8, 8));
    parent->redraw(Rectangle(24, 62, 8, 8));  // meets the first
    EXPECT_EQ(manager->getDirtyRegion(parent), Rectangle(20, 60, 173, 36));
    std::vector<Rectangle> painted = manager->paintDirtyRegions();
    std::sort(painted.begin(), painted.end(), [](const Rectangle& a, const Rectangle& b) { return a.x < b.x; });
    // The parent sits at (10, 10) of the window.
    const std::vector<Rectangle> expected{Rectangle(30, 70, 12, 10), Rectangle(195, 98, 8, 8)};
    EXPECT_EQ(painted, expected);
    EXPECT_TRUE(manager->paintDirtyRegions().empty());

    // Close together: one area around both.
    parent->redraw(Rectangle(60, 60, 8, 8));
    parent->redraw(Rectangle(80, 60, 8, 8));
    painted = manager->paintDirtyRegions();
    ASSERT_EQ(painted.size(), 1u);
    EXPECT_EQ(painted[0], Rectangle(70, 70, 28, 8));
}

TEST_F(RedrawTest, EmptyRectanglesSizelessAndHiddenComponentsGetNoEntry) {
    pump.advance(100ms);
    child->redraw(Rectangle(0, 0, 0, 10));
    child->redraw(Rectangle(0, 0, 10, -1));
    auto flat = make<Leaf>("flat", Rectangle(0, 0, 0, 10), log);
    parent->add(flat);
    manager->addDirtyRegion(flat, Rectangle(0, 0, 5, 5));
    sibling->setVisible(false);
    pump.advance(100ms);
    manager->paintDirtyRegions();
    window->repaints = 0;
    manager->addDirtyRegion(sibling, Rectangle(0, 0, 5, 5));
    EXPECT_EQ(manager->getDirtyRegion(child), Rectangle(0, 0, 0, 0));
    EXPECT_EQ(manager->getDirtyRegion(flat), Rectangle(0, 0, 0, 0));
    EXPECT_EQ(manager->getDirtyRegion(sibling), Rectangle(0, 0, 0, 0));
    EXPECT_EQ(window->repaints, 0);
}

TEST_F(RedrawTest, ADirtyChildOfADirtyContainerIsPaintedOnceByTheContainer) {
    parent->redraw(Rectangle(0, 0, 10, 10));
    child->redraw(Rectangle(0, 0, 5, 5));
    EXPECT_EQ(manager->getDirtyRegion(parent), Rectangle(0, 0, 10, 10));
    manager->paintDirtyRegions();
    // The parent paints itself and its children, the child once only.
    EXPECT_EQ(*log, (std::vector<std::string>{"paint parent", "paint child"}));  // the sibling lies outside the clip
    EXPECT_EQ(manager->getDirtyRegion(parent), Rectangle(0, 0, 0, 0));
    log->clear();
    manager->paintDirtyRegions();
    EXPECT_TRUE(log->empty());
}

TEST_F(RedrawTest, SiblingsArePaintedEachOnceAndWhatLiesOutsideTheParentNotAtAll) {
    auto outside = make<Leaf>("outside", Rectangle(250, 5, 40, 20), log);  // parent is 200 wide
    parent->add(outside);
    manager->paintDirtyRegions();  // what adding asked for
    log->clear();
    child->redraw();
    sibling->redraw();
    outside->redraw();
    manager->paintDirtyRegions();
    std::vector<std::string> painted = *log;
    std::sort(painted.begin(), painted.end());
    EXPECT_EQ(painted, (std::vector<std::string>{"paint child", "paint sibling"}));
}

TEST_F(RedrawTest, ADirtyRegionReachesTheWindowsPixels) {
    child->red = 1;
    child->blue = 0;
    child->redraw();
    pump.advance(100ms);  // the throttled repaint, then the native paint
    screen->paintPending();
    std::shared_ptr<IImageSurface> shown = screen->windowImage(window->getWindowImpl()->getNativeHandle());
    ASSERT_TRUE(shown);
    const Rectangle at = Rectangle(10 + 5 + 1, 10 + 5 + 1, 1, 1);
    cairo_surface_t* s = dynamic_cast<CairoSurface*>(shown.get())->getCairoSurface();
    cairo_surface_flush(s);
    const auto* row =
        cairo_image_surface_get_data(s) + static_cast<std::ptrdiff_t>(at.y) * cairo_image_surface_get_stride(s);
    EXPECT_EQ(reinterpret_cast<const std::uint32_t*>(row)[static_cast<int>(at.x)] & 0xffffffu, 0xff0000u);
}

TEST_F(RedrawTest, APaintThatThrowsLeavesItsRegionDirty) {
    class Failing : public Leaf {
    public:
        bool armed = false;
        void draw(std::shared_ptr<IDrawContext>) override {
            if (armed) throw std::runtime_error("paint failure");
        }
    };
    auto failing = AComponent::create<Failing>();
    failing->setBounds(Rectangle(0, 50, 10, 10));
    content->add(failing);
    manager->paintDirtyRegions();  // what adding asked for
    failing->armed = true;
    failing->redraw();
    EXPECT_THROW(manager->paintDirtyRegions(), std::runtime_error);
    EXPECT_EQ(manager->getDirtyRegion(failing), Rectangle(0, 0, 10, 10));
}

TEST_F(RedrawTest, InvalidComponentsAreRememberedOnceAndForgottenOnlyAsContainers) {
    const std::size_t before = manager->invalidComponentCount();  // what the set-up revalidated
    manager->removeInvalidComponent(parent);
    manager->removeInvalidComponent(child);
    const std::size_t others = manager->invalidComponentCount();
    EXPECT_LE(others, before);
    manager->addInvalidComponent(parent);
    manager->addInvalidComponent(parent);
    manager->addInvalidComponent(child);
    EXPECT_EQ(manager->invalidComponentCount(), others + 2);
    manager->removeInvalidComponent(child);  // not a container: nothing
    EXPECT_EQ(manager->invalidComponentCount(), others + 2);
    manager->removeInvalidComponent(parent);
    EXPECT_EQ(manager->invalidComponentCount(), others + 1);
}

TEST_F(RedrawTest, PruningDescendantsKeepsTheEntriesUpToThePosition) {
    auto other = make<Leaf>("other", Rectangle(0, 0, 5, 5), log);
    content->add(other);
    using List = std::vector<std::shared_ptr<AComponent>>;
    struct Case {
        const char* what;
        std::size_t index;
        List want;
    };
    const Case cases[] = {
        {"from the first", 0, {child, other}},
        {"the parent kept at its position", 1, {child, parent, other}},
        {"at the last entry nothing", 4, {child, parent, sibling, other, parent}},
        {"past the end nothing", 9, {child, parent, sibling, other, parent}},
    };
    for (const Case& c : cases) {
        List list{child, parent, sibling, other, parent};
        pruneDescendants(parent, list, c.index);
        EXPECT_EQ(list, c.want) << c.what;
    }
    List empty;
    pruneDescendants(parent, empty, 0);
    EXPECT_TRUE(empty.empty());
}

// A container's walk looks its window up once for all its children; a component outside any
// window still paints nothing, whatever a walk marked.
TEST_F(RedrawTest, ChildrenOfAWalkPaintInTheWindowAndNothingPaintsOutsideOne) {
    auto delegate = std::make_shared<PaintLoggingUI>(log);
    const auto plain = [&](const std::string& name, const std::shared_ptr<AComponent>& c, const Rectangle& r) {
        c->setName(name);
        c->setBounds(r);
        c->setUI(delegate);
    };
    auto box = AComponent::create<WalkedBox>();
    auto leaf = AComponent::create<WalkedLeaf>();
    plain("box", box, Rectangle(10, 120, 100, 50));
    plain("leaf", leaf, Rectangle(5, 5, 20, 20));
    box->add(leaf);
    content->add(box);
    log->clear();
    box->redraw();
    manager->paintDirtyRegions();
    EXPECT_NE(std::find(log->begin(), log->end(), "painted box"), log->end());
    EXPECT_NE(std::find(log->begin(), log->end(), "painted leaf"), log->end());

    auto looseBox = AComponent::create<WalkedBox>();
    auto looseLeaf = AComponent::create<WalkedLeaf>();
    plain("loose box", looseBox, Rectangle(0, 0, 100, 50));
    plain("loose leaf", looseLeaf, Rectangle(5, 5, 20, 20));
    looseBox->add(looseLeaf);
    IGlintFactory& factory = CairoGlintFactory::getInstance();
    auto context = factory.createContext(factory.createImageSurface(100, 50));
    log->clear();
    looseBox->draw(context);
    looseBox->paintChildren(context);
    {
        paintWalk::ChildDrawScope mark(*leaf);  // marks another component: the loose one looks itself
        looseLeaf->draw(context);
    }
    EXPECT_TRUE(log->empty()) << log->front();
}

// The mark belongs to the child being drawn, is used up by it, and ends with its scope.
TEST(PaintWalk, TheMarkIsTheDrawnChildsAndIsUsedUpOnce) {
    auto a = AComponent::create<WalkedLeaf>();
    auto b = AComponent::create<WalkedLeaf>();
    EXPECT_FALSE(paintWalk::takeChildMark(*a));
    {
        paintWalk::ChildDrawScope mark(*a);
        EXPECT_FALSE(paintWalk::takeChildMark(*b));
        EXPECT_TRUE(paintWalk::takeChildMark(*a));
        EXPECT_FALSE(paintWalk::takeChildMark(*a));
    }
    { paintWalk::ChildDrawScope mark(*a); }
    EXPECT_FALSE(paintWalk::takeChildMark(*a));
}

// What a delegate finds on the context when it is asked to paint: the paints, and how deep the
// context's saves go then.
class StateRecordingUI : public ui::AComponentUI {
public:
    struct Seen {
        std::string name;
        ColorRGBA stroke, fill;
        int depth = 0;
    };
    std::vector<Seen> seen;
    void paint(std::shared_ptr<IDrawContext> context, std::shared_ptr<AComponent> component) override {
        IDrawContext* inner = context.get();
        while (auto* decorator = dynamic_cast<Graphics*>(inner)) inner = decorator->getWrapped().get();
        const auto* recording = dynamic_cast<tarsel::glint::testing::RecordingDrawContext*>(inner);
        seen.push_back({component->getName(), context->getStrokeColor(), context->getFillColor(),
                        recording ? recording->getSaveDepth() : -1});
        // What a delegate leaves changed is undone before anything else paints.
        context->setStrokeColor(ColorRGBA(1, 1, 1, 1));
        context->translate(Point2D(1000, 1000));
    }
};

// A walk in a window asks each child once for its foreground, which the child then paints with,
// and leaves a child's draw without a save of its own: the walk's own restore undoes whatever the
// child changed, before its sibling paints.
TEST_F(RedrawTest, AWalkedChildPaintsInItsForegroundWithoutASaveOfItsOwn) {
    auto delegate = std::make_shared<StateRecordingUI>();
    auto box = AComponent::create<WalkedBox>();
    box->setName("box");
    box->setBounds(Rectangle(10, 120, 100, 50));
    box->setForeground(ColorRGBA(0, 1, 0, 1));
    const ColorRGBA red(1, 0, 0, 1);
    struct Child {
        const char* name;
        bool ownForeground;
        bool border;
    };
    for (const Child& c : {Child{"own", true, false}, Child{"inherited", false, false}, Child{"own again", true, false},
                           Child{"bordered", true, true}}) {
        auto leaf = AComponent::create<WalkedLeaf>();
        leaf->setName(c.name);
        leaf->setBounds(Rectangle(5, 5, 20, 20));
        if (c.ownForeground) leaf->setForeground(red);
        if (c.border) leaf->setBorder(SolidBorder::create());
        leaf->setUI(delegate);
        box->add(leaf);
    }
    content->add(box);
    // What each child answers when asked for its foreground, in the window.
    const auto foregroundOf = [&](const std::string& name) {
        for (const ComponentRef& ref : box->getComponents())
            if (ref.lock()->getName() == name) return ref.lock()->getForegroundColor();
        return ColorRGBA(0, 0, 0, 0);
    };
    auto recording = std::make_shared<tarsel::glint::testing::RecordingDrawContext>();
    box->paintChildren(recording);
    ASSERT_EQ(delegate->seen.size(), 4u);
    // The last child first.
    const char* names[] = {"bordered", "own again", "inherited", "own"};
    for (std::size_t i = 0; i < 4; ++i) {
        const StateRecordingUI::Seen& seen = delegate->seen[i];
        SCOPED_TRACE(seen.name);
        EXPECT_EQ(seen.name, names[i]);
        const ColorRGBA expected = foregroundOf(seen.name);
        if (seen.name != "inherited") {
            EXPECT_EQ(expected, red);
        }
        EXPECT_EQ(seen.stroke, expected);
        EXPECT_EQ(seen.fill, expected);
        // The walk's scope and its save for the child: nothing of the child's, and no scope of the
        // delegate's unless a border is drawn after it.
        EXPECT_EQ(seen.depth, seen.name == "bordered" ? 3 : 2);
    }
    EXPECT_EQ(recording->getSaveDepth(), 0);
    EXPECT_EQ(recording->getUnbalancedRestores(), 0);
    // Drawn alone, outside a walk, the child keeps a scope of its own around what it paints.
    delegate->seen.clear();
    auto alone = std::make_shared<tarsel::glint::testing::RecordingDrawContext>();
    box->getComponent(1)->draw(alone);  // "inherited"
    ASSERT_EQ(delegate->seen.size(), 1u);
    EXPECT_EQ(delegate->seen[0].fill, foregroundOf("inherited"));
    EXPECT_EQ(delegate->seen[0].depth, 2);
    EXPECT_EQ(alone->getSaveDepth(), 0);
}

// The foreground a walk names belongs to the child it names, is taken once and ends with the
// scope; a mark without one names no colour.
TEST(PaintWalk, TheWalksForegroundIsTheNamedChildsAndIsTakenOnce) {
    auto a = AComponent::create<WalkedLeaf>();
    auto b = AComponent::create<WalkedLeaf>();
    ColorRGBA colour(0, 0, 0, 0);
    {
        paintWalk::ChildDrawScope mark(*a, ColorRGBA(0.25, 0.5, 0.75, 1));
        EXPECT_FALSE(paintWalk::takeWalkForeground(*b, colour));
        EXPECT_TRUE(paintWalk::takeWalkForeground(*a, colour));
        EXPECT_EQ(colour, ColorRGBA(0.25, 0.5, 0.75, 1));
        EXPECT_FALSE(paintWalk::takeWalkForeground(*a, colour));
    }
    { paintWalk::ChildDrawScope mark(*a, ColorRGBA(1, 0, 0, 1)); }
    EXPECT_FALSE(paintWalk::takeWalkForeground(*a, colour));
    {
        paintWalk::ChildDrawScope mark(*a);
        EXPECT_FALSE(paintWalk::takeWalkForeground(*a, colour));
    }
}

TEST_F(RedrawTest, AClosedWindowGetsANewManager) {
    EXPECT_EQ(RedrawManager::currentManager(sibling), manager);
    EXPECT_EQ(RedrawManager::currentManager(AComponent::create<Leaf>()), nullptr);  // in no window
    window->close();
    EXPECT_NE(RedrawManager::currentManager(child), manager);
}

TEST_F(RedrawTest, FourThreadsRequestingRedrawsWhileTheWindowPaints) {
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
    std::vector<std::shared_ptr<Leaf>> leaves;
    for (int t = 0; t < 4; ++t) {
        leaves.push_back(make<Leaf>("leaf" + std::to_string(t), Rectangle(5 + 45 * t, 50, 40, 20), nullptr));
        parent->add(leaves.back());
    }
    std::atomic<int> requests{0};
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            while (!stop.load()) {
                leaves[static_cast<std::size_t>(t)]->redraw(Rectangle(t, 0, 10, 10));
                ++requests;
                std::this_thread::yield();
            }
        });
    }
    const int before = window->repaints;
    int steps = 0;  // 5 ms of fake time each, until the threads made their requests
    const auto step = [&] {
        pump.advance(5ms);
        screen->paintPending();
        ++steps;
        // On two busy cores this thread could take all its steps before the others ran at all.
        std::this_thread::yield();
    };
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (steps < 30 || (requests.load() < 400 && std::chrono::steady_clock::now() < deadline)) step();
    // On a loaded machine the threads may make all their requests within the last step; the
    // deferred repaint they ask for comes 33 ms of fake time later.
    for (int i = 0; i < 10; ++i) step();
    const int repaints = window->repaints - before;  // only the GUI thread (this one) repaints
    stop = true;
    for (auto& t : threads) t.join();
    pump.advance(100ms);
    screen->paintPending();
    EXPECT_GT(requests.load(), 4);
    EXPECT_GE(repaints, 1);
    EXPECT_LE(repaints, steps * 5 / 33 + 1);  // at most one per 33 ms of fake time
}

}  // namespace
