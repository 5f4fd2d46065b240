#include "tarsel/com/Win32ResourceHandler.h"

#include <string>

#include "tarsel/com/Exception.h"

namespace tarsel::com {

namespace {
// The error numbers that a failed lookup reports, the same as the Windows loader's, so that a
// message reads the same on every platform.
constexpr int invalidHandle = 6;
constexpr int resourceTypeNotFound = 1813;
constexpr int resourceNameNotFound = 1814;
constexpr int resourceEmpty = 0;
}  // namespace

std::shared_ptr<IDataHandler> Win32ResourceHandler::create(ModuleHandle module, int id) {
    return std::shared_ptr<IDataHandler>(new Win32ResourceHandler(module, id));
}

Win32ResourceHandler::Win32ResourceHandler(ModuleHandle module, int id)
    : stream(std::make_shared<std::stringstream>()) {
    int error = resourceEmpty;
    const EmbeddedResource* resource = nullptr;
    if (module == nullptr)
        error = invalidHandle;
    else if ((resource = module->find(customResourceType, id & 0xFFFF)) == nullptr)
        error = module->hasType(customResourceType) ? resourceNameNotFound : resourceTypeNotFound;

    if (resource == nullptr || resource->size == 0)
        TARSEL_THROW(exceptions::IllegalStateException,
                     "loading win32 reource: " + std::to_string(id) + " failed.(" + std::to_string(error) + ")");

    stream->write(reinterpret_cast<const char*>(resource->bytes), static_cast<std::streamsize>(resource->size));
}

std::shared_ptr<std::istream> Win32ResourceHandler::getDataStream() { return stream; }

}  // namespace tarsel::com
