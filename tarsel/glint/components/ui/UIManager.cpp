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
    manager.lookAndFeels.clear();
    manager.defaults.clear();
    installationCounter = 0;
    ++resetEpoch;
}

std::shared_ptr<ALookAndFeel> UIManager::getLookAndFeel(const std::shared_ptr<RootPane>& rootPane) const {
    auto found = lookAndFeels.find(rootPane);
    return found == lookAndFeels.end() ? nullptr : found->second;
}

void UIManager::removeLookAndFeel(const std::shared_ptr<RootPane>& rootPane) { lookAndFeels.erase(rootPane); }

tarsel::com::ArbitraryPtr UIManager::findProperty(const std::string& key) const {
    auto found = defaults.find(key);
    return found == defaults.end() ? nullptr : found->second;
}

void UIManager::putProperty(const std::string& key, const tarsel::com::ArbitraryPtr& value) { defaults[key] = value; }

}  // namespace tarsel::glint::components::ui
