// The implementation of a hosted plug-in that runs in the bridge process: each operation is a
// request over the plug-in session; programs, idle and the audio settings are answered here.
//
// The audio thread never waits for the bridge past its block's deadline (the block's duration at
// the session's sample rate): a block or a MIDI list that the bridge does not take in time gives
// silence, is counted, and the first one is reported once on standard error; a bridge that has
// died makes every later block silent at once. The channel counts are asked once, when the
// session is made (the session's buffers are sized for them), so that the audio thread never asks.
//
// The mirrored parameters send their changes to the bridge; each gets one listener, tracked by
// this object, however often the plug-in is opened. A change on the audio thread rides with the
// next block; its display text comes back with that block and is set off the audio thread.
//
// A plug-in that crashes the bridge, or hangs in it, stays in the circuit, silent: its status
// text names it and what happened (the call it crashed or hangs in, the signal that ended the
// bridge). From then on the calls that would go to the bridge are answered here (with the state
// last known: its chunk, its description), so closing and removing it never wait for it. A
// plug-in that hangs comes back by itself once the bridge answers again.
//
// The latency is asked again after every change that can move it (a parameter, a chunk, a
// program's worth of state) and announced as "process delay" when it changed.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <boost/signals2/connection.hpp>

#include "com/events/ListenerList.h"
#include "processing/pluginTypes/APluginImpl.h"
#include "processing/pluginTypes/PluginInfo.h"

namespace gwl::processing {

namespace interprocess {
class PluginSessionClient;
}

class BridgedPlugin : public APluginImpl {
public:
    /// Asks the bridge session manager for a plug-in session for `location`; its failures pass.
    static std::shared_ptr<APluginImpl> create(const std::shared_ptr<IHostInfo>& hostInfo, ParameterList* parameterList,
                                               const std::string& location);
    BridgedPlugin(const std::shared_ptr<IHostInfo>& hostInfo, const std::string& location,
                  ParameterList* parameterList);
    /// Hands the session back to the manager; a bridge that does not answer is reported, never
    /// thrown.
    ~BridgedPlugin() override;

    void setAudioConfig() override {}
    void suspend() override;
    void resume() override;
    /// Opens the plug-in in the bridge, mirrors its parameters and reads its delay. A plug-in
    /// that crashes the bridge or does not answer stays, silent, with its status text.
    void open() override;
    /// Waits for the bridge only briefly (`closeWait`): a plug-in that takes longer finishes
    /// closing in the bridge on its own.
    void close() override;
    std::int32_t numInputs() override { return inputs; }
    std::int32_t numOutputs() override { return outputs; }
    bool hasEditor() override;
    void openEditor(const std::shared_ptr<IEditorWindow>& window) override;
    void closeEditor(const std::shared_ptr<IEditorWindow>& window) override;
    void idle() override {}
    /// Answers truly: the session is there and its bridge still runs.
    bool isValid() override;
    std::int32_t numPrograms() override { return 0; }
    std::string programName(std::int32_t) override { return ""; }
    void setProgram(std::int32_t) override {}
    std::int32_t getProgram() override { return 0; }
    bool canReceiveMidi() override;
    /// The audio thread's: bounded by the block's deadline.
    void processMidi(tarsel::dsp::IMidiEvents* events) override;
    std::int64_t getInitialDelay() override { return delay.load(); }
    void getPluginInfo(::processing::PluginInfo& info) override;
    /// The audio thread's: bounded by the block's deadline; silence when late.
    void process(float** inputs, float** outputs, std::int32_t frames) override;
    /// A copy of the bridge's chunk, kept until the next call.
    Chunk getChunk() override;
    void setChunk(std::uint64_t size, void* data) override;
    bool isBridged() override { return true; }
    /// The status: what became of a plug-in that crashed the bridge or hangs in it, else the
    /// node's own text.
    std::string getErrorText() const override;
    /// The window in which the bridge shows the editor: the plug-in side of the bridge's window
    /// session, opened on the first call and kept. When the bridge names no session (a plug-in
    /// without editor, the 32-bit bridge, which has no editor windows) it fails with a text that
    /// says why; nothing is kept then, so the next call asks again. Empty in a program that
    /// offers no window sessions.
    std::shared_ptr<IEditorWindow> getRemoteWindow() override;

