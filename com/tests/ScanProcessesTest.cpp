// ctest-label: subsystem-5
// unity-build: off (in one unit GCC 12 inlines startChild's string concatenation into a bogus -Warray-bounds)
// Scans in processes of their own: a plug-in that takes the host down or hangs while it is
// loaded, and two processes scanning one database at once. The children are this test program,
// started again to run only the disabled child test below.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/filesystem.hpp>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "com/PluginCollection.h"
#include "processing/testing/PluginCollectionKit.h"

extern char** environ;

namespace {

using namespace processing::testkit;
using com::PluginCollection;

const char* const childVariable = "GRIDWELL_SCAN_CHILD";  // "<plug-in folder>|fast" or "|full"

/// Starts this program as a child that scans `pluginFolder` (plugins below "plugins").
pid_t startChild(const fs::path& pluginFolder, bool fast) {
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    std::vector<std::string> arguments = {self, "--gtest_filter=ScanChild.DISABLED_ScansItsFolder",
                                          "--gtest_also_run_disabled_tests"};
    std::vector<std::string> environment;
    for (char** variable = environ; *variable != nullptr; ++variable)
        if (std::string(*variable).rfind(std::string(childVariable) + "=", 0) != 0) environment.emplace_back(*variable);
    environment.push_back(std::string(childVariable) + "=" + pluginFolder.string() + (fast ? "|fast" : "|full"));
    std::vector<char*> argv, envp;
    for (auto& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv.data(), envp.data()) != 0) return -1;
    return pid;
}

/// The child's wait status, or -1 when it did not end within `limit` (it is then killed).
int waitChild(pid_t pid, std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return status;
}

std::string lastLine(const fs::path& file) {
    std::ifstream in(file.string());
    std::string line, last;
    while (std::getline(in, line))
        if (!line.empty()) last = line;
    return last;
}

class ScanProcesses : public CollectionTest {
protected:
    std::shared_ptr<processing::testkit::TestHost> host = std::make_shared<processing::testkit::TestHost>();
    fs::path plugins;

    void SetUp() override {
        CollectionTest::SetUp();
        plugins = folder / "plugins";
        setScanFolders({plugins.string()});
        for (const char* name : {"a", "b", "c"}) copyFixture("gain", plugins / name / (std::string(name) + ".so"));
    }

    /// After a child left the guard naming `culprit`: the next scan asks, skips it on Yes and
    /// loads everything else.
    void expectNextScanSkips(const fs::path& culprit) {
        EXPECT_EQ(lastLine(guardFile()), culprit.string());
        dialogs->answers = {com::DialogAnswer::Outcome::Confirmed};
        setFastScan(false);
        auto collection = PluginCollection::instance();
        bool complete = false;
        auto done = collection->on<com::events::ScanComplete>().addEventListener(
            [&](void*, const com::events::ScanComplete&) { complete = true; });
        collection->scan(host);
        EXPECT_TRUE(complete);
        ASSERT_EQ(dialogs->count(), 1u);
        EXPECT_NE(dialogs->requests[0].text.find(culprit.string()), std::string::npos);
        Peek peek(databaseFile());
        EXPECT_EQ(peek.value("SELECT access FROM plugins WHERE location = '" + culprit.string() + "';"), "2");
        EXPECT_EQ(peek.value("SELECT COUNT(*) FROM plugins WHERE access = 1;"), "3");
        EXPECT_FALSE(fs::exists(guardFile()));
    }
};

TEST(ScanChild, DISABLED_ScansItsFolder) {
    const char* request = std::getenv(childVariable);
    if (request == nullptr) GTEST_SKIP() << "only run as a child of the scan process tests";
    const std::string text(request);
    const auto bar = text.rfind('|');
    const fs::path pluginFolder = text.substr(0, bar);
    usePluginFolder(pluginFolder);
    setScanFolders({(pluginFolder / "plugins").string()});
    setFastScan(text.substr(bar + 1) == "fast");
    com::setDialogs(std::make_shared<ScriptedDialogs>());  // answers No

    auto collection = PluginCollection::instance();
    bool complete = false;
    std::string interrupted;  // why the scan ended early, for the parent's failure report
    auto done = collection->on<com::events::ScanComplete>().addEventListener(
        [&](void*, const com::events::ScanComplete&) { complete = true; });
    auto cut = collection->on<com::events::ScanInterrupted>().addEventListener(
        [&](void*, const com::events::ScanInterrupted& e) { interrupted = e.reason; });
    collection->scan(std::make_shared<processing::testkit::TestHost>());
    EXPECT_TRUE(complete) << "interrupted: " << interrupted;
}

