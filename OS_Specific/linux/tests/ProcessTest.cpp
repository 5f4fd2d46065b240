// ctest-label: subsystem-1
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <signal.h>

#include <boost/filesystem.hpp>

#include <chrono>
#include <thread>

#include "OS_Specific/linux/com/Process.h"
#include "OS_Specific/linux/com/win_one4All.h"
#include "tarsel/com/testing/TestFiles.h"

namespace {

namespace fs = boost::filesystem;
using namespace std::chrono_literals;

// The shared temporary folder, its path as the process helpers' boost paths.
struct TempDir {
    // Has to stand before `path`, which is initialised from it: members are built in the order of
    // their declaration.
    tarsel::com::testing::TempFolder made{"gw-proc"};
    const fs::path path{made.path.string()};
};

/// The started program's exit code, waited for at most 20 s.
int exitOf(const std::shared_future<int>& exit) {
    // -1000 lies outside the exit codes 0 to 255 and differs from the -1 of a failed start, so a
    // timeout is recognisable in the test's message.
    if (exit.wait_for(20s) != std::future_status::ready) return -1000;
    return exit.get();
}

TEST(StartProcess, ArgumentsArriveAsLiteralText) {
    TempDir dir;
    // Each % becomes a random hex digit, so files left by another run cannot be mistaken for
    // markers of this one.
    const std::string marker = fs::unique_path("ran-%%%%%%%%").string();
    // Were a shell to read these, it would create the marker files.
    const std::string hostile =
        (dir.path / ("a;touch " + marker + ";$(touch " + marker + "2) `touch " + marker + "3`")).string();
    const std::string blank = (dir.path / "b c").string();
    const char* arguments[] = {hostile.c_str(), blank.c_str()};

    // touch makes one file per argument, so the names in the folder show how the arguments
    // arrived. The text after the folder has no slash in it and is thus a single file name.
    EXPECT_EQ(exitOf(com::startProcess("/usr/bin/touch", 2, arguments)), 0);
    EXPECT_TRUE(fs::exists(hostile));
    EXPECT_TRUE(fs::exists(blank));  // one argument, blank and all
    EXPECT_FALSE(fs::exists(dir.path / "b"));
    // One suffix for each way a shell could run the text: after the semicolon, in $( ) and in
    // backticks. The current folder is checked too, as a relative marker would land there.
    for (const std::string suffix : {"", "2", "3"}) {
        EXPECT_FALSE(fs::exists(fs::current_path() / (marker + suffix)));
        EXPECT_FALSE(fs::exists(dir.path / (marker + suffix)));
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), fs::directory_iterator()), 2);
}

TEST(StartProcess, CountsExitCodesAndFailures) {
    TempDir dir;
    const std::string first = (dir.path / "first").string();
    const std::string second = (dir.path / "second").string();
    const char* arguments[] = {first.c_str(), second.c_str()};
    // The count decides, not the array: the second entry is there but must not be passed.
    EXPECT_EQ(exitOf(com::startProcess("/usr/bin/touch", 1, arguments)), 0);  // only the first
    EXPECT_TRUE(fs::exists(first));
    EXPECT_FALSE(fs::exists(second));

    EXPECT_EQ(exitOf(com::startProcess("/usr/bin/true", 0, nullptr)), 0);
    // A negative count is accepted like zero, even with an array at hand.
    EXPECT_EQ(exitOf(com::startProcess("/usr/bin/true", -3, arguments)), 0);
    EXPECT_EQ(exitOf(com::startProcess("/usr/bin/false", 0, nullptr)), 1);
    // A program that cannot be started gives a future with -1, not an exception; an empty and a
    // null path are treated alike.
    EXPECT_EQ(exitOf(com::startProcess((dir.path / "missing").c_str(), 0, nullptr)), -1);
    EXPECT_EQ(exitOf(com::startProcess("", 0, nullptr)), -1);
    EXPECT_EQ(exitOf(com::startProcess(nullptr, 0, nullptr)), -1);
    // A program is never looked up in PATH or taken from the current folder.
    fs::path here = fs::current_path();
    // This folder does hold a program named true, so either relative form would start if it were
    // accepted.
    fs::current_path("/usr/bin");
    EXPECT_EQ(exitOf(com::startProcess("true", 0, nullptr)), -1);
    EXPECT_EQ(exitOf(com::startProcess("./true", 0, nullptr)), -1);
    // The current folder belongs to the whole process, so later tests need it back.
    fs::current_path(here);
}

