// ctest-label: subsystem-2
// The processing code's asynchronous timer ticks on the timer service thread.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "processing/GwlAsyncDSPTimer.h"

namespace {

using namespace std::chrono_literals;

TEST(AsyncDSPTimer, TicksOnTheService) {
    std::mutex m;
    std::condition_variable cv;
    int ticks = 0;
    std::thread::id where;
    // Made after what its listener touches, so it is gone before them.
    auto timer = std::make_shared<gwl::processing::GwlAsyncDSPTimer>();
    timer->setSelf(timer);
    timer->setInterval(1);
    timer->setRepetitions(2);
    timer->addEventListener([&](void*, const tarsel::com::BoostTimerIIEvent&) {
        std::lock_guard<std::mutex> lock(m);
        where = std::this_thread::get_id();
        ++ticks;
        cv.notify_all();
    });
    timer->start();
    {
        std::unique_lock<std::mutex> lock(m);
        ASSERT_TRUE(cv.wait_for(lock, 10s, [&] { return ticks >= 2; }));
        EXPECT_NE(where, std::this_thread::get_id());
    }
    timer->stop();
}

}  // namespace
