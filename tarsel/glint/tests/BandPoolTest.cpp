// ctest-label: subsystem-9
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include "tarsel/glint/BandPool.h"

namespace bandPoolTest {

using tarsel::glint::BandPool;

// Counts of 7 and 32 exceed the four bands of the pool, so some thread has to take more than one.
TEST(BandPool, EveryBandRunsOnceAndTheCallerWaitsForAll) {
    BandPool pool(4);
    ASSERT_EQ(pool.bands(), 4);
    for (int count : {1, 2, 4, 7, 32}) {
        SCOPED_TRACE(count);
        std::vector<std::atomic<int>> runs(static_cast<std::size_t>(count));
        pool.run(count, [&](int band) {
            // Long enough that the workers take some bands.
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            // Counted after the sleep, so a run that returned early would leave a 0 for the check
            // below.
            runs[static_cast<std::size_t>(band)] += 1;
        });
        for (int band = 0; band < count; ++band) EXPECT_EQ(runs[static_cast<std::size_t>(band)], 1) << band;
    }
}

TEST(BandPool, BandsRunSideBySideOnTheWorkersAndTheCaller) {
    BandPool pool(3);
    std::mutex mutex;
    std::set<std::thread::id> threads;
    std::atomic<int> inside{0}, most{0};
    pool.run(3, [&](int) {
        const int now = ++inside;
        int seen = most;
        // A failed exchange reloads seen, so the loop ends once another thread has stored as much.
        // With now 2 and seen 1, a rival's 3 makes seen 3 and nothing is written.
        while (now > seen && !most.compare_exchange_weak(seen, now)) {
        }
        // Every band waits a while for the others: three threads meet unless they run in turn.
        for (int i = 0; i < 200 && inside < 3; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        {
            std::lock_guard<std::mutex> guard(mutex);
            threads.insert(std::this_thread::get_id());
        }
        // The peak is stored before the wait, so a thread that finds the count back at 2 because
        // another has left only sleeps out its rounds; the result stands.
        --inside;
    });
    EXPECT_EQ(most, 3);
    EXPECT_EQ(threads.size(), 3u);
}

// Band 2 fails at once while the others still sleep, so a pool that gave up on the first exception
// would end with fewer than 6. Band 2 counts itself before it throws, hence 6 and not 5.
TEST(BandPool, AnExceptionOfABandPassesToTheCallerOnceEveryBandEnded) {
    BandPool pool(4);
    std::atomic<int> ended{0};
    EXPECT_THROW(pool.run(6,
                          [&](int band) {
                              std::this_thread::sleep_for(std::chrono::milliseconds(band == 2 ? 0 : 5));
                              ++ended;
                              if (band == 2) throw std::runtime_error("band 2");
                          }),
                 std::runtime_error);
    EXPECT_EQ(ended, 6);
    // The pool goes on as before.
    std::atomic<int> next{0};
    pool.run(4, [&](int) { ++next; });
    EXPECT_EQ(next, 4);
}

TEST(BandPool, OneBandRunsOnTheCallersThreadAlone) {
    BandPool pool(1);
    EXPECT_EQ(pool.bands(), 1);
    const auto caller = std::this_thread::get_id();
    // A plain vector without a lock will do, since the bands are expected on this one thread, in
    // order.
    std::vector<int> order;
    pool.run(3, [&](int band) {
        EXPECT_EQ(std::this_thread::get_id(), caller);
        order.push_back(band);
    });
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
    EXPECT_THROW(pool.run(2, [](int) { throw std::logic_error("no"); }), std::logic_error);
}

// A pool of 3 has two workers beside the caller. The own work holds the caller until two bands
// have started, for about two seconds at least before it gives up, so these bands can only have
// run on the workers.
TEST(BandPool, TheCallersOwnWorkRunsOnItsThreadWhileTheWorkersTakeTheBands) {
    BandPool pool(3);
    const auto caller = std::this_thread::get_id();
    std::atomic<bool> ownDone{false};
    std::atomic<int> bandsDuringOwn{0}, ran{0};
    pool.runBeside(
        [&] {
            EXPECT_EQ(std::this_thread::get_id(), caller);
            // The workers take two bands while this runs: it waits for them.
            for (int i = 0; i < 2000 && bandsDuringOwn < 2; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            ownDone = true;
        },
        3,
        [&](int) {
            if (!ownDone) ++bandsDuringOwn;
            ++ran;
        });
    // The third band may start before or after the own work ends, so only two are certain.
    EXPECT_GE(bandsDuringOwn, 2);
    EXPECT_EQ(ran, 3);

    // An exception of the caller's own work passes on once every band ended, before a band's.
    std::atomic<int> ended{0};
    // Both sides throw, with unrelated exception types, so the type that arrives tells which one
    // won.
    EXPECT_THROW(pool.runBeside([] { throw std::logic_error("own"); }, 4,
                                [&](int band) {
                                    std::this_thread::sleep_for(std::chrono::milliseconds(3));
                                    ++ended;
                                    if (band == 1) throw std::runtime_error("band");
                                }),
                 std::logic_error);
    EXPECT_EQ(ended, 4);

    // Without workers the own work comes first, then every band in turn.
    BandPool alone(1);
    std::vector<int> order;
    // The -1 marks the own work in the order.
    alone.runBeside([&] { order.push_back(-1); }, 3, [&](int band) { order.push_back(band); });
    EXPECT_EQ(order, (std::vector<int>{-1, 0, 1, 2}));
    EXPECT_THROW(alone.runBeside([] {}, 2, [](int) { throw std::runtime_error("band"); }), std::runtime_error);
}

TEST(BandPool, TheProcessPoolHoldsNoMoreBandsThanItsCores) {
    const int cores = BandPool::usableCores();
    EXPECT_GE(cores, 1);
    EXPECT_EQ(BandPool::shared().bands(), std::min(BandPool::mostBands, cores));
    // Requests out of range are clamped, not refused: 9 comes down to the most bands, 0 goes up to
    // 1.
    EXPECT_EQ(BandPool(9).bands(), BandPool::mostBands);
    EXPECT_EQ(BandPool(0).bands(), 1);
}

}  // namespace bandPoolTest
