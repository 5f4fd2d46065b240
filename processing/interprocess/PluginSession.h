// The conversation of one bridged plug-in: a session "ps-<id>" created by the bridge process for
// the plug-in it hosts (PluginSessionHost) and opened by the plug-in process (PluginSessionClient).
// Channel A carries the plug-in side's requests (open, information, parameters, audio blocks,
// chunks, MIDI) to the bridge, channel B the bridge's two requests back (a new editor size, the
// host's time info, asked only outside a block: a block brings it along). Every audio block is
// one exchange.
//
// Channel A's buffers are sized once, from the hosted plug-in's channel counts and the block size
// at creation: request max(inputs x block x 4 + 64, 256) + 8 + 92 bytes, result max(outputs x
// block x 4 + 64, 256) + 780 bytes. An audio block (request 10) is the frame count at offset 0 of
// the request and the input channels one after the other from offset 4; the host's time info for
// the block takes the request's last 92 bytes, so that a plug-in that asks for it while it
// processes costs no second round trip. The output channels come back from offset 1 of the
// result, and the plug-in's latency after the block in the result's last 4 bytes (a change is
// announced as "process delay"). Chunks (tags 15 and 16) and MIDI (tag 18, packed records)
// travel as data transfers; a transfer and the request that consumes it are one exchange.
//
// Parameter changes made on the audio thread ride with the next block (up to 8 a block, in the
// request's tail; the rest with the blocks after), and the bridge answers their display texts in
// the result's tail; the client's worker hands those to the display listener, off the audio
// thread. Changes that no block carries, because no audio runs, the worker sends on its own.
//
// The session polls for a short while after each request (Session::pollSpinThenSleep): while
// blocks come, neither side sleeps between them; an idle session sleeps on both sides.
//
// Nothing the other process writes is trusted: frame counts, indexes and transfer sizes are
// checked against the buffers before use, texts are read up to the end of their field.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "processing/IHostInfo.h"
#include "processing/interprocess/Session.h"
#include "processing/interprocess/SessionMessages.h"
#include "processing/parameter/ChangedParameters.h"
#include "processing/pluginTypes/PluginInfo.h"
#include "tarsel/com/events/EventSender.h"
#include "tarsel/com/events/PropertyChanged.h"
#include "tarsel/dsp/MidiEvents.h"
#include "tarsel/dsp/TimeInfo.h"

namespace processing::parameter {
class Parameter;
}

namespace gwl::processing::interprocess {

class BridgePluginDelegate;
class BridgeSession;

/// The fixed sizes of a plug-in session (the requests and their layouts: SessionMessages.h).
namespace pluginSession {
constexpr std::uint32_t infoBytes = Identity::bytes;           // the largest fixed result
constexpr std::uint32_t smallRequest = ParameterValue::bytes;  // the largest fixed request
/// The last bytes of the result of request 10: the plug-in's latency after the block (int).
constexpr std::uint32_t delayBytes = BlockLayout::delayBytes;
constexpr int timeoutMs = 30'000;
/// An unanswered request older than this marks a plug-in that hangs.
constexpr std::chrono::milliseconds hungAfter{1'000};
/// How long a request waits for a channel behind a plug-in that hangs.
constexpr int busyGraceMs = 20;
/// How long the host's own calls wait for the plug-in (opening it, saving and loading its state,
/// on the host's thread): one that takes longer is taken as hung, and the host goes on.
constexpr int hostWaitMs = 4'000;
/// Parameter changes wait this long for a block to carry them before the worker sends them.
constexpr std::chrono::milliseconds strandedAfter{20};
/// How long the worker waits for the bridge to take one such change.
constexpr std::chrono::milliseconds strandedWait{20};

/// Bytes of an audio area for `channels` channels of `blockSize` frames.
std::uint32_t audioBytes(std::int32_t channels, std::int32_t blockSize);
/// Channel A's sizes for a plug-in with these channel counts at this block size.
Session::Sizes channelASizes(std::int32_t inputs, std::int32_t outputs, std::int32_t blockSize);
/// Channel B's sizes.
constexpr Session::Sizes channelBSizes{smallRequest, infoBytes};
/// The most frames of `channels` channels that fit an area of `bytes` bytes starting `offset`
/// bytes in; a channel count of 0 or less fits any number.
std::int64_t framesThatFit(std::uint32_t bytes, std::uint32_t offset, std::int32_t channels);
}  // namespace pluginSession

/// The bridge side: serves the plug-in side's requests on the hosted plug-in of its delegate.
class PluginSessionHost : public Session {
public:
    /// Creates the session "ps-<id>" sized for the delegate's plug-in and starts its worker.
    /// IllegalArgumentException "NULL Ptr" without delegate or bridge session; "BridgeSession
    /// illegal audio setup: sr(<rate>) bs(<size>)" for a sample rate not above 0 or a block size
    /// not above 0.
    static std::shared_ptr<PluginSessionHost> create(const std::shared_ptr<BridgePluginDelegate>& delegate,
                                                     BridgeSession* bridgeSession);
    ~PluginSessionHost() override;

