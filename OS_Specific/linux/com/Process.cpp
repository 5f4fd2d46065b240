/*
 * Starts child programs with posix_spawn and collects their exit in one of two ways. runAndCapture
 * blocks its caller: it drains a pipe to the end and then waits for the child. ChildReaper::watch
 * hands the wait to a thread and returns a future at once. Both turn the wait status into one
 * number through exitCodeOf. The reaper's threads poll one shared eventfd, which its destructor
 * writes before it joins them.
 */
#include "OS_Specific/linux/com/Process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>

extern char** environ;

namespace com {

namespace {

/// posix_spawn's attributes and file actions, released on every path.
struct SpawnSetup {
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_t actions;
    SpawnSetup() {
        posix_spawnattr_init(&attributes);
        posix_spawn_file_actions_init(&actions);
    }
    ~SpawnSetup() {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;
};

void report(const std::string& line) {
    std::string text = line + "\n";
    std::cerr << text << std::flush;  // one write per line: threads do not cut into each other
}

}  // namespace

pid_t spawnProgram(const std::string& program, const std::vector<std::string>& arguments, int stdoutFd, int& error) {
    SpawnSetup setup;
    // The host's blocked and ignored signals are not the child's business.
    sigset_t signals;
    sigemptyset(&signals);
    posix_spawnattr_setsigmask(&setup.attributes, &signals);
    sigfillset(&signals);
    posix_spawnattr_setsigdefault(&setup.attributes, &signals);
    // The mask and the default set take effect only through these flags; without them posix_spawn
    // ignores both and the child inherits the caller's signal state.
    posix_spawnattr_setflags(&setup.attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    // The copy has to come before the close below: stdoutFd is normally above 2 and would already
    // be gone. The copy on descriptor 1 has no close-on-exec flag, so it survives the exec.
    if (stdoutFd >= 0) posix_spawn_file_actions_adddup2(&setup.actions, stdoutFd, STDOUT_FILENO);
    // No handle of the host (sockets, shared memory, plug-in files) passes to the child.
    posix_spawn_file_actions_addclosefrom_np(&setup.actions, 3);

    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    // The pointers borrow the strings of `arguments`, which must stay unchanged until posix_spawn
    // returns. The list ends with a null pointer, hence the one extra element reserved.
    for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    pid_t pid = -1;
    // posix_spawn returns its error number instead of setting errno, so `error` is 0 exactly when
    // `pid` is valid.
    error = posix_spawn(&pid, program.c_str(), &setup.actions, &setup.attributes, argv.data(), environ);
    return error == 0 ? pid : -1;
}

// A child that returns 3 gives 3; one ended by SIGTERM (15) gives 143. A program may itself return
// 143, so the number alone does not prove a signal.
int exitCodeOf(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

int runAndCapture(const std::string& program, const std::vector<std::string>& arguments, std::string& output,
                  int& error, std::size_t maxOutput) {
    output.clear();
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) {
        error = errno;
        return -1;
    }
    pid_t pid = spawnProgram(program, arguments, pipeFds[1], error);
    // The parent's copy of the write end must go before the loop reads: while it is open, read
    // never reports the end of the output.
    close(pipeFds[1]);
    if (pid < 0) {
        close(pipeFds[0]);
        return -1;
    }
    char buffer[4096];
    for (;;) {
        ssize_t got = read(pipeFds[0], buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        // Output past the limit is read and dropped, so that the child does not block on a full
        // pipe. With maxOutput 5000 and 4096 bytes kept, room is 904; a further full buffer adds
        // 904 bytes, and later ones add none.
        std::size_t room = maxOutput - std::min(maxOutput, output.size());
        output.append(buffer, std::min(room, static_cast<std::size_t>(got)));
    }
    close(pipeFds[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            error = errno;  // taken by a handler of the host
            return -1;
        }
    }
    error = 0;
    return exitCodeOf(status);
}

std::string findProgram(const std::string& name) {
    const char* path = std::getenv("PATH");
    if (path == nullptr || name.empty() || name.find('/') != std::string::npos) return "";
    std::stringstream folders(path);
    std::string folder;
    // Folders are tried in PATH's order and the first match wins.
    while (std::getline(folders, folder, ':')) {
        if (folder.empty() || folder[0] != '/') continue;  // never a folder relative to the current one
        std::string candidate = folder + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return "";
}

// ---- ChildReaper ----------------------------------------------------------------------------

ChildReaper::ChildReaper() : wakeFd(eventfd(0, EFD_CLOEXEC)) {}

ChildReaper::~ChildReaper() {
    std::list<Waiter> all;
    {
        std::lock_guard<std::mutex> lock(mutex);
        // The list is taken out under the lock and joined without it.
        all.swap(waiters);
    }
    if (wakeFd >= 0) {
        std::uint64_t one = 1;
        // No thread reads the eventfd, so this one write keeps it readable and wakes every polling
        // thread. It can be closed only after the joins, because the threads still poll it until
        // then.
        [[maybe_unused]] ssize_t written = write(wakeFd, &one, sizeof one);
    }
    for (auto& waiter : all) {
        if (waiter.thread.joinable()) waiter.thread.join();
    }
    if (wakeFd >= 0) close(wakeFd);
}

ChildReaper& ChildReaper::instance() {
    static ChildReaper reaper;
    return reaper;
}

void ChildReaper::joinFinished() {
    for (auto it = waiters.begin(); it != waiters.end();) {
        // `finished` is set as the thread's last step, so this join is short even though the
        // caller holds the mutex.
        if (it->finished->load()) {
            it->thread.join();
            it = waiters.erase(it);
        } else {
            ++it;
        }
    }
}

std::shared_future<int> ChildReaper::watch(pid_t pid, const std::string& program) {
    auto exit = std::make_shared<std::promise<int>>();
    std::shared_future<int> result = exit->get_future().share();
    auto finished = std::make_shared<std::atomic<bool>>(false);
    const int pidFd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    // The thread gets copies and shared pointers, never `this`, so a detached one can outlive the
    // reaper.
    const int wake = wakeFd;

    auto wait = [pid, pidFd, wake, exit, finished, program] {
        int status = 0;
        int code = -1;
        bool taken = false;
        if (pidFd >= 0 && wake >= 0) {
            pollfd fds[2] = {{pidFd, POLLIN, 0}, {wake, POLLIN, 0}};
            while (poll(fds, 2, -1) < 0 && errno == EINTR) {
            }
            // Ending or not, a child that has exited is taken.
            const int options = (fds[0].revents != 0) ? 0 : WNOHANG;
            // A pidfd becomes readable when its child exits, so the blocking wait then returns at
            // once. If only the wake came, WNOHANG takes a child that ended in between; for one
            // still running waitpid gives 0, `taken` stays false and the future gets -1.
            pid_t got;
            while ((got = waitpid(pid, &status, options)) < 0 && errno == EINTR) {
            }
            taken = got == pid;
            close(pidFd);
        } else {
            pid_t got;
            while ((got = waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
            }
            taken = got == pid;
        }
        if (taken) code = exitCodeOf(status);
        if (taken && code != 0) report(program + " ended with exit code " + std::to_string(code));
        exit->set_value(code);
        finished->store(true);
    };

    std::lock_guard<std::mutex> lock(mutex);
    // Ended threads are joined at each new watch, so they do not pile up until the reaper ends.
    joinFinished();
    std::thread thread;
    try {
        thread = std::thread(wait);
    } catch (...) {
        // The thread would have closed the descriptor; since it never started, that falls to this
        // call.
        if (pidFd >= 0) close(pidFd);
        throw;
    }
    if (pidFd < 0) {
        // Without a process descriptor the wait cannot be interrupted; such a thread is left to
        // end with its child.
        thread.detach();
    } else {
        waiters.push_back(Waiter{std::move(thread), finished});
    }
    return result;
}

}  // namespace com
