#include "processing/interprocess/BridgeSessionManager.h"

#include <filesystem>
#include <system_error>

#include "OS_Specific/linux/com/Process.h"
#include "processing/interprocess/BridgeSession.h"
#include "processing/interprocess/PluginSession.h"
#include "processing/interprocess/SessionManager.h"
#include "processing/pluginTypes/PluginFactory.h"
#include "tarsel/com/AsyncTimer.h"
#include "tarsel/com/Exception.h"

namespace gwl::processing::interprocess {

using tarsel::com::exceptions::IllegalStateException;

BridgeSessionManager& BridgeSessionManager::getInstance() {
    static BridgeSessionManager manager;
    return manager;
}

BridgeSessionManager::BridgeSessionManager()
    : executablePath(PluginFactory::getPluginFolder() + "/" + executableName) {}

BridgeSessionManager::~BridgeSessionManager() = default;

std::string BridgeSessionManager::createSessionName() { return "bs-" + SessionManager::createId(); }

void BridgeSessionManager::setExecutablePath(const std::string& path) {
    std::lock_guard guard(lock);
    executablePath = path;
}

std::string BridgeSessionManager::getExecutablePath() {
    std::lock_guard guard(lock);
    return executablePath;
}

void BridgeSessionManager::setInsideBridge(bool inside) {
    std::lock_guard guard(lock);
    insideBridge = inside;
}

bool BridgeSessionManager::isInsideBridge() {
    std::lock_guard guard(lock);
    return insideBridge;
}

bool BridgeSessionManager::hasBridgeSession() {
    std::lock_guard guard(lock);
    return session && !session->isFailed();
}

std::shared_ptr<BridgeSessionClient> BridgeSessionManager::getBridgeSession() {
    std::shared_ptr<BridgeSessionClient> dead;  // released after the lock: its worker may want it
    std::lock_guard guard(lock);
    // A bridge whose process has gone is forgotten: its requests could only fail.
    if (session && (session->isFailed() || !session->peerAlive())) dead.swap(session);
    if (!session) startBridge();
    return session;
}

void BridgeSessionManager::startBridge() {
    if (insideBridge) TARSEL_THROW(IllegalStateException, "bridge recursion error.");
    std::error_code error;
    if (!std::filesystem::exists(std::filesystem::status(executablePath, error)) || error) {
        TARSEL_THROW(IllegalStateException, executablePath + " not found.");
    }
    const std::string name = createSessionName();
    auto client = BridgeSessionClient::create(name);
    int spawnError = 0;
    const pid_t pid = com::spawnProgram(executablePath, {executablePath, name}, -1, spawnError);
    if (pid <= 0) {
        // Nobody will serve the session: its requests fail at once, and the next one tries again.
        client->fail();
    } else {
        // The reaper takes the bridge's exit, so that a bridge that died is seen as gone.
        com::ChildReaper::instance().watch(pid, executablePath);
        client->expectPeer(static_cast<std::uint32_t>(pid));
    }
    client->tarsel::com::events::EventSender<OnBridgeClosing>::addEventListener(
        [this](void* sender, const OnBridgeClosing& event) { onBridgeClosing(sender, event); });
    session = client;
}

std::shared_ptr<PluginSessionClient> BridgeSessionManager::createPluginSession(const std::string& path,
                                                                               const std::shared_ptr<IHostInfo>& host) {
    return getBridgeSession()->createPluginSession(path, host);
}

void BridgeSessionManager::closePluginSession(const std::shared_ptr<PluginSessionClient>& pluginSession) {
    std::shared_ptr<BridgeSessionClient> bridge;
    {
        std::lock_guard guard(lock);
        if (session && !session->isFailed() && session->peerAlive()) bridge = session;
    }
    if (bridge && pluginSession) bridge->closePluginSession(pluginSession);
}

void BridgeSessionManager::onBridgeClosing(void* sender, const OnBridgeClosing&) {
    std::weak_ptr<BridgeSessionClient> closing;
    {
        std::lock_guard guard(lock);
        if (session.get() == sender) closing = session;
    }
    // Dropped on the timer thread, never on the session's own worker (whose thread this is).
    auto timer = tarsel::com::AsyncTimer::create(10);
    timer->addEventListener([this, closing](void*, const tarsel::com::BoostTimerIIEvent&) {
        if (auto dying = closing.lock()) dropBridgeSession(dying);
    });
    timer->start();
}

void BridgeSessionManager::dropBridgeSession(const std::shared_ptr<BridgeSessionClient>& dying) {
    std::shared_ptr<BridgeSessionClient> released;
    {
        std::lock_guard guard(lock);
        if (session == dying) released.swap(session);
    }
}

}  // namespace gwl::processing::interprocess
