#include "processing/interprocess/BridgedPlugin.h"

#include <algorithm>
#include <iostream>

#include "processing/interprocess/BridgeSessionManager.h"
#include "processing/interprocess/PluginSession.h"
#include "processing/interprocess/WindowSessionHooks.h"
#include "processing/parameter/Parameter.h"
#include "processing/pluginTypes/PluginFactory.h"

namespace gwl::processing {

using interprocess::BridgeSessionManager;

std::shared_ptr<APluginImpl> BridgedPlugin::create(const std::shared_ptr<IHostInfo>& hostInfo,
                                                   ParameterList* parameterList, const std::string& location) {
    auto plugin = std::make_shared<BridgedPlugin>(hostInfo, location, parameterList);
    plugin->self = plugin;
    return plugin;
}

BridgedPlugin::BridgedPlugin(const std::shared_ptr<IHostInfo>& host, const std::string& location,
                             ParameterList* parameterList)
    : APluginImpl(host, location, parameterList) {
    session = BridgeSessionManager::getInstance().createPluginSession(location, host);
    if (host && host->getSampleRate() > 0.0f) sampleRate = host->getSampleRate();
    if (host && host->getBlockSize() > 0) blockSize = host->getBlockSize();
    try {
        // Asked once: the session's buffers were sized for these counts.
        inputs = std::max(session->numInputs(), 0);
        outputs = std::max(session->numOutputs(), 0);
    } catch (...) {
        BridgeSessionManager::getInstance().closePluginSession(session);
        throw;
    }
    propertyConnection =
        session->addEventListener([this](void* sender, const tarsel::com::events::PropertyChanged& event) {
            onSessionPropertyChanged(sender, event);
        });
}

BridgedPlugin::~BridgedPlugin() {
    propertyConnection.disconnect();
    {
        std::lock_guard guard(bindingLock);
        bindings.clear();
    }
    try {
        BridgeSessionManager::getInstance().closePluginSession(session);
    } catch (const std::exception& e) {
        std::cerr << "bridged plug-in " << location << ": closing its session failed: " << e.what() << std::endl;
    } catch (...) {
        std::cerr << "bridged plug-in " << location << ": closing its session failed" << std::endl;
    }
}

void BridgedPlugin::suspend() { session->suspend(); }
void BridgedPlugin::resume() { session->resume(); }

void BridgedPlugin::open() {
    session->open();
    updateParameters();
    delay.store(session->getInitialDelay());
}

void BridgedPlugin::close() { session->close(); }
bool BridgedPlugin::hasEditor() { return session->hasEditor(); }
void BridgedPlugin::openEditor(const std::shared_ptr<IEditorWindow>&) { session->openEditor(); }
void BridgedPlugin::closeEditor(const std::shared_ptr<IEditorWindow>&) { session->closeEditor(); }
std::shared_ptr<IEditorWindow> BridgedPlugin::getRemoteWindow() {
    std::lock_guard guard(remoteLock);
    if (!remoteWindow) remoteWindow = interprocess::createRemoteWindow(session->getWindowSessionName());
    return remoteWindow;
}

bool BridgedPlugin::canReceiveMidi() { return session->canReceiveMidi(); }

bool BridgedPlugin::isValid() { return session && !session->isFailed() && session->peerAlive(); }

void BridgedPlugin::getPluginInfo(::processing::PluginInfo& info) { session->getPluginInfo(info); }

std::uint64_t BridgedPlugin::lateBlocks() const { return session->lateBlocks(); }

std::chrono::steady_clock::time_point BridgedPlugin::deadlineFor(std::int32_t frames) const noexcept {
    const auto duration = std::chrono::microseconds(static_cast<long long>(1e6 * frames / sampleRate));
    return std::chrono::steady_clock::now() + std::max(duration, std::chrono::microseconds(minimumWait.load()));
}

void BridgedPlugin::silence(float** out, std::int32_t frames) noexcept {
    for (std::int32_t c = 0; c < outputs; ++c) std::fill(out[c], out[c] + frames, 0.0f);
}

void BridgedPlugin::process(float** in, float** out, std::int32_t frames) {
    if (frames <= 0) return;
    if (!session->processBlock(in, out, frames, deadlineFor(frames))) {
        silence(out, frames);
        session->noteLateBlock();
    }
}

void BridgedPlugin::processMidi(tarsel::dsp::IMidiEvents* events) {
    if (!events || events->getNumEvents() == 0) return;
    if (!session->sendMidi(events, deadlineFor(blockSize))) session->noteLateBlock();
}

APluginImpl::Chunk BridgedPlugin::getChunk() {
    std::vector<std::uint8_t> bytes = session->getChunk();
    std::lock_guard guard(chunkLock);
    chunk.swap(bytes);
    if (chunk.empty()) return {0, nullptr};
    return {chunk.size(), chunk.data()};
}

void BridgedPlugin::setChunk(std::uint64_t size, void* data) {
    if (size == 0 || !data) return;
    session->setChunk(size, data);
}

void BridgedPlugin::updateParameters() {
    if (!parameterList) return;
    const std::int32_t count = session->getParameterCount();
    if (count <= 0) return;
    ParameterList& list = *parameterList;
    list.resize(static_cast<std::size_t>(count));
    std::lock_guard guard(bindingLock);
    bindings.resize(list.size());
    for (std::int32_t i = 0; i < count; ++i) {
        auto& parameter = list[static_cast<std::size_t>(i)];
        if (!parameter) {
            parameter = ::processing::parameter::Parameter::create(i);
            parameter->min = -2147483648.0f;
            parameter->max = 2147483648.0f;
            session->getParameterInfo(parameter, i);
        }
        auto& binding = bindings[static_cast<std::size_t>(i)];
        if (binding.first == parameter.get() && binding.second.connected()) continue;
        binding.first = parameter.get();
        binding.second = parameter->addTrackedValueChangedListener(
            [this, i](void*, const float&) { onParameterChanged(i); }, std::weak_ptr<BridgedPlugin>(self));
    }
}

void BridgedPlugin::onParameterChanged(std::int32_t index) {
    if (!parameterList || index < 0 || static_cast<std::size_t>(index) >= parameterList->size()) return;
    auto parameter = (*parameterList)[static_cast<std::size_t>(index)];
    if (!parameter) return;
    try {
        session->setParameter(parameter, index);
    } catch (const std::exception& e) {
        // A value listener must not throw into whoever set the value.
        if (!parameterFailureReported.exchange(true))
            std::cerr << "bridged plug-in " << location << ": parameter change not sent: " << e.what() << std::endl;
    }
}

void BridgedPlugin::onSessionPropertyChanged(void*, const tarsel::com::events::PropertyChanged& event) {
    PropertySender::notifyListeners(this, event);
}

void registerBridgedPlugins() { PluginFactory::instance().setBridgeCreator(&BridgedPlugin::create); }

}  // namespace gwl::processing
