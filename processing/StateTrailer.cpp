/*
 * Builds and checks the fixed-width line that closes a saved state. On writing, make encodes the
 * text's length and checksum as hex, and append adds the result to the text. On reading, parse
 * judges only the shape of the last 32 bytes, and archiveText then compares the two numbers with
 * the text in front of them. Keeping these steps apart lets a chunk without a trailer pass whole,
 * while one whose numbers disagree is refused.
 */
#include "processing/StateTrailer.h"

#include <boost/crc.hpp>

namespace gwl::processing {

namespace {

constexpr std::string_view magic = "\ngwl1 ";  // 6 bytes, then 16 + 1 + 8 + 1
constexpr std::size_t lengthDigits = 16;
constexpr std::size_t sumDigits = 8;
static_assert(magic.size() + lengthDigits + 1 + sumDigits + 1 == StateTrailer::size);

// Writes the highest digit first and pads with zeros, so the width is fixed: 26 in 8 digits gives
// 0000001a. Bits beyond the given digits are dropped.
void putHex(std::string& out, std::uint64_t value, std::size_t digits) {
    static constexpr char hex[] = "0123456789abcdef";
    for (std::size_t i = digits; i-- > 0;) out.push_back(hex[(value >> (4 * i)) & 0xf]);
}

// The value of `digits` lower-case hex digits; false for any other character.
bool readHex(std::string_view text, std::uint64_t& value) {
    value = 0;
    for (char c : text) {
        int digit;
        if (c >= '0' && c <= '9') {
            digit = c - '0';
        } else if (c >= 'a' && c <= 'f') {
            digit = c - 'a' + 10;
        } else {
            return false;
        }
        value = (value << 4) | static_cast<std::uint64_t>(digit);
    }
    return true;
}

struct Parsed {
    bool shaped = false;
    std::uint64_t length = 0;
    std::uint64_t sum = 0;
};

Parsed parse(std::string_view chunk) {
    Parsed result;
    // With a shorter chunk the subtraction below would wrap and substr would throw, instead of the
    // chunk counting as one without a trailer.
    if (chunk.size() < StateTrailer::size) return result;
    const std::string_view tail = chunk.substr(chunk.size() - StateTrailer::size);
    if (tail.substr(0, magic.size()) != magic) return result;
    const std::size_t lengthAt = magic.size();
    // 6 + 16 + 1 = 23: the space sits at 22, the checksum fills 23 to 30 and the newline is at 31.
    const std::size_t sumAt = lengthAt + lengthDigits + 1;
    if (tail[sumAt - 1] != ' ' || tail.back() != '\n') return result;
    if (!readHex(tail.substr(lengthAt, lengthDigits), result.length)) return result;
    if (!readHex(tail.substr(sumAt, sumDigits), result.sum)) return result;
    // Set last: after an early return the length may already be filled in, but shaped is still
    // false.
    result.shaped = true;
    return result;
}

}  // namespace

std::uint32_t StateTrailer::checksum(std::string_view bytes) {
    boost::crc_32_type crc;
    crc.process_bytes(bytes.data(), bytes.size());
    return crc.checksum();
}

std::string StateTrailer::make(std::string_view text) {
    std::string trailer(magic);
    putHex(trailer, text.size(), lengthDigits);
    trailer.push_back(' ');
    putHex(trailer, checksum(text), sumDigits);
    trailer.push_back('\n');
    return trailer;
}

void StateTrailer::append(std::string& text) { text += make(text); }

bool StateTrailer::endsWithTrailer(std::string_view chunk) { return parse(chunk).shaped; }

std::string_view StateTrailer::archiveText(const char* data, std::size_t length) {
    // A null pointer counts as an empty chunk, whatever length says.
    const std::string_view chunk(data, data ? length : 0);
    const Parsed trailer = parse(chunk);
    if (!trailer.shaped) return chunk;  // written before the trailer existed
    const std::size_t textLength = chunk.size() - size;
    if (trailer.length != textLength) throw DamagedState("damaged state: length does not match its trailer");
    const std::string_view text = chunk.substr(0, textLength);
    if (trailer.sum != checksum(text)) throw DamagedState("damaged state: checksum does not match its trailer");
    return text;
}

}  // namespace gwl::processing