TEST(StartProcess, ManyThreadsAtOnce) {
    TempDir dir;
    std::vector<std::thread> threads;
    // Sized before the threads start: each writes its own element, so no lock is needed and the
    // vector never moves.
    std::vector<std::shared_future<int>> exits(16);
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 4; ++i) {
                // Gives each start its own number from 0 to 15; thread 2 in round 3 gets 2 * 4 + 3
                // = 11.
                const int k = t * 4 + i;
                const std::string file = (dir.path / ("f" + std::to_string(k))).string();
                // The array and the name end with this round, possibly before the program does, so
                // the test relies on `startProcess` not needing them after it returns.
                const char* arguments[] = {file.c_str()};
                exits[static_cast<std::size_t>(k)] = com::startProcess("/usr/bin/touch", 1, arguments);
            }
        });
    for (auto& thread : threads) thread.join();
    for (auto& exit : exits) EXPECT_EQ(exitOf(exit), 0);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), fs::directory_iterator()), 16);
}

TEST(ChildReaper, EndsWithoutWaitingForARunningChild) {
    int error = 0;
    pid_t pid = com::spawnProgram("/usr/bin/sleep", {"sleep", "30"}, -1, error);
    ASSERT_GT(pid, 0) << error;
    std::shared_future<int> exit;
    const auto started = std::chrono::steady_clock::now();
    {
        // The reaper is destroyed at the end of this block. That is what is timed: under 10 s,
        // though the child sleeps for 30 s.
        com::ChildReaper reaper;
        exit = reaper.watch(pid, "/usr/bin/sleep");
    }
    EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
    // The future is already settled when the reaper is gone. It holds -1, since the child has no
    // exit code yet.
    ASSERT_EQ(exit.wait_for(0s), std::future_status::ready);
    EXPECT_EQ(exit.get(), -1);
    // The child still belongs to the test, which ends and collects it here; `waitpid` returning
    // its id shows that nobody collected it before.
    kill(pid, SIGKILL);
    int status = 0;
    EXPECT_EQ(waitpid(pid, &status, 0), pid);
}

TEST(RunAndCapture, CollectsStandardOutput) {
    std::string output;
    int error = 0;
    // The list begins with the program's own name, as argv does; the text in $( ) comes out as
    // written.
    EXPECT_EQ(com::runAndCapture("/usr/bin/printf", {"printf", "%s|%s", "a b", "$(c)"}, output, error), 0);
    EXPECT_EQ(output, "a b|$(c)");
    // The last argument limits the output to 4 bytes. The cut does not change the exit code, and
    // the earlier output is replaced, not extended.
    EXPECT_EQ(com::runAndCapture("/usr/bin/printf", {"printf", "0123456789"}, output, error, 4), 0);
    EXPECT_EQ(output, "0123");
    EXPECT_EQ(com::runAndCapture("/nonexistent/program", {"x"}, output, error), -1);
    EXPECT_EQ(error, ENOENT);
}

TEST(OpenDocument, RefusesOptionsAndPassesTheAddressAsOneArgument) {
    // A text with a leading dash could be taken for an option by the program that opens it; an
    // empty one names nothing.
    for (const char* address : {"-e", "--help", "-", ""}) EXPECT_FALSE(com::openDocument(address)) << address;
    EXPECT_FALSE(com::detail::openDocumentWith("/usr/bin/touch", "-e", nullptr));

    TempDir dir;
    const std::string address = (dir.path / "x $(touch y) -e").string();
    std::shared_future<int> exit;
    // The dash inside the address does no harm, as the text begins with a slash. The blanks must
    // not split it, which the single file in the folder confirms.
    ASSERT_TRUE(com::detail::openDocumentWith("/usr/bin/touch", address, &exit));
    EXPECT_EQ(exitOf(exit), 0);
    EXPECT_TRUE(fs::exists(address));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), fs::directory_iterator()), 1);

    // Where xdg-open exists, this call would open a real page, so it is made on machines without
    // it.
    if (com::findProgram("xdg-open").empty()) {
        EXPECT_FALSE(com::openDocument("https://example.invalid/"));
    }
}

TEST(FindProgram, SearchesOnlyAbsoluteFolders) {
    EXPECT_EQ(com::findProgram("touch").front(), '/');
    EXPECT_EQ(com::findProgram("no-such-program-anywhere"), "");
    // A name with a slash is not joined to the folders of PATH; it gives an empty string, as an
    // unknown or empty name does.
    EXPECT_EQ(com::findProgram("bin/touch"), "");
    EXPECT_EQ(com::findProgram(""), "");
}

}  // namespace
