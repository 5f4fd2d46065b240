/*
 * Reads WAV bytes into one float vector per channel and writes such vectors back as WAV bytes.
 * Reading walks the chunks, lets the fmt chunk fix the sample layout, and decodes the data chunk
 * only after its size has been checked against that layout. Writing works out every size first,
 * because the sizes stand in the header ahead of the samples, and then appends the bytes in file
 * order. Both directions build numbers byte by byte, so the host's byte order does not matter.
 * File access is a thin layer over the in-memory functions, and failures are thrown as
 * HostToolError.
 */
#include "platform/host/WavFile.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>

#include "platform/host/FileBytes.h"
#include "platform/host/HostToolError.h"

namespace gridwell::host {
namespace {

constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatFloat = 3;
constexpr uint16_t kFormatExtensible = 0xFFFE;
constexpr uint32_t kMaxSampleRate = 10'000'000;
// The twelve bytes that follow the format tag in the sub-format identifier of an extensible file.
constexpr std::array<unsigned char, 14> kSubFormatTail = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                                          0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

uint16_t u16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
// The bytes are widened before the shift, since a byte of 0x80 or more moved up by 24 would not
// fit a signed int.
uint32_t u32(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}
// Compares exactly four bytes, so p must have four left; the blank in "fmt " counts.
bool isId(const unsigned char* p, const char* id) { return std::memcmp(p, id, 4) == 0; }

// A chunk name from a damaged file can hold any bytes; those outside printable ASCII become '?' in
// the error text.
std::string printableId(const unsigned char* p) {
    std::string id;
    for (int i = 0; i < 4; ++i) id += (p[i] >= 0x20 && p[i] < 0x7F) ? static_cast<char>(p[i]) : '?';
    return id;
}

// Being noreturn, it lets the code after a check rely on the condition that was checked.
[[noreturn]] void fail(const std::string& name, const std::string& what) { throw HostToolError(name + ": " + what); }

// The fields of a fmt chunk that decoding needs. Once readFormat has returned one, tag, channels,
// bits and blockAlign agree with each other.
struct Format {
    uint16_t tag = 0;  // kFormatPcm or kFormatFloat after the extensible form is resolved
    int channels = 0;
    uint32_t sampleRate = 0;
    int bits = 0;
    uint32_t blockAlign = 0;
};

// Reads the fixed little-endian fields at their offsets and refuses whatever decodeSample could
// not handle. The caller has already made sure that size bytes are present at body.
Format readFormat(const unsigned char* body, uint32_t size, const std::string& name) {
    if (size < 16) fail(name, "the fmt chunk is too short (" + std::to_string(size) + " bytes)");
    Format f;
    f.tag = u16(body);
    f.channels = u16(body + 2);
    f.sampleRate = u32(body + 4);
    f.blockAlign = u16(body + 12);
    f.bits = u16(body + 14);
    if (f.tag == kFormatExtensible) {
        // The size is tested first, so the extension length at offset 16 is read only when it is
        // there. The 18 bytes up to the extension and its 22 make the 40.
        if (size < 40 || u16(body + 16) < 22) fail(name, "the extensible fmt chunk is too short");
        const unsigned char* sub = body + 24;
        if (!std::equal(kSubFormatTail.begin(), kSubFormatTail.end(), sub + 2))
            fail(name, "the extensible format names an unknown sample format");
        // The real format replaces the extensible tag, so the checks below and decodeSample deal
        // with just two tags.
        f.tag = u16(sub);
    }
    if (f.tag != kFormatPcm && f.tag != kFormatFloat)
        fail(name, "sample format " + std::to_string(f.tag) + " is not read (only PCM and floating point)");
    if (f.channels == 0) fail(name, "the file has no channels");
    if (f.channels > WavFile::kMaxChannels)
        fail(name, std::to_string(f.channels) + " channels is more than " + std::to_string(WavFile::kMaxChannels));
    if (f.sampleRate == 0 || f.sampleRate > kMaxSampleRate)
        fail(name, "the sample rate " + std::to_string(f.sampleRate) + " Hz is out of range");
    const bool bitsKnown = f.tag == kFormatPcm ? (f.bits == 8 || f.bits == 16 || f.bits == 24 || f.bits == 32)
                                               : (f.bits == 32 || f.bits == 64);
    if (!bitsKnown)
        fail(name, std::to_string(f.bits) + "-bit " + (f.tag == kFormatPcm ? "PCM" : "floating point") +
                       " samples are not read");
    // This ties the frame size to what decoding will step over: two channels of 24 bits need 6.
    // With channels and bits already known to be above zero, it also keeps parse from dividing by
    // zero.
    if (f.blockAlign != static_cast<uint32_t>(f.channels) * static_cast<uint32_t>(f.bits / 8))
        fail(name, "the frame size " + std::to_string(f.blockAlign) + " does not match " + std::to_string(f.channels) +
                       " channels of " + std::to_string(f.bits) + " bits");
    return f;
}

// Integer samples are divided by the magnitude of their lowest value, so they land in [-1, 1).
// Floating point samples are not clipped and may lie outside it.
float decodeSample(const unsigned char* p, const Format& f) {
    if (f.tag == kFormatFloat) {
        if (f.bits == 32) {
            const uint32_t raw = u32(p);
            float v;
            std::memcpy(&v, &raw, sizeof v);
            // The bits are taken over unchanged, NaN and infinity included.
            return v;
        }
        const uint64_t raw = static_cast<uint64_t>(u32(p)) | (static_cast<uint64_t>(u32(p + 4)) << 32);
        double v;
        std::memcpy(&v, &raw, sizeof v);
        return static_cast<float>(v);
    }
    switch (f.bits) {
        // Eight-bit samples are unsigned with silence at 128: 0 gives -1 and 255 gives 127 / 128.
        case 8: return static_cast<float>(static_cast<int>(p[0]) - 128) / 128.0f;
        case 16: return static_cast<float>(static_cast<int16_t>(u16(p)) / 32768.0);
        case 24: {
            // The three bytes go to the top of the word so that shifting back down spreads the
            // sign: FF FF FF becomes 0xFFFFFF00, which is -256, and then -1.
            const int32_t v =
                static_cast<int32_t>((static_cast<uint32_t>(p[0]) << 8) | (static_cast<uint32_t>(p[1]) << 16) |
                                     (static_cast<uint32_t>(p[2]) << 24)) >>
                8;
            return static_cast<float>(v / 8388608.0);
        }
        default: return static_cast<float>(static_cast<int32_t>(u32(p)) / 2147483648.0);
    }
}

// Writes the low 16 bits and drops anything above them.
void put16(std::vector<unsigned char>& out, uint32_t v) {
    out.push_back(static_cast<unsigned char>(v & 0xFF));
    out.push_back(static_cast<unsigned char>((v >> 8) & 0xFF));
}
void put32(std::vector<unsigned char>& out, uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}
void putId(std::vector<unsigned char>& out, const char* id) { out.insert(out.end(), id, id + 4); }

/// A sample in [-1, 1] as a signed integer of `bits` bits, rounded and clipped; NaN gives 0.
int32_t quantise(float v, int bits) {
    const double scale = bits == 16 ? 32768.0 : 8388608.0;
    // NaN is the one value unequal to itself. It has to leave here, because clamping would let it
    // through and converting it to an integer is undefined.
    if (!(v == v)) return 0;
    const double scaled = std::nearbyint(static_cast<double>(v) * scale);
    // The clamp comes before the conversion, so infinities and large values fit. At 16 bits 1.0
    // scales to 32768 and becomes 32767, while -1.0 keeps -32768.
    return static_cast<int32_t>(std::clamp(scaled, -scale, scale - 1.0));
}

}  // namespace

AudioData WavFile::parse(std::span<const unsigned char> bytes, const std::string& name, WavInfo* info) {
    const size_t size = bytes.size();
    const unsigned char* data = bytes.data();
    if (size < 12) fail(name, "too short to be a WAV file (" + std::to_string(size) + " bytes)");
    // These two have headers of their own and are tested first, so that they get a clearer message
    // than "not a WAV file".
    if (isId(data, "RIFX")) fail(name, "big-endian WAV files are not read");
    if (isId(data, "RF64")) fail(name, "RF64 files are not read");
    if (!isId(data, "RIFF") || !isId(data + 8, "WAVE")) fail(name, "not a WAV file (no RIFF/WAVE header)");

    bool haveFormat = false;
    Format format;
    const unsigned char* samples = nullptr;
    uint64_t sampleBytes = 0;
    // Starts behind "RIFF", the total size and "WAVE". The position is 64 bits wide, so adding a
    // 32-bit chunk size cannot wrap it.
    uint64_t pos = 12;
    // Chunks follow one another to the end of the file; the header's own total is often wrong
    // in files written by streaming programs, so the file's real size bounds the walk.
    while (pos + 8 <= size) {
        const unsigned char* header = data + pos;
        const uint64_t chunkSize = u32(header + 4);
        const uint64_t body = pos + 8;
        // The loop condition guarantees body <= size, so the subtraction cannot go below zero.
        // Past this check the whole chunk body lies inside the bytes.
        if (chunkSize > size - body) {
            if (isId(header, "data"))
                fail(name, "the file is cut short: its data chunk claims " + std::to_string(chunkSize) + " bytes, " +
                               std::to_string(size - body) + " are there");
            fail(name, "the chunk '" + printableId(header) + "' runs past the end of the file");
        }
        if (isId(header, "fmt ")) {
            if (haveFormat) fail(name, "the file has two fmt chunks");
            format = readFormat(data + body, static_cast<uint32_t>(chunkSize), name);
            haveFormat = true;
        } else if (isId(header, "data")) {
            if (!haveFormat) fail(name, "the data chunk comes before the fmt chunk");
            samples = data + body;
            sampleBytes = chunkSize;
            // The first data chunk ends the walk, so chunks behind it are neither read nor
            // checked.
            break;
        }
        // Chunks begin at even offsets: a body of 5 bytes at offset 20 is followed by a pad byte,
        // and the next header stands at 26. If the position passes the end, the loop simply stops.
        pos = body + chunkSize + (chunkSize & 1);
    }
    if (!haveFormat) fail(name, "the file has no fmt chunk");
    // An empty data chunk still sets the pointer, so it passes here and gives channels with zero
    // frames.
    if (!samples) fail(name, "the file has no data chunk");
    if (sampleBytes % format.blockAlign != 0)
        fail(name, "the data chunk ends inside a frame (" + std::to_string(sampleBytes) + " bytes, frames of " +
                       std::to_string(format.blockAlign) + ")");

    const size_t frames = static_cast<size_t>(sampleBytes / format.blockAlign);
    const size_t bytesPerSample = static_cast<size_t>(format.bits / 8);
    AudioData audio;
    audio.sampleRate = format.sampleRate;
    audio.channels.assign(static_cast<size_t>(format.channels), std::vector<float>(frames));
    const unsigned char* p = samples;
    // Samples are interleaved: one for each channel in turn, then the next frame. The checks on
    // blockAlign and sampleBytes make p end exactly at the end of the chunk.
    for (size_t i = 0; i < frames; ++i)
        for (auto& channel : audio.channels) {
            channel[i] = decodeSample(p, format);
            p += bytesPerSample;
        }
    // Filled in after everything has succeeded; when parse throws, the caller's info is untouched.
    if (info) *info = WavInfo{format.channels, format.sampleRate, format.bits, format.tag == kFormatFloat};
    return audio;
}

AudioData WavFile::read(const std::string& path, WavInfo* info) {
    const std::vector<char> bytes = FileBytes::read(path, kMaxFileBytes);
    return parse({reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()}, path, info);
}

std::vector<unsigned char> WavFile::encode(const AudioData& audio, WavSampleFormat format) {
    const size_t channels = audio.channels.size();
    const size_t frames = audio.frames();
    if (channels == 0 || channels > static_cast<size_t>(kMaxChannels))
        throw HostToolError("a WAV file holds 1 to " + std::to_string(kMaxChannels) + " channels, not " +
                            std::to_string(channels));
    for (const auto& channel : audio.channels)
        if (channel.size() != frames) throw HostToolError("the channels to write differ in length");
    // The negated form refuses a NaN rate as well.
    if (!(audio.sampleRate >= 1.0 && audio.sampleRate <= kMaxSampleRate))
        throw HostToolError("the sample rate " + std::to_string(audio.sampleRate) + " Hz cannot be written");
    const bool isFloat = format == WavSampleFormat::Float32;
    const uint32_t bits = format == WavSampleFormat::Pcm16 ? 16 : format == WavSampleFormat::Pcm24 ? 24 : 32;
    const uint32_t blockAlign = static_cast<uint32_t>(channels) * bits / 8;
    // Widened to 64 bits first, so that the limit below sees the true size and not a wrapped one.
    const uint64_t dataBytes = static_cast<uint64_t>(frames) * blockAlign;
    // The RIFF sizes are 32 bits: header, fmt (18 + 8), fact (4 + 8), data header and pad byte.
    if (dataBytes > std::numeric_limits<uint32_t>::max() - 64u)
        throw HostToolError("the output is too long for a WAV file (" + std::to_string(dataBytes) + " bytes)");
    const uint32_t fmtSize = isFloat ? 18 : 16;
    const uint32_t pad = static_cast<uint32_t>(dataBytes & 1);
    // Counts what follows the first eight bytes of the file. For 100 stereo frames at 16 bits it
    // is 4 + 24 + 0 + 8 + 400 + 0 = 436, and the file has 444 bytes. Any chunk added below must be
    // counted here too.
    const uint32_t riffSize = 4 + (8 + fmtSize) + (isFloat ? 12 : 0) + 8 + static_cast<uint32_t>(dataBytes) + pad;

    std::vector<unsigned char> out;
    out.reserve(static_cast<size_t>(riffSize) + 8);
    putId(out, "RIFF");
    put32(out, riffSize);
    putId(out, "WAVE");
    putId(out, "fmt ");
    put32(out, fmtSize);
    put16(out, isFloat ? kFormatFloat : kFormatPcm);
    put16(out, static_cast<uint32_t>(channels));
    const auto rate = static_cast<uint32_t>(std::lround(audio.sampleRate));
    put32(out, rate);
    // Bytes per second. The largest case, 10,000,000 Hz with 64 channels of 4 bytes, is
    // 2,560,000,000 and still fits 32 bits.
    put32(out, rate * blockAlign);
    put16(out, blockAlign);
    put16(out, bits);
    if (isFloat) {
        put16(out, 0);  // no extra format bytes
        putId(out, "fact");
        put32(out, 4);
        // The length in frames, not multiplied by the channels.
        put32(out, static_cast<uint32_t>(frames));
    }
    putId(out, "data");
    put32(out, static_cast<uint32_t>(dataBytes));
    for (size_t i = 0; i < frames; ++i)
        for (const auto& channel : audio.channels) {
            const float v = channel[i];
            if (isFloat) {
                uint32_t raw;
                std::memcpy(&raw, &v, sizeof raw);
                put32(out, raw);
            } else if (bits == 16) {
                // The conversion to unsigned keeps the two's complement bits, so -1 is written as
                // FF FF.
                put16(out, static_cast<uint32_t>(quantise(v, 16)) & 0xFFFF);
            } else {
                const auto raw = static_cast<uint32_t>(quantise(v, 24));
                out.push_back(static_cast<unsigned char>(raw & 0xFF));
                out.push_back(static_cast<unsigned char>((raw >> 8) & 0xFF));
                out.push_back(static_cast<unsigned char>((raw >> 16) & 0xFF));
            }
        }
    // Needed for an odd data size, such as one mono frame of 3 bytes. The pad counts in the RIFF
    // size but not in the data chunk's own size.
    if (pad) out.push_back(0);
    return out;
}

void WavFile::write(const std::string& path, const AudioData& audio, WavSampleFormat format) {
    // Encoding comes first, so audio that cannot be encoded throws before the path is touched.
    const std::vector<unsigned char> bytes = encode(audio, format);
    FileBytes::write(path, bytes.data(), bytes.size());
}

// Compares against formatName, so the two directions cannot disagree. A new format has to be added
// to this list as well as to formatName. When no name matches, format is left as it was.
bool WavFile::parseFormatName(const std::string& text, WavSampleFormat& format) {
    for (auto f : {WavSampleFormat::Float32, WavSampleFormat::Pcm16, WavSampleFormat::Pcm24})
        if (text == formatName(f)) {
            format = f;
            return true;
        }
    return false;
}

const char* WavFile::formatName(WavSampleFormat format) {
    switch (format) {
        case WavSampleFormat::Pcm16: return "pcm16";
        case WavSampleFormat::Pcm24: return "pcm24";
        default: return "float32";
    }
}

}  // namespace gridwell::host
