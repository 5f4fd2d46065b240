// ctest-label: subsystem-10
// The toolkit's failure log still works while the process exits: a window the toolkit holds until
// then is destroyed after statics made later, and may log from its destructor.
#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>

#include "tarsel/glint/components/windowImpl/ToolkitLog.h"

namespace {

using tarsel::glint::components::logCaughtFailureOnce;

/// Logs a caught failure when it is destroyed, like a window destroyed at exit.
struct LogsWhenDestroyed {
    ~LogsWhenDestroyed() {
        try {
            throw std::runtime_error("no display");
        } catch (...) {
            logCaughtFailureOnce("destroying a native window at exit");
        }
    }
};

void exitAfterLogging() {
    static LogsWhenDestroyed holder;  // made before the log's own state: destroyed after it
    try {
        throw std::runtime_error("first");
    } catch (...) {
        logCaughtFailureOnce("a paint");
    }
    // NOLINTNEXTLINE(concurrency-mt-unsafe): the exit's destructors are what the test watches
    std::exit(0);
}

TEST(ToolkitLogDeathTest, AFailureLoggedOnceDuringExitIsStillWritten) {
    EXPECT_EXIT(exitAfterLogging(), ::testing::ExitedWithCode(0),
                "a paint: first\n.*destroying a native window at exit: no display");
}

}  // namespace
