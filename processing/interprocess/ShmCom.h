// Texts and hashes in shared memory. Texts cross the process boundary only as zero-terminated
// byte strings inside fixed fields; no length prefix is ever written, and a reader never reads
// past its field, whatever the other process wrote into it.
#pragma once

#include <cstdint>
#include <string>

namespace gwl::processing::interprocess {

/// Copies `text` with its terminating zero into the field of `size` bytes. A text that does not
/// fit with its zero is refused with IllegalArgumentException "'<text>' cpystrex length out of
/// bounds" and the field is left unchanged.
void cpystrex(char* field, const std::string& text, std::size_t size);

/// Copies at most `size` characters and fills the rest of the field with zero bytes; a text of
/// `size` characters or more fills the field and leaves it without a terminating zero.
void cpystr(char* field, const std::string& text, std::size_t size);

/// The characters of a field up to its first zero byte or its end, whichever comes first.
std::string readField(const char* field, std::size_t size);

/// A 32-bit hash of a byte block: the string hash of boost (hash_range over signed characters)
/// truncated to its low 32 bits.
std::uint32_t hashBytes(const void* data, std::size_t length);

/// The text with only letters, digits and underscores left.
std::string sanitizeName(const std::string& text);

}  // namespace gwl::processing::interprocess
