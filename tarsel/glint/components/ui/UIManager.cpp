#include "tarsel/glint/components/ui/UIManager.h"

#include <loki/Singleton.h>

#include "tarsel/glint/components/ui/ALookAndFeel.h"

namespace tarsel::glint::components::ui {

template <class T>
struct UIManagerCreator {
    static T* Create() { return new T(); }
    static void Destroy(T* manager) { delete manager; }
};

UIManager& UIManager::getInstance() {
    return Loki::SingletonHolder<UIManager, UIManagerCreator, Loki::DefaultLifetime>::Instance();
}

void UIManager::reset() {
    UIManager& manager = getInstance();
    // Released after the lock, so that nothing they own runs while it is held.
    std::unordered_map<std::shared_ptr<RootPane>, std::shared_ptr<ALookAndFeel>> droppedLookAndFeels;
    std::unordered_map<std::string, tarsel::com::ArbitraryPtr> droppedDefaults;
    {
        std::lock_guard<std::mutex> lock(manager.mutex);
        droppedLookAndFeels.swap(manager.lookAndFeels);
        droppedDefaults.swap(manager.defaults);
    }
    installationCounter = 0;
    ++resetEpoch;
}

void UIManager::recordLookAndFeel(const std::shared_ptr<RootPane>& rootPane,
                                  const std::shared_ptr<ALookAndFeel>& lookAndFeel) {
    std::shared_ptr<ALookAndFeel> replaced;  // released after the lock
    std::lock_guard<std::mutex> lock(mutex);
    std::shared_ptr<ALookAndFeel>& slot = lookAndFeels[rootPane];
    replaced = std::move(slot);
    slot = lookAndFeel;
}

std::shared_ptr<ALookAndFeel> UIManager::getLookAndFeel(const std::shared_ptr<RootPane>& rootPane) const {
    std::lock_guard<std::mutex> lock(mutex);
    auto found = lookAndFeels.find(rootPane);
    return found == lookAndFeels.end() ? nullptr : found->second;
}

void UIManager::removeLookAndFeel(const std::shared_ptr<RootPane>& rootPane) {
    std::shared_ptr<ALookAndFeel> removed;  // released after the lock: its delegates may read defaults
    std::lock_guard<std::mutex> lock(mutex);
    auto found = lookAndFeels.find(rootPane);
    if (found == lookAndFeels.end()) return;
    removed = std::move(found->second);
    lookAndFeels.erase(found);
}

tarsel::com::ArbitraryPtr UIManager::findProperty(const std::string& key) const {
    std::lock_guard<std::mutex> lock(mutex);
    auto found = defaults.find(key);
    return found == defaults.end() ? nullptr : found->second;
}

void UIManager::putProperty(const std::string& key, const tarsel::com::ArbitraryPtr& value) {
    tarsel::com::ArbitraryPtr replaced;  // released after the lock
    std::lock_guard<std::mutex> lock(mutex);
    tarsel::com::ArbitraryPtr& slot = defaults[key];
    replaced = std::move(slot);
    slot = value;
}

}  // namespace tarsel::glint::components::ui
