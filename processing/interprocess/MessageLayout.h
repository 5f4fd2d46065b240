// How a message of the bridge's sessions lies in a request or result buffer: each message is a
// struct of its fixed-size fields with one table, `fields`, that names every field once with its
// offset and its kind. Writing and reading both walk that table, so the writer and the reader of
// a message cannot disagree on where a field lies.
//
// A message type provides
//     static constexpr std::uint32_t bytes;            // its extent in the buffer
//     template <class M, class Visit> static void fields(M& message, Visit&& visit);
// where `fields` calls visit(name, field, member) for each field in offset order, the field being
// one of the kinds below.
//
// `write` and `read` refuse a buffer shorter than the message (false, nothing read or written):
// the buffer sizes come from the session block, which the other process wrote.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>

#include "processing/interprocess/ShmCom.h"

namespace gwl::processing::interprocess::wire {

static_assert(std::endian::native == std::endian::little, "the sessions' formats are little-endian");

/// Signed 32-bit integer.
struct I32 {
    std::uint32_t at;
    static constexpr std::uint32_t width = 4;
};
/// 32-bit float.
struct F32 {
    std::uint32_t at;
    static constexpr std::uint32_t width = 4;
};
/// 64-bit float.
struct F64 {
    std::uint32_t at;
    static constexpr std::uint32_t width = 8;
};
/// One byte, 1 for true and 0 for false; any byte other than 0 reads as true.
struct Flag {
    std::uint32_t at;
    static constexpr std::uint32_t width = 1;
};
/// A text field: written cut to the field and padded with zeros, read up to its first zero or its
/// end. Its member is a std::string, or a zero-terminated std::array<char, N> where nothing may
/// allocate (read cut to N - 1 characters).
struct Text {
    std::uint32_t at;
    std::uint32_t width;
};
/// A text field that must hold the whole text and its zero: a longer text is refused when written
/// (IllegalArgumentException "'<text>' cpystrex length out of bounds").
struct Path {
    std::uint32_t at;
    std::uint32_t width;
};
/// A record of trivially copyable bytes, copied as it lies in memory.
struct Record {
    std::uint32_t at;
    std::uint32_t width;
};

/// A message without fields.
struct Nothing {
    static constexpr std::uint32_t bytes = 0;
    template <class M, class Visit>
    static void fields(M&, Visit&&) {}
};

namespace detail {

struct Writer {
    std::uint8_t* buffer;
    void operator()(const char*, I32 f, std::int32_t v) const { std::memcpy(buffer + f.at, &v, 4); }
    void operator()(const char*, F32 f, float v) const { std::memcpy(buffer + f.at, &v, 4); }
    void operator()(const char*, F64 f, double v) const { std::memcpy(buffer + f.at, &v, 8); }
    void operator()(const char*, Flag f, bool v) const { buffer[f.at] = v ? 1 : 0; }
    void operator()(const char*, Text f, const std::string& v) const {
        cpystr(reinterpret_cast<char*>(buffer + f.at), v, f.width);
    }
    template <std::size_t N>
    void operator()(const char*, Text f, const std::array<char, N>& v) const {
        const std::size_t length = strnlen(v.data(), N);
        const std::size_t n = length < f.width ? length : f.width;
        std::memcpy(buffer + f.at, v.data(), n);
        std::memset(buffer + f.at + n, 0, f.width - n);
    }
    void operator()(const char*, Path f, const std::string& v) const {
        cpystrex(reinterpret_cast<char*>(buffer + f.at), v, f.width);
    }
    template <class T>
    void operator()(const char*, Record f, const T& v) const {
        static_assert(std::is_trivially_copyable_v<T>);
        std::memcpy(buffer + f.at, &v, sizeof(T) < f.width ? sizeof(T) : f.width);
    }
};

struct Reader {
    const std::uint8_t* buffer;
    void operator()(const char*, I32 f, std::int32_t& v) const { std::memcpy(&v, buffer + f.at, 4); }
    void operator()(const char*, F32 f, float& v) const { std::memcpy(&v, buffer + f.at, 4); }
    void operator()(const char*, F64 f, double& v) const { std::memcpy(&v, buffer + f.at, 8); }
    void operator()(const char*, Flag f, bool& v) const { v = buffer[f.at] != 0; }
    void operator()(const char*, Text f, std::string& v) const {
        v = readField(reinterpret_cast<const char*>(buffer + f.at), f.width);
    }
    template <std::size_t N>
    void operator()(const char*, Text f, std::array<char, N>& v) const {
        static_assert(N > 0);
        const auto* field = reinterpret_cast<const char*>(buffer + f.at);
        const std::size_t length = strnlen(field, f.width);
        const std::size_t n = length < N - 1 ? length : N - 1;
        std::memcpy(v.data(), field, n);
        std::memset(v.data() + n, 0, N - n);
    }
    void operator()(const char*, Path f, std::string& v) const {
        v = readField(reinterpret_cast<const char*>(buffer + f.at), f.width);
    }
    template <class T>
    void operator()(const char*, Record f, T& v) const {
        static_assert(std::is_trivially_copyable_v<T>);
        std::memcpy(static_cast<void*>(&v), buffer + f.at, sizeof(T) < f.width ? sizeof(T) : f.width);
    }
};

}  // namespace detail

/// Writes the message into the buffer of `size` bytes: the message's extent is cleared first, so
/// that bytes no field covers are zero. False (and nothing written) for a buffer that is too short.
template <class Message>
[[nodiscard]] bool write(const Message& message, std::uint8_t* buffer, std::uint32_t size) {
    if (Message::bytes == 0) return true;
    if (buffer == nullptr || size < Message::bytes) return false;
    std::memset(buffer, 0, Message::bytes);
    Message::fields(message, detail::Writer{buffer});
    return true;
}

/// Reads the message from the buffer of `size` bytes. False (and the message left as it was) for a
/// buffer that is too short.
template <class Message>
[[nodiscard]] bool read(Message& message, const std::uint8_t* buffer, std::uint32_t size) {
    if (Message::bytes == 0) return true;
    if (buffer == nullptr || size < Message::bytes) return false;
    Message::fields(message, detail::Reader{buffer});
    return true;
}

/// A field's extent (offset and width), for checks of a layout.
struct Extent {
    std::uint32_t at;
    std::uint32_t width;
};
template <class Field>
constexpr Extent extentOf(Field f) {
    return {f.at, f.width};
}

}  // namespace gwl::processing::interprocess::wire