    void handle(std::int32_t opcode, std::uint8_t* request, std::uint8_t* result) override;

    /// Tells the plug-in side that the editor has a new size.
    void notifyEditorSize(std::int32_t width, std::int32_t height);
    /// The host's time info: the one that came with the block being processed when the plug-in
    /// asks during it on this session's worker, else asked of the plug-in side.
    tarsel::dsp::TimeInfo getTimeInfo(std::uint32_t filter);

    PluginSessionHost(std::shared_ptr<BridgePluginDelegate> delegate, const std::string& name, Session::Sizes channelA);

private:
    void onPropertyChanged(void* sender, const tarsel::com::events::PropertyChanged& event);
    void processBlock(std::uint8_t* request, std::uint8_t* result);
    /// Sets the parameters changed with a block (the request's tail) and writes their display
    /// texts (the result's tail).
    void applyParameterChanges(const std::uint8_t* request, std::uint8_t* result);
    void writePluginInfo(std::uint8_t* result);

    std::shared_ptr<BridgePluginDelegate> delegate;
    std::shared_ptr<tarsel::dsp::DefaultMidiEvents> lastMidi;
    std::vector<float> outputScratch;  // the plug-in writes here; the result area is not aligned
    std::vector<float*> inputPointers;
    std::vector<float*> outputPointers;
    boost::signals2::scoped_connection propertyConnection;
};

/// The plug-in side: every operation is one request to the bridge. The ordinary operations wait
/// up to 30 s each; `processBlock` and `sendMidi` are the audio thread's and wait only until the
/// block's deadline, without allocating (but for MIDI beyond the reserved room) or throwing.
class PluginSessionClient : public Session,
                            public tarsel::com::events::EventSender<tarsel::com::events::PropertyChanged> {
public:
    using Parameter = ::processing::parameter::Parameter;

    /// Opens the session `name` and starts its worker.
    static std::shared_ptr<PluginSessionClient> create(const std::string& name);
    explicit PluginSessionClient(const std::string& name);
    ~PluginSessionClient() override;

    void setHostInfo(const std::shared_ptr<IHostInfo>& host);

    /// Waits at most `hostWaitMs` (the host's thread waits for it).
    void open();
    void close();
    void resume();
    void suspend();
    void openEditor();
    void closeEditor();
    /// Name, vendor, synth flag, unique id and type; the location stays.
    void getPluginInfo(::processing::PluginInfo& info);
    std::int32_t numInputs();
    std::int32_t numOutputs();
    std::int32_t getParameterCount();
    /// Name, display, unit and value of parameter `index`.
    void getParameterInfo(const std::shared_ptr<Parameter>& parameter, std::int32_t index);
    /// Parameter `index` as the bridge describes it, without touching any parameter.
    pluginSession::ParameterInfo describeParameter(std::int32_t index);
    /// Sends the parameter's value; the bridge's display text becomes the parameter's.
    void setParameter(const std::shared_ptr<Parameter>& parameter, std::int32_t index);
    /// Sends `value` for parameter `index`; the bridge's display text after the change.
    std::string sendParameter(std::int32_t index, float value);
    /// Ordinary processing (30 s): IllegalArgumentException "PluginSessionClient numIO not set."
    /// before the channel counts are known; "PlacementAlloc out of bounds." for a block that
    /// does not fit.
    void process(float** inputs, float** outputs, std::int32_t frames);
    /// The audio thread's processing: false (and nothing copied to the outputs) when the block
    /// does not fit, the counts are unknown, or the answer is not there by the deadline. `time`,
    /// the host's time info for the block, goes with it: the bridge answers the plug-in's
    /// questions for it during the block from it. Without it the bridge asks (a round trip more).
    bool processBlock(float** inputs, float** outputs, std::int32_t frames, shm::Clock::time_point deadline,
                      const tarsel::dsp::TimeInfo* time = nullptr) noexcept;
    std::string getWindowSessionName();
    bool hasEditor();
    bool canReceiveMidi();
    /// The plug-in's chunk, a copy of the received bytes; at most `hostWaitMs`, as setting it.
    std::vector<std::uint8_t> getChunk();
    void setChunk(std::uint64_t length, const void* bytes);
    /// Sends the events (nothing for none); 30 s.
    void sendMidiEvents(const tarsel::dsp::IMidiEvents* events);
    /// The audio thread's MIDI: false when not delivered by the deadline.
    bool sendMidi(const tarsel::dsp::IMidiEvents* events, shm::Clock::time_point deadline) noexcept;

    void handle(std::int32_t opcode, std::uint8_t* request, std::uint8_t* result) override;

    /// The plug-in's processing delay in samples.
    std::int32_t getInitialDelay();
    /// Counts a block that the bridge did not answer in time (the audio thread's); the first one
    /// is reported once on standard error by the worker.
    void noteLateBlock() noexcept;
    std::uint64_t lateBlocks() const { return late.load(); }

    /// The bridge process's end as its reaper reports it, for the reports of a bridge that ended.
    void setBridgeExit(std::shared_future<int> exit);
    /// The bridge's exit code (128 + the signal that ended it), -1 while it runs or when unknown.
    int bridgeExitCode() const;
    /// How long the ordinary requests wait for the bridge (30 s unless changed).
    void setRequestTimeout(int ms) { requestTimeout.store(ms); }
    /// Request 1 waiting at most `waitMs` in all; a plug-in that takes longer is left to finish
    /// closing in the bridge (Session::TimeOut, its request stays unanswered).
    void close(int waitMs);
    /// The request given up on that the bridge still has not answered, -1 when there is none
    /// (the audio thread's blocks included). A plug-in that hangs leaves its request here.
    std::int32_t unansweredRequest() const noexcept;
    /// How long the unanswered request has waited; zero when there is none.
    std::chrono::steady_clock::duration unansweredFor() const noexcept;

    // Parameter changes that ride with the blocks.
    /// Room for the changes of parameters 0 to count - 1 (allocates: off the audio thread).
    void reserveParameters(std::size_t count);
    /// Queues parameter `index`'s new value for the next block; any thread, without allocating or
    /// waiting. False for an index beyond the room.
    bool queueParameter(std::int32_t index, float value) noexcept;
    /// The value that a change still queued for `index` carries becomes `value` (a change sent by
    /// other means meanwhile); nothing is queued.
    void updateQueuedParameter(std::int32_t index, float value) noexcept;
    /// Sends every queued change now, each as its own request (30 s); off the audio thread.
    void flushParameters();
    /// Told the display text of a parameter whose change rode with a block, or was flushed; on
    /// the session's worker (or the flushing thread), never on the audio thread.
    using DisplayListener = std::function<void(std::int32_t index, const std::string& display)>;
    /// Replaces the listener; returns when a call of the previous one has finished.
    void setDisplayListener(DisplayListener listener);
    /// How long queued changes wait for a block before the worker sends them (`strandedAfter`
    /// unless changed).
    void setIdleSendAfter(std::chrono::milliseconds wait) { idleSendAfter.store(wait.count()); }

    /// Channel counts as last answered; -1 until asked.
    std::int32_t knownInputs() const { return inputs.load(); }
    std::int32_t knownOutputs() const { return outputs.load(); }

private:
    /// Request R with its question; its answer, read from the result (ordinary time-out).
    template <std::int32_t R>
    typename pluginSession::Exchange<R>::Answer ask(const typename pluginSession::Exchange<R>::Question& question = {});
    /// One plain request with no payload; the guard is returned for reading the result.
    std::shared_ptr<MemoryGuard> simpleRequest(std::int32_t opcode);
    /// The time-out of a request the host waits for: the ordinary one, at most `hostWaitMs`.
    int hostTimeout() const;
    /// The outgoing channel for an ordinary request. Behind a request that has gone unanswered
    /// for `hungAfter`, it is looked at only briefly: the plug-in hangs, and nobody waits for it.
    std::shared_ptr<MemoryGuard> takeChannel(int timeoutMs);
    /// Sends and waits; a request not answered in time is noted as unanswered.
    void send(std::int32_t opcode, const std::shared_ptr<MemoryGuard>& guard, int timeoutMs);
    void noteUnanswered(std::int32_t opcode) noexcept;
    void noteAnswered() noexcept;
    void onEditorSize(const std::uint8_t* request);
    void onTimeInfo(const std::uint8_t* request, std::uint8_t* result);
    void onIdle() noexcept override;
    /// Hands the display texts that came back with blocks to the listener (the worker's).
    void deliverDisplays() noexcept;
    void tellDisplay(std::int32_t index, const std::string& display);
    /// Sends the queued changes when no block has come for a while (the worker's), each bounded
    /// by a short deadline.
    void sendStrandedChanges() noexcept;

    std::atomic<std::int32_t> inputs{-1};
    std::atomic<std::int32_t> outputs{-1};
    std::mutex hostLock;  // guards `host`
    std::shared_ptr<IHostInfo> host;
    std::weak_ptr<PluginSessionClient> self;
    std::vector<unsigned char> midiBytes;  // the audio thread's packed MIDI (room reserved)
    ::processing::parameter::ChangedParameters queuedChanges;
    std::atomic<std::int64_t> lastBlockAt{0};  // steady clock ticks of the last block sent
    std::atomic<std::int64_t> idleSendAfter{pluginSession::strandedAfter.count()};  // milliseconds
    /// Display texts that came back with blocks: written by the audio thread, read by the worker.
    static constexpr std::size_t displayRing = 64;
    std::array<pluginSession::ParameterDisplay, displayRing> displays{};
    std::atomic<std::size_t> displaysWritten{0};
    std::atomic<std::size_t> displaysRead{0};
    std::mutex listenerLock;  // guards `displayListener` and its calls
    DisplayListener displayListener;
    bool behind = false;  // the audio thread's: its last block was not answered
    std::atomic<std::uint64_t> late{0};
    std::atomic<bool> lateToReport{false};
    std::atomic<int> requestTimeout{pluginSession::timeoutMs};
    std::atomic<std::int32_t> seenDelay{-1};  // the latency the last block came back with
    std::atomic<bool> delayToReport{false};
    std::atomic<std::int32_t> unanswered{-1};
    std::atomic<std::int64_t> unansweredAt{0};  // steady clock ticks
    std::shared_future<int> bridgeExit;         // set once, before the client is handed out
};

}  // namespace gwl::processing::interprocess
