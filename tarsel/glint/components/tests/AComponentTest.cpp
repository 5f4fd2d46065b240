// ctest-label: subsystem-11
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <sstream>
#include <thread>

#include "tarsel/com/Exception.h"
#include "tarsel/com/TimedLock.h"
#include "tarsel/com/testing/LockTimeouts.h"
#include "tarsel/glint/CairoGlintFactory.h"
#include "tarsel/glint/components/AComponent.h"
#include "tarsel/glint/components/HitStrategy.h"
#include "tarsel/glint/components/IBorder.h"
#include "tarsel/glint/components/ITooltipManager.h"
#include "tarsel/glint/components/ui/AComponentUI.h"
#include "tarsel/glint/testing/RecordingDrawContext.h"

namespace {

using namespace tarsel::glint;
using namespace tarsel::glint::components;
using tarsel::com::ArbitraryPtr;
using tarsel::com::createObject;
using tarsel::com::events::PropertyChanged;
using tarsel::glint::testing::RecordingDrawContext;

// Checks the behaviour of a single component that has no parent and sits in no window: defaults,
// property events, locking, sizes, painting, mouse input, tooltips and its look delegate.
// Components come from AComponent::create, and a PropertyLog attached after the set-up collects
// what the setters announce, so earlier changes do not count. Painting goes to a recording context
// whose calls are compared by order and number. The lock tests shorten the lock timeout and hold
// the lock from a second thread. The tooltip tests swap a provider shared by the whole process and
// must take it back before they end.
class Plain : public AComponent {};

/// Records the property events of a component: name and the boxed (old, new) pair.
struct PropertyLog {
    // In the order sent, so an index into it is the position of the setter call, as long as each
    // call sends one event.
    std::vector<PropertyChanged> events;
    // Declared after the vector and therefore destroyed before it, which ends the subscription
    // while the vector still exists.
    boost::signals2::scoped_connection connection;

    // The listener captures `this`, so a log has to stay where it was made; copying or moving it
    // would leave the listener with the old address.
    explicit PropertyLog(AComponent& c)
        : connection(
              c.propertyEvents().addEventListener([this](void*, const PropertyChanged& e) { events.push_back(e); })) {}

    // Unboxes event i as its (old, new) pair; T has to be the type the setter boxed. An index past
    // the end throws from at() and fails the test.
    template <class T>
    std::pair<T, T> pair(std::size_t i) const {
        std::pair<T, T> out{};
        tarsel::com::getValue(events.at(i).value, out);
        return out;
    }
    // Tells whether event i boxed exactly a pair of T. The dynamic_cast gives null for another
    // type, so a pair of int does not pass for a pair of std::uint32_t.
    template <class T>
    bool holds(std::size_t i) const {
        return dynamic_cast<tarsel::com::ConcreteType<std::pair<T, T>>*>(events.at(i).value.get()) != nullptr;
    }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& e : events) out.push_back(e.name);
        return out;
    }
};

TEST(AComponentTest, NewComponentHasItsDefaults) {
    auto c = AComponent::create<Plain>();
    EXPECT_TRUE(c->isVisible());
    EXPECT_TRUE(c->isEnabled());
    EXPECT_FALSE(c->isOpaque());
    // A component starts invalid and becomes valid through validate; several tests below call that
    // first for this reason.
    EXPECT_FALSE(c->isValid());
    EXPECT_EQ(c->getName(), "");
    EXPECT_EQ(c->getFont(), Font("arial", 11, Font::SLANT_NORMAL, Font::WEIGHT_NORMAL));
    EXPECT_FALSE(c->isFontSet());
    EXPECT_FALSE(c->isForegroundSet());
    EXPECT_FALSE(c->isBackgroundSet());
    EXPECT_EQ(c->getForeground(), nullptr);
    EXPECT_EQ(c->getAlignmentX(), 0.5);
    EXPECT_EQ(c->getAlignmentY(), 0.5);
    EXPECT_TRUE(c->getInheritsPopupMenu());
    EXPECT_TRUE(c->isMouseEventsEnabled());
    EXPECT_FALSE(c->isWheelEventsEnabled());
    // Value 1 is the mouse bit alone, in line with the two checks before it; the wheel bit is 2.
    EXPECT_EQ(c->getEnabledEvents(), 1u);
    EXPECT_EQ(c->getBounds(), Rectangle(0, 0, 0, 0));
    EXPECT_EQ(c->getUI(), nullptr);
    EXPECT_EQ(c->getParent(), nullptr);
    EXPECT_EQ(c->getPtr(), c);
    // A default id stands for no thread, so creation alone does not tie the component to the
    // creating thread.
    EXPECT_EQ(c->getThreadId(), std::thread::id());
    EXPECT_FALSE(c->isContainer());
    // Only bit 23 of the flag word is set.
    for (unsigned bit = 0; bit < 32; ++bit) EXPECT_EQ(c->getFlag(bit), bit == 23) << bit;
}

TEST(AComponentTest, PostConstructorRunsOnceWithTheSelfLinkSet) {
    // A constructor could not do this check, since no shared pointer owns the object while it
    // runs.
    struct Built : AComponent {
        int runs = 0;
        bool selfSet = false;
        void postConstructor() override {
            ++runs;
            // Taken inside the hook, so the self link must be set before the hook runs and not
            // merely by the time create returns.
            selfSet = getPtr().get() == this;
        }
    };
    auto c = AComponent::create<Built>();
    EXPECT_EQ(c->runs, 1);
    EXPECT_TRUE(c->selfSet);
}

