#include "processing/interprocess/BridgeSessionManager.h"

#include <elf.h>

#include <cstring>
#include <filesystem>
#include <fstream>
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

BridgeSessionManager::BridgeSessionManager() {
    native.executablePath = PluginFactory::getPluginFolder() + "/" + executableName;
    bridge32.executablePath = PluginFactory::getPluginFolder() + "/" + executableName32;
}

BridgeSessionManager::~BridgeSessionManager() = default;

BridgeSessionManager::Bridge BridgeSessionManager::bridgeFor(const std::string& path) {
    unsigned char header[EI_NIDENT + 4] = {};
    std::ifstream file(path, std::ios::binary);
    if (!file.read(reinterpret_cast<char*>(header), sizeof header)) return Bridge::native;
    if (std::memcmp(header, ELFMAG, SELFMAG) != 0 || header[EI_CLASS] != ELFCLASS32) return Bridge::native;
    // e_machine follows e_type, in the file's byte order.
    const bool little = header[EI_DATA] == ELFDATA2LSB;
    const unsigned machine = little ? header[EI_NIDENT + 2] | (header[EI_NIDENT + 3] << 8)
                                    : (header[EI_NIDENT + 2] << 8) | header[EI_NIDENT + 3];
    return machine == EM_386 ? Bridge::i386 : Bridge::native;
}

std::string BridgeSessionManager::createSessionName() { return "bs-" + SessionManager::createId(); }

void BridgeSessionManager::setExecutablePath(const std::string& path, Bridge which) {
    std::lock_guard guard(lock);
    running(which).executablePath = path;
}

std::string BridgeSessionManager::getExecutablePath(Bridge which) {
    std::lock_guard guard(lock);
    return running(which).executablePath;
}

void BridgeSessionManager::setInsideBridge(bool inside) {
    std::lock_guard guard(lock);
    insideBridge = inside;
}

bool BridgeSessionManager::isInsideBridge() {
    std::lock_guard guard(lock);
    return insideBridge;
}

bool BridgeSessionManager::hasBridgeSession(Bridge which) {
    std::lock_guard guard(lock);
    const auto& session = running(which).session;
    return session && !session->isFailed();
}

std::shared_ptr<BridgeSessionClient> BridgeSessionManager::getBridgeSession(Bridge which) {
    std::shared_ptr<BridgeSessionClient> dead;  // released after the lock: its worker may want it
    std::lock_guard guard(lock);
    auto& session = running(which).session;
    // A bridge whose process has gone is forgotten: its requests could only fail.
    if (session && (session->isFailed() || !session->peerAlive())) dead.swap(session);
    if (!session) startBridge(which);
    return session;
}

void BridgeSessionManager::startBridge(Bridge which) {
    if (insideBridge) TARSEL_THROW(IllegalStateException, "bridge recursion error.");
    const std::string executablePath = running(which).executablePath;
    std::error_code error;
    if (!std::filesystem::exists(std::filesystem::status(executablePath, error)) || error) {
        // Without the 32-bit bridge a 32-bit plug-in cannot run anywhere.
        if (which == Bridge::i386) TARSEL_THROW(IllegalStateException, "bridge: unsupportet architecture.");
        TARSEL_THROW(IllegalStateException, executablePath + " not found.");
    }
    const std::string name = createSessionName();
    auto client = BridgeSessionClient::create(name);
    int spawnError = 0;
    const pid_t pid = com::spawnProgram(executablePath, {executablePath, name}, -1, spawnError);
    if (pid <= 0) {
        // A 32-bit bridge that this machine cannot run (its kernel runs no 32-bit programs):
        // 32-bit plug-ins cannot run anywhere here.
        if (which == Bridge::i386) TARSEL_THROW(IllegalStateException, "bridge: unsupportet architecture.");
        // Nobody will serve the session: its requests fail at once, and the next one tries again.
        client->fail();
    } else {
        // The reaper takes the bridge's exit, so that a bridge that died is seen as gone.
        client->setExit(com::ChildReaper::instance().watch(pid, executablePath));
        client->expectPeer(static_cast<std::uint32_t>(pid));
    }
    client->tarsel::com::events::EventSender<OnBridgeClosing>::addEventListener(
        [this](void* sender, const OnBridgeClosing& event) { onBridgeClosing(sender, event); });
    running(which).session = client;
}

std::shared_ptr<PluginSessionClient> BridgeSessionManager::createPluginSession(const std::string& path,
                                                                               const std::shared_ptr<IHostInfo>& host) {
    return getBridgeSession(bridgeFor(path))->createPluginSession(path, host);
}

void BridgeSessionManager::closePluginSession(const std::shared_ptr<PluginSessionClient>& pluginSession) {
    if (!pluginSession) return;
    std::shared_ptr<BridgeSessionClient> bridge;
    {
        std::lock_guard guard(lock);
        // The plug-in session belongs to the bridge whose process serves it.
        for (Running* candidate : {&native, &bridge32}) {
            auto& session = candidate->session;
            if (session && !session->isFailed() && session->peerAlive() &&
                session->peerProcess() == pluginSession->peerProcess())
                bridge = session;
        }
    }
    if (bridge) bridge->closePluginSession(pluginSession);
}

void BridgeSessionManager::onBridgeClosing(void* sender, const OnBridgeClosing&) {
    std::weak_ptr<BridgeSessionClient> closing;
    {
        std::lock_guard guard(lock);
        for (Running* candidate : {&native, &bridge32})
            if (candidate->session.get() == sender) closing = candidate->session;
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
        for (Running* candidate : {&native, &bridge32})
            if (candidate->session == dying) released.swap(candidate->session);
    }
}

}  // namespace gwl::processing::interprocess
