// ctest-label: subsystem-2
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "processing/parameter/ParameterConnection.h"

namespace {

using namespace processing::parameter;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout = 3s) {
    auto until = Clock::now() + timeout;
    while (!done()) {
        if (Clock::now() > until) return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

/// Keeps every value a parameter was set to, from whichever thread, and when it came.
struct Recorder {
    std::mutex lock;
    std::vector<float> values;
    std::vector<Clock::time_point> times;
    std::shared_ptr<int> owner = std::make_shared<int>(0);
    explicit Recorder(Parameter& p) {
        p.addTrackedValueChangedListener(
            [this](void*, const float& v) {
                std::lock_guard<std::mutex> guard(lock);
                values.push_back(v);
                times.push_back(Clock::now());
            },
            std::weak_ptr<int>(owner));
    }
    std::vector<float> get() {
        std::lock_guard<std::mutex> guard(lock);
        return values;
    }
    std::vector<Clock::time_point> getTimes() {
        std::lock_guard<std::mutex> guard(lock);
        return times;
    }
};

struct Glide {
    std::shared_ptr<Parameter> source = Parameter::create(0);
    std::shared_ptr<Parameter> target = Parameter::create(0);
    std::shared_ptr<ParameterConnection> connection = ParameterConnection::create(source, target);
    Glide(float duration, float type) {
        connection->getInertiaDuration()->setValue(duration);
        connection->getInertiaType()->setValue(type);
    }
};

TEST(Inertia, DisplaysOfDurationAndCurve) {
    Glide g(0.25f, 0.0f);
    EXPECT_EQ(g.connection->getInertiaDuration()->getDisplay(), "500 ms");
    EXPECT_EQ(g.connection->getAnimation()->getDuration(), 500);
    struct Case {
        float value;
        const char* name;
        int curve;
    };
    for (const Case& c :
         {Case{0.3f, "quad", 1}, Case{0.5f, "quart", 2}, Case{0.75f, "quint", 3}, Case{1.0f, "quint", 3},
          Case{0.0f, "lin", 0}, Case{-0.5f, "lin", 0}, Case{0.2499f, "lin", 0}}) {
        g.connection->getInertiaType()->setValue(c.value);
        EXPECT_EQ(g.connection->getInertiaType()->getDisplay(), c.name) << c.value;
        EXPECT_EQ(g.connection->getAnimation()->getType(), c.curve) << c.value;
    }
    EXPECT_EQ(inertia::curveName(7), "Undefined");
    g.connection->getInertiaDuration()->setValue(0.0001f);
    EXPECT_EQ(g.connection->getInertiaDuration()->getDisplay(), "0 ms");
}

TEST(Inertia, EachCurveReachesItsTargetAfterTheDuration) {
    // 200 ms glides on the four curves at once. The test waits for each glide's end (the
    // animation reports it stopped only after the end value is in place and the target is free)
    // and asserts what holds however late the timer's steps come: not before the duration,
    // rising steps, none of them ahead of the straight line at the moment it came (every curve
    // is an ease-in), the end value last, and the echo of every step back to the source dropped.
    const float types[] = {0.0f, 0.3f, 0.6f, 0.9f};
    const double begin = 0.0, end = 0.8, duration = 200.0;
    std::vector<std::unique_ptr<Glide>> glides;
    std::vector<std::unique_ptr<Recorder>> steps;
    for (float type : types) {
        glides.push_back(std::make_unique<Glide>(0.1f, type));
        steps.push_back(std::make_unique<Recorder>(*glides.back()->target));
    }
    const auto began = Clock::now();
    for (auto& g : glides) g->source->setValue(0.8f);
    for (auto& g : glides) EXPECT_LT(g->target->getValue(), 0.8f);  // no jump
    for (std::size_t i = 0; i < glides.size(); ++i) {
        SCOPED_TRACE(i);
        auto& g = *glides[i];
        ASSERT_TRUE(waitFor([&] { return !g.connection->getAnimation()->isRunning(); }, 10s));
        EXPECT_EQ(g.target->getValue(), 0.8f);
        EXPECT_EQ(g.connection->getAnimation()->getTarget(), nullptr);  // free again
        EXPECT_FLOAT_EQ(g.source->getValue(), 0.8f);                    // echoes were dropped
        const auto values = steps[i]->get();
        const auto times = steps[i]->getTimes();
        ASSERT_GE(values.size(), 1u);
        EXPECT_FLOAT_EQ(values.back(), 0.8f);
        auto since = [&](Clock::time_point t) { return std::chrono::duration<double, std::milli>(t - began).count(); };
        EXPECT_GE(since(times.back()), duration);
        for (std::size_t k = 0; k < values.size(); ++k) {
            if (k > 0) {
                EXPECT_GE(values[k], values[k - 1]) << k;
            }
            const double at = since(times[k]);
            const double line = begin + (end - begin) * std::min(1.0, at / duration);
            EXPECT_LE(values[k], line + 1e-6) << k << " at " << at << " ms";
        }
    }
}

TEST(Inertia, AZeroMillisecondGlideJumpsAtTheFirstStep) {
    Glide g(0.0001f, 0.0f);
    Recorder steps(*g.target);
    g.source->setValue(0.6f);
    EXPECT_FLOAT_EQ(g.target->getValue(), 0.0f);
    // The glide's end, not the value: the value is stored before its listeners hear of it.
    ASSERT_TRUE(waitFor([&] { return !g.connection->getAnimation()->isRunning(); }));
    EXPECT_EQ(g.target->getValue(), 0.6f);
    EXPECT_EQ(steps.get(), std::vector<float>{0.6f});
}

TEST(Inertia, TheFirstGlideMayGoToZero) {
    Glide g(0.0f, 0.0f);
    g.source->setValue(0.5f);  // without inertia: at once
    ASSERT_FLOAT_EQ(g.target->getValue(), 0.5f);
    g.connection->getInertiaDuration()->setValue(0.03f);  // 60 ms; makes the animation (end 0)
    g.source->setValue(0.0f);
    ASSERT_TRUE(waitFor([&] { return g.target->getValue() == 0.0f; }));
    ASSERT_TRUE(waitFor([&] { return g.connection->getAnimation()->getTarget() == nullptr; }));
    // The animation is free: the other way round glides too.
    g.target->setValue(0.7f);
    ASSERT_TRUE(waitFor([&] { return g.source->getValue() == 0.7f; }));
}

TEST(Inertia, ANewEndDuringAGlideRestartsFromWhereItIs) {
    Glide g(0.1f, 0.0f);
    g.source->setValue(1.0f);
    ASSERT_TRUE(waitFor([&] { return g.target->getValue() > 0.2f; }));
    g.source->setValue(0.1f);
    ASSERT_TRUE(waitFor([&] { return g.target->getValue() == 0.1f; }));
    EXPECT_LT(g.target->getValue(), 1.0f);
}

TEST(Inertia, RemovingTheConnectionLetsTheGlideEndAndThenNothingMoves) {
    auto g = std::make_unique<Glide>(0.1f, 0.0f);
    auto target = g->target;
    auto source = g->source;
    source->setValue(0.9f);
    std::weak_ptr<ParameterConnection::Animation> animation = g->connection->getAnimation();
    ASSERT_FALSE(animation.expired());
    g.reset();  // the connection goes while the glide runs
    ASSERT_TRUE(waitFor([&] { return target->getValue() == 0.9f; }));
    // The timer lets the animation go once it stopped.
    EXPECT_TRUE(waitFor([&] { return animation.expired(); }));
    source->setValue(0.2f);
    std::this_thread::sleep_for(60ms);
    EXPECT_FLOAT_EQ(target->getValue(), 0.9f);
}

TEST(Inertia, ChangesFromOtherThreadsDuringAGlide) {
    // Sides, durations and curves changed from two threads while the timer thread steps.
    Glide g(0.02f, 0.0f);
    std::atomic<bool> stop{false};
    std::thread knob([&] {
        for (int i = 0; !stop.load(); ++i) {
            g.source->setValue(static_cast<float>(i % 10) / 10.0f);
            std::this_thread::sleep_for(1ms);
        }
    });
    std::thread automation([&] {
        for (int i = 0; !stop.load(); ++i) {
            g.connection->getInertiaType()->setValue(static_cast<float>(i % 4) / 4.0f);
            g.connection->getInertiaDuration()->setValue(i % 2 ? 0.02f : 0.01f);
            g.target->setValue(static_cast<float>(i % 7) / 7.0f);
            std::this_thread::sleep_for(1ms);
        }
    });
    std::this_thread::sleep_for(300ms);
    stop.store(true);
    knob.join();
    automation.join();
    // Once the last glide has ended the connection works as before.
    ASSERT_TRUE(waitFor([&] { return g.connection->getAnimation()->getTarget() == nullptr; }));
    g.source->setValue(0.45f);
    EXPECT_TRUE(waitFor([&] { return std::fabs(g.target->getValue() - 0.45f) < 1e-6f; }));
}

}  // namespace
