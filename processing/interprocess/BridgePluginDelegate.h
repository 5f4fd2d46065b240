// One hosted plug-in inside the bridge process: it has no VST host and no circuit around it, so
// the delegate gives it a host info of its own (fixed audio settings, time info asked of the
// plug-in side), keeps its parameter list and description, shows its editor in the window of a
// window session, and passes its property changes on. Built by the bridge session's create
// request, used by the plug-in session's worker; the editor's idle runs on the GUI thread.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "processing/IHostInfo.h"
#include "processing/interprocess/WindowSessionHooks.h"
#include "processing/pluginTypes/APluginImpl.h"
#include "processing/pluginTypes/PluginInfo.h"
#include "tarsel/com/events/EventSender.h"
#include "tarsel/com/events/PropertyChanged.h"

namespace gwl::processing::interprocess {

class PluginSessionHost;

class BridgePluginDelegate : public tarsel::com::events::EventSender<tarsel::com::events::PropertyChanged> {
public:
    /// Loads the plug-in at `path` through the plug-in factory. The factory's exceptions pass
    /// through; a plug-in that loads but is not valid gives IllegalStateException "couldn't
    /// access: <path>".
    static std::shared_ptr<BridgePluginDelegate> create(std::int32_t blockSize, float sampleRate,
                                                        const std::string& path);
    ~BridgePluginDelegate();
    BridgePluginDelegate(const BridgePluginDelegate&) = delete;
    BridgePluginDelegate& operator=(const BridgePluginDelegate&) = delete;

    void setSession(const std::shared_ptr<PluginSessionHost>& session);
    std::shared_ptr<PluginSessionHost> getSession() const;
    const ::processing::PluginInfo& getPluginInfo();
    void idle();
    /// The window session of the plug-in's editor, made on first use; empty in a program that
    /// offers no window sessions. The plug-in session's worker only.
    std::shared_ptr<IWindowSessionHost> getWindowSessionHost();
    /// Opens the plug-in's editor in the window session's window (made on first use) and drives
    /// its idle with that window's timer while the window lives; nothing without window sessions.
    void openEditor();
    /// Closes the plug-in's editor in the window session's window.
    void closeEditor();

    const std::shared_ptr<APluginImpl>& getImpl() const { return impl; }
    const std::shared_ptr<IHostInfo>& getHostInfo() const { return hostInfo; }
    APluginImpl::ParameterList& getParameters() { return parameters; }

    BridgePluginDelegate() = default;

private:
    void onPluginPropertyChanged(void* sender, const tarsel::com::events::PropertyChanged& event);

    std::shared_ptr<APluginImpl> impl;
    std::shared_ptr<IHostInfo> hostInfo;
    APluginImpl::ParameterList parameters;
    ::processing::PluginInfo info;
    std::shared_ptr<IWindowSessionHost> windowSessionHost;  // the plug-in session's worker's
    std::weak_ptr<BridgePluginDelegate> self;
    mutable std::mutex sessionLock;  // guards `session`
    std::weak_ptr<PluginSessionHost> session;
    boost::signals2::scoped_connection propertyConnection;
};

}  // namespace gwl::processing::interprocess
