// The bytes of a saved state as they are written: a stream buffer that the archive writes into
// directly and that keeps its room from one save to the next. A save of a large circuit then
// copies its text nowhere (no string stream that grows by copies, no copy for the host), and once
// the largest state was written it asks for no new memory: what the saving thread touches stays
// small while blocks go on, on a cache that the audio thread shares.
#pragma once

#include <cstddef>
#include <memory>
#include <streambuf>
#include <string_view>

namespace gwl::processing {

class ChunkBuffer : public std::streambuf {
public:
    ChunkBuffer() = default;
    ChunkBuffer(const ChunkBuffer&) = delete;
    ChunkBuffer& operator=(const ChunkBuffer&) = delete;

    /// Forgets the bytes and keeps the room.
    void clear() noexcept { setp(storage.get(), storage.get() + room); }
    /// Gives the room back.
    void release() noexcept;
    /// Appends the bytes, as writing them to a stream over the buffer does.
    void append(std::string_view bytes) { xsputn(bytes.data(), static_cast<std::streamsize>(bytes.size())); }

    /// The bytes written since the last clear (null while the buffer never had room).
    char* data() noexcept { return pbase(); }
    std::size_t size() const noexcept { return static_cast<std::size_t>(pptr() - pbase()); }
    bool empty() const noexcept { return pptr() == pbase(); }
    std::string_view view() const noexcept { return {pbase(), size()}; }
    /// Bytes the buffer holds without asking for more memory.
    std::size_t capacity() const noexcept { return room; }

protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* bytes, std::streamsize count) override;

private:
    /// Room for at least `needed` bytes, the written ones kept: doubled until they fit.
    void grow(std::size_t needed);
    /// Moves the write position on by `count` bytes (the stream buffer's step is an int).
    void advance(std::size_t count) noexcept;

    std::unique_ptr<char[]> storage;
    std::size_t room = 0;
};

}  // namespace gwl::processing
