/*
 * Loads module resources by number and keeps the results in two maps by name, one of decoded
 * images and one of raw bytes. Registering needs the module handle set first; lookups read only
 * the maps.
 */
#include "tarsel/glint/Win32IntResourceManager.h"

#include <iterator>

#include <loki/Singleton.h>

#include "tarsel/com/Exception.h"
#include "tarsel/com/Win32ResourceHandler.h"
#include "tarsel/glint/CairoGlintFactory.h"
#include "tarsel/glint/ISurface.h"

namespace tarsel::glint {

Win32IntResourceManager& Win32IntResourceManager::getInstance() {
    return Loki::SingletonHolder<Win32IntResourceManager, Loki::CreateUsingNew>::Instance();
}

void Win32IntResourceManager::checkHInstance() const {
    if (hInstance == nullptr) TARSEL_THROW(tarsel::com::exceptions::IllegalStateException, "no HINSTANCE set.");
}

void Win32IntResourceManager::registerImageResource(const std::string& name, int id) {
    checkHInstance();
    const auto handler = tarsel::com::Win32ResourceHandler::create(hInstance, id);
    std::shared_ptr<ISurface> image = CairoGlintFactory::getInstance().createImageSurface(handler);
    // Callers that already hold a replaced image keep it alive through their own shared pointer.
    images[name] = std::move(image);
}

void Win32IntResourceManager::registerTextResource(const std::string& name, int id) {
    checkHInstance();
    const auto handler = tarsel::com::Win32ResourceHandler::create(hInstance, id);
    const auto stream = handler->getDataStream();
    std::string bytes;
    // Stream-buffer iterators skip no whitespace and keep zero bytes; without a stream the text is
    // stored empty.
    if (stream) bytes.assign(std::istreambuf_iterator<char>(*stream), std::istreambuf_iterator<char>());
    texts[name] = std::move(bytes);
}

std::shared_ptr<ISurface> Win32IntResourceManager::getImage(const std::string& name) {
    const auto it = images.find(name);
    return it == images.end() ? nullptr : it->second;
}

void Win32IntResourceManager::reloadImage(const std::string&) {}

std::string Win32IntResourceManager::getText(const std::string& name) {
    const auto it = texts.find(name);
    // Returns a copy, unaffected by later registrations; an empty result can also mean an empty
    // resource.
    return it == texts.end() ? std::string() : it->second;
}

}  // namespace tarsel::glint
