// ctest-label: subsystem-6
// WAV files of the host tool: what is written reads back, known layouts read as they should, and
// damaged files are refused with a clear text, never read past their end.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/host/HostToolError.h"
#include "platform/host/WavFile.h"

namespace gridwell::host {
namespace {

using Bytes = std::vector<unsigned char>;

// Tests WavFile from both sides: audio made by ramp goes through encode and parse and must come
// back, while files built byte by byte pin down layouts and errors independently of the encoder.
// The damage tests start from a good file and change one thing at a time, then read the message
// through errorOf. Disk access is covered last, since read and write add only paths and their
// failures to what the in-memory tests establish.
AudioData ramp(size_t channels, size_t frames, double rate = 48000.0) {
    AudioData a;
    a.sampleRate = rate;
    a.channels.assign(channels, std::vector<float>(frames));
    // The sine runs c + 1 times as fast in channel c, so swapped or wrongly interleaved channels
    // do not compare equal. The peak of 0.9 stays below full scale, so integer formats do not clip
    // it.
    for (size_t c = 0; c < channels; ++c)
        for (size_t i = 0; i < frames; ++i)
            a.channels[c][i] =
                static_cast<float>(std::sin(0.01 * static_cast<double>(i) * static_cast<double>(c + 1)) * 0.9);
    return a;
}

std::string errorOf(const Bytes& bytes) {
    try {
        WavFile::parse(bytes, "test.wav");
    } catch (const HostToolError& e) {
        return e.what();
    }
    // An empty text means the bytes were read without an error; the tests take it as acceptance.
    return "";
}

// Stores the low byte first, as WAV requires, whatever the byte order of the host. It overwrites
// in place and checks no bounds, so b must already hold at + 2 bytes.
void put16(Bytes& b, size_t at, uint16_t v) {
    b[at] = static_cast<unsigned char>(v & 0xFF);
    b[at + 1] = static_cast<unsigned char>(v >> 8);
}
// The low half goes first, so 0x40000000 is stored as 00 00 00 40.
void put32(Bytes& b, size_t at, uint32_t v) {
    put16(b, at, static_cast<uint16_t>(v & 0xFFFF));
    put16(b, at + 2, static_cast<uint16_t>(v >> 16));
}

/// A file by hand: a 16-byte fmt chunk of the given fields and a data chunk of the given bytes.
Bytes handMade(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits, const Bytes& data) {
    // 12 bytes of RIFF header, 8 + 16 of fmt chunk and 8 of data chunk header. The damage tests
    // patch fields by these fixed offsets, so a change of layout here must be carried over to
    // them.
    Bytes b(44, 0);
    std::memcpy(b.data(), "RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes: 44 - 8 = 36, plus the data.
    put32(b, 4, static_cast<uint32_t>(36 + data.size()));
    std::memcpy(b.data() + 8, "WAVEfmt ", 8);
    put32(b, 16, 16);
    put16(b, 20, tag);
    put16(b, 22, channels);
    put32(b, 24, rate);
    put32(b, 28, rate * channels * bits / 8);
    // Bytes in one frame across all channels: 2 channels of 16 bits give 4.
    put16(b, 32, static_cast<uint16_t>(channels * bits / 8));
    put16(b, 34, bits);
    std::memcpy(b.data() + 36, "data", 4);
    put32(b, 40, static_cast<uint32_t>(data.size()));
    // No pad byte is added after data of odd length, so three 8-bit samples make a 47-byte file.
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

TEST(WavFile, FloatFilesRoundTripExactly) {
    for (size_t channels : {1u, 2u, 5u}) {
        // 0 frames checks that a file without samples still keeps its channel count and rate.
        for (size_t frames : {0u, 1u, 513u}) {
            const AudioData a = ramp(channels, frames);
            WavInfo info;
            const AudioData b = WavFile::parse(WavFile::encode(a, WavSampleFormat::Float32), "x", &info);
            EXPECT_EQ(b.sampleRate, 48000.0);
            EXPECT_EQ(info.channels, static_cast<int>(channels));
            EXPECT_TRUE(info.isFloat);
            ASSERT_EQ(b.channels.size(), channels);
            // Compared without tolerance, because 32-bit floats are stored as they are and nothing
            // is rounded.
            for (size_t c = 0; c < channels; ++c) EXPECT_EQ(b.channels[c], a.channels[c]) << channels << "/" << frames;
        }
    }
}

TEST(WavFile, IntegerFilesRoundTripWithinOneStepAndClip) {
    struct Case {
        WavSampleFormat format;
        // The distance between two neighbouring integer values on the scale where full scale is
        // 1.0.
        double step;
        int bits;
    };
    for (const Case& k :
         {Case{WavSampleFormat::Pcm16, 1.0 / 32768, 16}, Case{WavSampleFormat::Pcm24, 1.0 / 8388608, 24}}) {
        AudioData a = ramp(2, 101);  // odd frames: 24-bit mono and stereo data need the pad byte rule
        a.channels[0][0] = 1.5f;     // clipped to the largest value
        a.channels[0][1] = -1.5f;    // and the smallest
        a.channels[1][0] = std::nanf("");
        WavInfo info;
        const Bytes bytes = WavFile::encode(a, k.format);
        const AudioData b = WavFile::parse(bytes, "x", &info);
        EXPECT_EQ(info.bitsPerSample, k.bits);
        EXPECT_FALSE(info.isFloat);
        // The largest 16-bit value is 32767, which reads back as 1 - 1/32768, one step below 1.0.
        // The negative side reaches -32768, so -1.0 on the next line is exact.
        EXPECT_NEAR(b.channels[0][0], 1.0, k.step * 1.01);
        EXPECT_EQ(b.channels[0][1], -1.0f);
        EXPECT_EQ(b.channels[1][0], 0.0f) << "NaN is written as silence";
        // Starts at frame 2 because the first two frames hold the values planted above. Rounding
        // to the nearest integer is off by at most half a step; cutting the fraction off could
        // miss by nearly a whole one and would fail.
        for (size_t c = 0; c < 2; ++c)
            for (size_t i = 2; i < 101; ++i) EXPECT_NEAR(b.channels[c][i], a.channels[c][i], k.step * 0.51);
    }
    // Mono 24-bit with an odd count of frames has odd data: a pad byte follows it.
    AudioData mono = ramp(1, 3);
    // Three frames of 3 bytes are 9 bytes of data, so the pad byte brings the file to an even
    // size.
    const Bytes bytes = WavFile::encode(mono, WavSampleFormat::Pcm24);
    EXPECT_EQ(bytes.size() % 2, 0u);
    // The frame count must come from the 9 bytes the chunk declares, without the pad byte.
    EXPECT_EQ(WavFile::parse(bytes, "x").frames(), 3u);
}

TEST(WavFile, ReadsEveryKnownLayout) {
    // 8-bit PCM is unsigned around 128.
    EXPECT_EQ(WavFile::parse(handMade(1, 1, 8000, 8, {0, 128, 255}), "x").channels[0],
              (std::vector<float>{-1.0f, 0.0f, 127.0f / 128.0f}));
    // 32-bit PCM.
    Bytes i32(8);
    // Signed samples are divided by 2^31: 0x40000000 is half of that, and 0x80000000 is the most
    // negative value, exactly -1.
    put32(i32, 0, 0x40000000u);
    put32(i32, 4, 0x80000000u);
    EXPECT_EQ(WavFile::parse(handMade(1, 1, 8000, 32, i32), "x").channels[0], (std::vector<float>{0.5f, -1.0f}));
    // 64-bit floating point.
    Bytes f64(8);
    const double quarter = -0.25;
    // Copies the bytes as the host holds them, which matches the file's order only on a
    // little-endian machine.
    std::memcpy(f64.data(), &quarter, 8);
    EXPECT_EQ(WavFile::parse(handMade(3, 1, 8000, 64, f64), "x").channels[0], (std::vector<float>{-0.25f}));
    // The extensible form naming 16-bit PCM, after an unknown chunk that the reader steps over (odd, padded).
    Bytes ext = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'L', 'I', 'S', 'T', 3, 0, 0, 0, 'a', 'b', 'c', 0};
    const Bytes fmt = {'f',  'm',  't', ' ', 40, 0, 0,    0, 0xFE, 0xFF, 2,  0,    0x44, 0xAC, 0,    0,
                       0x10, 0xB1, 2,   0,   4,  0, 16,   0, 22,   0,    16, 0,    3,    0,    0,    0,
                       1,    0,    0,   0,   0,  0, 0x10, 0, 0x80, 0,    0,  0xAA, 0,    0x38, 0x9B, 0x71};
    ext.insert(ext.end(), fmt.begin(), fmt.end());
    const Bytes data = {'d', 'a', 't', 'a', 4, 0, 0, 0, 0x00, 0x40, 0x00, 0xC0};
    ext.insert(ext.end(), data.begin(), data.end());
    const AudioData e = WavFile::parse(ext, "x");
    EXPECT_EQ(e.sampleRate, 44100.0);
    ASSERT_EQ(e.channels.size(), 2u);
    // The data holds a single frame; its first sample belongs to channel 0 and its second to
    // channel 1.
    EXPECT_EQ(e.channels[0], std::vector<float>{0.5f});
    EXPECT_EQ(e.channels[1], std::vector<float>{-0.5f});
}

TEST(WavFile, DamagedFilesAreRefusedWithWhatIsWrong) {
    // Four silent stereo frames, 60 bytes in all. Each case below must fail for its own damage, so
    // this file has to be valid as it stands.
    const Bytes good = handMade(1, 2, 44100, 16, Bytes(16, 0));
    struct Case {
        const char* what;
        std::function<void(Bytes&)> damage;
        const char* expected;
    };
    // Offsets are those of handMade: 16 is the fmt size, 20 the format tag, 22 the channels, 24
    // the rate, 32 the frame size, 34 the bits and 40 the data size. A frame size of 6, for
    // example, contradicts 2 channels of 16 bits, which need 4.
    const std::vector<Case> cases = {
        {"empty", [](Bytes& b) { b.clear(); }, "too short to be a WAV file"},
        {"no RIFF", [](Bytes& b) { b[0] = 'X'; }, "not a WAV file"},
        {"big-endian", [](Bytes& b) { b[3] = 'X'; }, "big-endian"},
        {"no WAVE", [](Bytes& b) { b[8] = 'A'; }, "not a WAV file"},
        {"data cut short", [](Bytes& b) { b.resize(b.size() - 3); }, "cut short"},
        {"data size beyond the file", [](Bytes& b) { put32(b, 40, 0xFFFFFFF0u); }, "cut short"},
        {"fmt runs past the end", [](Bytes& b) { put32(b, 16, 0x7FFFFFFFu); }, "runs past the end"},
        {"fmt too short", [](Bytes& b) { put32(b, 16, 8); }, "too short"},
        {"no data chunk", [](Bytes& b) { std::memcpy(b.data() + 36, "junk", 4); }, "no data chunk"},
        {"no fmt chunk", [](Bytes& b) { std::memcpy(b.data() + 12, "junk", 4); }, "data chunk comes before the fmt"},
        {"zero channels", [](Bytes& b) { put16(b, 22, 0); }, "no channels"},
        {"too many channels", [](Bytes& b) { put16(b, 22, 65); }, "65 channels"},
        {"zero sample rate", [](Bytes& b) { put32(b, 24, 0); }, "sample rate 0"},
        {"unknown format", [](Bytes& b) { put16(b, 20, 2); }, "sample format 2"},
        {"12-bit PCM", [](Bytes& b) { put16(b, 34, 12); }, "12-bit PCM"},
        {"16-bit float", [](Bytes& b) { put16(b, 20, 3); }, "16-bit floating point"},
        {"frame size lies", [](Bytes& b) { put16(b, 32, 6); }, "frame size 6"},
        {"data ends inside a frame",
         [](Bytes& b) {
             // 15 bytes are three frames of 4 and 3 bytes over. The file is shortened to match the
             // declared size; otherwise this would not be a case of a broken frame alone.
             put32(b, 40, 15);
             b.pop_back();
         },
         "ends inside a frame"},
        {"extensible too short", [](Bytes& b) { put16(b, 20, 0xFFFE); }, "extensible fmt chunk is too short"},
    };
    for (const Case& c : cases) {
        // A fresh copy for each case, so that damage does not add up.
        Bytes b = good;
        c.damage(b);
        const std::string error = errorOf(b);
        EXPECT_NE(error.find(c.expected), std::string::npos) << c.what << ": " << error;
        EXPECT_EQ(error.rfind("test.wav: ", 0), 0u) << c.what << ": the text names the file";
    }
    // Two fmt chunks.
    Bytes twice = good;
    // Bytes 12 to 36 are the whole fmt chunk, header included, and go in just before the data
    // chunk. The source range is taken from good, since inserting a vector's own elements into
    // itself is not allowed.
    twice.insert(twice.begin() + 36, good.begin() + 12, good.begin() + 36);
    EXPECT_NE(errorOf(twice).find("two fmt chunks"), std::string::npos);
    // An extensible header naming something that is neither PCM nor floating point.
    Bytes odd = good;
    // Equal to the chunk in ReadsEveryKnownLayout except for its last byte, so the reader has to
    // compare the format identifier to its end and not just its beginning.
    const Bytes fmt40 = {'f',  'm',  't', ' ', 40, 0, 0,    0, 0xFE, 0xFF, 2,  0,    0x44, 0xAC, 0,    0,
                         0x10, 0xB1, 2,   0,   4,  0, 16,   0, 22,   0,    16, 0,    3,    0,    0,    0,
                         1,    0,    0,   0,   0,  0, 0x10, 0, 0x80, 0,    0,  0xAA, 0,    0x38, 0x9B, 0x72};
    // Swaps the 24-byte fmt chunk for the longer one; the data chunk moves back and still follows
    // it directly.
    odd.erase(odd.begin() + 12, odd.begin() + 36);
    odd.insert(odd.begin() + 12, fmt40.begin(), fmt40.end());
    EXPECT_NE(errorOf(odd).find("unknown sample format"), std::string::npos) << errorOf(odd);
}

TEST(WavFile, EveryCutOfAGoodFileIsReadWholeOrRefused) {
    // 40 frames of 2 channels at 3 bytes are 240 bytes, an even number, so the file does not end
    // in a pad byte. Each cut therefore removes bytes that the data chunk declares, which is why
    // all of them must be refused.
    const Bytes good = WavFile::encode(ramp(2, 40), WavSampleFormat::Pcm24);
    for (size_t n = 0; n < good.size(); ++n) {
        // Copied so that a read past the cut lands outside the buffer, where ASan sees it.
        const Bytes cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n));
        EXPECT_FALSE(errorOf(cut).empty()) << "a file cut to " << n << " bytes is refused";
    }
    // The uncut file must be accepted, or the refusals above would prove nothing about the cuts.
    EXPECT_TRUE(errorOf(good).empty());
}

TEST(WavFile, FilesOnDiskAndTheirErrors) {
    // The process id keeps test processes that run at the same time out of each other's files.
    const auto dir = std::filesystem::temp_directory_path() / ("gw-wav-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "a.wav").string();
    const AudioData a = ramp(2, 300, 44100.0);
    WavFile::write(path, a, WavSampleFormat::Float32);
    EXPECT_EQ(WavFile::read(path).channels, a.channels);

    EXPECT_THROW(WavFile::read((dir / "missing.wav").string()), HostToolError);
    // write does not create missing folders; it reports the failure.
    EXPECT_THROW(WavFile::write((dir / "no" / "such" / "folder.wav").string(), a, WavSampleFormat::Float32),
                 HostToolError);
    AudioData uneven = a;
    // Channel 1 now has 299 frames against 300. Samples are stored frame by frame, so the last
    // frame would lack a value.
    uneven.channels[1].pop_back();
    EXPECT_THROW(WavFile::encode(uneven, WavSampleFormat::Float32), HostToolError);
    EXPECT_THROW(WavFile::encode(AudioData{}, WavSampleFormat::Float32), HostToolError);
    // The checks above are EXPECTs and not ASSERTs, so a failed one still reaches this cleanup.
    std::filesystem::remove_all(dir);
}

TEST(WavFile, FormatNames) {
    // Starts at a value other than the one expected, so the check below shows that parseFormatName
    // really stored its result.
    WavSampleFormat f = WavSampleFormat::Float32;
    EXPECT_TRUE(WavFile::parseFormatName("pcm24", f));
    EXPECT_EQ(f, WavSampleFormat::Pcm24);
    EXPECT_FALSE(WavFile::parseFormatName("pcm8", f));
    // STREQ compares the characters; a plain comparison of C strings would compare the pointers.
    EXPECT_STREQ(WavFile::formatName(WavSampleFormat::Pcm16), "pcm16");
}

}  // namespace
}  // namespace gridwell::host
