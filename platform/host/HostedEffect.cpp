/*
 * Drives a plug-in through the function pointers of the AEffect its entry point returns, and
 * answers the calls it makes back. load creates the object, start opens and resumes the plug-in
 * before audio runs, and the destructor suspends, closes and unmaps it. Opcodes go out through
 * dispatch; the plug-in's calls arrive at the static callback, which finds the object and hands
 * them to answer. Both directions share the HostState, where start and processReplacing write what
 * answer gives out.
 */
#include "platform/host/HostedEffect.h"

#include <dlfcn.h>

#include <cstring>

namespace gridwell::host {
namespace {
// The plug-in may call back during its entry point, before the host knows its AEffect.
thread_local HostedEffect* loading = nullptr;

std::string copyString(const char* buffer, size_t capacity) { return std::string(buffer, strnlen(buffer, capacity)); }
// Plug-ins write names well past the lengths the format names (some fill 2048 bytes): room to spare.
constexpr size_t kTextRoom = 4096;

// The sanitizers' interceptors of atexit forget which library registered an exit handler, so the
// handlers a plug-in registers (our own plug-in's singletons do) do not run when it is closed:
// what they would free shows as a leak, or they run at exit after the library is unmapped and
// crash the process. Under a sanitizer a closed plug-in stays mapped and its handlers run at exit.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr int kOpenFlags = RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE;
#else
constexpr int kOpenFlags = RTLD_NOW | RTLD_LOCAL;
#endif
}  // namespace

// Until the HostedEffect exists, each failure after dlopen has to close the library itself; from
// then on the destructor does it.
std::unique_ptr<HostedEffect> HostedEffect::load(const std::string& path, std::string& error) {
    void* library = dlopen(path.c_str(), kOpenFlags);
    if (!library) {
        // dlerror clears its message when read, so it is called once and the result kept.
        const char* why = dlerror();
        error = why ? why : "cannot load " + path;
        return nullptr;
    }
    auto entry = reinterpret_cast<VstPluginMainProc>(dlsym(library, "VSTPluginMain"));
    if (!entry) entry = reinterpret_cast<VstPluginMainProc>(dlsym(library, "main"));
    if (!entry) {
        error = path + " has no VST entry point";
        dlclose(library);
        return nullptr;
    }
    AEffect* effect = entry(&HostedEffect::callback);
    if (!effect) {
        error = path + " returned no effect";
        dlclose(library);
        return nullptr;
    }
    // With a wrong magic the other fields cannot be relied on, so not even effClose is sent.
    if (effect->magic != kEffectMagic) {
        error = path + " returned an effect with a wrong magic";
        dlclose(library);
        return nullptr;
    }
    std::unique_ptr<HostedEffect> hosted(new HostedEffect(library, effect));
    // Lets callback find this object from the effect. The pointer does not own it; it holds
    // because the object stays at one heap address.
    effect->user = hosted.get();
    return hosted;
}

HostedEffect::HostedEffect(void* library, AEffect* effect) : library(library), aeffect(effect) {}

HostedEffect::~HostedEffect() {
    if (resumed) stopProcessing();
    // effClose runs code inside the library, so it has to come before dlclose.
    if (aeffect) dispatch(effClose);
    aeffect = nullptr;
    if (library) dlclose(library);
}

// Marks this object as the one in use on this thread, so a callback that passes a null effect
// still finds it. The former value is put back because calls can nest, even across two plug-ins.
intptr_t HostedEffect::dispatch(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt) {
    HostedEffect* previous = loading;
    loading = this;
    intptr_t result = aeffect->dispatcher(aeffect, opcode, index, value, ptr, opt);
    loading = previous;
    return result;
}

// The host state is filled first, since the plug-in may ask for the rate, block size or time from
// within effOpen. A second start sends rate, block size and resume again but not effOpen, and the
// sample position carries on.
void HostedEffect::start(float sampleRate, int32_t blockSize) {
    host.sampleRate = sampleRate;
    host.blockSize = blockSize;
    host.timeInfo.sampleRate = sampleRate;
    host.timeInfo.tempo = 120.0;
    host.timeInfo.timeSigNumerator = 4;
    host.timeInfo.timeSigDenominator = 4;
    if (!opened) {
        dispatch(effOpen);
        opened = true;
    }
    dispatch(effSetSampleRate, 0, 0, nullptr, sampleRate);
    dispatch(effSetBlockSize, 0, blockSize);
    dispatch(effMainsChanged, 0, 1);
    resumed = true;
}

void HostedEffect::stopProcessing() {
    dispatch(effMainsChanged, 0, 0);
    resumed = false;
}

void HostedEffect::processReplacing(float** inputs, float** outputs, int32_t frames) {
    aeffect->processReplacing(aeffect, inputs, outputs, frames);
    // Advanced after the call, so a plug-in asking for the time meanwhile gets the block's first
    // frame: with blocks of 512 the third one sees 1024.
    host.timeInfo.samplePos += frames;
}

void HostedEffect::processEvents(VstEvents* events) { dispatch(effProcessEvents, 0, 0, events); }

std::string HostedEffect::effectName() {
    char name[kTextRoom] = {};
    dispatch(effGetEffectName, 0, 0, name);
    return copyString(name, sizeof name);
}

std::string HostedEffect::parameterName(int32_t index) {
    char name[kTextRoom] = {};
    dispatch(effGetParamName, index, 0, name);
    return copyString(name, sizeof name);
}

float HostedEffect::getParameter(int32_t index) { return aeffect->getParameter(aeffect, index); }

void HostedEffect::setParameter(int32_t index, float value) { aeffect->setParameter(aeffect, index, value); }

std::vector<char> HostedEffect::getChunk(bool isPreset) {
    void* data = nullptr;
    intptr_t size = dispatch(effGetChunk, isPreset ? 1 : 0, 0, &data);
    // No chunk and an empty one look the same to the caller. Otherwise the bytes are copied, as
    // the memory stays the plug-in's and may change at a later call.
    if (size <= 0 || !data) return {};
    const char* bytes = static_cast<const char*>(data);
    return std::vector<char>(bytes, bytes + size);
}

intptr_t HostedEffect::setChunk(const std::vector<char>& chunk, bool isPreset) {
    return dispatch(effSetChunk, isPreset ? 1 : 0, static_cast<intptr_t>(chunk.size()),
                    const_cast<char*>(chunk.data()));
}

intptr_t HostedEffect::callback(AEffect* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt) {
    // effect->user goes first, so with several plug-ins loaded a call reaches its own host even
    // inside another's dispatch.
    HostedEffect* self = effect && effect->user ? static_cast<HostedEffect*>(effect->user) : loading;
    if (self) return self->answer(opcode, index, value, ptr, opt);
    // Called from the entry point, before the effect is known: only the version can be asked.
    if (opcode == audioMasterVersion) return kVstVersion;
    return 0;
}

intptr_t HostedEffect::answer(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt) {
    (void)value;
    switch (opcode) {
        case audioMasterVersion: return kVstVersion;
        case audioMasterAutomate: host.automated.emplace_back(index, opt); return 0;
        case audioMasterGetTime:
            host.timeInfo.flags |= kVstTempoValid | kVstTimeSigValid | kVstPpqPosValid;
            // Points into this object, so a plug-in that keeps the address sees the position
            // change from block to block.
            return reinterpret_cast<intptr_t>(&host.timeInfo);
        case audioMasterGetSampleRate: return static_cast<intptr_t>(host.sampleRate);
        case audioMasterGetBlockSize: return host.blockSize;
        // initialDelay is read at this moment, so the plug-in has to write the new delay before it
        // calls.
        case audioMasterIOChanged: host.lastIoChangedDelay = aeffect ? aeffect->initialDelay : -1; return 1;
        case audioMasterGetCurrentProcessLevel: return 0;
        case audioMasterGetVendorString:
            if (ptr) std::strncpy(static_cast<char*>(ptr), "Gridwell", kVstMaxVendorStrLen - 1);
            return 1;
        case audioMasterGetProductString:
            if (ptr) std::strncpy(static_cast<char*>(ptr), "gridwell-host", kVstMaxProductStrLen - 1);
            return 1;
        case audioMasterGetVendorVersion: return 1;
        case audioMasterCanDo: {
            const char* what = static_cast<const char*>(ptr);
            if (!what) return 0;
            for (const char* yes : {"sendVstEvents", "sendVstMidiEvent", "sendVstTimeInfo", "receiveVstEvents",
                                    "receiveVstMidiEvent", "sizeWindow"})
                if (std::strcmp(what, yes) == 0) return 1;
            return 0;
        }
        default: return 0;
    }
}

}  // namespace gridwell::host
