// ctest-label: subsystem-1
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "tarsel/com/Exception.h"
#include "tarsel/com/TimedLock.h"
#include "tarsel/com/testing/HeldMutex.h"
#include "tarsel/com/testing/LockTimeouts.h"

namespace {

using namespace std::chrono_literals;
namespace LockFailure = tarsel::com::LockFailure;
using tarsel::com::testing::HeldMutex;

// Checks what the in-house exceptions carry and how the timed lock macro behaves on free, held,
// re-entered and late-released mutexes. The macros report the file and line of their own call, and
// the tests compare these with values worked out from __LINE__, so the spacing between a macro
// call and that arithmetic is part of the test. The lock tests share a fixture that shortens the
// timeouts before each test and restores them afterwards, so that a wait named after thirty
// seconds ends quickly.
TEST(Exceptions, InHouseWhatIsTheMessageAlone) {
    tarsel::com::exceptions::IllegalArgumentException e("m", "f", "7");
    EXPECT_STREQ(e.what(), "m");
    // Copying into the base type drops the derived part; message, file and line must survive in
    // what is left.
    tarsel::com::Exception copy = e;
    EXPECT_EQ(copy.file, "f");
    EXPECT_EQ(copy.line, "7");
    EXPECT_STREQ(copy.what(), "m");
    EXPECT_STREQ(tarsel::com::DeadLockException("deadlock exception", "x", "1").what(), "deadlock exception");
}

TEST(Exceptions, ThrowMacrosCarryTheSite) {
    try {
        // The line expected below is __LINE__ - 5, counted back to this macro call; a line added
        // or removed in between breaks the check.
        TARSEL_THROW(tarsel::com::exceptions::IllegalStateException, "Hostinfo == NULL");
        FAIL();
    } catch (const tarsel::com::Exception& e) {
        EXPECT_STREQ(e.what(), "Hostinfo == NULL");
        EXPECT_EQ(e.file, "tarsel/com/tests/ExceptionsTest.cpp");  // relative to the source tree
        EXPECT_EQ(e.line, std::to_string(__LINE__ - 5));
    }
}

class TimedLockTest : public ::testing::Test {
protected:
    void SetUp() override { tarsel::com::testing::LockTimeouts::shorten(std::chrono::milliseconds(50)); }
    // Runs even after a failed assertion in the test body, so a shortened timeout does not leak
    // into later tests.
    void TearDown() override { tarsel::com::testing::LockTimeouts::restore(); }
};

TEST_F(TimedLockTest, FreeMutexIsTakenAndReleased) {
    std::timed_mutex m;
    {
        TARSEL_TIMED_LOCK(lock, m, tarsel::com::lockTimeouts::thirtySeconds, LockFailure::InHouse);
        EXPECT_FALSE(m.try_lock());
    }
    EXPECT_TRUE(m.try_lock());
    // The successful try_lock left the mutex owned, and a mutex must not be destroyed while owned.
    m.unlock();
}

TEST_F(TimedLockTest, HeldMutexThrowsTheSitesFamilyAfterTheTimeout) {
    std::timed_mutex m;
    // Declared after the mutex and so destroyed before it.
    HeldMutex<std::timed_mutex> holder(m);

    auto before = std::chrono::steady_clock::now();
    int line = 0;
    try {
        // Stored before the throw because the catch block stands on other lines. The + 1 means the
        // macro call must stay on the very next line.
        line = __LINE__ + 1;
        TARSEL_TIMED_LOCK(lock, m, tarsel::com::lockTimeouts::thirtySeconds, LockFailure::InHouse);
        FAIL();
    } catch (const tarsel::com::DeadLockException& e) {
        EXPECT_STREQ(e.what(), "deadlock exception");
        EXPECT_EQ(e.file, "tarsel/com/tests/ExceptionsTest.cpp");
        EXPECT_EQ(e.line, std::to_string(line));
    }
    // Only a lower bound is checked: a busy machine may wake the waiter later than 50 ms, but
    // giving up sooner would mean the timeout was ignored.
    EXPECT_GE(std::chrono::steady_clock::now() - before, 50ms);
}

// A site's own failure policy decides what a lock not had in time throws.
struct SiteFailure {
    const char* file;
    int line;
};
struct SitePolicy {
    // Leaves by throwing, so the code behind the macro is never reached without the lock.
    [[noreturn]] static void fail(const char* file, int line) { throw SiteFailure{file, line}; }
};

TEST_F(TimedLockTest, TheSitesPolicyReportsTheFailure) {
    std::timed_mutex m;
    HeldMutex<std::timed_mutex> holder(m);
    int line = 0;
    try {
        line = __LINE__ + 1;
        TARSEL_TIMED_LOCK(lock, m, tarsel::com::lockTimeouts::oneSecond, SitePolicy{});
        FAIL();
    } catch (const SiteFailure& e) {
        EXPECT_STREQ(e.file, "tarsel/com/tests/ExceptionsTest.cpp");
        EXPECT_EQ(e.line, line);
    }
    EXPECT_THROW(tarsel::com::throwDeadlock(LockFailure::InHouse, "f", 1), tarsel::com::DeadLockException);
}

TEST_F(TimedLockTest, RecursiveReentryAndLateRelease) {
    std::recursive_timed_mutex m;
    {
        TARSEL_TIMED_LOCK(outer, m, tarsel::com::lockTimeouts::thirtySeconds, LockFailure::InHouse);
        // The same thread locks a second time while outer is still in scope, which only a
        // recursive mutex allows.
        TARSEL_TIMED_LOCK(inner, m, tarsel::com::lockTimeouts::thirtySeconds, LockFailure::InHouse);
    }
    // A holder that lets go before the deadline: the waiter gets the lock.
    tarsel::com::testing::LockTimeouts::shorten(std::chrono::seconds(5));
    std::timed_mutex plain;
    // Tells the waiter that the thread owns the mutex; without it the main thread could lock first
    // and no waiting would be tested.
    std::atomic<bool> held{false};
    std::thread t([&] {
        std::lock_guard<std::timed_mutex> hold(plain);
        held = true;
        std::this_thread::sleep_for(20ms);
    });
    while (!held) std::this_thread::sleep_for(1ms);
    EXPECT_NO_THROW({ TARSEL_TIMED_LOCK(lock, plain, tarsel::com::lockTimeouts::tenSeconds, LockFailure::InHouse); });
    // EXPECT_NO_THROW catches a lock failure, so the join is still reached; destroying an unjoined
    // thread would end the program.
    t.join();
}

}  // namespace