TEST(AComponentTest, TextFormNamesTheStateAtTheEnd) {
    auto c = AComponent::create<Plain>();
    c->setName("Panel");
    c->setBounds(0, 0, 100, 50);
    // Name, x, y and size come first, then the state words. A visible, enabled component that is
    // not validated shows only "invalid".
    EXPECT_EQ(c->paramString(), "Panel,0,0,100x50,invalid");
    EXPECT_EQ(c->toString(), "[Panel,0,0,100x50,invalid]");
    // Removes "invalid" from the text, so the next check sees the other two words alone.
    c->validate();
    c->setVisible(false);
    c->setEnabled(false);
    EXPECT_EQ(c->toString(), "[Panel,0,0,100x50,hidden,disabled]");
    // The new size makes the component invalid again, which brings the first word back. Whole
    // numbers are printed without decimals: 2 and not 2.0.
    c->setBounds(0.5, 2, 10.25, 3);
    std::ostringstream out;
    c->print(out);
    // print adds the line end that toString does not have.
    EXPECT_EQ(out.str(), "[Panel,0.5,2,10.25x3,invalid,hidden,disabled]\n");
}

// ---- property events --------------------------------------------------------------------------

TEST(AComponentTest, SettersSendTheirPropertyEventAlwaysOrOnlyOnAChange) {
    // One component serves all the cases in turn, so each starts from the state the earlier ones
    // left. The first call must still be a real change, as with enabled and visibility, which go
    // from true to false.
    auto c = AComponent::create<Plain>();
    // Made once and shared, so the second call of foreground and background passes the very same
    // object.
    auto pattern =
        std::shared_ptr<IPattern>(CairoGlintFactory::getInstance().createSolidPattern(ColorRGBA(1, 0, 0, 1)));
    struct Case {
        const char* name;
        std::function<void()> set;
        int eventsFirstTime;   // the value changes
        int eventsSecondTime;  // the same value again
    };
    // Counts of 1 and 1 mean the setter announces each call; 1 and 0 mean it compares first and
    // stays silent on the same value. setName("n") twice gives two events, setEnabled(false) twice
    // gives one.
    const std::vector<Case> cases = {
        {"name", [&] { c->setName("n"); }, 1, 1},
        {"foreground", [&] { c->setForeground(pattern); }, 1, 1},
        {"background", [&] { c->setBackground(pattern); }, 1, 1},
        {"preferredSize",
         [&] {
             c->setPreferredSize({5, 5});
         },
         1, 1},
        {"maximumSize",
         [&] {
             c->setMaximumSize({50, 50});
         },
         1, 1},
        {"minimumSize",
         [&] {
             c->setMinimumSize({1, 1});
         },
         1, 1},
        {"focusable", [&] { c->setFocusable(false); }, 1, 1},
        {"enabled", [&] { c->setEnabled(false); }, 1, 0},
        {"visibility", [&] { c->setVisible(false); }, 1, 0},
        {"size", [&] { c->setBounds(1, 2, 3, 4); }, 1, 0},
        {"font", [&] { c->setFont(Font("serif", 9, Font::SLANT_ITALIC, Font::WEIGHT_BOLD)); }, 1, 1},
        {"opaque", [&] { c->setOpaque(true); }, 1, 1},
        {"componentPopupMenu", [&] { c->setComponentPopupMenu(nullptr); }, 1, 1},
        {"alignmentX", [&] { c->setAlignmentX(0.25); }, 1, 1},
        {"alignmentY", [&] { c->setAlignmentY(0.75); }, 1, 1},
        {"tooltip", [&] { c->setTooltipText("tip"); }, 1, 1},
        {"icon", [&] { c->setIcon(nullptr); }, 1, 1},
        {"enabled events", [&] { c->enableEvents(2); }, 1, 1},
        {"hit strategy", [&] { c->setHitStrategy(nullptr); }, 1, 1},
        {"border", [&] { c->setBorder(nullptr); }, 1, 1},
        {"client_property", [&] { c->putClientProperty("k", createObject(1)); }, 1, 1},
    };
    for (const Case& k : cases) {
        // A new log for each case starts the count at zero, and the previous one has already
        // disconnected.
        PropertyLog log(*c);
        k.set();
        k.set();
        ASSERT_EQ(static_cast<int>(log.events.size()), k.eventsFirstTime + k.eventsSecondTime) << k.name;
        // The total alone would miss a setter that sends some other property's event, so the name
        // of each event is checked too.
        for (const auto& e : log.events) {
            EXPECT_EQ(e.name, k.name);
        }
    }
}

TEST(AComponentTest, PropertyEventsCarryTheOldAndNewValue) {
    auto c = AComponent::create<Plain>();
    PropertyLog log(*c);
    c->setName("a");
    // The same name again, to show that the repeated event carries the pair ("a", "a").
    c->setName("a");
    c->setBounds(1, 2, 3, 4);
    c->setEnabled(false);
    c->setFont(Font("mono", 8, Font::SLANT_NORMAL, Font::WEIGHT_BOLD));
    // Adds a bit to the mask: 1 with 2 gives 3. The next call takes bit 1 out of 3 and leaves 2.
    c->enableEvents(2);
    c->disableEvents(1);
    // Stops the test when the list differs, because the checks below address the events by
    // position.
    ASSERT_EQ(log.names(), (std::vector<std::string>{"name", "name", "size", "enabled", "font", "enabled events",
                                                     "enabled events"}));
    EXPECT_EQ(log.pair<std::string>(0), std::make_pair(std::string(), std::string("a")));
    EXPECT_EQ(log.pair<std::string>(1), std::make_pair(std::string("a"), std::string("a")));
    EXPECT_EQ(log.pair<Rectangle>(2), std::make_pair(Rectangle(0, 0, 0, 0), Rectangle(1, 2, 3, 4)));
    EXPECT_EQ(log.pair<bool>(3), std::make_pair(true, false));
    EXPECT_EQ(log.pair<Font>(4).second, Font("mono", 8, Font::SLANT_NORMAL, Font::WEIGHT_BOLD));
    // The mask must be boxed as an unsigned 32-bit pair; a listener that asks for another integer
    // type would not find it.
    EXPECT_TRUE(log.holds<std::uint32_t>(5));
    EXPECT_EQ(log.pair<std::uint32_t>(5), std::make_pair(1u, 3u));
    EXPECT_EQ(log.pair<std::uint32_t>(6), std::make_pair(3u, 2u));
    // Mask 2 holds only the wheel bit, so the two switches have traded places compared with a new
    // component.
    EXPECT_FALSE(c->isMouseEventsEnabled());
    EXPECT_TRUE(c->isWheelEventsEnabled());
}

