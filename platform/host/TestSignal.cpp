/*
 * Builds the synthetic input from a short text such as "sine:440:0.5". Parsing splits the text at
 * its colons, fills a spec whose defaults depend on the kind, and checks the ranges that need no
 * sample rate. Generation checks a sine against the rate, computes one channel and copies it to
 * the others. No state outlasts a call, so equal arguments give equal samples.
 */
#include "platform/host/TestSignal.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <numbers>
#include <vector>

#include "platform/host/HostToolError.h"

namespace gridwell::host {
namespace {

// Returns at least one part, even for an empty text, so the caller may read parts[0] unchecked.
// Empty parts are kept: "sine::0.5" has an empty second part, which number() then refuses.
std::vector<std::string> splitColons(const std::string& text) {
    std::vector<std::string> parts;
    size_t begin = 0;
    for (;;) {
        const size_t colon = text.find(':', begin);
        // Without a further colon the count is huge, and substr cuts it to the rest of the text.
        parts.push_back(text.substr(begin, colon - begin));
        if (colon == std::string::npos) return parts;
        begin = colon + 1;
    }
}

// The text must be a number from its first to its last character. "inf" and "nan" parse but are
// refused by the finite check.
double number(const std::string& text, const std::string& whole) {
    double value = 0.0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value, std::chars_format::general);
    if (ec != std::errc() || ptr != end || !std::isfinite(value))
        throw HostToolError("signal \"" + whole + "\": \"" + text + "\" is not a number");
    return value;
}

}  // namespace

SignalSpec TestSignal::parse(const std::string& text) {
    const auto parts = splitColons(text);
    SignalSpec spec;
    // The count includes the kind itself, so 2 means the kind and one value.
    size_t maxParts = 2;
    if (parts[0] == "sine") {
        spec.kind = SignalSpec::Kind::Sine;
        maxParts = 3;
        if (parts.size() > 1) spec.frequency = number(parts[1], text);
        if (parts.size() > 2) spec.amplitude = number(parts[2], text);
    } else if (parts[0] == "noise" || parts[0] == "impulse") {
        spec.kind = parts[0] == "noise" ? SignalSpec::Kind::Noise : SignalSpec::Kind::Impulse;
        spec.amplitude = parts[0] == "noise" ? 0.5 : 1.0;
        if (parts.size() > 1) spec.amplitude = number(parts[1], text);
    } else if (parts[0] == "silence") {
        spec.kind = SignalSpec::Kind::Silence;
        spec.amplitude = 0.0;
        maxParts = 1;
    } else {
        throw HostToolError("signal \"" + text + "\": the kind is not sine, noise, impulse or silence");
    }
    // Checked after the values are read, so a malformed number is reported before a surplus one.
    if (parts.size() > maxParts) throw HostToolError("signal \"" + text + "\": too many values");
    // Kinds without a frequency still hold the default 440 and pass.
    if (!(spec.frequency > 0.0)) throw HostToolError("signal \"" + text + "\": the frequency must be above 0 Hz");
    if (spec.amplitude < 0.0 || spec.amplitude > 1.0)
        throw HostToolError("signal \"" + text + "\": the amplitude must be from 0 to 1");
    return spec;
}

AudioData TestSignal::generate(const SignalSpec& spec, double sampleRate, size_t frames, int channels) {
    // Written as a negation so that a NaN rate is refused too. At 48000 Hz a sine must lie below
    // 24000 Hz.
    if (spec.kind == SignalSpec::Kind::Sine && !(spec.frequency < sampleRate / 2.0))
        throw HostToolError("a sine of " + std::to_string(spec.frequency) + " Hz needs a sample rate above twice that");
    std::vector<float> samples(frames, 0.0f);
    switch (spec.kind) {
        case SignalSpec::Kind::Sine: {
            const double step = 2.0 * std::numbers::pi * spec.frequency / sampleRate;
            // The phase comes from the index instead of a running sum, so rounding errors do not
            // build up over a long signal.
            for (size_t i = 0; i < frames; ++i)
                samples[i] = static_cast<float>(spec.amplitude * std::sin(step * static_cast<double>(i)));
            break;
        }
        case SignalSpec::Kind::Noise: {
            // A fixed linear congruential sequence: the same noise on every run and machine.
            uint64_t state = 0x9E3779B97F4A7C15ull;
            for (size_t i = 0; i < frames; ++i) {
                // Unsigned arithmetic wraps modulo 2 to the 64, which the sequence relies on.
                state = state * 6364136223846793005ull + 1442695040888963407ull;
                // The top 53 bits fit a double exactly, so unit lies in [0, 1) and 2 * unit - 1 in
                // [-1, 1).
                const double unit = static_cast<double>(state >> 11) / static_cast<double>(uint64_t{1} << 53);
                samples[i] = static_cast<float>(spec.amplitude * (2.0 * unit - 1.0));
            }
            break;
        }
        case SignalSpec::Kind::Impulse:
            // With no frames there is no first sample to set.
            if (frames > 0) samples[0] = static_cast<float>(spec.amplitude);
            break;
        case SignalSpec::Kind::Silence: break;
    }
    AudioData audio;
    audio.sampleRate = sampleRate;
    // A channel count of zero or less still gives one channel.
    audio.channels.assign(static_cast<size_t>(std::max(channels, 1)), samples);
    return audio;
}

std::string TestSignal::describe(const SignalSpec& spec) {
    char text[96];
    switch (spec.kind) {
        case SignalSpec::Kind::Sine:
            std::snprintf(text, sizeof text, "sine %g Hz at %g", spec.frequency, spec.amplitude);
            break;
        case SignalSpec::Kind::Noise: std::snprintf(text, sizeof text, "white noise at %g", spec.amplitude); break;
        case SignalSpec::Kind::Impulse: std::snprintf(text, sizeof text, "impulse of %g", spec.amplitude); break;
        case SignalSpec::Kind::Silence: std::snprintf(text, sizeof text, "silence"); break;
    }
    return text;
}

}  // namespace gridwell::host
