// ctest-label: subsystem-1
// The plug-in code's exception family and its failure policy for guarded locks.
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <string>

#include "com/kexError/DeadlockPolicy.h"
#include "com/kexError/KEXError.h"
#include "tarsel/com/testing/HeldMutex.h"
#include "tarsel/com/testing/LockTimeouts.h"

namespace {

TEST(KEXError, ReportAndCopies) {
    com::kexError::NullPointer e("null pointer", "x", 324);
    const std::string expected = "! Exception: null pointer throwed in: source:x line:324";
    EXPECT_EQ(e.what(), expected);
    EXPECT_EQ(e.what(), expected);  // rebuilt, the same again

    // Copying into the base type slices off NullPointer, yet loses no data: message, file and line
    // all live in KEXError, and the copy builds its own report from them.
    com::kexError::KEXError copy = e;
    EXPECT_EQ(copy.getMessage(), "null pointer");
    EXPECT_EQ(copy.getFile(), "x");
    EXPECT_EQ(copy.getLine(), 324);
    EXPECT_EQ(copy.what(), expected);

    // The temporary exception lives until the end of the full expression, so the pointer from
    // what() stays valid during the comparison. A negative line is printed unchanged.
    EXPECT_STREQ(com::kexError::StackUnderflow("StackUnderflow", "F", -2).what(),
                 "! Exception: StackUnderflow throwed in: source:F line:-2");
}

TEST(KEXError, ThrowMacroCarriesTheSite) {
    try {
        KEX_THROW(com::kexError::OwnerLock, "Object owned by another Graph.");
        FAIL();
    } catch (const com::kexError::KEXError& e) {
        EXPECT_EQ(e.getMessage(), "Object owned by another Graph.");
        // __FILE__ holds the path as the compiler was given it, so this passes only when the build
        // supplies or maps it to this relative form.
        EXPECT_EQ(e.getFile(), "com/kexError/tests/KEXErrorTest.cpp");
        // The throw stands five lines above this check; adding or removing a line between them
        // means changing the 5.
        EXPECT_EQ(e.getLine(), __LINE__ - 5);
    }
}

class PluginLockTest : public ::testing::Test {
protected:
    void SetUp() override { tarsel::com::testing::LockTimeouts::shorten(std::chrono::milliseconds(50)); }
    void TearDown() override { tarsel::com::testing::LockTimeouts::restore(); }
};

// The plug-in's sites throw the plug-in family, never the in-house one.
TEST_F(PluginLockTest, HeldMutexThrowsDeadlockException) {
    std::timed_mutex m;
    tarsel::com::testing::HeldMutex<std::timed_mutex> holder(m);
    int line = 0;
    try {
        // Stored before the lock is tried, because the throw leaves the block at once; the + 1
        // points at the macro, which must stay directly below.
        line = __LINE__ + 1;
        TARSEL_TIMED_LOCK(lock, m, tarsel::com::lockTimeouts::oneSecond, ::com::LockFailure::Plugin);
        FAIL();
    } catch (const com::kexError::DeadlockException& e) {
        EXPECT_EQ(e.getMessage(), "DeadlockException.");
        EXPECT_EQ(e.getFile(), "com/kexError/tests/KEXErrorTest.cpp");
        EXPECT_EQ(e.getLine(), line);
    } catch (const tarsel::com::DeadLockException&) {
        FAIL() << "the in-house family";
    }
    // Calls the policy without any mutex, so the exception type is checked apart from the waiting.
    EXPECT_THROW(tarsel::com::throwDeadlock(::com::LockFailure::Plugin, "f", 1), com::kexError::DeadlockException);
}

TEST_F(PluginLockTest, FreeMutexIsTaken) {
    std::timed_mutex m;
    {
        TARSEL_TIMED_LOCK(lock, m, tarsel::com::lockTimeouts::tenSeconds, ::com::LockFailure::Plugin);
        EXPECT_FALSE(m.try_lock());
    }
    EXPECT_TRUE(m.try_lock());
    // Gives back what the successful try_lock took, since destroying a mutex that is still locked
    // is undefined.
    m.unlock();
}

}  // namespace