TEST(AComponentTest, AlignmentIsStoredAsAFloatAndAnnouncedAtFullPrecision) {
    auto c = AComponent::create<Plain>();
    PropertyLog log(*c);
    c->setAlignmentX(0.1);
    c->setAlignmentX(0.3);
    ASSERT_TRUE(log.holds<Coordinate>(0));
    // The starting value 0.5 is exact both as float and as double, so rounding plays no part in
    // this check.
    EXPECT_EQ(static_cast<double>(log.pair<Coordinate>(0).first), 0.5);
    // The event carries the argument as passed, before it is narrowed to the stored float.
    EXPECT_EQ(static_cast<double>(log.pair<Coordinate>(0).second), 0.1);
    EXPECT_EQ(static_cast<double>(c->getAlignmentX()), static_cast<double>(0.3f));
    // The later event's old value is the stored float widened, not 0.1.
    EXPECT_EQ(static_cast<double>(log.pair<Coordinate>(1).first), static_cast<double>(0.1f));
    // Shows that the check above means something: 0.1f widened to double is about 0.1000000015,
    // which is not the double 0.1.
    EXPECT_NE(static_cast<double>(log.pair<Coordinate>(1).first), 0.1);
}

TEST(AComponentTest, ClientPropertiesInsertReplaceEraseAndTheSilentNoOp) {
    // Overrides the hook for client properties, to show that it runs along with the events.
    struct Watching : AComponent {
        std::vector<std::string> keys;
        void clientPropertyChanged(const std::string& key, const ArbitraryPtr&, const ArbitraryPtr&) override {
            keys.push_back(key);
        }
    };
    auto c = AComponent::create<Watching>();
    PropertyLog log(*c);
    ArbitraryPtr one = createObject(1);
    ArbitraryPtr two = createObject(2);
    c->putClientProperty("missing", nullptr);  // nothing to erase: no event
    EXPECT_TRUE(log.events.empty());
    // Insert, replace and erase in turn: the pairs go from null to one, from one to two and from
    // two to null.
    c->putClientProperty("k", one);
    c->putClientProperty("k", two);
    EXPECT_EQ(c->getClientProperty("k"), two);
    c->putClientProperty("k", nullptr);
    // After the erase the key answers null, the same as a key that was never put.
    EXPECT_EQ(c->getClientProperty("k"), nullptr);
    ASSERT_EQ(log.events.size(), 3u);
    for (const auto& e : log.events) EXPECT_EQ(e.name, "client_property");
    EXPECT_EQ(log.pair<ArbitraryPtr>(0), std::make_pair(ArbitraryPtr(), one));
    EXPECT_EQ(log.pair<ArbitraryPtr>(1), std::make_pair(one, two));
    EXPECT_EQ(log.pair<ArbitraryPtr>(2), std::make_pair(two, ArbitraryPtr()));
    // Three runs for three real changes: erasing "missing" called the hook as little as it sent an
    // event.
    EXPECT_EQ(c->keys, (std::vector<std::string>{"k", "k", "k"}));
}

TEST(AComponentTest, SetBoundsWithTheCurrentBoundsDoesNothing) {
    auto c = AComponent::create<Plain>();
    c->setBounds(1, 2, 3, 4);
    // Validated first, so that a needless invalidation by the repeated setBounds would show up
    // below.
    c->validate();
    PropertyLog log(*c);
    c->setBounds(1, 2, 3, 4);
    EXPECT_TRUE(log.events.empty());
    EXPECT_TRUE(c->isValid());
    c->setLocation(5, 6);  // a move keeps the component valid
    EXPECT_TRUE(c->isValid());
    // Unlike the move, a new size makes the component invalid, since its layout may no longer fit.
    c->setSize(7, 8);
    EXPECT_FALSE(c->isValid());
    EXPECT_EQ(c->getBounds(), Rectangle(5, 6, 7, 8));
    EXPECT_EQ(c->getLocation(), Point2D(5, 6));
    EXPECT_EQ(static_cast<double>(c->getX()), 5);
    EXPECT_EQ(static_cast<double>(c->getY()), 6);
    // The move and the resize are both announced under the name "size"; a listener must compare
    // the rectangles to tell them apart.
    EXPECT_EQ(log.names(), (std::vector<std::string>{"size", "size"}));
}

TEST(AComponentTest, ANanSizeAlwaysCountsAsAChange) {
    auto c = AComponent::create<Plain>();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    PropertyLog log(*c);
    c->setSize(nan, 1);
    // NaN is not equal to itself, so the check for unchanged bounds never holds here and the same
    // call sends a second event.
    c->setSize(nan, 1);
    EXPECT_EQ(log.events.size(), 2u);
}

TEST(AComponentTest, SettingTheFontMarksItSet) {
    auto c = AComponent::create<Plain>();
    // Font() equals the font a new component has, so the mark records that the setter was called
    // and not that the value differs.
    c->setFont(Font());
    EXPECT_TRUE(c->isFontSet());
    EXPECT_TRUE(c->getFlag(AComponent::FLAG_FONT_SET));
    // The same goes for opaque: false is already the default, yet the call marks it as set.
    c->setOpaque(false);
    EXPECT_FALSE(c->isOpaque());
    EXPECT_TRUE(c->getFlag(AComponent::FLAG_OPAQUE_SET));
}

TEST(AComponentTest, SetFlagTakesTheBitModulo32) {
    auto c = AComponent::create<Plain>();
    // 35 modulo 32 is 3, the opaque bit, so isOpaque sees it as well. Clearing bit 3 then clears
    // what 35 reads.
    c->setFlag(35, true);
    EXPECT_TRUE(c->getFlag(3));
    EXPECT_TRUE(c->isOpaque());
    c->setFlag(3, false);
    EXPECT_FALSE(c->getFlag(35));
}

