#include "processing/interprocess/ShmCom.h"

#include <cctype>
#include <cstring>

#include "tarsel/com/Exception.h"

namespace gwl::processing::interprocess {

void cpystrex(char* field, const std::string& text, std::size_t size) {
    if (text.size() >= size) {
        TARSEL_THROW(tarsel::com::exceptions::IllegalArgumentException, "'" + text + "' cpystrex length out of bounds");
    }
    std::memcpy(field, text.c_str(), text.size() + 1);
}

void cpystr(char* field, const std::string& text, std::size_t size) {
    const std::size_t n = text.size() < size ? text.size() : size;
    // NOLINTNEXTLINE(bugprone-not-null-terminated-result): a fixed-width field, padded, unterminated when full
    std::memcpy(field, text.data(), n);
    if (n < size) std::memset(field + n, 0, size - n);
}

std::string readField(const char* field, std::size_t size) {
    const void* end = std::memchr(field, 0, size);
    const std::size_t n = end ? static_cast<std::size_t>(static_cast<const char*>(end) - field) : size;
    return std::string(field, n);
}

std::uint32_t hashBytes(const void* data, std::size_t length) {
    const auto* bytes = static_cast<const signed char*>(data);
    std::uint64_t seed = 0;
    for (std::size_t i = 0; i < length; ++i) {
        const auto c = static_cast<std::uint64_t>(static_cast<std::int64_t>(bytes[i]));
        seed ^= c + 0x9E3779B9ull + (seed << 6) + (seed >> 2);
    }
    return static_cast<std::uint32_t>(seed);
}

std::string sanitizeName(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (std::isalnum(u) || c == '_') out.push_back(c);
    }
    return out;
}

}  // namespace gwl::processing::interprocess
