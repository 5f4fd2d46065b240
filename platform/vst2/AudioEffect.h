// The base of a VST 2.x effect: it fills the `AEffect` record the host holds, turns the host's
// dispatcher opcodes and its process and parameter calls into virtual calls, and reaches the host
// through its callback. Nothing thrown by the effect crosses back into the host: the dispatcher
// answers 0, a process call leaves silence in the outputs, and the failure is reported once on
// standard error, off the audio thread.
#pragma once

#include <cstdint>

#include "platform/vst2/Vst2Abi.h"

class AEffEditor;

class AudioEffect {
public:
    AudioEffect(audioMasterCallback audioMaster, int32_t numPrograms, int32_t numParams);
    /// Deletes the editor.
    virtual ~AudioEffect();
    /// The host's effClose is the effect's end: the host never touches the record again. The
    /// effect deletes itself here, at once by default; one whose parts live on another thread may
    /// hand the deletion there.
    virtual void end() { delete this; }
    AudioEffect(const AudioEffect&) = delete;
    AudioEffect& operator=(const AudioEffect&) = delete;

    AEffect* getAeffect() { return &cEffect; }
    /// The effect behind a record that this class filled.
    static AudioEffect* of(AEffect* effect) { return effect ? static_cast<AudioEffect*>(effect->object) : nullptr; }

    /// One host request: the opcodes the effect answers become the virtual calls below.
    virtual intptr_t dispatcher(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt);

    virtual void open() {}
    virtual void close() {}
    virtual void suspend() {}
    virtual void resume() {}
    virtual void setSampleRate(float rate) { sampleRate = rate; }
    virtual void setBlockSize(int32_t size) { blockSize = size; }

    virtual void processReplacing(float** inputs, float** outputs, int32_t sampleFrames) = 0;
    virtual void processDoubleReplacing(double** /*inputs*/, double** /*outputs*/, int32_t /*sampleFrames*/) {}

    virtual void setProgram(int32_t program) { curProgram = program; }
    virtual int32_t getProgram() { return curProgram; }
    virtual void setProgramName(char* /*name*/) {}
    virtual void getProgramName(char* name) { *name = 0; }

    virtual void setParameter(int32_t /*index*/, float /*value*/) {}
    virtual float getParameter(int32_t /*index*/) { return 0.0f; }
    /// Sets the parameter, then tells the host that it changed (automation).
    virtual void setParameterAutomated(int32_t index, float value);
    virtual void getParameterLabel(int32_t /*index*/, char* label) { *label = 0; }
    virtual void getParameterDisplay(int32_t /*index*/, char* text) { *text = 0; }
    virtual void getParameterName(int32_t /*index*/, char* text) { *text = 0; }

    /// The chunk: `*data` points at bytes the effect keeps until the next request.
    virtual int32_t getChunk(void** /*data*/, bool /*isPreset*/ = false) { return 0; }
    virtual int32_t setChunk(void* /*data*/, int32_t /*byteSize*/, bool /*isPreset*/ = false) { return 0; }

    // Set-up of the record.
    void setUniqueID(int32_t id) { cEffect.uniqueID = id; }
    void setNumInputs(int32_t inputs) { cEffect.numInputs = inputs; }
    void setNumOutputs(int32_t outputs) { cEffect.numOutputs = outputs; }
    void setInitialDelay(int32_t delay) { cEffect.initialDelay = delay; }
    void canProcessReplacing(bool state = true) { setFlag(effFlagsCanReplacing, state); }
    void canDoubleReplacing(bool state = true) { setFlag(effFlagsCanDoubleReplacing, state); }
    void programsAreChunks(bool state = true) { setFlag(effFlagsProgramChunks, state); }
    /// Installs the editor (owned from now on) and sets the has-editor flag accordingly.
    void setEditor(AEffEditor* newEditor);
    AEffEditor* getEditor() const { return editor; }

    // The host.
    audioMasterCallback getAudioMaster() const { return audioMaster; }
    /// The host's VST version; 1 when the host does not answer.
    int32_t getMasterVersion();
    float getSampleRate() const { return sampleRate; }
    int32_t getBlockSize() const { return blockSize; }

    /// Failures caught at the edge that were not reported yet (for the tests).
    static uint64_t caughtFailures();

protected:
    /// The host callback for this effect; 0 without a host.
    intptr_t callHost(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr, float opt = 0.0f);
    void setFlag(int32_t flag, bool state);

    float sampleRate = 44100.0f;
    int32_t blockSize = 1024;
    int32_t numPrograms;
    int32_t numParams;
    int32_t curProgram = 0;
    audioMasterCallback audioMaster;
    AEffEditor* editor = nullptr;
    AEffect cEffect;

private:
    static intptr_t dispatchEffClass(AEffect* e, int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt);
    static void processClassReplacing(AEffect* e, float** inputs, float** outputs, int32_t sampleFrames);
    static void processClassDoubleReplacing(AEffect* e, double** inputs, double** outputs, int32_t sampleFrames);
    static void processClassAccumulating(AEffect* e, float** inputs, float** outputs, int32_t sampleFrames);
    static void setParameterClass(AEffect* e, int32_t index, float value);
    static float getParameterClass(AEffect* e, int32_t index);
};
