// ctest-label: subsystem-5
// The gate before the hosted plug-ins' code at the end of the process, in a child that exits: a
// plug-in's own exit handler (registered before the gate's, as a module's are at its load) runs
// only after the call under way on another thread has returned, and finds the gate closed to new
// calls. The child's exit code says what it found. However long a plug-in takes to open, the gate
// keeps one entry in the exit list.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "processing/pluginTypes/HostedCodeGate.h"

namespace {

namespace hosted = gwl::processing::hostedCode;
using namespace std::chrono_literals;

std::atomic<bool> callUnderWay{false}, callReturned{false};

enum Found {
    clean = 0,
    callStillUnderWay = 3,
    gateStillOpen = 4,
    tornDownUnderTheCall = 5,
    gateRanOftenOrNever = 6,
    aHandlerDidNotRun = 7
};

void pluginsOwnTeardown() {
    if (callUnderWay.load() && !callReturned.load()) _exit(callStillUnderWay);
    const hosted::Passage late;
    if (late.open()) _exit(gateStillOpen);
    // The handlers registered before the child was forked (the whole program's statics, whose
    // threads the child does not have) are not the test's: it ends here.
    _exit(clean);
}

void exitDuringACall(bool watched) {
    std::atexit(&pluginsOwnTeardown);
    static std::atomic<bool> tornDown{false};
    std::atexit([] { tornDown = true; });
    std::thread([] {
        const hosted::Passage call;
        if (!call.open()) _exit(gateStillOpen);
        callUnderWay = true;
        std::this_thread::sleep_for(300ms);  // an editor that takes its time to open
        if (tornDown.load()) _exit(tornDownUnderTheCall);
        callReturned = true;
    }).detach();
    while (!callUnderWay.load()) std::this_thread::sleep_for(1ms);
    if (watched) hosted::watchExit();  // what a module's load and a setting-up call do
    std::exit(clean);
}

TEST(HostedCodeGate, TheExitWaitsForTheCallUnderWayBeforeThePluginsOwnEnd) {
    EXPECT_EXIT(exitDuringACall(true), ::testing::ExitedWithCode(clean), "");
}

TEST(HostedCodeGate, WithoutTheGatesHandlerThePluginIsTornDownUnderTheCall) {
    // The same exit with the plug-in's handlers last: what the gate prevents.
    EXPECT_EXIT(exitDuringACall(false), ::testing::ExitedWithCode(callStillUnderWay), "");
}

TEST(HostedCodeGate, ASettingUpCallKeepsTheGatesHandlerFirst) {
    EXPECT_EXIT(
        {
            // A handler the plug-in adds in the middle of its own open, as a GL driver does.
            std::thread([] {
                const hosted::Passage call;
                const hosted::LoadingCall opening;
                std::this_thread::sleep_for(20ms);
                std::atexit(&pluginsOwnTeardown);
                callUnderWay = true;
                std::this_thread::sleep_for(300ms);
                callReturned = true;
            }).detach();
            while (!callUnderWay.load()) std::this_thread::sleep_for(1ms);
            std::this_thread::sleep_for(3 * hosted::loadWatchPeriod);
            std::exit(clean);
        },
        ::testing::ExitedWithCode(clean), "");
}

constexpr int lateHandlers = 10;
std::atomic<int> lateHandlersRun{0};

void pluginsLateTeardown() {
    const hosted::Passage late;
    if (late.open()) _exit(gateStillOpen);
    ++lateHandlersRun;
}

// Registered before the open: runs after every handler the open brought, and says what ran.
void reportAtTheEnd() {
    if (lateHandlersRun.load() != lateHandlers) _exit(aHandlerDidNotRun);
    _exit(hosted::exitHandlerRuns() == 1 ? clean : gateRanOftenOrNever);
}

TEST(HostedCodeGate, ALongOpenKeepsOneEntryOfTheGatesAheadOfEveryHandlerThePluginAdds) {
    EXPECT_EXIT(
        {
            std::atexit(&reportAtTheEnd);
            std::thread([] {
                const hosted::Passage call;
                const hosted::LoadingCall opening;
                // 400 ms: some eighty watches, each of which moves the gate's one entry to the head.
                for (int added = 0; added < lateHandlers; ++added) {
                    std::this_thread::sleep_for(40ms);
                    std::atexit(&pluginsLateTeardown);
                }
            }).join();
            std::exit(clean);
        },
        ::testing::ExitedWithCode(clean), "");
}

}  // namespace
