// What a VST wrapper offers the plug-in object inside it: the host's delay, I/O, automation, time
// info and window requests, and the wrapper's own facts.
#pragma once

#include <cstdint>

class AEffEditor;

namespace tarsel::dsp {

struct TimeInfo;

class IHost {
public:
    virtual ~IHost() = default;
    /// Stores the effect's initial delay and tells the host that the I/O changed.
    virtual bool setInitialDelay(std::int32_t delay) = 0;
    /// Stores the input and output counts and tells the host that the I/O changed.
    virtual bool setIO(std::int32_t inputs, std::int32_t outputs) = 0;
    /// Reports the plug-in's current value of host parameter `index` to the host as automation:
    /// begin edit, the value, end edit.
    virtual bool automate(std::int32_t index) = 0;
    /// The host's time info for the request mask (TimeInfo::Request bits); every field zero when
    /// the host answers nothing. The record belongs to the wrapper.
    virtual TimeInfo* getTimeInfo(std::uint32_t filter) = 0;
    /// Asks the host to resize the editor's window; false when it cannot.
    virtual bool sizeWindow(std::int32_t width, std::int32_t height) = 0;
    /// Tells the host that the plug-in's state changed (audioMasterUpdateDisplay): hosts mark the
    /// project changed. False when nobody was told.
    virtual bool updateDisplay() { return false; }
    virtual AEffEditor* getEditor() = 0;
    virtual std::int32_t numInputs() = 0;
    virtual std::int32_t numOutputs() = 0;
    virtual std::int32_t numParams() = 0;
};

}  // namespace tarsel::dsp
