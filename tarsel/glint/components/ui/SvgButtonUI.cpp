#include "tarsel/glint/components/ui/SvgButtonUI.h"

#include "tarsel/glint/components/events/ActionEvent.h"

namespace tarsel::glint::components::ui {

using events::MouseEvent;

void createSvgButtonUI(std::shared_ptr<SvgComponent::Dummy> dummy) {
    if (!dummy) return;
    if (!dummy->getModel<DefaultButtonModell>()) dummy->setModel(std::make_shared<DefaultButtonModell>());
    dummy->setUserUI(SvgButtonUI::create());
}

void SvgButtonUI::installUI(std::shared_ptr<AComponent> component) {
    AComponentUI::installUI(component);
    auto dummy = std::dynamic_pointer_cast<Dummy>(component);
    if (!dummy) throw std::runtime_error("SvgButtonUI: wrong component");
    button = dummy;
    installModel(dummy);
    const std::shared_ptr<Dummy> handleDummy = lookupElement(".glint-button-handle", dummy);
    handle = handleDummy;
    idle = lookupElement(".glint-button-handle-idle", handleDummy);
    rollover = lookupElement(".glint-button-handle-rollover", handleDummy);
    pressed = lookupElement(".glint-button-handle-pressed", handleDummy);
    getRollover()->setVisible(false);
    getPressed()->setVisible(false);
    installListeners(component);
}

void SvgButtonUI::modelInstalled() {
    std::weak_ptr<SvgComponentUIBase> self = weak_from_this();
    auto* me = this;
    getModel()->changeEvents().addTrackedEventListener(
        [me](void*, const tarsel::com::events::ChangedEvent<DefaultButtonModell>& e) { me->onModelChanged(e); }, self);
}

void SvgButtonUI::installListeners(std::shared_ptr<AComponent>) { installMouseListeners(); }

void SvgButtonUI::installMouseListeners() {
    std::weak_ptr<SvgComponentUIBase> self = weak_from_this();
    auto* me = this;
    for (const std::shared_ptr<Dummy>& target : {getHandle(), getIdle(), getRollover(), getPressed()}) {
        target->mouseEvents().addTrackedEventListener([me](void*, const MouseEvent& e) { me->onMouseEvent(e); }, self);
    }
}

void SvgButtonUI::onModelChanged(const tarsel::com::events::ChangedEvent<DefaultButtonModell>&) {
    const std::shared_ptr<DefaultButtonModell> m = getModel();
    if (m->isPressed()) {
        getPressed()->setVisible(true);
        getRollover()->setVisible(false);
        getIdle()->setVisible(false);
    } else if (m->isRollover()) {
        getRollover()->setVisible(true);
        getIdle()->setVisible(false);
        getPressed()->setVisible(false);
    } else {
        getIdle()->setVisible(true);
        getPressed()->setVisible(false);
        getRollover()->setVisible(false);
    }
}

void SvgButtonUI::onMouseEvent(const MouseEvent& event) {
    switch (event.getType()) {
        case MouseEvent::GLINT_MOUSE_ENTERED: getModel()->setRollover(true); break;
        case MouseEvent::GLINT_MOUSE_EXITED: {
            const std::shared_ptr<DefaultButtonModell> m = getModel();
            m->setRollover(false);
            m->setPressed(false);
            break;
        }
        case MouseEvent::GLINT_MOUSE_PRESSED:
            if (event.getButtons() == MouseEvent::BUTTON_LEFT) getModel()->setPressed(true);
            break;
        case MouseEvent::GLINT_MOUSE_RELEASED: {
            if (event.getButtons() != MouseEvent::BUTTON_LEFT) break;
            const std::shared_ptr<DefaultButtonModell> m = getModel();
            const bool wasPressed = m->isPressed();
            m->setPressed(false);
            if (!wasPressed) break;
            if (auto& action = m->getActionFunction()) action(0);
            m->fireActionPerformed(events::ActionEvent(getButton()));
            break;
        }
        default: break;
    }
}

}  // namespace tarsel::glint::components::ui
