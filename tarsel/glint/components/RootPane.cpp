#include "tarsel/glint/components/RootPane.h"

#include "tarsel/com/Exception.h"
#include "tarsel/glint/CairoGlintFactory.h"
#include "tarsel/glint/ISurface.h"
#include "tarsel/glint/components/Panel.h"
#include "tarsel/glint/components/ui/UIManager.h"

namespace tarsel::glint::components {

std::shared_ptr<RootPane> RootPane::create(std::shared_ptr<ISurface> surface) {
    return AComponent::create<RootPane>(std::move(surface));
}

RootPane::RootPane(std::shared_ptr<ISurface> surface) : surface(std::move(surface)) { setName("RootPane"); }

std::shared_ptr<ui::AComponentUI> RootPane::createUI(std::shared_ptr<ui::ALookAndFeel>) { return nullptr; }

void RootPane::postConstructor() {
    AContainer::postConstructor();
    setContentPane(createContentPane());
}

std::shared_ptr<AContainer> RootPane::createContentPane() {
    std::shared_ptr<Panel> pane = Panel::create();
    pane->setName(getName() + " conetent pane");
    return pane;
}

void RootPane::setContentPane(std::shared_ptr<AContainer> pane) {
    if (!pane) TARSEL_THROW(tarsel::com::exceptions::IllegalArgumentException, "contentPane cannot be set to null.");
    contentPane = pane;
    addImpl(ComponentRef(std::shared_ptr<AComponent>(pane)), -1, nullptr);
}

void RootPane::setSurface(std::shared_ptr<ISurface> newSurface) {
    std::shared_ptr<ISurface> old = surface;
    surface = std::move(newSurface);
    firePropertyChange("surface", old, surface);
}

std::shared_ptr<IDrawContext> RootPane::getDrawContext() {
    IGlintFactory& factory = CairoGlintFactory::getInstance();
    std::shared_ptr<ISurface> target = surface;
    if (!target) target = factory.createRecordingSurface();
    return factory.createContext(target);
}

void RootPane::doLayout() {
    AContainer::doLayout();
    if (contentPane) contentPane->setBounds(Rectangle(0, 0, getWidth(), getHeight()));
}

std::shared_ptr<ui::ALookAndFeel> RootPane::getLookAndFeel() {
    return ui::UIManager::getInstance().getLookAndFeel(std::static_pointer_cast<RootPane>(AComponent::getPtr()));
}

}  // namespace tarsel::glint::components