TEST_F(ScanProcesses, APluginThatCrashesTheHostIsNamedAndSkippedNextTime) {
    const fs::path culprit = plugins / "b" / "crash.so";
    copyFixture("crashload", culprit);
    const pid_t child = startChild(folder, false);
    ASSERT_GT(child, 0);
    const int status = waitChild(child, std::chrono::seconds(120));
    ASSERT_NE(status, -1);
    EXPECT_FALSE(WIFEXITED(status) && WEXITSTATUS(status) == 0);  // the host went down
    expectNextScanSkips(culprit);
}

TEST_F(ScanProcesses, APluginThatHangsIsNamedWhenTheHostIsKilled) {
    const fs::path culprit = plugins / "b" / "hang.so";
    copyFixture("hangload", culprit);
    const pid_t child = startChild(folder, false);
    ASSERT_GT(child, 0);
    // The user gives up on the frozen host once it has been loading the plug-in for a while.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (lastLine(guardFile()) != culprit.string() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    expectNextScanSkips(culprit);
}

TEST_F(ScanProcesses, TwoProcessesScanningOneDatabaseLoseNoRows) {
    for (int i = 0; i < 60; ++i)
        copyFixture("gain", plugins / ("d" + std::to_string(i % 6)) / ("p" + std::to_string(i) + ".so"));
    const pid_t fast = startChild(folder, true);
    const pid_t full = startChild(folder, false);
    ASSERT_GT(fast, 0);
    ASSERT_GT(full, 0);
    const int fastStatus = waitChild(fast, std::chrono::seconds(240));
    const int fullStatus = waitChild(full, std::chrono::seconds(240));
    ASSERT_TRUE(WIFEXITED(fastStatus) && WEXITSTATUS(fastStatus) == 0) << fastStatus;
    ASSERT_TRUE(WIFEXITED(fullStatus) && WEXITSTATUS(fullStatus) == 0) << fullStatus;

    Peek peek(databaseFile());
    EXPECT_EQ(peek.value("SELECT COUNT(*) FROM plugins;"), "63");
    EXPECT_EQ(peek.value("SELECT COUNT(*) FROM folders;"), "11");  // root, plugins, a, b, c, d0..d5
    const std::string stamp = peek.value("SELECT scanstamp FROM currentscan;");
    EXPECT_EQ(peek.value("SELECT COUNT(*) FROM plugins WHERE scanstamp != " + stamp + ";"), "0");
    EXPECT_FALSE(fs::exists(guardFile()));
}

// Another process scanning the same folder holds its lock: a scan waits for it as long as the
// other scan's guard file keeps growing, and gives up once it stops (a host hung in a plug-in).
TEST_F(ScanProcesses, AScanWaitsForAnotherScanThatMakesProgressAndNotForOneThatStalls) {
    const auto saved = PluginCollection::scanStallLimit;
    PluginCollection::scanStallLimit = std::chrono::milliseconds(300);
    for (bool progressing : {false, true}) {
        SCOPED_TRACE(progressing);
        // The other scan, in a thread: the lock is held through a description of its own.
        const int other = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(other, 0);
        ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
        std::thread holder([&, other] {
            for (int i = 0; i < 12; ++i) {  // 1.2 s, four times the stall limit
                if (progressing) std::ofstream(guardFile().string(), std::ios::app) << "step " << i << '\n';
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
            fs::remove(guardFile());
            ::close(other);
        });
        auto collection = PluginCollection::instance();
        bool complete = false, interrupted = false;
        auto done = collection->on<com::events::ScanComplete>().addEventListener(
            [&](void*, const com::events::ScanComplete&) { complete = true; });
        auto cut = collection->on<com::events::ScanInterrupted>().addEventListener(
            [&](void*, const com::events::ScanInterrupted&) { interrupted = true; });
        const auto start = std::chrono::steady_clock::now();
        collection->scan(host);
        const auto waited = std::chrono::steady_clock::now() - start;
        holder.join();
        EXPECT_EQ(complete, progressing);
        EXPECT_EQ(interrupted, !progressing);
        if (progressing) {
            EXPECT_GE(waited, std::chrono::milliseconds(1100));
            EXPECT_EQ(Peek(databaseFile()).value("SELECT COUNT(*) FROM plugins;"), "3");
        } else {
            EXPECT_LT(waited, std::chrono::milliseconds(1100));
            EXPECT_EQ(Peek(databaseFile()).value("SELECT COUNT(*) FROM plugins;"), "0");
        }
    }
    PluginCollection::scanStallLimit = saved;
}

}  // namespace
