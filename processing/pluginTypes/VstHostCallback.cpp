#include "processing/pluginTypes/VstHostCallback.h"

#include <atomic>
#include <cstring>
#include <exception>
#include <iostream>

#include "OS_Specific/linux/processing/OS_VSTPlugin2x.h"
#include "processing/legacy/VSTPlugin2x.h"
#include "processing/pluginTypes/VST2xImpl.h"
#include "tarsel/com/Exception.h"
#include "tarsel/dsp/TimeInfo.h"
#include "tarsel/dsp/VstMidiEventAdapter.h"

namespace processing {

namespace {

struct CanDoAnswer {
    const char* text;
    intptr_t answer;
};

// Compared exactly, in this order.
constexpr CanDoAnswer canDoAnswers[] = {
    {"sizeWindow", 1},      {"shellCategory", 1},    {"receiveVstMidiEvent", 1},      {"sendVstMidiEvent", 1},
    {"sendVstTimeInfo", 1}, {"acceptIOChanges", -1}, {"reportConnectionChanges", -1},
};

// A request that failed inside is reported on standard error once per process, not per block.
void reportFailure(const char* what) {
    static std::atomic<bool> reported{false};
    if (reported.exchange(true)) return;
    std::cerr << "VST host callback: a request failed: " << what << std::endl;
}

// Clears the load context's outer host for the duration of a forwarded call: a request that comes
// back while the outer host answers is one outside the load.
class ForwardScope {
public:
    explicit ForwardScope(PluginLoadContext& loadContext)
        : context(loadContext),
          host(loadContext.outerHost.exchange(nullptr)),
          effect(loadContext.outerEffect.exchange(nullptr)),
          wasLoading(loadContext.loading.exchange(false)) {}
    ~ForwardScope() {
        context.outerHost.store(host);
        context.outerEffect.store(effect);
        context.loading.store(wasLoading);
    }
    ForwardScope(const ForwardScope&) = delete;
    ForwardScope& operator=(const ForwardScope&) = delete;

    PluginLoadContext& context;
    const audioMasterCallback host;
    AEffect* const effect;
    const bool wasLoading;
};

// A request of a plug-in whose host object is known: its own handlers for automation, I/O
// changes and window sizes, local answers without an outer host, else the outer host.
template <class Instance>
intptr_t routeRequest(Instance& instance, AEffect* effect, std::int32_t opcode, std::int32_t index, intptr_t value,
                      void* ptr, float opt) {
    switch (opcode) {
        case audioMasterAutomate: instance.onAutomate(index, opt); return 0;
        case audioMasterIOChanged: instance.onIOChanged(); return 0;
        case audioMasterSizeWindow: instance.onSizeWindow(index, static_cast<std::int32_t>(value)); return 1;
        default: break;
    }
    auto host = instance.getHostInfo();
    if (!host) TARSEL_THROW(tarsel::com::exceptions::IllegalStateException, "Hostinfo == NULL");
    // Sample rate and block size are Gridwell's own (the outer host may not answer, or answer
    // for itself); MIDI from the plug-in is the circuit's. Idle is answered here: an outer host
    // may do its own idle work on the calling thread, which can be the audio thread.
    if (host->hostType() != 0 || opcode == audioMasterProcessEvents || opcode == audioMasterGetSampleRate ||
        opcode == audioMasterGetBlockSize || opcode == audioMasterIdle) {
        auto [answer, handled] =
            gwl::processing::answerHostRequest(instance, *host, effect, opcode, index, value, ptr, opt);
        return handled ? answer : 0;
    }
    if (audioMasterCallback outer = host->getAudioMaster())
        return outer(host->getWrapper(), opcode, index, value, ptr, opt);
    return 0;
}

}  // namespace

intptr_t vstHostCallback(AEffect* effect, std::int32_t opcode, std::int32_t index, intptr_t value, void* ptr,
                         float opt) {
    try {
        switch (opcode) {
            case audioMasterVersion: return hostVersion;
            case audioMasterBeginEdit:
            case audioMasterEndEdit: return 0;
            case audioMasterCanDo:
                if (ptr) {
                    const char* text = static_cast<const char*>(ptr);
                    for (const CanDoAnswer& entry : canDoAnswers)
                        if (std::strcmp(text, entry.text) == 0) return entry.answer;
                }
                break;
            default: break;
        }
        return dispatchHostRequest(effect, opcode, index, value, ptr, opt);
    } catch (const std::exception& e) {
        reportFailure(e.what());
    } catch (...) {
        reportFailure("unknown exception");
    }
    return 0;
}

intptr_t dispatchHostRequest(AEffect* effect, std::int32_t opcode, std::int32_t index, intptr_t value, void* ptr,
                             float opt) {
    PluginLoadContext& context = pluginLoadContext();
    if (context.isLoadRequest()) {
        if (opcode == audioMasterCurrentId) return context.shellId.load();
        // The plug-in runs at what Gridwell runs at, whatever the outer host would say.
        if (opcode == audioMasterGetSampleRate && context.sampleRate.load() > 0.0f)
            return static_cast<intptr_t>(context.sampleRate.load());
        if (opcode == audioMasterGetBlockSize && context.blockSize.load() > 0) return context.blockSize.load();
        ForwardScope forward(context);
        if (forward.host && forward.effect) return forward.host(forward.effect, opcode, index, value, ptr, opt);
        return 0;
    }
    if (!effect) return 0;
    if (auto* impl = gwl::processing::effectInstances().find(effect))
        return routeRequest(*impl, effect, opcode, index, value, ptr, opt);
    // The first generation's nodes host their plug-ins themselves; their requests reach them the
    // same way.
    if (auto* legacy = legacyEffectInstances().find(effect))
        return routeRequest(*legacy, effect, opcode, index, value, ptr, opt);
    return 0;
}

}  // namespace processing

