#include "OS_Specific/linux/com/Dialogs.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <iostream>
#include <map>
#include <mutex>
#include <string_view>
#include <set>
#include <thread>

#include "OS_Specific/linux/com/Process.h"

namespace com {

namespace {

std::mutex dialogsMutex;  // guards `installed` and `installedWait`
std::shared_ptr<IDialogs> installed;
std::shared_ptr<DialogWait> installedWait;

std::mutex childrenMutex;  // guards `runningChildren` and `cancelled`
// Dialog programs that run now, with the owner they were started for. A pid stays here until just
// before it is reaped, so that a cancel never signals a process that is not ours.
std::map<pid_t, const void*> runningChildren;
std::set<pid_t> cancelled;

// The owner of the dialogs this thread starts now.
thread_local const void* currentOwner = nullptr;

std::shared_ptr<DialogWait> currentWait() {
    std::lock_guard<std::mutex> lock(dialogsMutex);
    return installedWait;
}

/// One dialog program's run, shared by the thread that asked and the thread that reads it.
struct DialogRun {
    std::atomic<bool> answered{false};
    std::mutex mutex;
    std::condition_variable finished;
    int code = -1;
    bool wasCancelled = false;
    std::string output;
};

/// Reads the child's output to its end and reaps it (on the reading thread).
void finishRun(pid_t pid, int outputFd, DialogRun& run, std::size_t maxOutput) {
    std::string output;
    char buffer[4096];
    for (;;) {
        ssize_t got = ::read(outputFd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        std::size_t room = maxOutput - std::min(maxOutput, output.size());
        output.append(buffer, std::min(room, static_cast<std::size_t>(got)));
    }
    ::close(outputFd);
    bool wasCancelled;
    {
        std::lock_guard<std::mutex> lock(childrenMutex);
        runningChildren.erase(pid);
        wasCancelled = cancelled.erase(pid) > 0;
    }
    int status = 0;
    int code = -1;  // taken by a handler of the host: no answer
    for (;;) {
        if (::waitpid(pid, &status, 0) == pid) {
            code = exitCodeOf(status);
            break;
        }
        if (errno != EINTR) break;
    }
    std::lock_guard<std::mutex> lock(run.mutex);
    run.code = code;
    run.wasCancelled = wasCancelled;
    run.output = std::move(output);
    run.answered = true;
    run.finished.notify_all();
}

const char* describe(DialogKind kind) {
    switch (kind) {
        case DialogKind::Information: return "message";
        case DialogKind::Question: return "question (answered No)";
        case DialogKind::Warning: return "warning";
        case DialogKind::InputText: return "text input (cancelled)";
        case DialogKind::ChooseDirectory: return "folder choice (cancelled)";
        case DialogKind::ChooseFileOrDirectory: return "file choice (cancelled)";
        case DialogKind::SaveFile: return "save-file choice (cancelled)";
    }
    return "dialog";
}

bool hasValue(const char* variable) {
    const char* value = std::getenv(variable);
    return value != nullptr && *value != '\0';
}

}  // namespace

DesktopDialogs::Environment DesktopDialogs::fromProcess() {
    Environment environment;
    environment.zenity = findProgram("zenity");
    environment.display = hasValue("DISPLAY") || hasValue("WAYLAND_DISPLAY");
    return environment;
}

DesktopDialogs::DesktopDialogs() : followsProcess(true), messages(&std::cerr) {}

DesktopDialogs::DesktopDialogs(Environment environment) : environment(std::move(environment)), messages(&std::cerr) {}

DesktopDialogs::DesktopDialogs(Environment environment, std::ostream& messages)
    : environment(std::move(environment)), messages(&messages) {}

std::vector<std::string> DesktopDialogs::zenityArguments(const DialogRequest& request) {
    // Every value travels inside its own "--option=value" element, so a title or text that begins
    // with "-" stays a value; message texts are shown without markup. Each element is made in
    // place: GCC 12 at -O3 sees a false out-of-bounds copy in moving a short string into the list.
    std::vector<std::string> arguments;
    arguments.reserve(8);
    auto add = [&](std::string_view text) { arguments.emplace_back(text); };
    auto option = [&](std::string_view name, const std::string& value) {
        arguments.emplace_back(name);
        arguments.back() += value;
    };
    add("zenity");
    auto chooser = [&](std::initializer_list<const char*> options) {
        add("--file-selection");
        for (const char* extra : options) add(extra);
        option("--title=", request.title);
        if (!request.initialFolder.empty()) {
            option("--filename=", request.initialFolder);
            if (arguments.back().back() != '/') arguments.back() += '/';  // opens inside the folder
        }
    };
    switch (request.kind) {
        case DialogKind::Information:
        case DialogKind::Question:
        case DialogKind::Warning:
            add(request.kind == DialogKind::Information ? "--info"
                : request.kind == DialogKind::Question  ? "--question"
                                                        : "--warning");
            option("--title=", request.title);
            option("--text=", request.text);
            add("--no-markup");
            break;
        case DialogKind::InputText:
            add("--entry");
            option("--title=", request.title);
            option("--entry-text=", request.text);
            break;
        case DialogKind::ChooseDirectory: chooser({"--directory"}); break;
        case DialogKind::ChooseFileOrDirectory: chooser({}); break;
        case DialogKind::SaveFile: chooser({"--save", "--confirm-overwrite"}); break;
    }
    return arguments;
}

DesktopDialogs::Environment DesktopDialogs::current() const { return followsProcess ? fromProcess() : environment; }

bool DesktopDialogs::canChoose() {
    const Environment now = current();
    return !now.zenity.empty() && now.display;
}

DialogAnswer DesktopDialogs::show(const DialogRequest& request) {
    const Environment now = current();
    if (now.zenity.empty() || !now.display) return fallback(request);

    std::vector<std::string> arguments = zenityArguments(request);
    arguments[0] = now.zenity;
    std::string output;
    const int code = runDialogProgram(now.zenity, arguments, output);
    if (code < 0) return fallback(request);

    DialogAnswer answer;
    answer.outcome = code == 0   ? DialogAnswer::Outcome::Confirmed
                     : code == 1 ? DialogAnswer::Outcome::Declined
                                 : DialogAnswer::Outcome::Failed;
    if (answer.outcome == DialogAnswer::Outcome::Confirmed) {
        if (!output.empty() && output.back() == '\n') output.pop_back();
        answer.text = std::move(output);
    }
    return answer;
}

int DesktopDialogs::runDialogProgram(const std::string& program, const std::vector<std::string>& arguments,
                                     std::string& output) {
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) return -1;
    int error = 0;
    const pid_t pid = spawnProgram(program, arguments, pipeFds[1], error);
    ::close(pipeFds[1]);
    if (pid < 0) {
        ::close(pipeFds[0]);
        return -1;
    }
    {
        std::lock_guard<std::mutex> lock(childrenMutex);
        runningChildren.emplace(pid, currentOwner);
    }
    auto run = std::make_shared<DialogRun>();
    const std::shared_ptr<DialogWait> wait = currentWait();
    // The program is read and reaped on a thread of its own, so that the thread that asked can
    // go on with its own work meanwhile when it is the GUI thread.
    std::thread reader([pid, fd = pipeFds[0], run, wait] {
        finishRun(pid, fd, *run, std::size_t(1) << 20);
        if (wait) wait->wake();
    });
    if (wait && wait->servesHere()) {
        try {
            wait->serveUntil(run->answered);
        } catch (...) {
            // What the loop threw is its own; the dialog ends as cancelled and the reader joins.
            ::kill(pid, SIGTERM);
            reader.join();
            throw;
        }
    }
    {
        std::unique_lock<std::mutex> lock(run->mutex);
        run->finished.wait(lock, [&] { return run->answered.load(); });
    }
    reader.join();
    if (run->wasCancelled) return 1;  // as the user's cancel
    output = std::move(run->output);
    return run->code;
}

DialogAnswer DesktopDialogs::fallback(const DialogRequest& request) {
    std::string line = "Gridwell " + std::string(describe(request.kind)) + ": " + request.title;
    if (!request.text.empty()) line += ": " + request.text;
    line += "\n";
    *messages << line << std::flush;
    return DialogAnswer{};  // No, Cancel, empty
}

std::shared_ptr<IDialogs> getDialogs() {
    std::lock_guard<std::mutex> lock(dialogsMutex);
    if (!installed) installed = std::make_shared<DesktopDialogs>();
    return installed;
}

void setDialogWait(std::shared_ptr<DialogWait> wait) {
    std::shared_ptr<DialogWait> replaced;  // released outside the lock
    std::lock_guard<std::mutex> lock(dialogsMutex);
    replaced = std::move(installedWait);
    installedWait = std::move(wait);
}

namespace {
void cancelWhere(bool every, const void* owner) {
    std::lock_guard<std::mutex> lock(childrenMutex);
    for (const auto& [pid, startedFor] : runningChildren) {
        if (!every && startedFor != owner) continue;
        if (::kill(pid, SIGTERM) == 0) cancelled.insert(pid);
    }
}
}  // namespace

void cancelOpenDialogs() { cancelWhere(true, nullptr); }

void cancelOpenDialogs(const void* owner) {
    if (owner) cancelWhere(false, owner);
}

const void* currentDialogOwner() { return currentOwner; }

DialogOwnerScope::DialogOwnerScope(const void* owner) : previous(currentOwner) { currentOwner = owner; }

DialogOwnerScope::~DialogOwnerScope() { currentOwner = previous; }

void setDialogs(std::shared_ptr<IDialogs> dialogs) {
    std::lock_guard<std::mutex> lock(dialogsMutex);
    installed = std::move(dialogs);
}

bool canChooseFolders() { return getDialogs()->canChoose(); }

}  // namespace com