// ---- lock -------------------------------------------------------------------------------------

class ShortLockTimeout : public ::testing::Test {
protected:
    // The 100 ms lie between the two hold times used below: 400 ms must run into the timeout and
    // 30 ms must not.
    void SetUp() override { tarsel::com::testing::LockTimeouts::shorten(std::chrono::milliseconds(100)); }
    // Runs after a failed assertion too, so later tests get the normal timeouts back.
    void TearDown() override { tarsel::com::testing::LockTimeouts::restore(); }
};

TEST_F(ShortLockTimeout, AHoldPastTheTimeoutMakesSetBoundsThrowAndChangeNothing) {
    auto c = AComponent::create<Plain>();
    c->setBounds(1, 1, 10, 10);
    // Attached after the first setBounds, so an empty log at the end means that the refused call
    // announced nothing.
    PropertyLog log(*c);
    // Tells the main thread that the lock is really taken; without the wait on it, setBounds could
    // get there first and succeed.
    std::atomic<bool> held{false};
    std::thread holder([&] {
        std::lock_guard<AComponent::Mutex> guard(c->getLock());
        held = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
    });
    while (!held) std::this_thread::yield();
    try {
        // Waits 100 ms for a lock that stays taken for about 400 ms, so it gives up while the
        // holder still sleeps.
        c->setBounds(2, 2, 20, 20);
        ADD_FAILURE() << "no deadlock exception";
    } catch (const tarsel::com::DeadLockException& e) {
        EXPECT_STREQ(e.what(), "deadlock exception");
        // The exception names the source file where the lock was asked for, which helps to find
        // the place of a deadlock.
        EXPECT_NE(e.file.find("tarsel/glint/components/AComponent"), std::string::npos);
    }
    // The thread has to be joined before its object goes out of scope, since destroying a joinable
    // std::thread ends the process. The lock is free again for the reads that follow.
    holder.join();
    EXPECT_EQ(c->getBounds(), Rectangle(1, 1, 10, 10));
    EXPECT_TRUE(log.events.empty());
}

TEST_F(ShortLockTimeout, AShorterHoldOnlyDelays) {
    auto c = AComponent::create<Plain>();
    std::atomic<bool> held{false};
    std::thread holder([&] {
        std::lock_guard<AComponent::Mutex> guard(c->getLock());
        held = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    });
    while (!held) std::this_thread::yield();
    // The lock comes free after about 30 ms, well within the 100 ms, so the call waits and then
    // goes through.
    EXPECT_NO_THROW(c->setBounds(2, 2, 20, 20));
    holder.join();
    EXPECT_EQ(c->getBounds(), Rectangle(2, 2, 20, 20));
}

TEST_F(ShortLockTimeout, SetFontMarksTheFontSetEvenWhenTheLockTimesOut) {
    auto c = AComponent::create<Plain>();
    std::atomic<bool> held{false};
    // The holder keeps the lock until told otherwise, so the timeout is reached however slow the
    // machine is.
    std::atomic<bool> done{false};
    std::thread holder([&] {
        std::lock_guard<AComponent::Mutex> guard(c->getLock());
        held = true;
        while (!done) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    });
    while (!held) std::this_thread::yield();
    // An EXPECT and not an ASSERT: the test must go on to set `done`, or the holder would never
    // end.
    EXPECT_THROW(c->setFont(Font("x", 3, Font::SLANT_NORMAL, Font::WEIGHT_NORMAL)), tarsel::com::DeadLockException);
    done = true;
    holder.join();
    // The mark is set although the font was not stored, so after a timeout isFontSet can be true
    // while getFont still gives the old font.
    EXPECT_TRUE(c->isFontSet());
    EXPECT_EQ(c->getFont(), Font());
}

TEST(AComponentTest, SetLocationWhileHoldingTheLockOnTheSameThread) {
    auto c = AComponent::create<Plain>();
    // The setter is called with this guard held, so the mutex must let its own thread lock it
    // again; otherwise the call would wait for itself until the timeout.
    std::lock_guard<AComponent::Mutex> guard(c->getLock());
    c->setLocation(Point2D(3, 4));
    EXPECT_EQ(c->getLocation(), Point2D(3, 4));
}

// ---- geometry and sizes ---------------------------------------------------------------------------

TEST(AComponentTest, HitTestIncludesTheLeftAndTopEdgesOnly) {
    auto c = AComponent::create<Plain>();
    c->setSize(10, 10);
    EXPECT_TRUE(c->contains(0, 0));
    // The area is half open: with a size of 10, the value 9.999 is inside and 10 is already
    // outside. Neighbours that share an edge thus never both claim a point.
    EXPECT_TRUE(c->contains(9.999, 9.999));
    EXPECT_FALSE(c->contains(10, 5));
    EXPECT_FALSE(c->contains(-0.1, 5));
    EXPECT_EQ(c->getComponentAt(1, 1), c);
    // getComponentAt follows the same hit test and answers null for a miss, not the nearest
    // component.
    EXPECT_EQ(c->getComponentAt(11, 1), nullptr);
}

TEST(AComponentTest, AHitStrategyDecidesAlone) {
    // Says yes to each point and remembers who asked, so the test can see that the component
    // passes itself along.
    struct Everywhere : HitStrategy {
        std::shared_ptr<AComponent> asked;
        bool contains(std::shared_ptr<AComponent> component, const Point2D&) override {
            asked = component;
            return true;
        }
    };
    struct Nowhere : ui::AComponentUI {
        bool contains(std::shared_ptr<AComponent>, const Point2D&) override { return false; }
    };
    auto c = AComponent::create<Plain>();
    // With this size (1, 1) lies inside the plain bounds, so the false below can come only from
    // the delegate.
    c->setSize(10, 10);
    c->setUserUI(std::make_shared<Nowhere>());
    EXPECT_FALSE(c->contains(1, 1));  // the delegate answers without a strategy
    auto strategy = std::make_shared<Everywhere>();
    c->setHitStrategy(strategy);
    // This point is outside the bounds and the delegate still says no, so the strategy overrides
    // both.
    EXPECT_TRUE(c->contains(500, -3));
    EXPECT_EQ(strategy->asked, c);
    strategy->asked.reset();  // the component holds the strategy: no cycle left behind
}

