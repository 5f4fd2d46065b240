// A named block of POSIX shared memory, mapped into this process: created owner-only (0600),
// opened by name, grown, and removed by name once its last user has left.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace boost::interprocess {
class shared_memory_object;
class mapped_region;
}  // namespace boost::interprocess

namespace gwl::processing::interprocess {

class SharedBlock {
public:
    /// Creates the object with `size` zero bytes, or opens it when the name exists already
    /// (`wasCreated` tells which). An existing object smaller than `size` is grown to it (the new
    /// bytes are zero); `size` bytes are mapped. Errors of the platform are thrown as
    /// boost::interprocess::interprocess_exception; a name that the platform cannot carry
    /// (empty, with "/", too long) as tarsel::com::exceptions::IllegalArgumentException.
    static std::shared_ptr<SharedBlock> createOrOpen(const std::string& name, std::uint64_t size);
    /// Creates the object only when the name is free; an empty pointer when it exists.
    static std::shared_ptr<SharedBlock> createNew(const std::string& name, std::uint64_t size);
    /// Opens an existing object and maps the whole of it (errors as createOrOpen).
    static std::shared_ptr<SharedBlock> openExisting(const std::string& name);
    /// Removes the name; mappings and handles that processes still hold stay valid. False when
    /// there was nothing to remove.
    static bool remove(const std::string& name);
    /// Throws IllegalArgumentException unless the name is usable as a shared-memory name.
    static void checkName(const std::string& name);

    ~SharedBlock();
    SharedBlock(const SharedBlock&) = delete;
    SharedBlock& operator=(const SharedBlock&) = delete;

    /// Grows the object to at least `size` bytes and maps `size` bytes anew (earlier addresses
    /// become invalid).
    void growAndRemap(std::uint64_t size);

    std::uint8_t* data() const { return base; }
    std::uint64_t size() const { return mappedSize; }
    bool wasCreated() const { return created; }
    const std::string& getName() const { return name; }

private:
    SharedBlock() = default;
    void map(std::uint64_t size);

    std::string name;
    std::unique_ptr<boost::interprocess::shared_memory_object> object;
    std::unique_ptr<boost::interprocess::mapped_region> region;
    std::uint8_t* base = nullptr;
    std::uint64_t mappedSize = 0;
    bool created = false;
};

}  // namespace gwl::processing::interprocess
