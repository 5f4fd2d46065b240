// The gate in front of every call into a hosted plug-in's own code (its entry, dispatcher,
// processing and parameters), for the end of the process.
//
// When a process exits, its exit handlers run newest first: those of a plug-in module (and of the
// libraries it brought along) loaded after Gridwell run before Gridwell's own, and tear down the
// plug-in's instances and editors while Gridwell's GUI thread, the host's audio thread or
// Gridwell's own end may still call into them (a GL driver's compiler torn down under the editor
// it compiles for, say). Those handlers come with a module's load and, later, wherever a library
// first needs one (a GL driver's with its first context). So after each load of a plug-in module,
// and during and after each call that sets a plug-in up (its open and its editor's open), the gate
// puts a handler of its own at the head of the exit: it closes the gate (every later call is refused
// and answers nothing) and waits, at most `exitWait`, for the calls under way on other threads to
// return. Only then do the plug-ins' own exit handlers run. The gate has one entry in the exit
// list, moved to the head each time: however long a plug-in takes to open, the list grows only by
// what the plug-ins themselves register.
//
// Left open: an exit within `loadWatchPeriod` (and the watcher's late wake-up on a busy machine) of
// a handler that a plug-in adds during such a call, an exit that starts in the few instructions
// while the entry moves, and handlers that a plug-in first adds in any other call.
//
// Passages: any thread, the audio thread too; one costs two atomic operations and never waits.
#pragma once

#include <chrono>
#include <memory>

namespace gwl::processing::hostedCode {

/// How long the exit waits for the calls into plug-ins that are under way.
constexpr std::chrono::milliseconds exitWait{5000};
/// How often a setting-up call's watcher puts the gate's handler at the head again.
constexpr std::chrono::milliseconds loadWatchPeriod{1};

/// While it lives and `open()` is true, a call into a hosted plug-in may be made: the exit waits
/// for it. Refused (and nothing counted) once the process exits.
class Passage {
public:
    Passage();
    ~Passage();
    Passage(const Passage&) = delete;
    Passage& operator=(const Passage&) = delete;
    bool open() const { return admitted; }

private:
    bool admitted;
};

/// A call that sets a plug-in up: while it lives, a watcher puts the gate's handler at the head of
/// the exit every `loadWatchPeriod`, and once more at its end. Not for the audio thread.
class LoadingCall {
public:
    LoadingCall();
    ~LoadingCall();
    LoadingCall(const LoadingCall&) = delete;
    LoadingCall& operator=(const LoadingCall&) = delete;

private:
    struct Watch;
    std::unique_ptr<Watch> watch;
};

/// Any thread but the audio thread: puts the gate's handler at the head of the exit, before the
/// handlers of everything registered up to now.
void watchExit();

/// How often the process's exit (or this module's unload) has run the gate's handler: once, however
/// many calls set plug-ins up before.
int exitHandlerRuns();

/// True once the process exits (or Gridwell's module is unloaded).
bool isExiting();

}  // namespace gwl::processing::hostedCode