TEST(AComponentTest, SizesFollowTheBoundsUntilSet) {
    auto c = AComponent::create<Plain>();
    EXPECT_EQ(c->getPreferredSize(), Dimension(0, 0));  // the first cache is 0 x 0
    // The maximum does not come from the bounds: it stays 9999 by 9999 until it is set.
    EXPECT_EQ(c->getMaximumSize(), Dimension(9999, 9999));
    c->setBounds(0, 0, 40, 20);
    // Still invalid, so the size is worked out again from the new bounds and the cached 0 x 0 does
    // not stick.
    EXPECT_EQ(c->getPreferredSize(), Dimension(40, 20));
    EXPECT_EQ(c->getMinimumSize(), Dimension(40, 20));
    EXPECT_EQ(c->getMaximumSize(), Dimension(9999, 9999));
    // While valid, the size cached before validation stays.
    c->validate();
    // The bounds are the current ones, so this changes nothing and the component stays valid.
    c->setBounds(0, 0, 40, 20);
    EXPECT_EQ(c->getPreferredSize(), Dimension(40, 20));
    c->setPreferredSize({5, 5});
    EXPECT_TRUE(c->isPreferredSizeSet());
    c->setSize(70, 70);  // invalid again
    // A size that was set wins over the bounds, even though the resize to 70 by 70 made the
    // component invalid.
    EXPECT_EQ(c->getPreferredSize(), Dimension(5, 5));
    c->setMaximumSize({80, 90});
    EXPECT_EQ(c->getMaximumSize(), Dimension(80, 90));
}

TEST(AComponentTest, ADelegateSizeWinsUnlessUnset) {
    // Answers only the preferred size and the baseline; for the rest the base delegate's answers
    // apply.
    struct Sized : ui::AComponentUI {
        Dimension getPreferredSize(std::shared_ptr<AComponent>) override { return {12, 34}; }
        int getBaseline(std::shared_ptr<AComponent>, Coordinate, Coordinate h) override {
            return static_cast<int>(h) / 2;
        }
    };
    auto c = AComponent::create<Plain>();
    c->setBounds(0, 0, 40, 20);
    c->setUserUI(std::make_shared<Sized>());
    EXPECT_EQ(c->getPreferredSize(), Dimension(12, 34));
    // The delegate gives no minimum, so the component falls back to its bounds of 40 by 20.
    EXPECT_EQ(c->getMinimumSize(), Dimension(40, 20));
    // The height reaches the delegate unchanged: 10 / 2 = 5.
    EXPECT_EQ(static_cast<double>(c->getBaseline(0, 10)), 5);
}

TEST(AComponentTest, BaselineRefusesNegativeSizes) {
    auto c = AComponent::create<Plain>();
    // Zero is still allowed; the -1 means that there is no baseline.
    EXPECT_EQ(static_cast<double>(c->getBaseline(0, 0)), -1);
    try {
        c->getBaseline(-1, 10);
        ADD_FAILURE() << "no exception";
    } catch (const tarsel::com::exceptions::IllegalArgumentException& e) {
        EXPECT_STREQ(e.what(), "Width and height must be >= 0");
    }
    // One negative side is enough, and -0.5 shows that the value is checked before any cut to a
    // whole number.
    EXPECT_THROW(c->getBaseline(1, -0.5), tarsel::com::exceptions::IllegalArgumentException);
}

TEST(AComponentTest, InsetsComeFromTheBorder) {
    struct Fat : IBorder {
        // The two points are corners, not a position and a size: (1, 2) and (3, 4) make a
        // rectangle at 1, 2 with width 3 - 1 = 2 and height 4 - 2 = 2.
        Rectangle getBorderInsets(std::shared_ptr<AComponent>) override { return {Point2D(1, 2), Point2D(3, 4)}; }
        bool isBorderOpaque() override { return true; }
        void paintBorder(std::shared_ptr<AComponent>, std::shared_ptr<IDrawContext>, const Rectangle&) override {}
    };
    auto c = AComponent::create<Plain>();
    // Without a border the insets are all zero, so callers need no special case.
    EXPECT_EQ(c->getInsets(), Rectangle(0, 0, 0, 0));
    c->setBorder(std::make_shared<Fat>());
    EXPECT_EQ(c->getInsets(), Rectangle(1, 2, 2, 2));
}

TEST(AComponentTest, AHiddenComponentConvertsEveryPointToTheNullPoint) {
    auto c = AComponent::create<Plain>();
    c->setBounds(10, 20, 5, 5);
    // With no parent, the component's own position is its place on the screen: (1, 1) plus (10,
    // 20) gives (11, 21).
    EXPECT_EQ(c->pointToScreen(Point2D(1, 1)), Point2D(11, 21));
    EXPECT_EQ(c->pointFromScreen(Point2D(11, 21)), Point2D(1, 1));
    c->setVisible(false);
    // The point that stands for "no answer"; callers must test for it before they calculate with
    // the result.
    const Point2D none(UNSET_VALUE, UNSET_VALUE);
    EXPECT_EQ(c->pointToScreen(Point2D(1, 1)), none);
    EXPECT_EQ(c->pointFromScreen(Point2D(1, 1)), none);
}

TEST(AComponentTest, WithoutAParentTheVisibleRectIsTheWholeComponent) {
    auto c = AComponent::create<Plain>();
    c->setBounds(7, 8, 30, 40);
    // The rectangle is in the component's own coordinates, so it starts at 0, 0 and not at 7, 8.
    EXPECT_EQ(c->getVisibleRect(), Rectangle(0, 0, 30, 40));
}

