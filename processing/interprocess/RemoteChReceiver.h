// A circuit node that plays a remote channel: the audio that a sender in another program writes
// into a stream, through one stereo output, and the sender's parameter values mirrored into
// parameters of its own ("receiver.param1" ...). Its status is "[connected]" while it reads a
// stream, "[sender not available]" while it has none, or the text of the last failure.
//
// Threads: the audio thread runs `process`; the shared timer thread mirrors the parameters
// every 30 ms and retries a lost sender every 2 s; the thread that creates or loads the circuit
// connects it. The audio thread never waits and never takes the stream down itself: it reads
// the stream through an atomic hand-off and, when the sender is gone, asks the timer thread to
// drop and reconnect it.
//
// A block the sender has not written yet is silence, never the last block again. A sender that
// stopped (its time stamp aged while no block came) is dropped, and its stream is not taken up
// again until the sender writes once more: the status stays "[sender not available]" meanwhile.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <boost/circular_buffer.hpp>
#include <boost/serialization/base_object.hpp>
#include <boost/serialization/shared_ptr.hpp>
#include <boost/serialization/string.hpp>
#include <boost/serialization/vector.hpp>

#include "com/Serializable.h"
#include "processing/Frames.h"
#include "processing/ProcessAdapter.h"
#include "processing/parameter/HasParameter.h"
#include "processing/interprocess/Stream.h"
#include "processing/parameter/Parameter.h"
#include "tarsel/com/AsyncTimer.h"

namespace gwl::processing::interprocess {

class RemoteChReceiver : public ::processing::ProcessAdapter,
                         public ::processing::parameter::HasParameter,
                         public com::Serializable {
public:
    /// The model factory's key of the receiver.
    static constexpr const char* typeKey = "interprocess.RemoteChReceiver";
    static constexpr const char* statusProperty = "status message";
    static constexpr const char* connectedText = "[connected]";
    static constexpr const char* notAvailableText = "[sender not available]";
    static constexpr int pollIntervalMs = 30;
    static constexpr int retryIntervalMs = 2000;

    /// A receiver for the sender `senderId`, connected; empty when the table has no such sender
    /// or its stream has no usable channel count.
    static std::shared_ptr<RemoteChReceiver> create(std::shared_ptr<IHostInfo> hostInfo, const std::string& senderId);

    RemoteChReceiver(const std::shared_ptr<IHostInfo>& hostInfo, const std::string& senderId, std::uint64_t outputs);
    /// Only for loading.
    RemoteChReceiver();
    ~RemoteChReceiver() override;

    /// One block of the host's block size.
    std::uint64_t getLatency() override;
    std::string getStatusText() override;
    void process(std::uint32_t n) override;
    /// Sizes the block to the host's new block size and checks the stream against it.
    void onAudioSetupChanged() override;

    std::shared_ptr<::processing::parameter::Parameter> getParameter(std::uint64_t index) override;
    std::uint64_t numParameters() override { return parameters.size(); }

    const std::string& getSenderId() const { return senderId; }
    bool isConnected() const { return live.load(std::memory_order_acquire) != nullptr; }

    /// Opens the sender's stream, sizes the block, creates the parameters and checks the block
    /// size (a mismatch becomes the status text and drops the stream).
    void connect();
    /// Opens the sender's stream when none is open; otherwise (re)arms the 2 s retry.
    void tryConnect();
    /// IllegalStateException "Different Blocksizes: sender(<f>), receiver(<B>)" when the stream's
    /// block size is not the host's.
    void checkBlockSize();
    /// Drops the stream and tries to connect again (not on the audio thread).
    void dropStream();
    void startParameterPolling();
    /// Copies the sender's parameter values that differ into the receiver's parameters.
    void pollParameters();
    void updateAudioSetup();
    void fireStatusChanged();

    template <class Archive>
    void serialize(Archive& ar, const unsigned int /*version*/) {
        ar & boost::serialization::base_object<::processing::ProcessAdapter>(*this);
        ar & parameters;
        ar & senderId;
        if constexpr (Archive::is_loading::value) afterLoad();
    }

private:
    using Timer = tarsel::com::AsyncTimer;

    void afterLoad();
    /// checkBlockSize; a failure becomes the status text and drops the stream.
    void checkOrDrop();
    void createParameters(std::uint32_t count);
    /// Takes the stream away from the audio thread and waits until it has left its block.
    void retireLive();
    /// Replaces the owned stream (retiring the one the audio thread reads first).
    void setStream(std::shared_ptr<Stream> next);
    /// Lets the audio thread read the owned stream from its newest block on.
    void goLive();
    /// True for the stream of a sender that stopped and has not written since.
    bool isStale(const std::shared_ptr<Stream>& found);
    void onPollTimer();
    void setError(const std::string& text);
    void writeSilence(std::uint32_t n);
    std::uint32_t blockCapacity() const { return static_cast<std::uint32_t>(block.getLength()); }
    std::weak_ptr<RemoteChReceiver> weakSelf();

    std::recursive_timed_mutex lock;
    std::shared_ptr<Timer> pollTimer;
    std::shared_ptr<Timer> retryTimer;
    StreamPosition readPosition;  // audio thread
    std::vector<std::shared_ptr<::processing::parameter::Parameter>> parameters;
    ::processing::Frames block;
    boost::circular_buffer<float> fifo[2];
    std::uint32_t hostBlockSize = 0;     // B when the block was sized
    std::shared_ptr<Stream> stream;      // owned here, under the lock
    std::shared_ptr<Stream> stalled;     // a sender that stopped, watched for its next block; under the lock
    std::uint32_t stalledCount = 0;      // its write count when it stopped
    std::atomic<Stream*> live{nullptr};  // what the audio thread reads
    std::atomic<bool> audioBusy{false};  // the audio thread is inside process
    std::atomic<bool> dropRequested{false};
    std::string senderId;
    mutable std::mutex errorMutex;
    std::string errorText;
};

}  // namespace gwl::processing::interprocess