    /// Copies the bridged plug-in's parameters into the owner's list and connects each entry's
    /// listener once. An entry that was there before (restored from a saved state) keeps its
    /// value and sends it to the bridge.
    void updateParameters();
    /// Sends parameter `index`'s value to the bridge: on the audio thread with the next block,
    /// elsewhere at once.
    void onParameterChanged(std::int32_t index);

    /// Blocks that the bridge did not answer in time.
    std::uint64_t lateBlocks() const;
    /// The shortest wait for a block, in case the block's duration is shorter (slow test machines).
    void setMinimumWait(std::chrono::microseconds wait) { minimumWait.store(wait.count()); }
    /// How long the ordinary calls wait for the bridge (30 s unless changed).
    void setRequestTimeout(std::chrono::milliseconds timeout);
    /// True while the bridge runs and answers this plug-in.
    bool answers() const;
    /// Asks the bridge for the plug-in's delay and announces a change as "process delay".
    void refreshDelay();
    /// Keeps `now` as the delay and announces it as "process delay" when it changed.
    void announceDelay(std::int64_t now);

    /// How long close waits for the bridge.
    static constexpr int closeWait = 30;
    const std::shared_ptr<interprocess::PluginSessionClient>& getSession() const { return session; }

private:
    std::chrono::steady_clock::time_point deadlineFor(std::int32_t frames) const noexcept;
    void silence(float** outputs, std::int32_t frames) noexcept;
    void onSessionPropertyChanged(void* sender, const tarsel::com::events::PropertyChanged& event);
    /// Describes a restored entry from the bridge and sends its value there when it differs.
    void restoreParameter(::processing::parameter::Parameter& parameter, std::int32_t index);
    /// The display text the bridge answered for a changed parameter (off the audio thread).
    void onDisplay(std::int32_t index, const std::string& display);
    /// Runs a call to the bridge. A failure because the bridge ended or does not answer is
    /// reported once and swallowed (false); other failures pass.
    bool forward(const char* what, const std::function<void()>& call);
    /// What became of the plug-in in the bridge; empty while it answers.
    std::string trouble() const;
    void reportTrouble(const char* what, const std::exception* cause);

    std::shared_ptr<interprocess::PluginSessionClient> session;
    std::weak_ptr<BridgedPlugin> self;
    std::string displayName;  // the plug-in's name as the bridge gave it, else its file's
    std::int32_t inputs = 0;
    std::int32_t outputs = 0;
    float sampleRate = 44100.0f;
    std::int32_t blockSize = 64;  // MIDI waits as long as a block of the session's size
    std::atomic<std::int64_t> delay{0};
    std::atomic<long long> minimumWait{0};  // microseconds
    std::mutex chunkLock;                   // guards `chunk`
    std::vector<std::uint8_t> chunk;
    std::mutex remoteLock;  // guards `remoteWindow`
    std::shared_ptr<IEditorWindow> remoteWindow;
    std::mutex bindingLock;  // guards `bindings`
    std::vector<std::pair<const void*, com::events::ScopedValueChangedConnection>> bindings;
    boost::signals2::scoped_connection propertyConnection;
    std::atomic<bool> parameterFailureReported{false};
    std::atomic<bool> troubleReported{false};
    std::mutex infoLock;            // guards `info`
    ::processing::PluginInfo info;  // as last answered, for when the bridge no longer answers
};

/// Lets the plug-in factory run plug-ins of another architecture in the bridge. Called at start,
/// any number of times.
void registerBridgedPlugins();

}  // namespace gwl::processing