TEST(AComponentTest, RevalidateWithoutParentDoesNothing) {
    auto c = AComponent::create<Plain>();
    c->validate();
    // With no parent to lay it out again, revalidate leaves the component valid, whereas
    // invalidate below clears the state directly.
    c->revalidate();
    EXPECT_TRUE(c->isValid());
    c->invalidate();
    EXPECT_FALSE(c->isValid());
}

// ---- painting ---------------------------------------------------------------------------------

/// A delegate and a border that write into the recording context.
struct MarkingUI : ui::AComponentUI {
    void paint(std::shared_ptr<IDrawContext> context, std::shared_ptr<AComponent>) override {
        context->setStrokeWidth(7);  // must not leak to the border
        context->rect(Rectangle(0, 0, 1, 1));
        context->fill();
    }
};

struct MarkingBorder : IBorder {
    // No stroke width is negative, so a border that was never painted cannot pass for one that saw
    // a real width.
    double widthSeen = -1;
    bool tileBitSeen = false;
    Rectangle getBorderInsets(std::shared_ptr<AComponent>) override { return {}; }
    bool isBorderOpaque() override { return false; }
    void paintBorder(std::shared_ptr<AComponent> c, std::shared_ptr<IDrawContext> context,
                     const Rectangle& r) override {
        // Read before the border draws, to catch a width left over from the delegate.
        widthSeen = context->getStrokeWidth();
        tileBitSeen = c->getFlag(AComponent::FLAG_PAINTING_TILE);
        context->rect(r);
        context->stroke();
    }
};

TEST(AComponentTest, PaintToOffscreenPaintsOnlyBeforeTheFarCorner) {
    auto c = AComponent::create<Plain>();
    c->setBounds(0, 0, 40, 40);
    // Opaque and with a background, so that the delegate's update has a fill to record before it
    // paints.
    c->setOpaque(true);
    c->setBackground(ColorRGBA(0, 0, 1, 1));
    c->setUserUI(std::make_shared<MarkingUI>());
    auto border = std::make_shared<MarkingBorder>();
    c->setBorder(border);
    auto context = std::make_shared<RecordingDrawContext>();

    // The area ends at 10 + 20 = 30 on both axes, and a far corner at exactly (30, 30) already
    // stops the painting.
    c->paintToOffscreen(context, Rectangle(10, 10, 20, 20), Point2D(30, 30));
    EXPECT_TRUE(context->getCalls().empty());
    // The bit must be clear on the path that paints nothing too.
    EXPECT_FALSE(c->getFlag(AComponent::FLAG_PAINTING_OFFSCREEN));

    // One step further on x alone is enough for the component to paint.
    c->paintToOffscreen(context, Rectangle(10, 10, 20, 20), Point2D(31, 30));
    const auto& calls = context->getCalls();
    // The delegate's update inside a saved state: background fill, then paint.
    const int saved = context->indexOf("save()");
    const int background = context->indexOf("setFillPattern(ColorRGBA(0, 0, 1, 1))");
    const int restored = context->indexOf("restore()");
    // The search starts at the restore, so an equal rectangle recorded earlier, during the
    // background fill, cannot be taken for the border's.
    const int frame = context->indexOf("rect(Rectangle(Point2D(0, 0), Point2D(40, 40)))", restored);
    // Anchors the comparisons that follow: each call must come later than one already found, so a
    // call that is missing, with a negative index, fails as well.
    ASSERT_GE(saved, 0);
    EXPECT_LT(saved, background);
    EXPECT_LT(background, context->indexOf("setStrokeWidth(7)"));
    EXPECT_LT(context->indexOf("setStrokeWidth(7)"), restored);
    EXPECT_LT(restored, frame);
    EXPECT_EQ(calls.back(), "stroke()");
    EXPECT_EQ(border->widthSeen, 2.0);  // the delegate's width was restored
    // The border sees the tile bit while it paints, and the check after it shows the bit gone
    // again.
    EXPECT_TRUE(border->tileBitSeen);
    EXPECT_FALSE(c->getFlag(AComponent::FLAG_PAINTING_TILE));
    EXPECT_FALSE(c->getFlag(AComponent::FLAG_PAINTING_OFFSCREEN));
    // Each save has its restore, so the caller gets the context back at the depth it passed in.
    EXPECT_EQ(context->getSaveDepth(), 0);
    EXPECT_EQ(context->getPaintCount(), 3);  // background, delegate, border
}

TEST(AComponentTest, OutsideAnyWindowDrawPaintsNothingAndRedrawIsDropped) {
    auto c = AComponent::create<Plain>();
    c->setBounds(0, 0, 40, 40);
    c->setUserUI(std::make_shared<MarkingUI>());
    c->setBorder(std::make_shared<MarkingBorder>());
    auto context = std::make_shared<RecordingDrawContext>();
    c->draw(context);
    // Counts paints and not calls: draw may save and restore here, as long as nothing is filled or
    // stroked and the depth returns to 0.
    EXPECT_EQ(context->getPaintCount(), 0);
    EXPECT_EQ(context->getSaveDepth(), 0);
    // A component without a window can be changed freely: its redraw request has nowhere to go and
    // is dropped without an exception.
    EXPECT_NO_THROW(c->redraw());
    EXPECT_EQ(c->getDrawContext(), nullptr);
}

TEST(AComponentTest, AComponentOfNoAreaDrawsNothingAtAll) {
    auto c = AComponent::create<Plain>();
    // One side of zero is enough to have no area, whatever the other side is.
    c->setBounds(0, 0, 0, 10);
    c->setBorder(std::make_shared<MarkingBorder>());
    auto context = std::make_shared<RecordingDrawContext>();
    c->draw(context);
    // Stricter than the test before: not even a save is recorded, and the border is skipped along
    // with the rest.
    EXPECT_TRUE(context->getCalls().empty());
}

