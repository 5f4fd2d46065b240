// ctest-label: subsystem-1
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "com/kexError/KEXError.h"
#include "tarsel/com/Exception.h"
#include "tarsel/com/TimedLock.h"

namespace {

using namespace std::chrono_literals;
using tarsel::com::LockFailure;

TEST(Exceptions, InHouseWhatIsTheMessageAlone) {
    tarsel::com::exceptions::IllegalArgumentException e("m", "f", "7");
    EXPECT_STREQ(e.what(), "m");
    tarsel::com::Exception copy = e;
    EXPECT_EQ(copy.file, "f");
    EXPECT_EQ(copy.line, "7");
    EXPECT_STREQ(copy.what(), "m");
    EXPECT_STREQ(tarsel::com::DeadLockException("deadlock exception", "x", "1").what(), "deadlock exception");
}

TEST(Exceptions, KexReportAndCopies) {
    com::kexError::NullPointer e("null pointer", "x", 324);
    const std::string expected = "! Exception: null pointer throwed in: source:x line:324";
    EXPECT_EQ(e.what(), expected);
    EXPECT_EQ(e.what(), expected);  // rebuilt, the same again

    com::kexError::KEXError copy = e;
    EXPECT_EQ(copy.getMessage(), "null pointer");
    EXPECT_EQ(copy.getFile(), "x");
    EXPECT_EQ(copy.getLine(), 324);
    EXPECT_EQ(copy.what(), expected);

    EXPECT_STREQ(com::kexError::StackUnderflow("StackUnderflow", "F", -2).what(),
                 "! Exception: StackUnderflow throwed in: source:F line:-2");
}

TEST(Exceptions, ThrowMacrosCarryTheSite) {
    try {
        TARSEL_THROW(tarsel::com::exceptions::IllegalStateException, "Hostinfo == NULL");
        FAIL();
    } catch (const tarsel::com::Exception& e) {
        EXPECT_STREQ(e.what(), "Hostinfo == NULL");
        EXPECT_EQ(e.file, "tarsel/com/tests/ExceptionsTest.cpp");  // relative to the source tree
        EXPECT_EQ(e.line, std::to_string(__LINE__ - 5));
    }
    try {
        KEX_THROW(com::kexError::OwnerLock, "Object owned by another Graph.");
        FAIL();
    } catch (const com::kexError::KEXError& e) {
        EXPECT_EQ(e.getLine(), __LINE__ - 3);
    }
}

class TimedLockTest : public ::testing::Test {
protected:
    void SetUp() override { tarsel::com::lockTimeouts::overrideForTests = 50'000; }  // 50 ms
    void TearDown() override { tarsel::com::lockTimeouts::overrideForTests = 0; }
};

TEST_F(TimedLockTest, FreeMutexIsTakenAndReleased) {
    std::timed_mutex m;
    {
        TARSEL_TIMED_LOCK(lock, m, tarsel::com::lockTimeouts::thirtySeconds, LockFailure::InHouse);
        EXPECT_FALSE(m.try_lock());
    }
    EXPECT_TRUE(m.try_lock());
    m.unlock();
}

// Holds `m` on another thread until released.
template <class Mutex>
class Holder {
public:
    explicit Holder(Mutex& m) : thread([this, &m] {
        std::lock_guard<Mutex> hold(m);
        held = true;
        while (!release) std::this_thread::sleep_for(1ms);
    }) {
        while (!held) std::this_thread::sleep_for(1ms);
    }
    ~Holder() {
        release = true;
        thread.join();
    }

private:
    std::atomic<bool> held{false}, release{false};
    std::thread thread;
};

TEST_F(TimedLockTest, HeldMutexThrowsTheSitesFamilyAfterTheTimeout) {
    std::timed_mutex m;
    Holder<std::timed_mutex> holder(m);

    auto before = std::chrono::steady_clock::now();
    int line = 0;
    try {
        line = __LINE__ + 1;
        TARSEL_TIMED_LOCK(lock, m, tarsel::com::lockTimeouts::thirtySeconds, LockFailure::InHouse);
        FAIL();
    } catch (const tarsel::com::DeadLockException& e) {
        EXPECT_STREQ(e.what(), "deadlock exception");
        EXPECT_EQ(e.file, "tarsel/com/tests/ExceptionsTest.cpp");
        EXPECT_EQ(e.line, std::to_string(line));
    }
    EXPECT_GE(std::chrono::steady_clock::now() - before, 50ms);

    try {
        line = __LINE__ + 1;
        TARSEL_TIMED_LOCK(lock, m, tarsel::com::lockTimeouts::oneSecond, LockFailure::Plugin);
        FAIL();
    } catch (const com::kexError::DeadlockException& e) {
        EXPECT_EQ(e.getMessage(), "DeadlockException.");
        EXPECT_EQ(e.getLine(), line);
    }
}

TEST_F(TimedLockTest, RecursiveReentryAndLateRelease) {
    std::recursive_timed_mutex m;
    {
        TARSEL_TIMED_LOCK(outer, m, tarsel::com::lockTimeouts::thirtySeconds, LockFailure::InHouse);
        TARSEL_TIMED_LOCK(inner, m, tarsel::com::lockTimeouts::thirtySeconds, LockFailure::InHouse);
    }
    // A holder that lets go before the deadline: the waiter gets the lock.
    tarsel::com::lockTimeouts::overrideForTests = 5'000'000;
    std::timed_mutex plain;
    std::atomic<bool> held{false};
    std::thread t([&] {
        std::lock_guard<std::timed_mutex> hold(plain);
        held = true;
        std::this_thread::sleep_for(20ms);
    });
    while (!held) std::this_thread::sleep_for(1ms);
    EXPECT_NO_THROW({ TARSEL_TIMED_LOCK(lock, plain, tarsel::com::lockTimeouts::tenSeconds, LockFailure::Plugin); });
    t.join();
}

}  // namespace
