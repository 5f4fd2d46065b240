#include "processing/interprocess/BridgeSession.h"

#include <unistd.h>

#include <cstring>
#include <iostream>
#include <thread>

#include "OS_Specific/linux/processing/OS_VSTPlugin2x.h"
#include "processing/interprocess/BridgePluginDelegate.h"
#include "processing/interprocess/PluginSession.h"
#include "processing/interprocess/ShmCom.h"
#include "tarsel/com/Exception.h"
#include "tarsel/com/TimedLock.h"

namespace gwl::processing::interprocess {

namespace bs = bridgeSession;
using tarsel::com::exceptions::IllegalStateException;

namespace {

/// A plug-in loading on a thread of its own. Whoever comes last, the loader or the worker that
/// gave up waiting, releases what was loaded.
struct PendingLoad {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    bool abandoned = false;
    std::shared_ptr<BridgePluginDelegate> delegate;
    std::string error;
};

/// Destroys a plug-in session on a thread of its own: its destruction joins the worker, which
/// may be stuck inside the plug-in for good. `releasing` counts the destructions under way.
void releaseAside(std::shared_ptr<PluginSessionHost> host, const std::shared_ptr<std::atomic<int>>& releasing) {
    if (!host) return;
    releasing->fetch_add(1);
    try {
        std::thread([host = std::move(host), releasing]() mutable {
            host.reset();
            releasing->fetch_sub(1);
        }).detach();
    } catch (const std::system_error&) {
        // No thread to be had: the plug-in session stays with the bridge until the bridge ends.
        releasing->fetch_sub(1);
    }
}

}  // namespace

// --- the plug-in side --------------------------------------------------------------------------

std::shared_ptr<BridgeSessionClient> BridgeSessionClient::create(const std::string& name) {
    auto client = std::make_shared<BridgeSessionClient>(name);
    client->self = client;
    client->startWorker();
    return client;
}

BridgeSessionClient::BridgeSessionClient(const std::string& name)
    : Session(name, bs::channelASizes, bs::channelBSizes) {
    // Requests are rare and wake their worker: both workers rest long in between.
    setMode(pollSpinThenSleep);
    setRestingWake(std::chrono::milliseconds(500));
}

BridgeSessionClient::~BridgeSessionClient() { stopWorker(); }

std::shared_ptr<PluginSessionClient> BridgeSessionClient::createPluginSession(const std::string& path,
                                                                              const std::shared_ptr<IHostInfo>& host) {
    auto guard = getRequestMemory(bs::timeoutMs);
    // A path that does not fit is refused here, before anything is sent.
    const bs::CreateSession question{host ? host->getSampleRate() : 0.0f, host ? host->getBlockSize() : 0, path};
    if (!wire::write(question, guard->getRequest(), guard->getRequestSize()))
        TARSEL_THROW(IllegalStateException, "request does not fit");
    request(bs::createPluginSession, guard, bs::requestTimeoutMs);
    bs::SessionCreated answer;
    if (!wire::read(answer, guard->getResult(), guard->getResultSize()) || !answer.success)
        TARSEL_THROW(IllegalStateException, "establishing bridge session failed: " + answer.text);
    auto client = PluginSessionClient::create(answer.text);
    client->setHostInfo(host);
    client->setBridgeExit(exit);
    return client;
}

void BridgeSessionClient::setExit(std::shared_future<int> future) { exit = std::move(future); }

int BridgeSessionClient::exitCode() const {
    if (!exit.valid() || exit.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return -1;
    return exit.get();
}

void BridgeSessionClient::closePluginSession(const std::shared_ptr<PluginSessionClient>& session) {
    if (!session) return;
    auto guard = getRequestMemory(bs::timeoutMs);
    if (!wire::write(bs::CloseSession{session->getBlockName()}, guard->getRequest(), guard->getRequestSize()))
        TARSEL_THROW(IllegalStateException, "request does not fit");
    request(bs::closePluginSession, guard, bs::requestTimeoutMs);
}

void BridgeSessionClient::handle(std::int32_t opcode, std::uint8_t*, std::uint8_t*) {
    if (opcode != bs::closing) TARSEL_THROW(IllegalStateException, "unsupported opc");
    // Kept alive while the listeners run.
    if (auto me = self.lock()) notifyListeners(me.get(), OnBridgeClosing{});
}

// --- the bridge side ---------------------------------------------------------------------------

BridgeSession::BridgeSession(const std::string& name) : Session(name) {
    setRestingWake(std::chrono::milliseconds(500));
}

BridgeSession::~BridgeSession() {
    stopWorker();
    releasePluginSessions(std::chrono::steady_clock::now() + std::chrono::seconds(2));
}

bool BridgeSession::releasePluginSessions(std::chrono::steady_clock::time_point deadline) {
    std::map<std::string, std::shared_ptr<PluginSessionHost>> left;
    {
        std::lock_guard guard(lock);
        left.swap(sessions);
    }
    // Each on its own thread: one plug-in that hangs in effClose keeps the others from nothing.
    for (auto& entry : left) releaseAside(std::move(entry.second), releasing);
    left.clear();
    while (releasing->load() > 0) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

void BridgeSession::mainLoop() {
    startWorker();
    // The bridge lives as long as its plug-in: when that process is gone, the bridge closes. A
    // process that died but was not reaped yet still exists; the bridge it started sees it gone
    // by its own parent changing.
    const pid_t parent = getppid();
    const bool startedByPeer = parent > 1 && static_cast<std::uint32_t>(parent) == peerProcess();
    std::unique_lock<std::mutex> guard(loopMutex);
    while (!closing.load()) {
        if (!peerAlive() || isFailed() || (startedByPeer && getppid() != parent)) {
            guard.unlock();
            close();
            guard.lock();
            continue;
        }
        loopWake.wait_for(guard, std::chrono::milliseconds(200));
    }
}

void BridgeSession::close() {
    if (closing.load()) return;
    try {
        auto guard = getRequestMemory(bs::timeoutMs);
        request(bs::closing, guard, bs::timeoutMs);
    } catch (const std::exception&) {
        // The plug-in side may be gone already: the bridge ends all the same.
    }
    {
        std::lock_guard guard(loopMutex);
        closing.store(true);
    }
    loopWake.notify_all();
}

std::size_t BridgeSession::numPluginSessions() {
    TARSEL_TIMED_LOCK(guard, lock, tarsel::com::lockTimeouts::thirtySeconds, tarsel::com::LockFailure::InHouse);
    return sessions.size();
}

void BridgeSession::handle(std::int32_t opcode, std::uint8_t* request, std::uint8_t* result) {
    switch (opcode) {
        case bs::createPluginSession: onCreatePluginSession(request, result); break;
        case bs::closePluginSession: onClosePluginSession(request); break;
        default: TARSEL_THROW(IllegalStateException, "unsupported opc");
    }
}

std::shared_ptr<BridgePluginDelegate> BridgeSession::loadPlugin(std::int32_t blockSize, float sampleRate,
                                                                const std::string& path) {
    auto pending = std::make_shared<PendingLoad>();
    std::thread loader([pending, blockSize, sampleRate, path] {
        std::shared_ptr<BridgePluginDelegate> delegate;
        std::string error;
        try {
            delegate = BridgePluginDelegate::create(blockSize, sampleRate, path);
        } catch (const std::exception& e) {
            error = e.what();
        } catch (...) {
            error = "uknown error.";
        }
        std::unique_lock<std::mutex> guard(pending->mutex);
        if (pending->abandoned) {
            guard.unlock();
            delegate.reset();  // nobody waits for it any more
            return;
        }
        pending->delegate = std::move(delegate);
        pending->error = std::move(error);
        pending->finished = true;
        pending->done.notify_all();
    });
    const std::thread::id loading = loader.get_id();
    loader.detach();
    std::unique_lock<std::mutex> guard(pending->mutex);
    if (!pending->done.wait_for(guard, bs::loadDeadline, [&] { return pending->finished; })) {
        pending->abandoned = true;
        // The stuck load holds the load lock: the next plug-in takes it as if it were free.
        ::processing::OS_VSTPlugNode2x::abandonLoadOf(loading);
        TARSEL_THROW(IllegalStateException, "'" + path + "' did not finish loading within " +
                                                std::to_string(bs::loadDeadline.count() / 1000) + " s");
    }
    if (!pending->delegate) TARSEL_THROW(IllegalStateException, pending->error);
    return std::move(pending->delegate);
}

void BridgeSession::onCreatePluginSession(std::uint8_t* request, std::uint8_t* result) {
    TARSEL_TIMED_LOCK(guard, lock, tarsel::com::lockTimeouts::thirtySeconds, tarsel::com::LockFailure::InHouse);
    bs::SessionCreated answer;
    (void)wire::write(answer, result, getIncomingResultSize());  // a refusal until it succeeds
    try {
        bs::CreateSession question;
        if (!wire::read(question, request, getIncomingRequestSize()))
            TARSEL_THROW(IllegalStateException, "damaged request");
        auto delegate = loadPlugin(question.blockSize, question.sampleRate, question.path);
        auto host = PluginSessionHost::create(delegate, this);
        delegate->setSession(host);
        answer.text = host->getBlockName();
        sessions[answer.text] = host;
        answer.success = true;
    } catch (const std::exception& e) {
        answer.text = e.what();
    } catch (...) {
        answer.text = "uknown error.";
    }
    (void)wire::write(answer, result, getIncomingResultSize());
}

void BridgeSession::onClosePluginSession(std::uint8_t* request) {
    bs::CloseSession question;
    if (!wire::read(question, request, getIncomingRequestSize())) return;
    const std::string& name = question.name;
    std::shared_ptr<PluginSessionHost> dropped;
    {
        TARSEL_TIMED_LOCK(guard, lock, tarsel::com::lockTimeouts::thirtySeconds, tarsel::com::LockFailure::InHouse);
        auto it = sessions.find(name);
        if (it == sessions.end()) return;
        dropped = std::move(it->second);
        sessions.erase(it);
    }
    // Released aside: its worker is joined and its plug-in closed and unloaded, which may never
    // end for a plug-in that hangs. This worker answers at once and serves the next request.
    releaseAside(std::move(dropped), releasing);
}

}  // namespace gwl::processing::interprocess