TEST(AComponentTest, TheComponentContextTakesTheForegroundAndFont) {
    auto c = AComponent::create<Plain>();
    c->setFont(Font("serif", 20, Font::SLANT_NORMAL, Font::WEIGHT_NORMAL));
    auto context = std::make_shared<RecordingDrawContext>();
    EXPECT_EQ(c->getComponentContext(nullptr), nullptr);
    // The same context comes back, prepared in place, so its state changes for the caller as well.
    EXPECT_EQ(c->getComponentContext(context), context);
    const std::string unset = RecordingDrawContext::text(UNSET_COLOR);
    // Without a foreground, both stroke and fill get the unset colour, and the order of the three
    // calls is part of the check.
    EXPECT_EQ(context->getCalls(),
              (std::vector<std::string>{"setStrokeColor(" + unset + ")", "setFillColor(" + unset + ")",
                                        "setFont(serif, 20, 0, 0)"}));
    c->setForeground(ColorRGBA(0, 1, 0, 1));
    EXPECT_EQ(c->getForegroundColor(), ColorRGBA(0, 1, 0, 1));
    // Setting the foreground does not touch the background, which still answers the unset colour
    // and not a default one.
    EXPECT_EQ(c->getBackgroundColor(), UNSET_COLOR);
}

TEST(AComponentTest, SetForegroundRedrawsOnlyForANewObject) {
    // Outside a window the redraw goes nowhere; what is visible is the event and the stored object.
    auto c = AComponent::create<Plain>();
    auto pattern =
        std::shared_ptr<IPattern>(CairoGlintFactory::getInstance().createSolidPattern(ColorRGBA(1, 0, 0, 1)));
    PropertyLog log(*c);
    c->setForeground(pattern);
    c->setForeground(pattern);
    // The second event has the same object as old and new value, which is how a listener can tell
    // that nothing changed.
    EXPECT_EQ(log.pair<std::shared_ptr<IPattern>>(1), std::make_pair(pattern, pattern));
}

// ---- mouse ------------------------------------------------------------------------------------

TEST(AComponentTest, MouseFilterDeliversByTheMask) {
    auto c = AComponent::create<Plain>();
    std::vector<int> delivered;
    auto connection = c->mouseEvents().addEventListener([&](void* sender, const events::MouseEvent& e) {
        // Listeners get the component as an untyped pointer, so the comparison needs the same
        // cast.
        EXPECT_EQ(sender, static_cast<void*>(c.get()));
        delivered.push_back(e.getType());
    });
    events::MouseEvent click(c, Point2D(1, 1), 1, events::MouseEvent::GLINT_MOUSE_CLICKED);
    c->processMouseEvent(click);
    // The event carries its own delivered mark, which tells the sender whether the mask let it
    // through.
    EXPECT_TRUE(click.isDelivered());
    events::MouseEvent wheel(c, Point2D(1, 1), 0, events::MouseEvent::GLINT_MOUSE_WHEEL);
    c->processMouseEvent(wheel);  // no parent: dropped
    EXPECT_FALSE(wheel.isDelivered());
    // Adds the wheel bit, and the very same wheel event that was dropped before now arrives.
    c->setWheelEventsEnabled(true);
    c->processMouseEvent(wheel);
    // Taking the wheel bit out must leave the mouse bit alone; the click after it proves that.
    c->setWheelEventsEnabled(false);
    c->processMouseEvent(click);
    c->setMouseEventsEnabled(false);
    events::MouseEvent press(c, Point2D(1, 1), 1, events::MouseEvent::GLINT_MOUSE_PRESSED);
    c->processMouseEvent(press);
    EXPECT_FALSE(press.isDelivered());
    // Click, wheel, click: the first wheel and the press left no entry because the mask held them
    // back.
    EXPECT_EQ(delivered, (std::vector<int>{1, 128, 1}));
}

TEST(AComponentTest, AMouseEventWithASourceConvertsToTheScreen) {
    auto c = AComponent::create<Plain>();
    c->setName("Button");
    c->setBounds(10, 20, 50, 50);
    events::MouseEvent press(c, Point2D(3.5, 4), 1, events::MouseEvent::GLINT_MOUSE_PRESSED);
    // The point is shifted by the component's position: 3.5 + 10 = 13.5 and 4 + 20 = 24.
    EXPECT_EQ(press.getLocationOnRoot(), Point2D(13.5, 24));
    // The text shows the point within the component, not the one on the screen.
    EXPECT_EQ(press.toString(), "MouseEvent(Button, Point2D(3.5, 4), GLINT_MOUSE_PRESSED, 1, 0)");
    c->setVisible(false);
    events::MouseEvent hidden(c, Point2D(3.5, 4), 1, events::MouseEvent::GLINT_MOUSE_PRESSED);
    // A hidden source has no place on the screen, so the event answers the unset point.
    EXPECT_EQ(hidden.getLocationOnRoot(), Point2D(UNSET_VALUE, UNSET_VALUE));
    std::weak_ptr<AComponent> weak = c;
    c.reset();
    EXPECT_FALSE(weak.expired());  // the events keep their source alive
}

TEST(AComponentTest, OwnPopupMenuWithoutInheritance) {
    auto c = AComponent::create<Plain>();
    // Inheritance is on, but there is no parent to ask, so the answer is null.
    EXPECT_EQ(c->getComponentPopupMenu(), nullptr);
    c->setInheritsPopupMenu(false);
    EXPECT_FALSE(c->getFlag(AComponent::FLAG_INHERITS_POPUP_MENU));
    EXPECT_EQ(c->getComponentPopupMenu(), nullptr);
}

// ---- tooltips ---------------------------------------------------------------------------------

struct RecordingTooltipManager : ITooltipManager {
    // Raw pointers, used only for comparison: recording a component does not keep it alive.
    std::vector<std::pair<std::string, AComponent*>> calls;
    int getDismissDelay() override { return 0; }
    int getInitialDelay() override { return 0; }
    int getReshowDelay() override { return 0; }
    bool isEnabled() override { return true; }
    void registerComponent(std::shared_ptr<AComponent> c) override { calls.emplace_back("register", c.get()); }
    void setDismissDelay(int) override {}
    void setEnabled(bool) override {}
    void setInitialDelay(int) override {}
    void setReshowDelay(int) override {}
    void unregisterComponent(std::shared_ptr<AComponent> c) override { calls.emplace_back("unregister", c.get()); }
};

