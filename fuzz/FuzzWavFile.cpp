// WAV files come from users: any bytes must be read whole or refused with a HostToolError, never
// read past their end, and what was read must write and read back unchanged.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>

#include "platform/host/HostToolError.h"
#include "platform/host/WavFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace gridwell::host;
    AudioData audio;
    try {
        audio = WavFile::parse(std::span<const unsigned char>(data, size), "input");
    } catch (const HostToolError&) {
        return 0;
    }
    if (audio.channels.empty() || audio.sampleRate <= 0.0) std::abort();
    const AudioData again = WavFile::parse(WavFile::encode(audio, WavSampleFormat::Float32), "again");
    if (again.channels.size() != audio.channels.size() || again.sampleRate != audio.sampleRate) std::abort();
    for (std::size_t c = 0; c < audio.channels.size(); ++c) {
        const auto& a = audio.channels[c];
        const auto& b = again.channels[c];
        // Compared bit for bit: NaN samples go through unchanged too.
        if (a.size() != b.size() || (!a.empty() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) != 0))
            std::abort();
    }
    return 0;
}
