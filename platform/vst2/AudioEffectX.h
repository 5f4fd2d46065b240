// The VST 2.4 effect: MIDI input, the host's time info, the effect's texts and capabilities, and
// the host requests an effect makes (I/O changed, window size, begin and end of an edit).
#pragma once

#include <cstdint>

#include "platform/vst2/AudioEffect.h"

class AudioEffectX : public AudioEffect {
public:
    AudioEffectX(audioMasterCallback audioMaster, int32_t numPrograms, int32_t numParams);
    ~AudioEffectX() override = default;

    intptr_t dispatcher(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt) override;
    /// Asks the host for MIDI input when the effect can receive it.
    void resume() override;

    /// The host's events of the coming block; answers 1 when they were taken.
    virtual int32_t processEvents(VstEvents* /*events*/) { return 0; }
    /// 1 for a capability the effect has, -1 for one it has not, 0 when it does not know.
    virtual int32_t canDo(char* /*text*/) { return 0; }
    virtual bool getEffectName(char* /*name*/) { return false; }
    virtual bool getVendorString(char* /*text*/) { return false; }
    virtual bool getProductString(char* /*text*/) { return false; }
    virtual int32_t getVendorVersion() { return 0; }
    virtual int32_t getPlugCategory();
    virtual int32_t getVstVersion() { return kVstVersion; }
    virtual int32_t getGetTailSize() { return 0; }
    virtual bool canParameterBeAutomated(int32_t index) { return index >= 0 && index < numParams; }
    /// A request of the host's own making (effVendorSpecific); by default the editor's answer.
    virtual intptr_t vendorSpecific(int32_t index, intptr_t value, void* ptr, float opt);

    // Set-up of the record.
    void isSynth(bool state = true) { setFlag(effFlagsIsSynth, state); }
    void noTail(bool state = true) { setFlag(effFlagsNoSoundInStop, state); }

    // Requests to the host.
    /// Asks the host for MIDI events (audioMasterWantMidi).
    bool wantEvents(int32_t filter = 1);
    /// The host's time info with the fields of `filter` (VST request flags); null when it has none.
    VstTimeInfo* getTimeInfo(int32_t filter);
    /// Tells the host that inputs, outputs or the initial delay changed.
    bool ioChanged();
    /// Asks the host to resize the editor's window.
    bool sizeWindow(int32_t width, int32_t height);
    /// The host's answer to a capability ("sizeWindow", ...): 1 yes, -1 no, 0 unknown.
    int32_t canHostDo(char* text);
    /// Tells the host that the effect's state or texts changed (audioMasterUpdateDisplay).
    bool updateDisplay();
    bool beginEdit(int32_t index);
    bool endEdit(int32_t index);
};