TEST(TooltipHookTest, TheCurrentManagerGetsRegistrationsAndUnregistrations) {
    RecordingTooltipManager recorder;
    // The provider is shared by the whole process and refers to a local variable, so it has to be
    // removed before this test returns.
    setTooltipManagerProvider([&]() -> ITooltipManager& { return recorder; });
    EXPECT_TRUE(static_cast<bool>(getTooltipManagerProvider()));
    EXPECT_EQ(&getTooltipManager(), &recorder);
    auto c = AComponent::create<Plain>();
    PropertyLog log(*c);
    c->setTooltipText("");  // never had one: still sent and unregistered
    c->setTooltipText("hello");
    c->setTooltipText("");
    // Text registers the component and empty text unregisters it. The manager is not asked whether
    // it knew the component, so the first entry is an unregister.
    EXPECT_EQ(recorder.calls, (std::vector<std::pair<std::string, AComponent*>>{
                                  {"unregister", c.get()}, {"register", c.get()}, {"unregister", c.get()}}));
    EXPECT_EQ(log.names(), (std::vector<std::string>{"tooltip", "tooltip", "tooltip"}));
    EXPECT_EQ(log.pair<std::string>(1), std::make_pair(std::string(), std::string("hello")));
    // An empty provider takes the hook away; left in place, it would hand later tests a reference
    // to a manager that no longer exists.
    setTooltipManagerProvider({});
    EXPECT_FALSE(static_cast<bool>(getTooltipManagerProvider()));
}

TEST(TooltipHookTest, WithoutProviderTheDefaultManagerAnswersAlwaysTheSame) {
    // Clears the shared provider first, so the result does not depend on which test ran before.
    setTooltipManagerProvider({});
    ITooltipManager& first = getTooltipManager();
    EXPECT_EQ(&first, &getTooltipManager());
    RecordingTooltipManager a;
    RecordingTooltipManager b;
    setTooltipManagerProvider([&]() -> ITooltipManager& { return a; });
    // Replaces the provider before it; they do not stack, so the clearing below leads to the
    // default manager and not back to the first one.
    setTooltipManagerProvider([&]() -> ITooltipManager& { return b; });
    EXPECT_EQ(&getTooltipManager(), &b);
    setTooltipManagerProvider({});
    // The default manager outlives the swaps and is the same object as before, so references to it
    // stay good.
    EXPECT_EQ(&getTooltipManager(), &first);
}

// ---- look and feel and hierarchy ------------------------------------------------------------------

TEST(AComponentTest, HierarchyEventsOnlyForKnownIds) {
    auto c = AComponent::create<Plain>();
    std::vector<events::HierarchyEvent> seen;
    auto connection =
        c->hierarchyEvents().addEventListener([&](void*, const events::HierarchyEvent& e) { seen.push_back(e); });
    // An unknown id is refused: the answer is false and the listener hears nothing, so `seen`
    // stays empty.
    EXPECT_FALSE(c->fireHierarchyEvent(2, c, nullptr, 5));
    // Id 1 is sent, but the flags passed along are dropped: 5 goes in and the listener sees 0.
    EXPECT_TRUE(c->fireHierarchyEvent(1, c, nullptr, 5));
    // For id 16 the flags are kept, so 128 arrives as 128, and the returned 1 matches the one
    // event sent.
    EXPECT_EQ(c->createHierarchyEvents(16, c, nullptr, 128), 1);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].changeFlags, 0);
    EXPECT_EQ(seen[1].changeFlags, 128);
    EXPECT_EQ(seen[1].source, c);
    // Hiding sends a hierarchy event by itself, with id 16 and flag 256, without any call from the
    // test.
    c->setVisible(false);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[2].id, 16);
    EXPECT_EQ(seen[2].changeFlags, 256);
    EXPECT_EQ(seen[2].changed, c);
}

TEST(AComponentTest, DestroyingAComponentSendsNothing) {
    // Declared outside the inner block because the listeners refer to it, and it must still exist
    // while the component is destroyed.
    int events = 0;
    {
        // The block holds the only strong reference, so its end destroys the component with both
        // listeners still attached.
        auto c = AComponent::create<Plain>();
        c->propertyEvents().addEventListener([&](void*, const PropertyChanged&) { ++events; });
        c->hierarchyEvents().addEventListener([&](void*, const events::HierarchyEvent&) { ++events; });
    }
    EXPECT_EQ(events, 0);
}

TEST(AComponentTest, AUserDelegateIsKeptUntilClearUI) {
    // Counts the installs, to show that the delegate is set up once when it is given to the
    // component.
    struct Counting : ui::AComponentUI {
        int installs = 0;
        void installUI(std::shared_ptr<AComponent>) override { ++installs; }
    };
    auto c = AComponent::create<Plain>();
    PropertyLog log(*c);
    auto mine = std::make_shared<Counting>();
    c->setUserUI(nullptr);  // ignored
    EXPECT_TRUE(log.events.empty());
    c->setUserUI(mine);
    EXPECT_EQ(mine->installs, 1);
    EXPECT_EQ(c->getUI(), mine);
    // Takes the user's delegate out and puts no other in its place, so getUI answers null
    // afterwards.
    c->clearUI();
    EXPECT_EQ(c->getUI(), nullptr);
    ASSERT_EQ(log.names(), (std::vector<std::string>{"ui", "ui"}));
    // The event still hands listeners the old delegate, so they can let go of what they tied to
    // it.
    EXPECT_EQ(log.pair<std::shared_ptr<ui::AComponentUI>>(1).first, mine);
    EXPECT_EQ(log.pair<std::shared_ptr<ui::AComponentUI>>(1).second, nullptr);
}

}  // namespace
