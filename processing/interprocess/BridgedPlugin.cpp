#include "processing/interprocess/BridgedPlugin.h"

#include <signal.h>
#include <string.h>

#include <algorithm>
#include <filesystem>
#include <iostream>

#include "processing/interprocess/BridgeSessionManager.h"
#include "processing/interprocess/PluginSession.h"
#include "processing/interprocess/WindowSessionHooks.h"
#include "processing/parameter/Parameter.h"
#include "processing/pluginTypes/PluginFactory.h"
#include "tarsel/com/AudioHandoff.h"
#include "tarsel/com/Exception.h"

namespace gwl::processing {

using interprocess::BridgeSessionManager;

std::shared_ptr<APluginImpl> BridgedPlugin::create(const std::shared_ptr<IHostInfo>& hostInfo,
                                                   ParameterList* parameterList, const std::string& location) {
    auto plugin = std::make_shared<BridgedPlugin>(hostInfo, location, parameterList);
    plugin->self = plugin;
    return plugin;
}

namespace {

/// Every field of the time info: the bridge answers the plug-in's questions of a block from it,
/// whatever those ask for.
constexpr std::uint32_t allTimeInfo = 0xff;

/// What the plug-in was doing when it crashed or stopped answering, from its request.
std::string doing(std::int32_t opcode) {
    namespace ps = interprocess::pluginSession;
    switch (opcode) {
        case ps::open: return "opening";
        case ps::close: return "closing";
        case ps::resume: return "being resumed";
        case ps::suspend: return "being suspended";
        case ps::process: return "processing audio";
        case ps::processMidi: return "receiving MIDI";
        case ps::setParameter: return "setting a parameter";
        case ps::parameterInfo:
        case ps::parameterCount: return "describing its parameters";
        case ps::getChunk: return "saving its state";
        case ps::setChunk: return "loading its state";
        case ps::openEditor: return "opening its editor";
        case ps::closeEditor: return "closing its editor";
        case interprocess::Session::opChunk:
        case interprocess::Session::opBegin: return "receiving data";
        default: return "answering request " + std::to_string(opcode);
    }
}

/// How the bridge process ended: " (signal 11, SIGSEGV)", " (exit code 3)", or nothing when unknown.
std::string howItEnded(int exitCode) {
    if (exitCode < 0) return "";
    if (exitCode > 128 && exitCode < 128 + 65) {
        const int signal = exitCode - 128;
        const char* name = sigabbrev_np(signal);
        return " (signal " + std::to_string(signal) + (name ? std::string(", SIG") + name : std::string()) + ")";
    }
    return " (exit code " + std::to_string(exitCode) + ")";
}

}  // namespace

BridgedPlugin::BridgedPlugin(const std::shared_ptr<IHostInfo>& host, const std::string& location,
                             ParameterList* parameterList)
    : APluginImpl(host, location, parameterList) {
    displayName = std::filesystem::path(location).filename().string();
    session = BridgeSessionManager::getInstance().createPluginSession(location, host);
    if (host && host->getSampleRate() > 0.0f) sampleRate = host->getSampleRate();
    if (host && host->getBlockSize() > 0) blockSize = host->getBlockSize();
    try {
        // Asked once: the session's buffers were sized for these counts.
        inputs = std::max(session->numInputs(), 0);
        outputs = std::max(session->numOutputs(), 0);
        // Kept for the reports of a plug-in that no longer answers.
        session->getPluginInfo(info);
        if (!info.name.empty()) displayName = info.name;
    } catch (...) {
        BridgeSessionManager::getInstance().closePluginSession(session);
        throw;
    }
    propertyConnection =
        session->addEventListener([this](void* sender, const tarsel::com::events::PropertyChanged& event) {
            onSessionPropertyChanged(sender, event);
        });
    session->setDisplayListener([this](std::int32_t index, const std::string& display) { onDisplay(index, display); });
}

BridgedPlugin::~BridgedPlugin() {
    session->setDisplayListener({});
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

bool BridgedPlugin::answers() const {
    return !session->isFailed() && session->peerAlive() && session->unansweredRequest() < 0;
}

std::string BridgedPlugin::trouble() const {
    if (session->isFailed() || !session->peerAlive()) {
        const std::int32_t opcode = session->outgoingOpcode();
        const std::string how = howItEnded(session->bridgeExitCode());
        // The plug-in whose request the bridge was serving when it ended is the one that ended it.
        if (opcode != interprocess::Session::opIdle)
            return displayName + " crashed the bridge while " + doing(opcode) + how + "; it is silent";
        return displayName + " stopped: its bridge process ended" + how + "; it is silent";
    }
    const std::int32_t opcode = session->unansweredRequest();
    if (opcode >= 0 && (opcode != interprocess::pluginSession::process ||
                        session->unansweredFor() >= interprocess::pluginSession::hungAfter)) {
        return displayName + " does not answer: it hangs while " + doing(opcode) + "; it is silent";
    }
    return "";
}

std::string BridgedPlugin::getErrorText() const {
    std::string text = trouble();
    return text.empty() ? APluginImpl::getErrorText() : text;
}

void BridgedPlugin::reportTrouble(const char* what, const std::exception* cause) {
    if (troubleReported.exchange(true)) return;
    std::string text = trouble();
    if (text.empty()) text = displayName + ": " + what + " failed";
    std::cerr << "bridged plug-in " << location << ": " << text;
    if (cause) std::cerr << " [" << cause->what() << "]";
    std::cerr << std::endl;
}

bool BridgedPlugin::forward(const char* what, const std::function<void()>& call) {
    if (!answers()) {
        reportTrouble(what, nullptr);
        return false;
    }
    try {
        call();
        return true;
    } catch (const std::exception& e) {
        if (answers()) throw;
        reportTrouble(what, &e);
        return false;
    }
}

void BridgedPlugin::setRequestTimeout(std::chrono::milliseconds timeout) {
    session->setRequestTimeout(static_cast<int>(timeout.count()));
}

void BridgedPlugin::suspend() {
    forward("suspend", [this] { session->suspend(); });
}

void BridgedPlugin::resume() {
    forward("resume", [this] { session->resume(); });
}

void BridgedPlugin::open() {
    if (!forward("open", [this] { session->open(); })) return;
    forward("open", [this] {
        updateParameters();
        delay.store(session->getInitialDelay());
    });
}

void BridgedPlugin::close() {
    if (!answers()) return;
    try {
        session->close(closeWait);
    } catch (const std::exception&) {
        // Not answered in time: the plug-in finishes closing in the bridge, or hangs there; it is
        // going away, and nothing here waits for it. Other failures pass.
        if (answers()) throw;
    }
}

bool BridgedPlugin::hasEditor() {
    bool has = false;
    forward("editor", [&] { has = session->hasEditor(); });
    return has;
}

void BridgedPlugin::openEditor(const std::shared_ptr<IEditorWindow>&) {
    forward("opening the editor", [this] { session->openEditor(); });
}

void BridgedPlugin::closeEditor(const std::shared_ptr<IEditorWindow>&) {
    forward("closing the editor", [this] { session->closeEditor(); });
}

std::shared_ptr<IEditorWindow> BridgedPlugin::getRemoteWindow() {
    std::lock_guard guard(remoteLock);
    if (remoteWindow) return remoteWindow;
    const std::string name = session->getWindowSessionName();
    if (name.empty()) {
        // No window session to open: say why, rather than fail on an empty session name.
        if (BridgeSessionManager::bridgeFor(location) == BridgeSessionManager::Bridge::i386)
            TARSEL_THROW(tarsel::com::exceptions::IllegalStateException,
                         "the editor of " + displayName + " cannot be shown: the 32-bit bridge (" +
                             BridgeSessionManager::executableName32 + ") has no editor windows");
        TARSEL_THROW(tarsel::com::exceptions::IllegalStateException,
                     "the editor of " + displayName + " cannot be shown: the bridge offers no editor window for it");
    }
    remoteWindow = interprocess::createRemoteWindow(name);
    return remoteWindow;
}

bool BridgedPlugin::canReceiveMidi() {
    bool can = false;
    forward("MIDI", [&] { can = session->canReceiveMidi(); });
    return can;
}

bool BridgedPlugin::isValid() { return session && !session->isFailed() && session->peerAlive(); }

void BridgedPlugin::getPluginInfo(::processing::PluginInfo& record) {
    ::processing::PluginInfo answered;
    if (forward("describing", [&] { session->getPluginInfo(answered); })) {
        std::lock_guard guard(infoLock);
        info = answered;
    }
    std::lock_guard guard(infoLock);
    record.name = info.name;
    record.vendor = info.vendor;
    record.is_synth = info.is_synth;
    record.uid = info.uid;
    record.plugin_type = info.plugin_type;
}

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
    // The block's time info goes with it: a plug-in that asks for it costs no second round trip.
    const tarsel::dsp::TimeInfo* time = nullptr;
    const auto host = getHostInfo();
    if (host) time = host->getTimeInfo(allTimeInfo);
    if (!session->processBlock(in, out, frames, deadlineFor(frames), time)) {
        silence(out, frames);
        session->noteLateBlock();
    }
}

void BridgedPlugin::processMidi(tarsel::dsp::IMidiEvents* events) {
    if (!events || events->getNumEvents() == 0) return;
    if (!session->sendMidi(events, deadlineFor(blockSize))) session->noteLateBlock();
}

APluginImpl::Chunk BridgedPlugin::getChunk() {
    std::vector<std::uint8_t> bytes;
    // Changes still waiting for a block are part of the state.
    const bool answered = forward("saving the state", [&] {
        session->flushParameters();
        bytes = session->getChunk();
    });
    std::lock_guard guard(chunkLock);
    // A plug-in that no longer answers is saved with the state it last had: nothing is lost.
    if (answered) chunk.swap(bytes);
    if (chunk.empty()) return {0, nullptr};
    return {chunk.size(), chunk.data()};
}

void BridgedPlugin::setChunk(std::uint64_t size, void* data) {
    if (size == 0 || !data) return;
    {
        std::lock_guard guard(chunkLock);
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        chunk.assign(bytes, bytes + size);
    }
    if (forward("loading the state", [&] { session->setChunk(size, data); })) refreshDelay();
}

void BridgedPlugin::refreshDelay() {
    std::int64_t now = 0;
    if (forward("reading the latency", [&] { now = session->getInitialDelay(); })) announceDelay(now);
}

void BridgedPlugin::announceDelay(std::int64_t now) {
    const std::int64_t old = delay.exchange(now);
    if (old == now) return;
    PropertySender::notifyListeners(
        this, tarsel::com::events::PropertyChanged(processDelayEvent,
                                                   static_cast<std::uint64_t>(std::max<std::int64_t>(old, 0)),
                                                   static_cast<std::uint64_t>(std::max<std::int64_t>(now, 0))));
}

void BridgedPlugin::updateParameters() {
    if (!parameterList) return;
    const std::int32_t count = session->getParameterCount();
    if (count <= 0) return;
    session->reserveParameters(static_cast<std::size_t>(count));
    ParameterList& list = *parameterList;
    std::lock_guard guard(bindingLock);
    list.resize(static_cast<std::size_t>(count));
    bindings.resize(list.size());
    for (std::int32_t i = 0; i < count; ++i) {
        auto& parameter = list[static_cast<std::size_t>(i)];
        auto& binding = bindings[static_cast<std::size_t>(i)];
        const bool bound = parameter && binding.first == parameter.get() && binding.second.connected();
        if (!parameter) {
            parameter = ::processing::parameter::Parameter::create(i);
            parameter->min = -2147483648.0f;
            parameter->max = 2147483648.0f;
            session->getParameterInfo(parameter, i);
        } else if (!bound) {
            restoreParameter(*parameter, i);
        }
        if (bound) continue;
        binding.first = parameter.get();
        binding.second = parameter->addTrackedValueChangedListener(
            [this, i](void*, const float&) { onParameterChanged(i); }, std::weak_ptr<BridgedPlugin>(self));
    }
}

void BridgedPlugin::restoreParameter(::processing::parameter::Parameter& parameter, std::int32_t index) {
    // A parameter that is there before this plug-in mirrored it was restored from a saved state:
    // its value is the plug-in's setting, which a plug-in that keeps no chunk has nowhere else, so
    // it goes to the bridge. (A chunk restored after this overrides it for a plug-in that keeps
    // one.) Only what differs is sent: a value the plug-in holds already stays as the plug-in
    // made it.
    const auto described = session->describeParameter(index);
    parameter.min = -2147483648.0f;
    parameter.max = 2147483648.0f;
    parameter.setName(described.name);
    parameter.setUnit(described.label);
    const float value = parameter.getValue();
    if (value == described.value) {
        parameter.setDisplay(described.display);
        return;
    }
    parameter.setDisplay(session->sendParameter(index, value));
}

void BridgedPlugin::onParameterChanged(std::int32_t index) {
    if (!parameterList || index < 0 || static_cast<std::size_t>(index) >= parameterList->size()) return;
    const auto& parameter = (*parameterList)[static_cast<std::size_t>(index)];
    if (!parameter) return;
    // On the audio thread the change rides with the next block: nothing waits for the bridge, and
    // its display text and any new latency come back with the block. (Without room for it, it is
    // sent as any other thread sends it.)
    if (tarsel::com::audioHandoff::onAudioThread() && session->queueParameter(index, parameter->getValue())) return;
    session->updateQueuedParameter(index, parameter->getValue());
    if (!answers()) return;
    try {
        session->setParameter(parameter, index);
        // A parameter may change the plug-in's latency (a look-ahead, an oversampling switch).
        refreshDelay();
    } catch (const std::exception& e) {
        // A value listener must not throw into whoever set the value.
        if (!parameterFailureReported.exchange(true))
            std::cerr << "bridged plug-in " << location << ": parameter change not sent: " << e.what() << std::endl;
    }
}

void BridgedPlugin::onDisplay(std::int32_t index, const std::string& display) {
    // Never waits: the parameters being made anew ask the bridge while they hold the lock, and the
    // bridge may need this thread meanwhile. Such a moment loses one display text, not more.
    std::unique_lock guard(bindingLock, std::try_to_lock);
    if (!guard.owns_lock()) return;
    if (!parameterList || index < 0 || static_cast<std::size_t>(index) >= parameterList->size()) return;
    if (const auto& parameter = (*parameterList)[static_cast<std::size_t>(index)]) parameter->setDisplay(display);
}

void BridgedPlugin::onSessionPropertyChanged(void*, const tarsel::com::events::PropertyChanged& event) {
    if (event.name == processDelayEvent) {
        // A block came back with another latency than the one before.
        std::pair<std::uint64_t, std::uint64_t> delays{0, 0};
        tarsel::com::getValue(event.value, delays);
        announceDelay(static_cast<std::int64_t>(delays.second));
        return;
    }
    PropertySender::notifyListeners(this, event);
}

void registerBridgedPlugins() { PluginFactory::instance().setBridgeCreator(&BridgedPlugin::create); }

}  // namespace gwl::processing
