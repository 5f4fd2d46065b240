// Tells the host that the plug-in's state changed (an edit of the circuit, of its view or of its
// scripts' data: anything the chunk holds), so that the host marks its project changed and asks
// to save it. VST 2.x has one means that hosts act on: audioMasterUpdateDisplay.
//
// The changes of one moment are told once: the first one is kept, and the host hears of it a
// short while later (`gathering`), on the timer thread, with every change made meanwhile. An edit
// made of several steps (a processor added, wired and placed) is one change to the host. The
// audio thread never calls the host: a change noted there is handed to the handoff thread first.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>

namespace tarsel::dsp {
class IHost;
}

namespace gwl::processing {

class HostChangeNotice : public std::enable_shared_from_this<HostChangeNotice> {
public:
    static constexpr std::chrono::milliseconds gathering{40};

    static std::shared_ptr<HostChangeNotice> create();
    /// The host to tell; null: nobody (calls in flight end before this returns).
    void setHost(tarsel::dsp::IHost* host);
    /// A change of the state; any thread, without waiting (nor allocating on the audio thread).
    void note() noexcept;
    /// Changes the host was told of.
    std::uint64_t told() const { return count.load(); }

private:
    HostChangeNotice() = default;
    static void schedule(const std::shared_ptr<void>& target);
    void deliver();

    std::atomic<bool> pending{false};
    std::atomic<std::uint64_t> count{0};
    std::mutex lock;  // guards `host` and its calls
    tarsel::dsp::IHost* host = nullptr;
};

}  // namespace gwl::processing
