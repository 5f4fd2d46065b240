// The first conversation between the plug-in and a bridge process, one per bridge: a session
// "bs-<id>" that the plug-in creates (BridgeSessionClient) and the bridge executable opens
// (BridgeSession). Through it the plug-in asks the bridge to host a plug-in, which answers with
// the name of a new plug-in session, and later to drop it; the bridge announces on the other
// channel that it closes. Both sides wait with futex wake-ups (no busy polling).
//
// The bridge session's worker never runs a hosted plug-in: loading one runs on a thread of its
// own and is given up after `loadDeadline` (the plug-in side hears a refusal before its request
// times out), and a dropped plug-in session is destroyed on a thread of its own. So a plug-in
// that hangs, in its entry, in effOpen, in processing or in effClose, holds only its own threads,
// and the bridge goes on serving the others.
//
// Requests to the bridge (channel B): 0 create a plug-in session (request: sample rate as float,
// block size as int, the plug-in's path in a 512-byte field; result: the session name or an error
// text in a 128-byte field, then the success byte), 1 close a plug-in session (its name). To the
// plug-in (channel A): 0 the bridge closes.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "processing/IHostInfo.h"
#include "processing/interprocess/Session.h"
#include "processing/interprocess/SessionMessages.h"
#include "tarsel/com/events/EventSender.h"

namespace gwl::processing::interprocess {

class BridgePluginDelegate;
class PluginSessionClient;
class PluginSessionHost;

/// Sent by the plug-in side of a bridge session when the bridge announces that it closes.
struct OnBridgeClosing {};

namespace bridgeSession {
// The requests and their layouts: SessionMessages.h.
constexpr Session::Sizes channelASizes{1, 1};
constexpr Session::Sizes channelBSizes{CreateSession::bytes, SessionCreated::bytes};
/// Creating and closing a plug-in session: the host's thread waits for it (a project's load).
constexpr int requestTimeoutMs = 5'000;
constexpr int timeoutMs = 30'000;
/// How long the bridge waits for a plug-in to load before it refuses it: within the plug-in
/// side's create time-out, so that the refusal arrives. The load is abandoned then: the plug-ins
/// loaded after it load as before.
constexpr std::chrono::milliseconds loadDeadline{4'000};
}  // namespace bridgeSession

/// The plug-in side.
class BridgeSessionClient : public Session, public tarsel::com::events::EventSender<OnBridgeClosing> {
public:
    /// Creates the session's block and starts its worker.
    static std::shared_ptr<BridgeSessionClient> create(const std::string& name);
    explicit BridgeSessionClient(const std::string& name);
    ~BridgeSessionClient() override;

    /// Asks the bridge to host the plug-in at `path` with the host's sample rate and block size
    /// and opens the plug-in session it made. IllegalArgumentException "'<path>' cpystrex length
    /// out of bounds" for a path of 512 characters or more (nothing is sent); IllegalStateException
    /// "establishing bridge session failed: <the bridge's text>" when the bridge refused.
    std::shared_ptr<PluginSessionClient> createPluginSession(const std::string& path,
                                                             const std::shared_ptr<IHostInfo>& host);
    /// Asks the bridge to drop the plug-in session.
    void closePluginSession(const std::shared_ptr<PluginSessionClient>& session);

    void handle(std::int32_t opcode, std::uint8_t* request, std::uint8_t* result) override;

    /// The bridge process's end, as its reaper reports it: the exit code, or 128 + the signal.
    void setExit(std::shared_future<int> exit);
    /// The exit code once the bridge process has ended; -1 while it runs or when unknown.
    int exitCode() const;

private:
    std::weak_ptr<BridgeSessionClient> self;
    std::shared_future<int> exit;
};

/// The bridge side: hosts one plug-in per plug-in session it creates.
class BridgeSession : public Session {
public:
    explicit BridgeSession(const std::string& name);
    ~BridgeSession() override;

    /// Starts the worker and waits until `close` (or until the plug-in's process is gone, which
    /// closes it too: the creator of the session ends, or, when the bridge was started by that
    /// process, the bridge's parent changes). Hosted plug-ins run on the plug-in sessions' workers.
    void mainLoop();
    /// Releases every plug-in session, each on a thread of its own, and waits for them until
    /// `deadline`; false when one did not end by then (its plug-in hangs).
    bool releasePluginSessions(std::chrono::steady_clock::time_point deadline);
    /// Announces the closing to the plug-in side and makes the main loop return.
    void close();
    std::size_t numPluginSessions();

    void handle(std::int32_t opcode, std::uint8_t* request, std::uint8_t* result) override;

private:
    /// Loads the plug-in on a thread of its own; IllegalStateException when it fails or does not
    /// finish within the load deadline (the thread is left to it).
    static std::shared_ptr<BridgePluginDelegate> loadPlugin(std::int32_t blockSize, float sampleRate,
                                                            const std::string& path);
    void onCreatePluginSession(std::uint8_t* request, std::uint8_t* result);
    void onClosePluginSession(std::uint8_t* request);

    std::map<std::string, std::shared_ptr<PluginSessionHost>> sessions;
    std::recursive_timed_mutex lock;  // guards `sessions`
    /// Plug-in sessions being destroyed on threads of their own; a count that stays above 0
    /// names a plug-in that hangs.
    std::shared_ptr<std::atomic<int>> releasing = std::make_shared<std::atomic<int>>(0);
    std::mutex loopMutex;  // with `loopWake`: the main loop's wait
    std::condition_variable loopWake;
    std::atomic<bool> closing{false};
};

}  // namespace gwl::processing::interprocess
