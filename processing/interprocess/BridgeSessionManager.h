// The process's one bridge: the bridge session in shared memory and the bridge executable that
// serves it. The first request for a plug-in session starts the bridge: a new session "bs-<id>"
// and the executable `Gridwell.bridge` from the plug-in's folder, by absolute path, with the
// session name as its argument. A bridge that announces its closing is forgotten 10 ms later on
// the timer thread; one that dies, or never starts, is noticed at once (its process is watched)
// and its requests fail; either way the next request starts a new bridge.
//
// Two bridges can run: the one built for this machine, and `Gridwell.bridge32` for plug-ins
// built for 32-bit x86 (i386), which the plug-in factory refuses to load here. The library's
// ELF header decides which one a plug-in goes to. Where the 32-bit bridge was not built (its
// toolchain and libraries were not installed), a 32-bit plug-in is refused with "bridge:
// unsupportet architecture.".
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "processing/IHostInfo.h"

namespace gwl::processing::interprocess {

class BridgeSessionClient;
class PluginSessionClient;
struct OnBridgeClosing;

class BridgeSessionManager {
public:
    static constexpr const char* executableName = "Gridwell.bridge";
    static constexpr const char* executableName32 = "Gridwell.bridge32";

    /// The bridges, by the processor architecture of the plug-ins they host.
    enum class Bridge { native, i386 };
    /// The bridge for the plug-in library at `path`: i386 for a 32-bit x86 ELF file, the native
    /// one for anything else (which refuses what it cannot load).
    static Bridge bridgeFor(const std::string& path);

    static BridgeSessionManager& getInstance();

    /// The running bridge's session; starts a bridge when there is none (or the last one died).
    std::shared_ptr<BridgeSessionClient> getBridgeSession(Bridge which = Bridge::native);
    /// Asks the bridge to host the plug-in at `path`. The bridge session's exceptions pass.
    std::shared_ptr<PluginSessionClient> createPluginSession(const std::string& path,
                                                             const std::shared_ptr<IHostInfo>& host);
    /// Asks the running bridge to drop the session. Without a live bridge there is nothing to
    /// drop: no bridge is started for it.
    void closePluginSession(const std::shared_ptr<PluginSessionClient>& session);

    /// "bs-" and a new id.
    static std::string createSessionName();
    void setExecutablePath(const std::string& path, Bridge which = Bridge::native);
    std::string getExecutablePath(Bridge which = Bridge::native);
    /// Set in the bridge process itself: it never starts a bridge.
    void setInsideBridge(bool inside);
    bool isInsideBridge();
    /// True while a bridge session is kept (for the tests).
    bool hasBridgeSession(Bridge which = Bridge::native);

    /// The bridge announced its closing: the session is dropped 10 ms later on the timer thread.
    void onBridgeClosing(void* sender, const OnBridgeClosing& event);
    /// Drops `session` if it is still the current one.
    void dropBridgeSession(const std::shared_ptr<BridgeSessionClient>& session);

    BridgeSessionManager(const BridgeSessionManager&) = delete;
    BridgeSessionManager& operator=(const BridgeSessionManager&) = delete;

private:
    BridgeSessionManager();
    ~BridgeSessionManager();
    struct Running {
        std::shared_ptr<BridgeSessionClient> session;
        std::string executablePath;
    };
    /// With `lock` held.
    void startBridge(Bridge which);
    Running& running(Bridge which) { return which == Bridge::i386 ? bridge32 : native; }

    std::mutex lock;  // guards the fields below
    Running native;
    Running bridge32;
    bool insideBridge = false;
};

}  // namespace gwl::processing::interprocess
