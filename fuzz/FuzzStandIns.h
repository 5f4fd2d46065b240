// The host and the dialogs that the fuzz instances stand in for: a stereo host with the plug-in's
// parameter count and one editor, and dialogs that never wait for a person (each shown is counted).
#pragma once

#include <cstdint>

#include "OS_Specific/linux/com/Dialogs.h"
#include "platform/vst2/AEffEditor.h"
#include "processing/HostParameterCount.h"
#include "tarsel/dsp/IHost.h"
#include "tarsel/dsp/TimeInfo.h"

namespace fuzzkit {

class FuzzHost : public tarsel::dsp::IHost {
public:
    bool setInitialDelay(std::int32_t) override { return true; }
    bool setIO(std::int32_t, std::int32_t) override { return true; }
    bool automate(std::int32_t) override { return true; }
    tarsel::dsp::TimeInfo* getTimeInfo(std::uint32_t) override { return &time; }
    bool sizeWindow(std::int32_t, std::int32_t) override { return false; }
    AEffEditor* getEditor() override { return editor; }
    std::int32_t numInputs() override { return 2; }
    std::int32_t numOutputs() override { return 2; }
    std::int32_t numParams() override { return ::processing::hostParameterCount; }

    AEffEditor* editor = nullptr;
    tarsel::dsp::TimeInfo time{};
};

class CountingDialogs : public com::IDialogs {
public:
    com::DialogAnswer show(const com::DialogRequest&) override {
        ++shown;
        return {};
    }
    int shown = 0;
};

}  // namespace fuzzkit
