// The VST 2.4 effect around a plug-in object: a class template whose arguments choose the plug-in
// object, the unique identifier, the pin and parameter counts, the synth flag, the editor and the
// MIDI capabilities. It turns every host call into a call on the plug-in object, and offers the
// plug-in object the host through IHost.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/vst2/AEffEditor.h"
#include "platform/vst2/AudioEffectX.h"
#include "tarsel/dsp/IHost.h"
#include "tarsel/dsp/TimeInfo.h"
#include "tarsel/dsp/VstMidiEventAdapter.h"

namespace tarsel::dsp::vst {

/// A four-character code as VST identifiers are written ('_gw{').
constexpr std::int32_t fourCharacterCode(const char (&code)[5]) {
    return (static_cast<std::int32_t>(static_cast<unsigned char>(code[0])) << 24) |
           (static_cast<std::int32_t>(static_cast<unsigned char>(code[1])) << 16) |
           (static_cast<std::int32_t>(static_cast<unsigned char>(code[2])) << 8) |
           static_cast<std::int32_t>(static_cast<unsigned char>(code[3]));
}

/// Pins, synth flag and parameter count of a wrapper.
template <std::int32_t inputs, std::int32_t outputs, bool synth, std::int32_t parameters>
struct StdPluginTraits {
    static constexpr std::int32_t numInputs = inputs;
    static constexpr std::int32_t numOutputs = outputs;
    static constexpr bool isSynth = synth;
    static constexpr std::int32_t numParams = parameters;
};

/// Applies the traits when the wrapper is built.
struct StdConstructPlolicy {
    template <class Traits>
    static void apply(AudioEffectX& effect) {
        effect.setNumInputs(Traits::numInputs);
        effect.setNumOutputs(Traits::numOutputs);
        effect.canProcessReplacing(true);
        effect.programsAreChunks(true);
        effect.noTail(false);
        effect.isSynth(Traits::isSynth);
    }
};

/// The capabilities a wrapper answers yes to in canDo.
struct CanReceiveVstEventTag {
    static constexpr std::string_view text = "receiveVstEvents";
};
struct CanReceiveVstMidiEventTag {
    static constexpr std::string_view text = "receiveVstMidiEvent";
};

template <class... Tags>
struct EventTags {
    /// True when `text` is exactly one of the tags' texts.
    static bool matches(const char* text) {
        if (!text) return false;
        const std::string_view asked(text);
        return ((asked == Tags::text) || ...);
    }
};

/// What the wrapper needs of the plug-in object `Plug`:
///   default construction; setHost(IHost*); open(); close(); setSampleRate(float);
///   setBlockSize(int32); applyAudioConfig(); process(float**, float**, int32);
///   processEvents(IMidiEvents&); setParameter(int32, float); getParameter(int32) -> float;
///   getParameterName(int32, std::string&); getChunk(void**) -> int32;
///   setChunk(void*, int32, int expectedVersion) -> int32; and the static
///   productString(), vendorString(), vendorVersion() and stateVersion.
/// `EditorCreator` is a callable (AudioEffectX&, Plug&) -> AEffEditor* (owned by the wrapper).
template <class Plug, std::int32_t uniqueId, class Traits, class EditorCreator, class ConstructPolicy, class Tags>
class VST2xPluginWrapper : public AudioEffectX, public IHost {
public:
    explicit VST2xPluginWrapper(audioMasterCallback audioMaster)
        : AudioEffectX(audioMaster, 0, Traits::numParams), timeInfo{} {
        plug.setHost(this);
        ConstructPolicy::template apply<Traits>(*this);
        setEditor(EditorCreator{}(*this, plug));
        setUniqueID(uniqueId);
        AudioEffectX::resume();
    }
    ~VST2xPluginWrapper() override {
        // An open editor uses the plug-in object while it closes, and the object goes first.
        if (AEffEditor* shown = AudioEffect::getEditor()) shown->close();
    }

    Plug& getPlug() { return plug; }

