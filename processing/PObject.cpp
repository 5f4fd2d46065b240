#include "processing/PObject.h"

#include <cstdint>
#include <iterator>
#include <locale>
#include <mutex>

namespace processing {

namespace {
// The names' locks live apart from the objects: a save that takes one writes no line of the object,
// which the blocks read while a playing circuit is saved. Objects share the locks by address.
struct alignas(64) NameLock {
    std::mutex mutex;
};
NameLock nameLocks[64];

std::mutex& nameLockOf(const PObject* object) {
    return nameLocks[(reinterpret_cast<std::uintptr_t>(object) / 64) % std::size(nameLocks)].mutex;
}
}  // namespace

PObject::PObject(const std::string& name) : name(name) {}

PObject::~PObject() { notifyListeners(this, com::events::OnDestroy<PObject>(this)); }

void PObject::setName(const std::string& text) {
    std::locale locale;
    auto begin = text.begin();
    auto end = text.end();
    while (begin != end && std::isspace(*begin, locale)) ++begin;
    while (end != begin && std::isspace(*(end - 1), locale)) --end;
    std::string trimmed(begin, end);
    const std::lock_guard<std::mutex> guard(nameLockOf(this));
    name.swap(trimmed);
}

std::string PObject::getName() const {
    const std::lock_guard<std::mutex> guard(nameLockOf(this));
    return name;
}

}  // namespace processing
