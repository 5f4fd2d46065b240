// ctest-label: subsystem-2
// The changed parameters of a plug-in: each index taken once with its latest value however often
// it changed, changes left over when the taker has no room stay for the next take, and several
// threads marking while others take lose no change and deliver none twice.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <utility>
#include <vector>

#include "processing/parameter/ChangedParameters.h"

namespace {

using processing::parameter::ChangedParameters;
using Taken = std::vector<std::pair<std::size_t, float>>;

Taken takeAll(ChangedParameters& changed, std::size_t limit = 1'000'000) {
    Taken taken;
    changed.take([&](std::size_t index, float value) {
        if (taken.size() == limit) return false;
        taken.emplace_back(index, value);
        return true;
    });
    return taken;
}

TEST(ChangedParameters, EachIndexOnceWithItsLatestValueLowestFirst) {
    ChangedParameters changed;
    EXPECT_FALSE(changed.mark(0, 1.0f));  // no room yet
    changed.reserve(130);
    EXPECT_EQ(changed.room(), 130u);
    EXPECT_FALSE(changed.any());
    EXPECT_TRUE(changed.mark(129, 0.1f));
    EXPECT_TRUE(changed.mark(3, 0.2f));
    EXPECT_TRUE(changed.mark(64, 0.3f));
    EXPECT_TRUE(changed.mark(3, 0.4f));  // the same index again: its newest value
    EXPECT_FALSE(changed.mark(130, 0.5f));
    EXPECT_TRUE(changed.any());
    EXPECT_EQ(takeAll(changed), (Taken{{3, 0.4f}, {64, 0.3f}, {129, 0.1f}}));
    EXPECT_FALSE(changed.any());
    EXPECT_TRUE(takeAll(changed).empty());
}

TEST(ChangedParameters, WhatATakerHasNoRoomForWaitsForTheNextTake) {
    ChangedParameters changed;
    changed.reserve(20);
    for (std::size_t i = 0; i < 20; ++i) changed.mark(i, static_cast<float>(i));
    Taken all;
    for (int take = 0; take < 3; ++take) {
        const Taken some = takeAll(changed, 8);
        EXPECT_EQ(some.size(), take < 2 ? 8u : 4u);
        all.insert(all.end(), some.begin(), some.end());
    }
    ASSERT_EQ(all.size(), 20u);
    for (std::size_t i = 0; i < 20; ++i) EXPECT_EQ(all[i], (std::pair<std::size_t, float>{i, static_cast<float>(i)}));
    // A change taken but not passed on goes again with the value last marked; an update sets the
    // value it carries without marking it.
    changed.mark(5, 0.5f);
    ASSERT_EQ(takeAll(changed), (Taken{{5, 0.5f}}));
    changed.update(5, 0.75f);
    EXPECT_TRUE(takeAll(changed).empty());
    changed.restore(5);
    EXPECT_EQ(takeAll(changed), (Taken{{5, 0.75f}}));
    // More room keeps what is marked.
    changed.mark(7, 0.25f);
    changed.reserve(1000);
    changed.mark(999, 1.0f);
    EXPECT_EQ(takeAll(changed), (Taken{{7, 0.25f}, {999, 1.0f}}));
}

TEST(ChangedParameters, ThreadsMarkingAndTakingLoseNothingAndDeliverNothingTwice) {
    constexpr std::size_t parameters = 200;
    constexpr int rounds = 2000;
    ChangedParameters changed;
    changed.reserve(parameters);
    std::atomic<bool> marking{true};
    // Each marker owns a share of the parameters and counts its values up; the takers keep the
    // highest value they saw per index.
    std::vector<std::atomic<int>> seen(parameters);
    std::vector<std::atomic<int>> deliveries(parameters);
    auto taker = [&] {
        while (marking.load() || changed.any()) {
            changed.take([&](std::size_t index, float value) {
                deliveries[index].fetch_add(1);
                int v = static_cast<int>(value);
                int old = seen[index].load();
                while (v > old && !seen[index].compare_exchange_weak(old, v)) {
                }
                return true;
            });
        }
    };
    std::vector<std::thread> markers;
    for (int m = 0; m < 3; ++m) {
        markers.emplace_back([&, m] {
            for (int r = 1; r <= rounds; ++r)
                for (std::size_t i = static_cast<std::size_t>(m); i < parameters; i += 3)
                    changed.mark(i, static_cast<float>(r));
        });
    }
    std::thread first(taker), second(taker);
    for (auto& t : markers) t.join();
    marking.store(false);
    first.join();
    second.join();
    for (const auto& [index, value] : takeAll(changed)) {
        deliveries[index].fetch_add(1);
        if (static_cast<int>(value) > seen[index].load()) seen[index].store(static_cast<int>(value));
    }
    for (std::size_t i = 0; i < parameters; ++i) {
        EXPECT_EQ(seen[i].load(), rounds) << i;  // the last value arrived
        EXPECT_GE(deliveries[i].load(), 1) << i;
        EXPECT_LE(deliveries[i].load(), rounds) << i;  // never more often than it changed
    }
}

}  // namespace
