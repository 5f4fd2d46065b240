// Starting programs without a shell: posix_spawn with an argument vector, the child's exit taken
// by a waiting thread. What stands in for CreateProcess and for running the desktop's helpers.
#pragma once

#include <sys/types.h>

#include <future>
#include <list>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace com {

/// Starts `program` (a path; no search) with `arguments` as its argv (argv[0] included). The
/// child gets the caller's environment and folder, no file descriptor beyond 0 to 2 and default
/// signal handling; with `stdoutFd` >= 0 its standard output goes there. Returns the child's pid,
/// or -1 with the reason in `error` (an errno value).
pid_t spawnProgram(const std::string& program, const std::vector<std::string>& arguments, int stdoutFd, int& error);

/// The exit code of a child's wait status: the code it returned, 128 + the signal that ended it.
int exitCodeOf(int status);

/// Runs `program` to its end and collects its standard output (the first `maxOutput` bytes).
/// Returns the exit code, or -1 when it could not be started (`error` tells why).
int runAndCapture(const std::string& program, const std::vector<std::string>& arguments, std::string& output,
                  int& error, std::size_t maxOutput = 1 << 20);

/// The absolute path of an executable `name` in the absolute folders of PATH, or "".
std::string findProgram(const std::string& name);

/// Waits for started children on threads of its own and reports each exit. When it is destroyed
/// (the module is unloaded or the process ends) the threads stop waiting and are joined, so that no
/// thread runs in an unloaded module; a child still running then is left alone.
class ChildReaper {
public:
    ChildReaper();
    ~ChildReaper();
    ChildReaper(const ChildReaper&) = delete;
    ChildReaper& operator=(const ChildReaper&) = delete;

    /// The process-wide reaper.
    static ChildReaper& instance();

    /// Takes the exit of child `pid`: the future gives its exit code, or -1 when the reaper ended
    /// first or the child was taken by someone else. A non-zero exit is written to standard error
    /// with `program`'s name.
    std::shared_future<int> watch(pid_t pid, const std::string& program);

private:
    struct Waiter {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> finished;
    };
    void joinFinished();  // with `mutex` held

    std::mutex mutex;  // guards `waiters`
    std::list<Waiter> waiters;
    int wakeFd;  // an eventfd, written once when the reaper ends
};

}  // namespace com
