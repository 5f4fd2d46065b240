/*
 * Builds a PNG in memory as one string: the signature, then a header chunk, one data chunk and an
 * empty end chunk. The framing step puts a length before and a checksum after what it is given, so
 * the pixel stream has to be complete before it is wrapped. That stream is written directly as
 * Huffman codes, so the zeros it stands for are never held in memory: 258 of them cost 13 bits.
 */
#include "tarsel/glint/testing/SmallPng.h"

#include <array>

namespace tarsel::glint::testing {

namespace {

std::uint32_t crc32(const std::string& bytes) {
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    std::uint32_t c = 0xFFFFFFFFu;
    for (const char b : bytes) c = table[(c ^ static_cast<unsigned char>(b)) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

void appendBigEndian(std::string& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((value >> shift) & 0xFF));
}

// The length counts the data alone, while the checksum covers the type and the data.
std::string chunk(const std::string& type, const std::string& data) {
    std::string out;
    appendBigEndian(out, static_cast<std::uint32_t>(data.size()));
    const std::string body = type + data;
    out += body;
    appendBigEndian(out, crc32(body));
    return out;
}

/// Deflate's bit order: values from their lowest bit, Huffman codes from their highest.
struct BitWriter {
    std::string bytes;
    std::uint32_t pending = 0;
    int count = 0;
    void value(std::uint32_t v, int bits) {
        for (int i = 0; i < bits; ++i) bit((v >> i) & 1);
    }
    void code(std::uint32_t c, int bits) {
        for (int i = bits - 1; i >= 0; --i) bit((c >> i) & 1);
    }
    void bit(std::uint32_t b) {
        pending |= b << count;
        if (++count == 8) {
            bytes.push_back(static_cast<char>(pending));
            pending = 0;
            count = 0;
        }
    }
    std::string finish() {
        if (count > 0) bytes.push_back(static_cast<char>(pending));
        return bytes;
    }
};

/// A zlib stream of `size` zero bytes: one block of fixed codes, a literal 0 and then copies of
/// 258 bytes at distance 1.
std::string zeros(std::uint64_t size) {
    BitWriter w;
    w.value(1, 1);  // the last block
    w.value(1, 2);  // fixed codes
    const auto literalZero = [&w] { w.code(0x30, 8); };
    std::uint64_t written = 0;
    if (size > 0) {
        // A copy at distance 1 repeats the byte before it, so one literal has to come first. For
        // 300 bytes: 1 literal, one copy up to 259, then 41 literals.
        literalZero();
        written = 1;
    }
    for (; size - written >= 258; written += 258) {
        w.code(0xC5, 8);  // length 258
        w.code(0, 5);     // distance 1
    }
    for (; written < size; ++written) literalZero();
    w.code(0, 7);  // end of block
    std::string out{'\x78', '\x01'};
    out += w.finish();
    // Adler-32 without a pass over the data: zero bytes leave the low sum at 1, and the high sum
    // grows by 1 per byte.
    appendBigEndian(out, static_cast<std::uint32_t>(((size % 65521) << 16) | 1));
    return out;
}

}  // namespace

std::string blackPng(std::uint32_t width, std::uint32_t height) {
    std::string header;
    appendBigEndian(header, width);
    appendBigEndian(header, height);
    header += std::string{'\x01', '\x00', '\x00', '\x00', '\x00'};  // 1 bit of grey, no interlace
    // A filter byte, then the pixels rounded up to whole bytes: width 10 gives 1 + 2 = 3. Widening
    // first keeps a width near the 32-bit limit from wrapping.
    const std::uint64_t rowBytes = 1 + (std::uint64_t{width} + 7) / 8;
    return std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", zeros(rowBytes * height)) +
           chunk("IEND", "");
}

}  // namespace tarsel::glint::testing
