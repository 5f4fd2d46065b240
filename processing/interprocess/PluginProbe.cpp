/*
 * Reads a plug-in's identity in a child process and turns the answer into an Outcome. The child
 * loads and opens the plug-in and prints a header line followed by key=value lines; the parent
 * collects them through a pipe until the child closes it or the time limit passes. A child that is
 * too slow is killed; otherwise its exit code and the header decide together whether the reading
 * counts.
 */
#include "processing/interprocess/PluginProbe.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <exception>
#include <sstream>

#include "OS_Specific/linux/com/Process.h"
#include "processing/interprocess/BridgePluginDelegate.h"
#include "processing/pluginTypes/PluginFactory.h"
#include "processing/pluginTypes/VST2xImpl.h"

namespace gwl::processing::interprocess::pluginProbe {

namespace {

// Fields count only after this line, so whatever a plug-in prints while it loads is skipped.
constexpr const char* header = "gridwell-probe";
// Tested before a piece is appended, so the answer may pass it by up to 4095 bytes. Later output
// is still read and dropped: a child facing a full pipe would block and look hung.
constexpr std::size_t largestAnswer = std::size_t{64} * 1024;

/// One line: a text's line breaks become blanks.
std::string oneLine(std::string text) {
    // A break inside a name would split it into two lines for the parent, and the second could
    // pass for a field.
    for (char& c : text)
        if (c == '\n' || c == '\r') c = ' ';
    return text;
}

// Text that does not start with a number, or holds one out of range, gives 0; "12ab" gives 12.
std::int32_t number(const std::string& text) {
    std::int32_t value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

/// Waits for `pid` to end; its exit code (128 + a signal), -1 when it cannot be had.
int reap(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return -1;
    return com::exitCodeOf(status);
}

}  // namespace

int probeHere(const std::string& path) {
    std::string name, vendor;
    std::int32_t synth = 0, uid = 0, type = 0, access = ::processing::PluginInfo::Failed;
    bool shell = false;
    try {
        // As the bridge reads it: a plug-in of another architecture is not bridged again.
        PluginFactory::instance().setBridgeProcess(true);
        // Kept to the end of the process, which ends without releasing it (see the bridge's main).
        static std::shared_ptr<BridgePluginDelegate> delegate;
        delegate = BridgePluginDelegate::create(512, 44100.0f, path);
        const auto& impl = delegate->getImpl();
        try {
            impl->open();
        } catch (const ::processing::ShellPluginException&) {
            // A shell plug-in still counts as read: its info is printed with shell=1 and the exit
            // code is 0. Other exceptions go to the outer handlers.
            shell = true;
        }
        ::processing::PluginInfo info;
        info.location = path;
        impl->getPluginInfo(info);
        name = info.name;
        vendor = info.vendor;
        synth = info.is_synth;
        uid = info.uid;
        type = info.plugin_type;
        access = impl->isValid() ? ::processing::PluginInfo::Usable : ::processing::PluginInfo::Failed;
    } catch (const std::exception& e) {
        std::printf("%s\nerror=%s\n", header, oneLine(e.what()).c_str());
        return 1;
    } catch (...) {
        std::printf("%s\nerror=unknown failure\n", header);
        return 1;
    }
    std::printf("%s\nname=%s\nvendor=%s\nsynth=%d\nuid=%d\ntype=%d\naccess=%d\nshell=%d\n", header,
                oneLine(name).c_str(), oneLine(vendor).c_str(), synth, uid, type, access, shell ? 1 : 0);
    return 0;
}

Outcome probeInChild(const std::string& executable, const ::processing::PluginInfo& info,
                     std::chrono::milliseconds limit) {
    Outcome outcome;
    int pipeEnds[2];
    if (pipe2(pipeEnds, O_CLOEXEC) != 0) return outcome;
    int error = 0;
    const pid_t pid = com::spawnProgram(executable, {executable, option, info.location}, pipeEnds[1], error);
    // With our own copy of the write end open, read would never report the end of the child's
    // output.
    close(pipeEnds[1]);
    if (pid <= 0) {
        close(pipeEnds[0]);
        return outcome;
    }
    // One deadline for the whole answer: a child that writes a little now and then does not extend
    // it.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::string answer;
    bool ended = false;
    while (!ended) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        // Rounded down to whole milliseconds: 0.9 ms left counts as none.
        if (left.count() <= 0) break;
        pollfd wait{pipeEnds[0], POLLIN, 0};
        const int ready = poll(&wait, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) break;
        char buffer[4096];
        const ssize_t got = read(pipeEnds[0], buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            ended = true;  // the child closed its output: it ends
        } else if (answer.size() < largestAnswer) {
            answer.append(buffer, static_cast<std::size_t>(got));
        }
    }
    close(pipeEnds[0]);
    if (!ended) {
        kill(pid, SIGKILL);
        reap(pid);
        outcome.kind = Outcome::hung;
        outcome.reason = "no answer within " + std::to_string(limit.count()) + " ms";
        return outcome;
    }
    const int code = reap(pid);
    // Starts from the caller's info, so a field that the child does not print keeps its value.
    outcome.info = info;
    std::istringstream lines(answer);
    std::string line;
    bool headed = false;
    while (std::getline(lines, line)) {
        if (line == header) {
            headed = true;
            continue;
        }
        const std::size_t at = line.find('=');
        if (!headed || at == std::string::npos) continue;
        // Split at the first '=': "name=A=B" gives the value "A=B".
        const std::string key = line.substr(0, at), value = line.substr(at + 1);
        if (key == "name")
            outcome.info.name = value;
        else if (key == "vendor")
            outcome.info.vendor = value;
        else if (key == "synth")
            outcome.info.is_synth = number(value) ? 1 : 0;
        else if (key == "uid")
            outcome.info.uid = number(value);
        else if (key == "type")
            outcome.info.plugin_type = number(value);
        else if (key == "access")
            outcome.info.access = number(value);
        else if (key == "shell")
            outcome.shell = value == "1";
        else if (key == "error")
            outcome.reason = value;
    }
    if (code == 0 && headed) {
        outcome.kind = Outcome::read;
        return outcome;
    }
    outcome.kind = Outcome::failed;
    // A crash prints no error line: a child ended by signal 11 is reported with code 139.
    if (outcome.reason.empty()) outcome.reason = "the reading process ended with code " + std::to_string(code);
    return outcome;
}

}  // namespace gwl::processing::interprocess::pluginProbe
