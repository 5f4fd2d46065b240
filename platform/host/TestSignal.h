// The generated input of the host tool when no WAV file is given:
//     sine[:FREQUENCY[:AMPLITUDE]]   (default 440 Hz at 0.5)
//     noise[:AMPLITUDE]              white noise, the same on every run (default 0.5)
//     impulse[:AMPLITUDE]            one sample at the start, then silence (default 1)
//     silence
// The same signal goes to every channel.
#pragma once

#include <cstddef>
#include <string>

#include "platform/host/AudioData.h"

namespace gridwell::host {

struct SignalSpec {
    enum class Kind { Sine, Noise, Impulse, Silence };
    Kind kind = Kind::Sine;
    double frequency = 440.0;
    double amplitude = 0.5;
};

class TestSignal {
public:
    /// Throws HostToolError for an unknown kind or a value out of range (amplitude 0 to 1,
    /// frequency above 0).
    static SignalSpec parse(const std::string& text);
    /// Throws HostToolError when a sine's frequency is not below half the sample rate.
    static AudioData generate(const SignalSpec& spec, double sampleRate, size_t frames, int channels);
    /// "sine 440 Hz at 0.5" and the like.
    static std::string describe(const SignalSpec& spec);
};

}  // namespace gridwell::host
