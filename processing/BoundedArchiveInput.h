// An input stream over the text of a saved state for the archive library to read from, which
// refuses every unsigned 64-bit number that is larger than the bytes still unread (numbers up to
// 4096 always pass: they cost little). The library
// reads string lengths and element counts as such numbers and allocates what they say before it
// reads what follows; a damaged length would make it allocate without bound. Every such number
// counts things that follow it in the text (characters, elements, edges), each at least one byte
// long, so a number larger than what is left is damage: the stream fails, and the archive throws
// its stream error before anything is allocated. Signed numbers and 32-bit ones (object numbers,
// versions) are read as usual.
//
// The text is not copied: it has to outlive the stream.
#pragma once

#include <cstddef>
#include <istream>
#include <streambuf>
#include <string_view>

namespace gwl::processing {

class BoundedArchiveInput : public std::istream {
public:
    explicit BoundedArchiveInput(std::string_view text);
    ~BoundedArchiveInput() override;
    BoundedArchiveInput(const BoundedArchiveInput&) = delete;
    BoundedArchiveInput& operator=(const BoundedArchiveInput&) = delete;

    /// The bytes not read yet.
    std::size_t remaining() const { return buffer.remaining(); }
    /// The length of the whole text.
    std::size_t size() const { return buffer.size(); }

private:
    /// Reads straight from the text.
    class Buffer : public std::streambuf {
    public:
        explicit Buffer(std::string_view text);
        std::size_t remaining() const { return static_cast<std::size_t>(egptr() - gptr()); }
        std::size_t size() const { return static_cast<std::size_t>(egptr() - eback()); }

    protected:
        pos_type seekoff(off_type off, std::ios_base::seekdir dir, std::ios_base::openmode which) override;
        pos_type seekpos(pos_type pos, std::ios_base::openmode which) override;
    };

    Buffer buffer;
};

}  // namespace gwl::processing
