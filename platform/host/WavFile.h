// WAV files in and out of the host tool. Reading takes little-endian RIFF files of integer PCM
// (8, 16, 24 or 32 bits) or floating point (32 or 64 bits), plain or in the extensible format;
// anything damaged or unknown is refused with a HostToolError that names the file and the fault,
// never read past its end.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/host/AudioData.h"

namespace gridwell::host {

enum class WavSampleFormat { Float32, Pcm16, Pcm24 };

/// What a WAV file held besides its samples.
struct WavInfo {
    int channels = 0;
    uint32_t sampleRate = 0;
    int bitsPerSample = 0;
    bool isFloat = false;
};

class WavFile {
public:
    /// The largest file read (1 GiB).
    static constexpr uint64_t kMaxFileBytes = uint64_t{1} << 30;
    static constexpr int kMaxChannels = 64;

    /// Reads the file at `path`; throws HostToolError.
    static AudioData read(const std::string& path, WavInfo* info = nullptr);
    /// Reads a whole file held in memory; `name` names it in error texts.
    static AudioData parse(std::span<const unsigned char> bytes, const std::string& name, WavInfo* info = nullptr);

    /// The bytes of a WAV file holding `audio`; throws HostToolError when it does not fit a WAV file.
    static std::vector<unsigned char> encode(const AudioData& audio, WavSampleFormat format);
    static void write(const std::string& path, const AudioData& audio, WavSampleFormat format);

    /// "float32", "pcm16", "pcm24"; false for any other text.
    static bool parseFormatName(const std::string& text, WavSampleFormat& format);
    static const char* formatName(WavSampleFormat format);
};

}  // namespace gridwell::host
