#include "processing/interprocess/BridgePluginDelegate.h"

#include "processing/interprocess/PluginSession.h"
#include "processing/pluginTypes/PluginFactory.h"
#include "tarsel/com/Exception.h"
#include "tarsel/dsp/TimeInfo.h"

namespace gwl::processing::interprocess {

namespace {

/// The host of a plug-in in the bridge: the audio settings of the create request, the time info
/// of the plug-in side. There is no outer host: the plug-in's requests are answered here.
struct BridgeHostInfo : IHostInfo {
    tarsel::dsp::TimeInfo time{};
    float sampleRate;
    std::int32_t blockSize;
    BridgePluginDelegate* owner;

    BridgeHostInfo(float sampleRate, std::int32_t blockSize, BridgePluginDelegate* owner)
        : sampleRate(sampleRate), blockSize(blockSize), owner(owner) {}

    float getSampleRate() override { return sampleRate; }
    std::int32_t getBlockSize() override { return blockSize; }
    tarsel::dsp::TimeInfo* getTimeInfo(std::uint32_t request) override {
        // Without the session (or when the plug-in side does not answer) the last copy is kept.
        if (auto session = owner->getSession()) {
            try {
                time = session->getTimeInfo(request);
            } catch (const std::exception&) {
            }
        }
        return &time;
    }
    boost::signals2::connection addHostIOChangedListener(const HostIOListener&, const std::weak_ptr<void>&) override {
        return {};
    }
    std::int32_t hostType() override { return 3; }
};

}  // namespace

std::shared_ptr<BridgePluginDelegate> BridgePluginDelegate::create(std::int32_t blockSize, float sampleRate,
                                                                   const std::string& path) {
    auto delegate = std::make_shared<BridgePluginDelegate>();
    delegate->hostInfo = std::make_shared<BridgeHostInfo>(sampleRate, blockSize, delegate.get());
    delegate->impl = PluginFactory::instance().create(delegate->hostInfo, &delegate->parameters, path, 0);
    if (!delegate->impl || !delegate->impl->isValid())
        TARSEL_THROW(tarsel::com::exceptions::IllegalStateException, "couldn't access: " + path);
    delegate->self = delegate;
    BridgePluginDelegate* raw = delegate.get();
    delegate->propertyConnection = delegate->impl->PropertySender::addEventListener(
        [raw](void* sender, const tarsel::com::events::PropertyChanged& event) {
            raw->onPluginPropertyChanged(sender, event);
        });
    return delegate;
}

BridgePluginDelegate::~BridgePluginDelegate() {
    propertyConnection.disconnect();
    // The editor's window and its idle go before the plug-in they show.
    windowSessionHost.reset();
    // The plug-in is released before the host info it may still ask.
    if (impl) {
        try {
            impl->close();
        } catch (...) {
        }
        impl.reset();
    }
}

void BridgePluginDelegate::setSession(const std::shared_ptr<PluginSessionHost>& host) {
    std::lock_guard guard(sessionLock);
    session = host;
}

std::shared_ptr<PluginSessionHost> BridgePluginDelegate::getSession() const {
    std::lock_guard guard(sessionLock);
    return session.lock();
}

const ::processing::PluginInfo& BridgePluginDelegate::getPluginInfo() {
    info.location = impl->getLocation();
    impl->getPluginInfo(info);
    return info;
}

void BridgePluginDelegate::idle() { impl->idle(); }

std::shared_ptr<IWindowSessionHost> BridgePluginDelegate::getWindowSessionHost() {
    if (!windowSessionHost) windowSessionHost = createWindowSessionHost();
    return windowSessionHost;
}

void BridgePluginDelegate::openEditor() {
    auto host = getWindowSessionHost();
    if (!host) return;
    impl->openEditor(host->getEditorWindow());
    // Held weakly: the window may outlive a tick's delegate by a moment on the GUI thread.
    std::weak_ptr<BridgePluginDelegate> weak = self;
    host->connectIdle([weak] {
        if (auto me = weak.lock()) me->idle();
    });
}

void BridgePluginDelegate::closeEditor() {
    auto host = getWindowSessionHost();
    if (!host) return;
    impl->closeEditor(host->getEditorWindow());
}

void BridgePluginDelegate::onPluginPropertyChanged(void*, const tarsel::com::events::PropertyChanged& event) {
    notifyListeners(this, event);
}

}  // namespace gwl::processing::interprocess
