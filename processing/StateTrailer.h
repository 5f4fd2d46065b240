// The trailer of a saved state: a fixed 32-byte line appended after the archive's text that holds
// the text's length and checksum. It catches damage that no field of the archive can show (a
// changed object number that makes the archive read one object as another class), before the
// archive library reads a byte.
//
// The archive library stops reading at the end of the objects it was asked for, so a reader that
// knows nothing of the trailer still reads a chunk that carries one. A chunk without a trailer (one
// written before it existed) is read as it is: the archive's own field checks are all it gets.
//
//   std::string text = ...archive...;  StateTrailer::append(text);           // writing
//   std::string_view archive = StateTrailer::archiveText(data, size);        // reading: may throw
//
// The trailer is "\ngwl1 " + 16 lower-case hex digits of the length + " " + 8 lower-case hex
// digits of the CRC-32 of the archive text + "\n".
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace gwl::processing {

/// A saved state that cannot be read: its text does not match its trailer, or its archive is
/// damaged. `what()` says what was found.
class DamagedState : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class StateTrailer {
public:
    /// The trailer's length in bytes.
    static constexpr std::size_t size = 32;

    /// Appends the trailer of `text` (the whole string is the archive text).
    static void append(std::string& text);
    /// The trailer of an archive text.
    static std::string make(std::string_view text);

    /// The archive text of a chunk: the bytes before the trailer when the chunk ends with one
    /// whose length and checksum match them, or the whole chunk when it ends without a trailer.
    /// A trailer whose length or checksum does not match throws DamagedState.
    static std::string_view archiveText(const char* data, std::size_t length);
    static std::string_view archiveText(std::string_view chunk) { return archiveText(chunk.data(), chunk.size()); }

    /// Whether the chunk ends with something shaped like a trailer (checked or not).
    static bool endsWithTrailer(std::string_view chunk);

    /// The CRC-32 (the common one, reflected polynomial 0xEDB88320) of the bytes.
    static std::uint32_t checksum(std::string_view bytes);
};

}  // namespace gwl::processing
