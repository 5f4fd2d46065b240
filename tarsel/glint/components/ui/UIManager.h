// The process-wide registry of the look and feel: which look and feel each root pane has, and the
// table of style defaults under dotted keys ("List.minCellWidth", "global.style"). Both tables and
// the counters may be used from any thread: delegates are installed, and read their defaults, on
// the threads that make components too, not only on the GUI thread.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <type_traits>
#include <unordered_map>

#include "tarsel/com/ArbitraryType.h"
#include "tarsel/glint/components/AComponent.h"

namespace tarsel::glint::components {
class RootPane;
}

namespace tarsel::glint::components::ui {

class ALookAndFeel;

class UIManager {
public:
    /// Advances by one after each installation of a look and feel on a root pane; look-and-feel
    /// code that changes defaults after they were first put advances it too. The stamp of the
    /// cached reads of defaults.
    static inline std::atomic<int> installationCounter{0};

    /// The process-wide manager, made on first use; a call after its exit-time destruction
    /// throws std::logic_error "Dead Reference Detected".
    static UIManager& getInstance();

    /// Empties both tables and sets the counter back to 0; every cached read reads again.
    /// For tests, which share one process.
    static void reset();

    /// Records the look and feel for the root pane (replacing an earlier one), installs it over
    /// the root pane's tree, then advances the counter.
    template <class Pane>
    void installLookAndFeel(const std::shared_ptr<Pane>& rootPane, const std::shared_ptr<ALookAndFeel>& lookAndFeel);
    std::shared_ptr<ALookAndFeel> getLookAndFeel(const std::shared_ptr<RootPane>& rootPane) const;
    void removeLookAndFeel(const std::shared_ptr<RootPane>& rootPane);

    /// The stored box itself, empty for a key never put.
    tarsel::com::ArbitraryPtr findProperty(const std::string& key) const;
    /// Stores the box under the key, replacing whatever was there; does not move the counter.
    void putProperty(const std::string& key, const tarsel::com::ArbitraryPtr& value);
    /// Boxes a copy of the value.
    template <class T>
    requires(!std::is_convertible_v<T, tarsel::com::ArbitraryPtr>) void putProperty(const std::string& key,
                                                                                    const T& value) {
        putProperty(key, tarsel::com::createObject(value));
    }
    /// Copies the stored value into `out` when it is a box of exactly T; otherwise `out` keeps
    /// its value (a box of another type counts as absent).
    template <class T>
    void getProperty(const std::string& key, T& out) const {
        tarsel::com::getValue(findProperty(key), out);
    }

    /// Counts resets, so that cached reads made before a reset read again.
    static inline std::atomic<int> resetEpoch{0};

private:
    UIManager() = default;
    UIManager(const UIManager&) = delete;
    UIManager& operator=(const UIManager&) = delete;
    template <class>
    friend struct UIManagerCreator;

    void recordLookAndFeel(const std::shared_ptr<RootPane>& rootPane, const std::shared_ptr<ALookAndFeel>& lookAndFeel);

    // Held only to look up or change an entry, never while a look and feel is installed (that
    // reads defaults).
    mutable std::mutex mutex;
    std::unordered_map<std::shared_ptr<RootPane>, std::shared_ptr<ALookAndFeel>> lookAndFeels;  // guarded by mutex
    std::unordered_map<std::string, tarsel::com::ArbitraryPtr> defaults;                        // guarded by mutex
};

/// One reading site's cache of one default: the first call takes `defaultValue`; every call reads
/// the key again when the installation counter moved since the last read. After a reset of the
/// manager the cache starts over from the default of its first call, as the emptied table would
/// give it to a fresh process. Made as a local static at its site (see getUIPropertyCached).
template <class T>
class CachedUIProperty {
public:
    explicit CachedUIProperty(const char* key) : key(key) {}

    const T& get(const T& defaultValue) {
        if (!initialised) {
            fallback = defaultValue;
            slot = fallback;
            initialised = true;
        }
        if (epoch != UIManager::resetEpoch) slot = fallback;  // the defaults were emptied (tests)
        if (stamp != UIManager::installationCounter || epoch != UIManager::resetEpoch) {
            UIManager::getInstance().getProperty(key, slot);
            stamp = UIManager::installationCounter;
            epoch = UIManager::resetEpoch;
        }
        return slot;
    }

private:
    const char* key;
    T fallback{};
    T slot{};
    bool initialised = false;
    int stamp = -1;
    int epoch = 0;
};

template <class Pane>
void UIManager::installLookAndFeel(const std::shared_ptr<Pane>& rootPane,
                                   const std::shared_ptr<ALookAndFeel>& lookAndFeel) {
    recordLookAndFeel(rootPane, lookAndFeel);
    if (rootPane) static_cast<AComponent&>(*rootPane).installLookAndFeel(lookAndFeel);
    ++installationCounter;
}

}  // namespace tarsel::glint::components::ui

/// The cached read of the default `key` of type T at this site, with `defaultValue` on its first
/// call; a const reference to the site's slot.
#define getUIPropertyCached(T, key, defaultValue)                                          \
    ([&]() -> const T& {                                                                   \
        static ::tarsel::glint::components::ui::CachedUIProperty<T> uiPropertySite((key)); \
        return uiPropertySite.get((defaultValue));                                         \
    }())
