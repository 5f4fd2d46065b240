#include "processing/GridwellPlug.h"

#include "processing/HostChangeNotice.h"

#include <cstdint>
#include <cstring>
#include <functional>
#include <iostream>

#include "OS_Specific/linux/com/Dialogs.h"
#include "com/PluginCollection.h"
#include "com/kexError/DeadlockPolicy.h"
#include "com/kexError/KEXError.h"
#include "processing/Graph.h"
#include "processing/HostInfoAdapter.h"
#include "processing/IViewModelMap.h"
#include "processing/ViewModelMap.h"
#include "processing/Janitor.h"
#include "processing/ModelController.h"
#include "processing/PlugViewRegistry.h"
#include "processing/parameter/Parameter.h"
#include "tarsel/com/AudioHandoff.h"
#include "tarsel/com/TimedLock.h"
#include "tarsel/dsp/MidiEvents.h"

namespace gwl::processing {

namespace {

std::atomic<int> instances{0};

// The host parameter the host itself is setting on this thread: its change is the host's own and
// is not reported back to it as automation.
thread_local const GridwellPlug* hostSetting = nullptr;
thread_local std::int32_t hostSettingIndex = -1;
// The plug-in object reporting a change to the host on this thread: the host's echo of it (the
// wrapper's own setParameter inside the automation) is ignored.
thread_local const GridwellPlug* echoing = nullptr;
// What other threads read of the block's time info.
thread_local tarsel::dsp::TimeInfo timeInfoCopy;

// A copy loop of our own between the host's buffers and ours: the C library's copy slows down
// badly when the destination sits a few bytes after the source modulo 4096, and the host's
// buffers may sit anywhere. Eight at a time, so that the compiler makes vector moves of it; and
// the compiler must not turn the loop back into a call of that copy. A loop has a milder form of
// the same trouble (a load that matches a store still in flight modulo 4096 waits for it), so
// it runs backwards when the destination lies up to half a page after the source modulo 4096:
// then every store lands behind the loads still to come.
// Eight samples from `from` to `to`, last first when going backwards.
template <bool Backwards>
inline void copyEight(float* __restrict to, const float* __restrict from) {
    for (int i = 0; i < 8; ++i) {
        const int k = Backwards ? 7 - i : i;
        to[k] = from[k];
    }
}

#if defined(__clang__)
#define KEEP_COPY_LOOP __attribute__((no_builtin("memcpy", "memmove")))
#else
#define KEEP_COPY_LOOP __attribute__((optimize("no-tree-loop-distribute-patterns")))
#endif
KEEP_COPY_LOOP void copySamples(float* __restrict to, const float* __restrict from, std::uint32_t n) {
    const auto distance = (reinterpret_cast<std::uintptr_t>(to) - reinterpret_cast<std::uintptr_t>(from)) % 4096u;
    if (distance != 0 && distance < 2048) {
        std::uint32_t k = n;
        for (; k >= 8; k -= 8) copyEight<true>(to + k - 8, from + k - 8);
        while (k > 0) {
            --k;
            to[k] = from[k];
        }
        return;
    }
    std::uint32_t k = 0;
    for (; k + 8 <= n; k += 8) copyEight<false>(to + k, from + k);
    for (; k < n; ++k) to[k] = from[k];
}
#undef KEEP_COPY_LOOP

/// The longest block the graph writes straight into the host's output buffers.
constexpr std::uint32_t directFrames = 512;

bool overlap(const float* a, const float* b, std::uint32_t n) { return a < b + n && b < a + n; }

void silence(float** outputs, std::uint32_t n) {
    for (int c = 0; c < 2; ++c)
        if (outputs[c]) std::memset(outputs[c], 0, n * sizeof(float));
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The host-info adapter forwards to its plug.

float HostInfoAdapter::getSampleRate() { return plug ? plug->getSampleRate() : 0.0f; }
std::int32_t HostInfoAdapter::getBlockSize() { return plug ? plug->getBlockSize() : 0; }
tarsel::dsp::TimeInfo* HostInfoAdapter::getTimeInfo(std::uint32_t request) {
    return plug ? plug->getTimeInfo(request) : nullptr;
}
boost::signals2::connection HostInfoAdapter::addHostIOChangedListener(const HostIOListener& listener,
                                                                      const std::weak_ptr<void>& owner) {
    return plug ? plug->addHostIOChangedListener(listener, owner) : boost::signals2::connection();
}
std::int32_t HostInfoAdapter::hostType() { return plug ? plug->hostType() : 0; }
audioMasterCallback HostInfoAdapter::getAudioMaster() { return plug ? plug->getAudioMaster() : nullptr; }
AEffect* HostInfoAdapter::getWrapper() { return plug ? plug->getWrapper() : nullptr; }
std::shared_ptr<IScriptCtrl> HostInfoAdapter::getScriptCtrl() { return plug ? plug->getScriptCtrl() : nullptr; }

// ---------------------------------------------------------------------------------------------
// Life.

GridwellPlug::GridwellPlug() {
    // The first instance of the process starts the shared timer service; the last one stops it.
    timerService = std::make_unique<tarsel::com::TimerServiceOwner>();
    handoff = std::make_unique<tarsel::com::audioHandoff::Owner>();
    instances.fetch_add(1);
    com::PluginCollection::installRecordResolver();
}

GridwellPlug::~GridwellPlug() {
    // First: the registry's lookups ask this object, which must be whole while they can find it.
    removePlugFromRegistry(this);
    // A dialog of this instance would hold the GUI thread until a person answers: it ends as
    // cancelled (the host's close did so already).
    cancelDialogs();
    // Then the scripts' timers and deferred work stop, and no script reaches this object after.
    try {
        if (const std::shared_ptr<IScriptCtrl> controller = findScriptCtrl()) controller->close();
    } catch (const std::exception& e) {
        std::cerr << "Gridwell: stopping the scripts failed: " << e.what() << std::endl;
    }
    changeNotice->setHost(nullptr);
    chunk.release();
    instances.fetch_sub(1);
    timerService.reset();
    graph.store(nullptr);
    handoff.reset();
    viewModelMap.store(nullptr);
    hostInfo.store(nullptr);
    // Last: the Lua plug-ins of the graph call functions bound to the controller.
    scriptCtrl.reset();
}

namespace {
std::atomic<GridwellPlug::ScriptCtrlFactory> scriptCtrlFactory{nullptr};
}

void GridwellPlug::setScriptCtrlFactory(ScriptCtrlFactory factory) noexcept { scriptCtrlFactory.store(factory); }

std::shared_ptr<IScriptCtrl> GridwellPlug::getScriptCtrl() {
    // Held through the initialisation: a second thread gets the controller once it is ready; the
    // initialising thread itself gets it at once.
    TARSEL_TIMED_LOCK(guard, scriptCtrlLock, tarsel::com::lockTimeouts::thirtySeconds,
                      tarsel::com::LockFailure::InHouse);
    if (scriptCtrl) return scriptCtrl;
    const ScriptCtrlFactory factory = scriptCtrlFactory.load();
    if (!factory) return nullptr;
    scriptCtrl = factory();
    if (!scriptCtrl) return nullptr;
    const std::shared_ptr<IScriptCtrl> made = scriptCtrl;
    made->init(this);
    return made;
}

std::shared_ptr<IScriptCtrl> GridwellPlug::findScriptCtrl() {
    TARSEL_TIMED_LOCK(guard, scriptCtrlLock, tarsel::com::lockTimeouts::thirtySeconds,
                      tarsel::com::LockFailure::InHouse);
    return scriptCtrl;
}

std::multimap<std::string, std::string> GridwellPlug::getScriptData() {
    const std::shared_ptr<IScriptCtrl> controller = findScriptCtrl();
    IScriptCtrl::Pairs pairs;
    if (controller) {
        pairs = controller->getPersistPairs();
    } else {
        TARSEL_TIMED_LOCK(guard, scriptCtrlLock, tarsel::com::lockTimeouts::thirtySeconds,
                          tarsel::com::LockFailure::InHouse);
        pairs = scriptData;
    }
    std::multimap<std::string, std::string> data;
    for (auto& pair : pairs) data.insert(std::move(pair));
    return data;
}

void GridwellPlug::setScriptData(const std::multimap<std::string, std::string>& data) {
    const IScriptCtrl::Pairs pairs(data.begin(), data.end());
    if (const std::shared_ptr<IScriptCtrl> controller = getScriptCtrl()) {
        controller->setPersistPairs(pairs);
        return;
    }
    TARSEL_TIMED_LOCK(guard, scriptCtrlLock, tarsel::com::lockTimeouts::thirtySeconds,
                      tarsel::com::LockFailure::InHouse);
    scriptData = pairs;
}

int GridwellPlug::instanceCount() { return instances.load(); }

void GridwellPlug::cancelDialogs() { ::com::cancelOpenDialogs(this); }

void GridwellPlug::open() {
    if (opened.exchange(true)) return;
    if (graph.load()) {
        applyAudioConfig();
        return;
    }
    auto adapter = std::make_shared<HostInfoAdapter>(this, 0);
    hostInfo.store(adapter);
    auto made = ::processing::Graph::create(adapter);
    connectGraphDelayListener(made, adapter);
    auto controller = ModelController::create();
    controller->setGraph(made);
    modelController.store(controller);
    viewModelMap.store(std::make_shared<ViewModelMap>());
    {
        TARSEL_TIMED_LOCK(plugLock, lock, tarsel::com::lockTimeouts::tenSeconds, ::com::LockFailure::Plugin);
        graph.store(made);
    }
    changeNotice->setHost(host);
    watchEdits(made);
    applyAudioConfig();
    connectHostParameterListeners(made, adapter);
    openThread.store(std::this_thread::get_id());
}

void GridwellPlug::close() { opened = false; }

void GridwellPlug::applyAudioConfig() {
    auto current = graph.load();
    if (!current || sampleRate.load() == 0.0f || blockSize.load() == 0) return;
    {
        auto janitor = current->getJanitor();
        janitor->updateAudioSetup();
    }
    sizeEdgeBlocks(blockSize.load());
}

void GridwellPlug::sizeEdgeBlocks(std::uint32_t frames) {
    if (frames <= edgeCapacity.load()) return;
    ::processing::Frames in(frames), out(frames);
    TARSEL_TIMED_LOCK(plugLock, lock, tarsel::com::lockTimeouts::tenSeconds, ::com::LockFailure::Plugin);
    std::swap(inputBlock, in);
    std::swap(outputBlock, out);
    edgeCapacity.store(frames);
}

// ---------------------------------------------------------------------------------------------
// Audio and MIDI.

void GridwellPlug::process(float** inputs, float** outputs, std::int32_t frames) {
    if (frames <= 0 || !outputs) return;
    const tarsel::com::audioHandoff::AudioScope audio;
    const auto n = static_cast<std::uint32_t>(frames);
    if (host) {
        // The whole record under a sequence count: readers on other threads copy it between two
        // equal even counts.
        const tarsel::dsp::TimeInfo* asked = host->getTimeInfo(0xffff);
        timeInfoSequence.fetch_add(1, std::memory_order_acq_rel);
        if (asked) std::memcpy(static_cast<void*>(&timeInfo), asked, sizeof timeInfo);
        timeInfoSequence.fetch_add(1, std::memory_order_release);
    }
    TARSEL_TIMED_LOCK(plugLock, lock, tarsel::com::lockTimeouts::twoMinutes, ::com::LockFailure::Plugin);
    ::processing::Graph* current = graph.load().get();  // the plug lock keeps it: only loads replace it
    if (!current) {
        silence(outputs, n);
        return;
    }
    if (n > edgeCapacity.load()) KEX_THROW(com::kexError::InvalidBlockSize, "Invalid blockSize: " + std::to_string(n));
    // The host's inputs are copied, never wrapped: nodes work in place on the blocks they get.
    for (int c = 0; c < 2; ++c) {
        if (inputs && inputs[c])
            copySamples(inputBlock.getChannel(c), inputs[c], n);
        else
            std::memset(inputBlock.getChannel(c), 0, n * sizeof(float));
    }
    ::processing::Frames wrapped(inputBlock.getChannels(), n);
    // Short blocks are written straight into the host's buffers (a failed block is silenced by
    // the entry): no copy, and none of our own output memory touched. The copies the graph makes
    // there are too short for the C library's placement trap, which bites from 4 KB up; longer
    // blocks come through our own buffers and our own copy loop.
    if (n <= directFrames && outputs[0] && outputs[1] && !overlap(outputs[0], outputs[1], n)) {
        current->processBlock(&wrapped, outputs, n);
        return;
    }
    current->processBlock(&wrapped, outputBlock.getChannels(), n);
    for (int c = 0; c < 2; ++c)
        if (outputs[c]) copySamples(outputs[c], outputBlock.getChannel(c), n);
}

void GridwellPlug::processEvents(tarsel::dsp::IMidiEvents& events) {
    const tarsel::com::audioHandoff::AudioScope audio;
    if (auto current = graph.load()) current->broadcastMidi(&events);
}

tarsel::dsp::TimeInfo* GridwellPlug::getTimeInfo(std::uint32_t request) {
    if (host && std::this_thread::get_id() == openThread.load()) return host->getTimeInfo(request);
    for (;;) {
        const std::uint32_t before = timeInfoSequence.load(std::memory_order_acquire);
        if (before & 1u) continue;
        std::memcpy(static_cast<void*>(&timeInfoCopy), &timeInfo, sizeof timeInfo);
        std::atomic_thread_fence(std::memory_order_acquire);
        if (timeInfoSequence.load(std::memory_order_relaxed) == before) return &timeInfoCopy;
    }
}

// ---------------------------------------------------------------------------------------------
// Host parameters and the host.

void GridwellPlug::setParameter(std::int32_t index, float value) {
    if (echoing == this || index < 0) return;
    // Hosts automate from their audio thread as well: what a change sets off must not allocate.
    const tarsel::com::audioHandoff::AudioScope audio;
    auto current = graph.load();
    if (!current) return;
    auto parameter = current->getHostParameter(static_cast<std::uint64_t>(index));
    if (!parameter) return;
    const GridwellPlug* outerPlug = hostSetting;
    const std::int32_t outerIndex = hostSettingIndex;
    hostSetting = this;
    hostSettingIndex = index;
    try {
        parameter->setValue(value);
    } catch (...) {
        hostSetting = outerPlug;
        hostSettingIndex = outerIndex;
        throw;
    }
    hostSetting = outerPlug;
    hostSettingIndex = outerIndex;
}

float GridwellPlug::getParameter(std::int32_t index) {
    auto current = graph.load();
    if (!current || index < 0) return 0.0f;
    auto parameter = current->getHostParameter(static_cast<std::uint64_t>(index));
    return parameter ? parameter->getValue() : 0.0f;
}

void GridwellPlug::getParameterName(std::int32_t index, std::string& name) {
    auto current = graph.load();
    if (!current || index < 0) return;
    if (auto parameter = current->getHostParameter(static_cast<std::uint64_t>(index))) name = parameter->getName();
}

boost::signals2::connection GridwellPlug::addHostIOChangedListener(const HostIOListener& listener,
                                                                   const std::weak_ptr<void>& owner) {
    return addTrackedEventListener(listener, owner);
}

bool GridwellPlug::notifyHostIOChanged() {
    notifyListeners(this, HostIOChanged{});
    return true;
}

void GridwellPlug::watchEdits(const std::shared_ptr<::processing::Graph>& target) {
    target->setEditedListener([notice = std::weak_ptr<HostChangeNotice>(changeNotice)] {
        if (const auto alive = notice.lock()) alive->note();
    });
}

void GridwellPlug::connectGraphDelayListener(const std::shared_ptr<::processing::Graph>& target,
                                             const std::shared_ptr<IHostInfo>& tracker) {
    target->addTrackedEventListener(
        [this](void*, const ::processing::GraphDelayChanged& event) { onGraphDelayChanged(event); },
        std::weak_ptr<IHostInfo>(tracker));
}

void GridwellPlug::onGraphDelayChanged(const ::processing::GraphDelayChanged& event) {
    if (host) host->setInitialDelay(static_cast<std::int32_t>(event.delay));
}

void GridwellPlug::connectHostParameterListeners(const std::shared_ptr<::processing::Graph>& target,
                                                 const std::shared_ptr<IHostInfo>& tracker) {
    const std::weak_ptr<IHostInfo> owner = tracker;
    for (std::uint64_t i = 0; i < target->getNumHostParameters(); ++i) {
        const auto index = static_cast<std::int32_t>(i);
        target->getHostParameter(i)->addTrackedValueChangedListener(
            [this, index](void*, const float&) { onHostParameterChanged(index); }, owner);
    }
}

void GridwellPlug::onHostParameterChanged(std::int32_t index) {
    if (!host) return;
    if (hostSetting == this && hostSettingIndex == index) return;  // the host's own change
    const GridwellPlug* outer = echoing;
    echoing = this;
    try {
        host->automate(index);
    } catch (...) {
        echoing = outer;
        throw;
    }
    echoing = outer;
}

}  // namespace gwl::processing
