#include "processing/interprocess/BridgeSession.h"

#include <cstring>
#include <iostream>
#include <thread>

#include "processing/interprocess/BridgePluginDelegate.h"
#include "processing/interprocess/PluginSession.h"
#include "processing/interprocess/ShmCom.h"
#include "tarsel/com/Exception.h"
#include "tarsel/com/TimedLock.h"

namespace gwl::processing::interprocess {

namespace bs = bridgeSession;
using tarsel::com::exceptions::IllegalStateException;

// --- the plug-in side --------------------------------------------------------------------------

std::shared_ptr<BridgeSessionClient> BridgeSessionClient::create(const std::string& name) {
    auto client = std::make_shared<BridgeSessionClient>(name);
    client->self = client;
    client->startWorker();
    return client;
}

BridgeSessionClient::BridgeSessionClient(const std::string& name)
    : Session(name, bs::channelASizes, bs::channelBSizes) {}

BridgeSessionClient::~BridgeSessionClient() { stopWorker(); }

std::shared_ptr<PluginSessionClient> BridgeSessionClient::createPluginSession(const std::string& path,
                                                                              const std::shared_ptr<IHostInfo>& host) {
    auto guard = getRequestMemory(bs::timeoutMs);
    std::uint8_t* buffer = guard->getRequest();
    cpystrex(reinterpret_cast<char*>(buffer + 8), path, bs::pathBytes);
    const float sampleRate = host ? host->getSampleRate() : 0.0f;
    const std::int32_t blockSize = host ? host->getBlockSize() : 0;
    std::memcpy(buffer, &sampleRate, 4);
    std::memcpy(buffer + 4, &blockSize, 4);
    request(bs::createPluginSession, guard, bs::requestTimeoutMs);
    const std::uint8_t* result = guard->getResult();
    const std::string answer = readField(reinterpret_cast<const char*>(result), bs::nameBytes);
    if (result[bs::nameBytes] != 1)
        TARSEL_THROW(IllegalStateException, "establishing bridge session failed: " + answer);
    auto client = PluginSessionClient::create(answer);
    client->setHostInfo(host);
    return client;
}

void BridgeSessionClient::closePluginSession(const std::shared_ptr<PluginSessionClient>& session) {
    if (!session) return;
    auto guard = getRequestMemory(bs::timeoutMs);
    cpystr(reinterpret_cast<char*>(guard->getRequest()), session->getBlockName(), bs::nameBytes);
    request(bs::closePluginSession, guard, bs::requestTimeoutMs);
}

void BridgeSessionClient::handle(std::int32_t opcode, std::uint8_t*, std::uint8_t*) {
    if (opcode != bs::closing) TARSEL_THROW(IllegalStateException, "unsupported opc");
    // Kept alive while the listeners run.
    if (auto me = self.lock()) notifyListeners(me.get(), OnBridgeClosing{});
}

// --- the bridge side ---------------------------------------------------------------------------

BridgeSession::BridgeSession(const std::string& name) : Session(name) {}

BridgeSession::~BridgeSession() {
    stopWorker();
    std::map<std::string, std::shared_ptr<PluginSessionHost>> left;
    {
        std::lock_guard guard(lock);
        left.swap(sessions);
    }
    left.clear();
}

void BridgeSession::mainLoop() {
    startWorker();
    // The bridge lives as long as its plug-in: when that process is gone, the bridge closes.
    std::unique_lock<std::mutex> guard(loopMutex);
    while (!closing.load()) {
        if (!peerAlive() || isFailed()) {
            guard.unlock();
            close();
            guard.lock();
            continue;
        }
        loopWake.wait_for(guard, std::chrono::milliseconds(50));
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

void BridgeSession::onCreatePluginSession(std::uint8_t* request, std::uint8_t* result) {
    TARSEL_TIMED_LOCK(guard, lock, tarsel::com::lockTimeouts::thirtySeconds, tarsel::com::LockFailure::InHouse);
    result[bs::nameBytes] = 0;
    std::string answer;
    bool success = false;
    try {
        float sampleRate = 0;
        std::int32_t blockSize = 0;
        std::memcpy(&sampleRate, request, 4);
        std::memcpy(&blockSize, request + 4, 4);
        const std::string path = readField(reinterpret_cast<const char*>(request + 8), bs::pathBytes);
        auto delegate = BridgePluginDelegate::create(blockSize, sampleRate, path);
        auto host = PluginSessionHost::create(delegate, this);
        delegate->setSession(host);
        answer = host->getBlockName();
        sessions[answer] = host;
        success = true;
    } catch (const std::exception& e) {
        answer = e.what();
    } catch (...) {
        answer = "uknown error.";
    }
    cpystr(reinterpret_cast<char*>(result), answer, bs::nameBytes);
    result[bs::nameBytes] = success ? 1 : 0;
}

void BridgeSession::onClosePluginSession(std::uint8_t* request) {
    const std::string name = readField(reinterpret_cast<const char*>(request), bs::nameBytes);
    std::shared_ptr<PluginSessionHost> dropped;
    {
        TARSEL_TIMED_LOCK(guard, lock, tarsel::com::lockTimeouts::thirtySeconds, tarsel::com::LockFailure::InHouse);
        auto it = sessions.find(name);
        if (it == sessions.end()) return;
        dropped = std::move(it->second);
        sessions.erase(it);
    }
    // Released outside the lock: its worker is joined and its plug-in unloaded.
}

}  // namespace gwl::processing::interprocess
