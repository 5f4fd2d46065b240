// The look and feel of every window of the plug-in. Its creation puts the plug-in's style defaults
// and image names into the process-wide registries (once per process), installs the styles of
// connections, selection, flags and the connector line from the style folder's
// "gwl.gui.default.Misc.svg" (falling back to built-in texts), and maps component classes to the
// plug-in's delegates.
//
// Threads: windows (and with them look and feels) are made on the GUI thread, but components and
// their delegates are also made on script threads, so everything here that lives as long as the
// process (the defaults' guard, the install count, the cached reads) may be used from any thread.
// One process-wide lock serialises the installations and reloads; the UI manager guards its own
// tables.
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "tarsel/glint/components/ui/UIManager.h"
#include "tarsel/glint/components/ui/basic/BasicLookAndFeel.h"
#include "tarsel/glint/svg/Image.h"

namespace gwl::gui::components::ui {

/// The file of a style folder that overrides the connection, selection, flag and connector styles.
inline constexpr const char* MISC_STYLES_FILE = "gwl.gui.default.Misc.svg";

/// One style that the Misc file may override: the key it is stored under, the id of the element
/// whose computed style is taken (with its "#"), and the declarations used without file or element.
struct MiscStyleRow {
    const char* key;
    const char* elementId;
    const char* fallback;
};

/// The twelve Misc styles in the order in which they are installed.
const MiscStyleRow (&miscStyleRows())[12];

/// How many times a look and feel was installed or styles were reloaded in this process; cached
/// reads of defaults read again when it moves.
int lookAndFeelInstallCount();

class GwlLookAndFeel : public tarsel::glint::components::ui::basic::BasicLookAndFeel {
public:
    /// A new look and feel, installed: the defaults are in the UI manager and the delegates
    /// registered before anyone installs it on a root pane. Every window makes its own.
    static std::shared_ptr<GwlLookAndFeel> create();

    /// Makes the plug-in's tooltip manager the toolkit's, unless another was installed before.
    GwlLookAndFeel();
    ~GwlLookAndFeel() override = default;
    GwlLookAndFeel(const GwlLookAndFeel&) = delete;
    GwlLookAndFeel& operator=(const GwlLookAndFeel&) = delete;

    /// The basic delegates, then the plug-in's own: node kinds get a dual delegate that draws the
    /// skin of the style folder and falls back to the drawn look.
    void registerComponentUIs() override;
    /// The basic defaults, then, the first time in the process only, the plug-in's defaults, the
    /// Misc styles and the image names; that first time advances the install count.
    void installDefaults() override;

    /// Installs every Misc style, in table order.
    void installMiscStyles();
    /// Stores under `key` the computed style of the Misc file's element `elementId`, or the style
    /// of `fallback` when the file could not be loaded or lacks the element. After a failed load an
    /// empty fallback stores nothing. The file is loaded by the first call that needs it.
    void installMiscStyle(const std::string& elementId, const std::string& key, const std::string& fallback);
    /// Forgets the loaded Misc file and any failure to load it, installs the styles again from the
    /// style folder that is current now, then advances the install count.
    void reloadMiscStyles();

    /// Whether loading the Misc file failed since construction or the last reload.
    bool hasMiscLoadFailed() const;

private:
    /// One dual delegate per processor kind, in the order given.
    template <class... Kinds>
    void registerProcessorNodeUIs();
    /// One dual delegate per pin kind, in the order given.
    template <class... Kinds>
    void registerPinUIs();
    void installMiscStylesLocked();
    void installMiscStyleLocked(const std::string& elementId, const std::string& key, const std::string& fallback);
    void loadMiscImage();

    std::shared_ptr<tarsel::glint::svg::Image> miscImage;  // guarded by the process-wide lock
    bool miscLoadFailed = false;                           // guarded by the process-wide lock
};

/// The cached read of one default of type T at one reading site, safe from any thread. The first
/// read takes the caller's fallback; the UI manager is asked again only when the install count
/// moved (or the defaults were emptied) since the last read. A key that is absent or holds
/// another type leaves the value as it was.
template <class T>
class CachedDefault {
public:
    explicit CachedDefault(const char* key) : key(key) {}
    CachedDefault(const CachedDefault&) = delete;
    CachedDefault& operator=(const CachedDefault&) = delete;

    T get(const T& fallback) {
        using tarsel::glint::components::ui::UIManager;
        std::lock_guard<std::mutex> lock(mutex);
        // The count is taken before the table is read: a change that lands in between moves the
        // count again, and the next read catches it.
        const int count = UIManager::installationCounter.load();
        const int epoch = UIManager::resetEpoch.load();
        if (!initialised || epoch != seenEpoch) {
            value = fallback;
            initialised = true;
            seenCount = -1;
            seenEpoch = epoch;
        }
        if (count != seenCount) {
            UIManager::getInstance().getProperty(key, value);
            seenCount = count;
        }
        return value;
    }

private:
    const char* key;
    std::mutex mutex;
    T value{};
    bool initialised = false;
    int seenCount = -1;
    int seenEpoch = 0;
};

}  // namespace gwl::gui::components::ui

/// The cached read of the default `key` of type T at this site with `fallback` on its first read
/// (a copy; the site may be read from any thread).
#define getCachedDefault(T, key, fallback)                                            \
    ([&]() -> T {                                                                     \
        static ::gwl::gui::components::ui::CachedDefault<T> cachedDefaultSite((key)); \
        return cachedDefaultSite.get((fallback));                                     \
    }())
