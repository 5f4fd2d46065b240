// ctest-label: subsystem-12
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "tarsel/com/AsyncTimer.h"
#include "tarsel/glint/components/Animation.h"
#include "tarsel/glint/components/defaultTweens/DynamicTween.h"

namespace {

using namespace tarsel::glint::components;
using namespace std::chrono_literals;

TEST(DynamicTween, HalfWayOnEachCurve) {
    struct Case {
        std::int32_t type;
        double value;  // at 175 of 350 ms, begin 10, change 100
    };
    defaultTweens::DynamicTween<double> tween;
    for (const Case& c : {Case{0, 60.0}, Case{1, 35.0}, Case{2, 16.25}, Case{3, 13.125}, Case{4, 0.0}, Case{-1, 0.0}}) {
        tween.setType(c.type);
        EXPECT_DOUBLE_EQ(tween.tween(10.0, 350, 100.0, 175), c.value) << c.type;
        if (c.type >= 0 && c.type < 4) {
            EXPECT_DOUBLE_EQ(tween.tween(10.0, 350, 100.0, 0), 10.0);
            EXPECT_DOUBLE_EQ(tween.tween(10.0, 350, 100.0, 350), 110.0);
        }
    }
    defaultTweens::DynamicTween<float> single;
    single.setType(1);
    EXPECT_FLOAT_EQ(single.tween(0.0f, 350, 100.0f, 175), 25.0f);
}

TEST(DynamicTween, ParsedByWholeCaseSensitiveNames) {
    defaultTweens::DynamicTween<double> tween;
    parseTweenType(tween, "quart");
    EXPECT_EQ(tween.getType(), 2);
    for (const char* other : {"Quad", "linear", "", "quint "}) {
        parseTweenType(tween, other);
        EXPECT_EQ(tween.getType(), 2) << other;
    }
    parseTweenType(tween, "quint");
    EXPECT_EQ(tween.getType(), 3);
    parseTweenType(tween, "lin");
    EXPECT_EQ(tween.getType(), 0);
}

/// Records what the animation hands it; an updater without a target to release.
template <class T>
class RecordingUpdater {
public:
    void update(const T& value) {
        std::lock_guard<std::mutex> guard(lock);
        values.push_back(value);
    }
    std::vector<T> get() {
        std::lock_guard<std::mutex> guard(lock);
        return values;
    }

private:
    std::mutex lock;
    std::vector<T> values;
};

using TestAnimation = Animation<double, defaultTweens::DynamicTween, RecordingUpdater, tarsel::com::AsyncTimer>;

/// Records each value with whether the animation reported itself running as the value came.
template <class T>
class RunningProbe {
public:
    static inline std::function<bool()> running;
    void update(const T& value) {
        std::lock_guard<std::mutex> guard(lock);
        seen.emplace_back(value, running && running());
    }
    std::vector<std::pair<T, bool>> get() {
        std::lock_guard<std::mutex> guard(lock);
        return seen;
    }

private:
    std::mutex lock;
    std::vector<std::pair<T, bool>> seen;
};

using ProbedAnimation = Animation<double, defaultTweens::DynamicTween, RunningProbe, tarsel::com::AsyncTimer>;

bool waitFor(const std::function<bool()>& done) {
    auto until = std::chrono::steady_clock::now() + 3s;
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

TEST(Animation, RunsToItsEndAndStops) {
    // The glide is measured once the timer ticks: a second start restarts the clock, not a
    // second timer, so a late first tick (a slow machine, a sanitizer) does not eat the glide.
    auto a = TestAnimation::create(0.0, 100.0, 300, 10);
    EXPECT_EQ(a->getInterval(), 10);
    EXPECT_DOUBLE_EQ(a->getChange(), 100.0);
    a->start();
    ASSERT_TRUE(waitFor([&] { return !a->get().empty(); }));
    a->start();
    EXPECT_TRUE(a->isRunning());
    ASSERT_TRUE(waitFor([&] { return !a->isRunning(); }));
    // The restarted glide begins where the values fall back (a tick of the first run may still
    // come in after the restart).
    const auto all = a->get();
    std::size_t from = 0;
    for (std::size_t k = 1; k < all.size(); ++k)
        if (all[k] < all[k - 1]) from = k;
    const std::vector<double> values(all.begin() + static_cast<std::ptrdiff_t>(from), all.end());
    ASSERT_GE(values.size(), 3u);
    // The glide is measured in whole milliseconds, and a late timer catches up with ticks that
    // come within one millisecond: those repeat a value, never go back.
    for (std::size_t k = 1; k < values.size(); ++k) EXPECT_GE(values[k], values[k - 1]);
    EXPECT_LT(values.front(), values.back());
    EXPECT_DOUBLE_EQ(values.back(), 100.0);
    EXPECT_DOUBLE_EQ(a->getCurrent(), 100.0);
    std::this_thread::sleep_for(30ms);
    EXPECT_EQ(a->get().size(), all.size());  // no tick after the end
}

TEST(Animation, StopJumpsToTheEnd) {
    auto a = TestAnimation::create(0.0, 50.0, 10'000, 10);
    a->start();
    ASSERT_TRUE(waitFor([&] { return !a->get().empty(); }));
    a->stop();
    EXPECT_FALSE(a->isRunning());
    EXPECT_DOUBLE_EQ(a->get().back(), 50.0);
    const auto count = a->get().size();
    std::this_thread::sleep_for(40ms);
    EXPECT_EQ(a->get().size(), count);
}

TEST(Animation, AZeroDurationEndsAtTheFirstTick) {
    auto a = TestAnimation::create(5.0, 7.0, 0, 10);
    a->start();
    ASSERT_TRUE(waitFor([&] { return !a->isRunning(); }));
    ASSERT_EQ(a->get().size(), 1u);
    EXPECT_DOUBLE_EQ(a->get().front(), 7.0);
}

TEST(Animation, TheEndValueComesBeforeTheAnimationReportsItStopped) {
    // A listener that asks on the last value must see a glide that ended, not one that was cut;
    // and whoever sees it stopped finds the end value delivered. Both for the end of the
    // duration and for a stop.
    for (const bool stopped : {false, true}) {
        SCOPED_TRACE(stopped);
        auto a = ProbedAnimation::create(5.0, 7.0, stopped ? 10'000 : 0, 10);
        RunningProbe<double>::running = [raw = a.get()] { return raw->isRunning(); };
        a->start();
        if (stopped) {
            ASSERT_TRUE(waitFor([&] { return !a->get().empty(); }));
            a->stop();
        }
        ASSERT_TRUE(waitFor([&] { return !a->isRunning(); }));
        const auto seen = a->get();
        ASSERT_FALSE(seen.empty());
        EXPECT_DOUBLE_EQ(seen.back().first, 7.0);
        EXPECT_TRUE(seen.back().second);
        RunningProbe<double>::running = nullptr;
    }
}

}  // namespace
