// Work that the audio thread must not do itself (anything that allocates or waits: starting a
// timer, posting a graph task, sending an announcement) is handed to the handoff thread through a
// queue laid out in advance: posting copies a function pointer and a weak pointer into a free slot
// and never allocates, locks or waits. The handoff thread runs each piece of work shortly after
// (it is woken at once, and looks every 20 ms in any case), on the work's target if it still
// exists.
//
// The audio thread is whatever thread runs inside an `AudioScope` (the plug-in's process and
// MIDI entries open one); work posted on any other thread may as well be done at once.
#pragma once

#include <cstddef>
#include <memory>

namespace tarsel::com::audioHandoff {

/// Marks the calling thread as the audio thread while it lives (scopes nest).
class AudioScope {
public:
    AudioScope() noexcept;
    ~AudioScope();
    AudioScope(const AudioScope&) = delete;
    AudioScope& operator=(const AudioScope&) = delete;
};

/// True inside an AudioScope.
bool onAudioThread() noexcept;

/// A piece of work: runs with its target alive.
using Work = void (*)(const std::shared_ptr<void>& target);

/// Queues `work` for `target` without allocating or waiting. False when no handoff thread runs
/// or the queue is full: the caller then does the work itself.
bool post(Work work, const std::weak_ptr<void>& target) noexcept;

/// Keeps the handoff thread running while held: the first owner of the process starts it, the
/// last one to go runs what is still queued and stops it.
class Owner {
public:
    Owner();
    ~Owner();
    Owner(const Owner&) = delete;
    Owner& operator=(const Owner&) = delete;
};

/// Runs every queued piece of work on the calling thread now; the count run.
std::size_t drain();

/// Room of the queue, in pieces of work.
constexpr std::size_t capacity = 1024;

}  // namespace tarsel::com::audioHandoff