namespace gwl::processing {

namespace {

template <class Instance>
std::pair<intptr_t, bool> answerFor(Instance& impl, IHostInfo& hostInfo, std::int32_t opcode, intptr_t value,
                                    void* ptr) {
    switch (opcode) {
        case audioMasterAutomate:
        case audioMasterWantMidi:
        case audioMasterGetPreviousPlug:
        case audioMasterGetNextPlug:
        case audioMasterWillReplaceOrAccumulate:
        case audioMasterGetCurrentProcessLevel:
        case audioMasterUpdateDisplay:
        case audioMasterBeginEdit:
        case audioMasterEndEdit: return {0, true};
        // Plug-ins call it from anywhere, their processing among them: it never waits.
        case audioMasterIdle: return {0, true};
        case audioMasterGetTime: {
            const auto request = static_cast<std::int32_t>(value);
            VstTimeInfo& record = impl.getTimeInfoRecord();
            record = VstTimeInfo{};
            record.sampleRate = hostInfo.getSampleRate();
            if (tarsel::dsp::TimeInfo* info = hostInfo.getTimeInfo(tarsel::dsp::fromVstTimeFilter(request)))
                tarsel::dsp::toVstTimeInfo(record, *info);
            record.flags |= request;
            return {reinterpret_cast<intptr_t>(&record), true};
        }
        case audioMasterProcessEvents: {
            auto* block = static_cast<VstEvents*>(ptr);
            if (!block || block->numEvents <= 0) return {0, true};
            tarsel::dsp::VstMidiEventAdapter events(block);
            return {impl.sendMidiOut(&events) ? 1 : 0, true};
        }
        case audioMasterGetSampleRate: return {static_cast<intptr_t>(hostInfo.getSampleRate()), true};
        case audioMasterGetBlockSize: return {hostInfo.getBlockSize(), true};
        default: return {0, false};
    }
}

}  // namespace

std::pair<intptr_t, bool> answerHostRequest(VSTPluginImpl& impl, IHostInfo& hostInfo, AEffect* /*effect*/,
                                            std::int32_t opcode, std::int32_t /*index*/, intptr_t value, void* ptr,
                                            float /*opt*/) {
    return answerFor(impl, hostInfo, opcode, value, ptr);
}

std::pair<intptr_t, bool> answerHostRequest(::processing::VSTPlugin& node, IHostInfo& hostInfo, AEffect* /*effect*/,
                                            std::int32_t opcode, std::int32_t /*index*/, intptr_t value, void* ptr,
                                            float /*opt*/) {
    return answerFor(node, hostInfo, opcode, value, ptr);
}

}  // namespace gwl::processing
