// The delegate of a column view: the view lays out and draws its lists itself; the delegate only
// gives it the look and feel's background and foreground colours when it is installed
// ("ColumnView.background", "ColumnView.foreground"; opaque black where a key is missing or holds
// no colour). It applies no global style, so the view's font stays as it is.
#pragma once

#include <memory>

#include "tarsel/glint/ColorRGBA.h"
#include "tarsel/glint/components/AComponent.h"
#include "tarsel/glint/components/ui/AComponentUI.h"
#include "tarsel/glint/components/ui/UIManager.h"

namespace tarsel::glint::components::ui::basic {

/// `View` is the column-view class served; all instances behave alike.
template <class View>
class BasicColumnViewUI : public AComponentUI {
public:
    static std::shared_ptr<BasicColumnViewUI> create() {
        auto made = std::make_shared<BasicColumnViewUI>();
        made->self = made;
        return made;
    }
    ~BasicColumnViewUI() override = default;

    void installUI(std::shared_ptr<AComponent> component) override {
        if (!component) return;
        ColorRGBA background(0, 0, 0, 1), foreground(0, 0, 0, 1);
        UIManager& manager = UIManager::getInstance();
        manager.getProperty("ColumnView.background", background);
        manager.getProperty("ColumnView.foreground", foreground);
        component->setBackground(background);
        component->setForeground(foreground);
    }
    /// Draws nothing: the lists draw themselves.
    void paint(std::shared_ptr<IDrawContext>, std::shared_ptr<AComponent>) override {}

private:
    std::weak_ptr<BasicColumnViewUI> self;
};

}  // namespace tarsel::glint::components::ui::basic
