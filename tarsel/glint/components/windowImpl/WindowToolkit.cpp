/*
 * Holds the state that toolkit windows share: the mouse event creator prototype, the table of
 * windows kept alive by address, the global properties and the installed resource manager. A kept
 * window stays in the table until it is released by address and generation, or until all are
 * closed or abandoned together. Close functions are copied out and run without the table's lock,
 * so they may call back into the toolkit. The resource manager is a lone atomic pointer; the rest
 * is guarded by mutexes.
 */
#include "tarsel/glint/components/windowImpl/WindowToolkit.h"

#include <atomic>
#include <stdexcept>
#include <vector>

#include "tarsel/glint/FileResourceManager.h"

namespace tarsel::glint::components {

std::shared_ptr<Window> WindowToolkit::createNestedWindow(const tarsel::com::ArbitraryPtr&, const Rectangle&) {
    throw std::logic_error("createNestedWindow is not impl. with this WindowToolkit.");
}

void WindowToolkit::setMouseEventCreatorPrototype(const std::shared_ptr<MouseEventCreator>& prototype) {
    std::lock_guard<std::mutex> lock(slotMutex);
    mouseEventCreatorPrototype = prototype;
}

// A missing prototype, whether never set or set to null, is replaced by a default one that later
// calls share.
std::shared_ptr<MouseEventCreator> WindowToolkit::getMouseEventCreatorPrototype() {
    std::lock_guard<std::mutex> lock(slotMutex);
    if (!mouseEventCreatorPrototype) mouseEventCreatorPrototype = std::make_shared<MouseEventCreator>();
    return mouseEventCreatorPrototype;
}

// Returns false when the address is already kept. The existing entry then keeps its window and
// functions, and those passed in are dropped.
bool WindowToolkit::keepWindow(const void* address, std::shared_ptr<void> window, std::function<void()> close,
                               std::function<const void*()> parent) {
    std::lock_guard<std::mutex> lock(windowsMutex);
    auto [entry, inserted] =
        registeredWindows.try_emplace(address, WindowEntry{std::move(window), 0, std::move(close), std::move(parent)});
    // Renewed on a repeated keep too, which makes releases asked for earlier stale: after
    // generation 5 becomes 6, releaseWindow with 5 does nothing.
    entry->second.generation = nextGeneration++;
    return inserted;
}

// Moves the holds into a vector that is never deleted, so the table's references no longer end
// with the toolkit and no close function is called.
void WindowToolkit::abandonHeldWindows() {
    // Reachable through this static until the process is gone, so no leak is reported either.
    static auto* const abandoned = new std::vector<std::shared_ptr<void>>();
    std::lock_guard<std::mutex> lock(windowsMutex);
    for (auto& [address, entry] : registeredWindows) abandoned->push_back(std::move(entry.window));
    registeredWindows.clear();
}

void WindowToolkit::closeHeldWindowsOf(const void* parent) {
    // Without this check, null would match the windows whose parent function returns null.
    if (!parent) return;
    std::vector<std::pair<std::function<const void*()>, std::function<void()>>> held;
    {
        std::lock_guard<std::mutex> lock(windowsMutex);
        for (const auto& [address, entry] : registeredWindows) held.emplace_back(entry.parent, entry.close);
    }
    // Asked and closed outside the lock: a close hands the window's release to a later turn.
    for (const auto& [parentOf, close] : held) {
        try {
            if (parentOf && close && parentOf() == parent) close();
        } catch (...) {
            // The others close all the same.
        }
    }
}

// Closes first and drops the holds afterwards, so a window is still held by the table while its
// close function runs. The swap takes the whole table, including windows kept during the closes.
void WindowToolkit::closeHeldWindows() {
    std::vector<std::function<void()>> closes;
    {
        std::lock_guard<std::mutex> lock(windowsMutex);
        for (const auto& [address, entry] : registeredWindows) closes.push_back(entry.close);
    }
    for (const auto& close : closes) {
        try {
            if (close) close();
        } catch (...) {
            // The window goes below all the same.
        }
    }
    // Declared before the lock, hence destroyed after it: a window's destructor may then use the
    // table without blocking on this mutex.
    std::unordered_map<const void*, WindowEntry> released;  // dropped after the lock
    std::lock_guard<std::mutex> lock(windowsMutex);
    released.swap(registeredWindows);
}

// Gives the number to pass to releaseWindow later, or 0 for an address that is not kept.
std::uint64_t WindowToolkit::windowGeneration(const void* address) {
    std::lock_guard<std::mutex> lock(windowsMutex);
    auto found = registeredWindows.find(address);
    return found == registeredWindows.end() ? 0 : found->second.generation;
}

void WindowToolkit::releaseWindow(const void* address, std::uint64_t generation) {
    std::shared_ptr<void> released;  // dropped after the lock: it may be the window's last hold
    std::lock_guard<std::mutex> lock(windowsMutex);
    auto found = registeredWindows.find(address);
    if (found == registeredWindows.end() || found->second.generation != generation) return;
    released = std::move(found->second.window);
    registeredWindows.erase(found);
}

namespace {

struct GlobalProperties {
    std::mutex mutex;
    std::unordered_map<std::string, tarsel::com::ArbitraryPtr> values;  // guarded by mutex
};

// Built on first use, so it also works for callers that run during static initialisation.
GlobalProperties& globalProperties() {
    static GlobalProperties properties;
    return properties;
}

std::atomic<IResourceManager*> installedResourceManager{nullptr};

}  // namespace

tarsel::com::ArbitraryPtr getGlobalProperty(const std::string& key) {
    GlobalProperties& properties = globalProperties();
    std::lock_guard<std::mutex> lock(properties.mutex);
    auto found = properties.values.find(key);
    return found == properties.values.end() ? nullptr : found->second;
}

// A null value leaves the key in the map, but reads back just like an absent key.
void setGlobalProperty(const std::string& key, const tarsel::com::ArbitraryPtr& value) {
    tarsel::com::ArbitraryPtr replaced;  // released outside the lock
    GlobalProperties& properties = globalProperties();
    std::lock_guard<std::mutex> lock(properties.mutex);
    tarsel::com::ArbitraryPtr& slot = properties.values[key];
    replaced = std::move(slot);
    slot = value;
}

IResourceManager* getResourceManager() {
    IResourceManager* installed = installedResourceManager.load();
    if (installed) return installed;
    // Nobody installed one: the file resource manager serves, and stays installed.
    IResourceManager* fallback = &FileResourceManager::getInstance();
    // If another thread installs a manager after the load above, the exchange fails and writes
    // that manager into installed, which is then returned, so the fallback does not overwrite it.
    return installedResourceManager.compare_exchange_strong(installed, fallback) ? fallback : installed;
}

// Returns the previous manager, null if there was none. Passing null makes the next
// getResourceManager install the file resource manager again.
IResourceManager* setResourceManager(IResourceManager* manager) { return installedResourceManager.exchange(manager); }

}  // namespace tarsel::glint::components
