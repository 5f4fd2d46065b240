// ctest-label: subsystem-10
// A test's private Xvfb goes with the test's process even when that process is killed outright
// and never runs the server's destructor: a test that crashes leaves no X server running.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>

#include "tarsel/com/testing/TestFiles.h"
#include "tarsel/glint/components/testing/XvfbServer.h"

namespace {

using namespace std::chrono_literals;
using tarsel::glint::components::testing::XvfbServer;

/// Whether `pid` is a running Xvfb: an ended process not reaped yet, or one whose id went to
/// another program, is not.
bool xvfbRuns(pid_t pid) {
    const std::string stat = tarsel::com::testing::fileText("/proc/" + std::to_string(pid) + "/stat");
    const auto open = stat.find('('), close = stat.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close + 2 >= stat.size()) return false;
    return stat.substr(open + 1, close - open - 1) == "Xvfb" && stat[close + 2] != 'Z';
}

/// Starts a server, says its process id on standard error and dies as a crash would, without
/// unwinding or running a destructor.
void startAServerAndGetKilled() {
    // However the server is started, it must not hold the pipe that the test waits on to close.
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        const int fd = std::atoi(entry.path().filename().c_str());
        if (fd > 2) ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
    XvfbServer server;
    if (!server.available()) {
        std::fprintf(stderr, "no server: %s\n", server.reason().c_str());
        std::fflush(stderr);
        std::_Exit(3);
    }
    std::fprintf(stderr, "server %d\n", static_cast<int>(server.processId()));
    std::fflush(stderr);
    ::raise(SIGKILL);
}

/// Matches what the dying process said when it named its server's process, and keeps the id.
class ServerProcessSaid : public ::testing::MatcherInterface<const std::string&> {
public:
    explicit ServerProcessSaid(pid_t& server) : server(server) {}
    bool MatchAndExplain(const std::string& said, ::testing::MatchResultListener*) const override {
        const auto at = said.find("server ");
        if (at == std::string::npos) return false;
        std::istringstream words(said.substr(at));
        std::string word;
        int pid = -1;
        words >> word >> pid;
        server = pid;
        return pid > 0;
    }
    void DescribeTo(std::ostream* out) const override { *out << "names the server's process"; }

private:
    pid_t& server;
};

/// For the test's time: the dying test runs in a process started anew, with no threads of this
/// one, and the orphans it leaves come to this process, which reaps the server once it ended.
struct DeathTestSetting {
    const std::string style = GTEST_FLAG_GET(death_test_style);
    DeathTestSetting() {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    }
    ~DeathTestSetting() {
        ::prctl(PR_SET_CHILD_SUBREAPER, 0);
        GTEST_FLAG_SET(death_test_style, style);
    }
};

TEST(XvfbServerDeathTest, TheServerEndsWithATestProcessThatIsKilled) {
    const DeathTestSetting setting;
    {
        XvfbServer probe;
        if (!probe.available()) GTEST_SKIP() << probe.reason();
        ASSERT_TRUE(xvfbRuns(probe.processId()));
    }
    pid_t server = -1;
    EXPECT_EXIT(startAServerAndGetKilled(), ::testing::KilledBySignal(SIGKILL),
                ::testing::Matcher<const std::string&>(new ServerProcessSaid(server)));
    ASSERT_GT(server, 0);
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (xvfbRuns(server) && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(10ms);
    EXPECT_FALSE(xvfbRuns(server)) << "Xvfb " << server << " outlived the test that started it";
    if (xvfbRuns(server)) ::kill(server, SIGKILL);
    ::waitpid(server, nullptr, 0);
}

}  // namespace
