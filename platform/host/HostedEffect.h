// The stand-in VST host: loads a VST 2.x plug-in from a shared object and drives it the way a
// host application would (open, audio set-up, processing, parameters, names, close).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/vst2/Vst2Abi.h"

namespace gridwell::host {

/// What the host answers to the plug-in's callback.
struct HostState {
    float sampleRate = 44100.0f;
    int32_t blockSize = 512;
    VstTimeInfo timeInfo{};
    std::vector<std::pair<int32_t, float>> automated;  // audioMasterAutomate calls received
    int32_t lastIoChangedDelay = -1;                   // initialDelay seen at the last audioMasterIOChanged
};

class HostedEffect {
public:
    /// Loads the plug-in at `path` and calls its entry point. Returns null and sets `error` when
    /// the file cannot be loaded, has no entry point, returns no effect or a wrong magic.
    static std::unique_ptr<HostedEffect> load(const std::string& path, std::string& error);

    ~HostedEffect();
    HostedEffect(const HostedEffect&) = delete;
    HostedEffect& operator=(const HostedEffect&) = delete;

    AEffect* effect() const { return aeffect; }
    HostState& state() { return host; }

    intptr_t dispatch(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr, float opt = 0.0f);

    /// effOpen, sample rate, block size and resume (effMainsChanged 1), as hosts do before processing.
    void start(float sampleRate, int32_t blockSize);
    /// Suspends (effMainsChanged 0).
    void stopProcessing();
    void processReplacing(float** inputs, float** outputs, int32_t frames);
    void processEvents(VstEvents* events);

    std::string effectName();
    std::string parameterName(int32_t index);
    float getParameter(int32_t index);
    void setParameter(int32_t index, float value);

    /// The chunk the plug-in hands out (copied), and a chunk given back to it.
    std::vector<char> getChunk(bool isPreset = false);
    intptr_t setChunk(const std::vector<char>& chunk, bool isPreset = false);

private:
    HostedEffect(void* library, AEffect* effect);
    static intptr_t callback(AEffect* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt);
    intptr_t answer(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt);

    void* library;
    AEffect* aeffect;
    HostState host;
    bool opened = false;
    bool resumed = false;
};

}  // namespace gridwell::host
