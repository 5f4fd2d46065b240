#include "processing/interprocess/SharedBlock.h"

#include <boost/interprocess/mapped_region.hpp>
#include <boost/interprocess/permissions.hpp>
#include <boost/interprocess/shared_memory_object.hpp>

#include "tarsel/com/Exception.h"

namespace bip = boost::interprocess;

namespace gwl::processing::interprocess {

namespace {
const bip::permissions ownerOnly(0600);
constexpr std::size_t maxNameLength = 200;
}  // namespace

void SharedBlock::checkName(const std::string& name) {
    if (name.empty() || name.size() > maxNameLength || name.find('/') != std::string::npos || name == "." ||
        name == "..") {
        TARSEL_THROW(tarsel::com::exceptions::IllegalArgumentException, "invalid shared memory name '" + name + "'");
    }
}

SharedBlock::~SharedBlock() = default;

std::shared_ptr<SharedBlock> SharedBlock::createNew(const std::string& name, std::uint64_t size) {
    checkName(name);
    std::shared_ptr<SharedBlock> block(new SharedBlock());
    block->name = name;
    try {
        block->object =
            std::make_unique<bip::shared_memory_object>(bip::create_only, name.c_str(), bip::read_write, ownerOnly);
    } catch (const bip::interprocess_exception& e) {
        if (e.get_error_code() == bip::already_exists_error) return nullptr;
        throw;
    }
    block->created = true;
    try {
        block->object->truncate(static_cast<bip::offset_t>(size));
        block->map(size);
    } catch (...) {
        bip::shared_memory_object::remove(name.c_str());
        throw;
    }
    return block;
}

std::shared_ptr<SharedBlock> SharedBlock::createOrOpen(const std::string& name, std::uint64_t size) {
    for (int attempt = 0;; ++attempt) {
        if (auto block = createNew(name, size)) return block;
        try {
            std::shared_ptr<SharedBlock> block(new SharedBlock());
            block->name = name;
            block->object = std::make_unique<bip::shared_memory_object>(bip::open_only, name.c_str(), bip::read_write);
            bip::offset_t existing = 0;
            block->object->get_size(existing);
            if (static_cast<std::uint64_t>(existing) < size) block->object->truncate(static_cast<bip::offset_t>(size));
            block->map(size);
            return block;
        } catch (const bip::interprocess_exception& e) {
            // Removed between our create and open attempts: try again a few times.
            if (e.get_error_code() != bip::not_found_error || attempt >= 3) throw;
        }
    }
}

std::shared_ptr<SharedBlock> SharedBlock::openExisting(const std::string& name) {
    checkName(name);
    std::shared_ptr<SharedBlock> block(new SharedBlock());
    block->name = name;
    block->object = std::make_unique<bip::shared_memory_object>(bip::open_only, name.c_str(), bip::read_write);
    bip::offset_t existing = 0;
    block->object->get_size(existing);
    if (existing <= 0) {
        TARSEL_THROW(tarsel::com::exceptions::IllegalStateException, "shared memory '" + name + "' is empty");
    }
    block->map(static_cast<std::uint64_t>(existing));
    return block;
}

bool SharedBlock::remove(const std::string& name) {
    if (name.empty()) return false;
    return bip::shared_memory_object::remove(name.c_str());
}

void SharedBlock::growAndRemap(std::uint64_t size) {
    bip::offset_t existing = 0;
    object->get_size(existing);
    if (static_cast<std::uint64_t>(existing) < size) object->truncate(static_cast<bip::offset_t>(size));
    region.reset();
    base = nullptr;
    mappedSize = 0;
    map(size);
}

void SharedBlock::map(std::uint64_t size) {
    region = std::make_unique<bip::mapped_region>(*object, bip::read_write, 0, static_cast<std::size_t>(size));
    base = static_cast<std::uint8_t*>(region->get_address());
    mappedSize = region->get_size();
}

}  // namespace gwl::processing::interprocess