    // The host's calls.
    void open() override { plug.open(); }
    void close() override { plug.close(); }
    void suspend() override {}
    void resume() override { AudioEffectX::resume(); }
    void setSampleRate(float rate) override {
        plug.setSampleRate(rate);
        plug.applyAudioConfig();
    }
    void setBlockSize(std::int32_t size) override {
        plug.setBlockSize(size);
        plug.applyAudioConfig();
    }
    void processReplacing(float** inputs, float** outputs, std::int32_t frames) override {
        plug.process(inputs, outputs, frames);
    }
    void setParameter(std::int32_t index, float value) override {
        if (isParameter(index)) plug.setParameter(index, value);
    }
    float getParameter(std::int32_t index) override { return isParameter(index) ? plug.getParameter(index) : 0.0f; }
    void getParameterLabel(std::int32_t, char* text) override { *text = 0; }
    void getParameterDisplay(std::int32_t, char* text) override { *text = 0; }
    void getParameterName(std::int32_t index, char* text) override {
        *text = 0;
        if (!isParameter(index)) return;
        std::string name;
        plug.getParameterName(index, name);
        copyCut(text, name, 17);
    }
    std::int32_t getChunk(void** data, bool /*isPreset*/) override { return plug.getChunk(data); }
    std::int32_t setChunk(void* data, std::int32_t size, bool /*isPreset*/) override {
        return plug.setChunk(data, size, Plug::stateVersion);
    }
    std::int32_t processEvents(VstEvents* events) override {
        if (!events) return 0;
        if (events->numEvents <= 0) return 1;
        VstMidiEventAdapter adapter(events);
        plug.processEvents(adapter);
        return 1;
    }
    bool getVendorString(char* text) override {
        copyCut(text, Plug::vendorString(), kVstMaxVendorStrLen);
        return true;
    }
    bool getProductString(char* text) override {
        copyCut(text, Plug::productString(), kVstMaxProductStrLen);
        return true;
    }
    /// The name hosts list the plug-in by: the product and which build it is, so that the two
    /// builds are told apart ("Gridwell Effect", "Gridwell Instrument").
    bool getEffectName(char* text) override {
        std::string name(Plug::productString());
        name += Traits::isSynth ? " Instrument" : " Effect";
        copyCut(text, name, kVstMaxEffectNameLen);
        return true;
    }
    /// Hosts sort plug-ins by it: an instrument or an effect.
    std::int32_t getPlugCategory() override { return Traits::isSynth ? kPlugCategSynth : kPlugCategEffect; }
    std::int32_t getVendorVersion() override { return Plug::vendorVersion(); }
    std::int32_t canDo(char* text) override { return Tags::matches(text) ? 1 : -1; }

    // IHost.
    bool setInitialDelay(std::int32_t delay) override {
        AudioEffect::setInitialDelay(delay);
        return ioChanged();
    }
    bool setIO(std::int32_t inputs, std::int32_t outputs) override {
        setNumInputs(inputs);
        setNumOutputs(outputs);
        return ioChanged();
    }
    bool automate(std::int32_t index) override {
        const float value = plug.getParameter(index);
        beginEdit(index);
        setParameterAutomated(index, value);
        return endEdit(index);
    }
    TimeInfo* getTimeInfo(std::uint32_t filter) override {
        timeInfo = TimeInfo{};
        if (VstTimeInfo* vst = AudioEffectX::getTimeInfo(toVstTimeFilter(filter))) fromVstTimeInfo(timeInfo, *vst);
        return &timeInfo;
    }
    bool sizeWindow(std::int32_t width, std::int32_t height) override {
        char text[] = "sizeWindow";
        if (canHostDo(text) != 1) return false;
        return AudioEffectX::sizeWindow(width, height);
    }
    bool updateDisplay() override { return AudioEffectX::updateDisplay(); }
    AEffEditor* getEditor() override { return AudioEffect::getEditor(); }
    std::int32_t numInputs() override { return cEffect.numInputs; }
    std::int32_t numOutputs() override { return cEffect.numOutputs; }
    std::int32_t numParams() override { return cEffect.numParams; }

private:
    bool isParameter(std::int32_t index) const { return index >= 0 && index < Traits::numParams; }

    // At most `room` - 1 characters and the terminating zero.
    static void copyCut(char* text, std::string_view value, std::size_t room) {
        const std::size_t n = value.size() < room - 1 ? value.size() : room - 1;
        std::memcpy(text, value.data(), n);
        text[n] = 0;
    }

    Plug plug;  // built after the effect's base, destroyed before it (which deletes the editor)
    TimeInfo timeInfo;
};

}  // namespace tarsel::dsp::vst
