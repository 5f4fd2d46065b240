// ctest-label: subsystem-10
// The dedicated GUI thread at the end of the process: one held in a call that does not come back
// (a hosted plug-in's, whose libraries the end has torn down) is waited for a bounded time, then
// left behind, so that the process ends; a thread that ends in time is joined as before.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "tarsel/glint/components/windowImpl/GuiLoop.h"
#include "tarsel/glint/components/windowImpl/GuiThread.h"

namespace {

using namespace std::chrono_literals;
using tarsel::glint::components::GuiLoop;
using tarsel::glint::components::GuiThread;

bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

struct Case {
    const char* name;
    std::chrono::milliseconds callLasts;  // how long the call under way on the GUI thread takes
    bool leftBehind;
};

const Case cases[] = {
    {"a call that ends in time is waited for", 50ms, false},
    {"a call that does not come back in time is left behind", 3000ms, true},
};

TEST(GuiThread, TheEndOfTheProcessWaitsForTheGuiThreadOnlySoLong) {
    constexpr std::chrono::milliseconds wait{400};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GuiLoop loop;
        std::atomic<bool> release{false};
        {
            GuiThread thread(loop, GuiThread::Hooks{[] {}, [] {}});
            std::shared_ptr<GuiThread::Owner> owner = thread.acquire();
            std::atomic<bool> entered{false};
            const auto lasts = c.callLasts;
            loop.post([&entered, &release, lasts] {
                entered = true;
                const auto until = std::chrono::steady_clock::now() + lasts;
                while (!release.load() && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(1ms);
            });
            ASSERT_TRUE(waitFor([&] { return entered.load(); }, 5s));

            ::testing::internal::CaptureStderr();
            const auto start = std::chrono::steady_clock::now();
            const bool ended = thread.shutdown(wait);
            const auto took = std::chrono::steady_clock::now() - start;
            const std::string said = ::testing::internal::GetCapturedStderr();

            EXPECT_EQ(ended, !c.leftBehind);
            EXPECT_EQ(thread.isThreadRunning(), c.leftBehind);
            EXPECT_EQ(said.find("did not end in time") != std::string::npos, c.leftBehind) << said;
            if (c.leftBehind) {
                EXPECT_GE(took, wait);
                EXPECT_LT(took, c.callLasts);
                // A second call (the thread's destructor makes one) does not wait again.
                const auto again = std::chrono::steady_clock::now();
                EXPECT_FALSE(thread.shutdown(wait));
                EXPECT_LT(std::chrono::steady_clock::now() - again, wait);
            }
            // The call comes back: the thread left behind ends on its own.
            release = true;
            EXPECT_TRUE(waitFor([&] { return !thread.isThreadRunning(); }, 10s));
            owner.reset();
        }
    }
}

}  // namespace
