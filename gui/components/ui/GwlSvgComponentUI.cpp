#include "gui/components/ui/GwlSvgComponentUI.h"

#include <stdexcept>
#include <utility>

#include "com/Settings.h"
#include "gui/components/GwlCircuidView.h"
#include "gui/components/GwlComponent.h"
#include "gui/components/ui/GwlComponentUI.h"
#include "gui/components/ui/GwlSvgSkinCache.h"
#include "tarsel/com/ArbitraryType.h"
#include "tarsel/glint/components/PopupMenu.h"
#include "tarsel/glint/svg/Image.h"

namespace gwl::gui::components::ui {

using tarsel::glint::Dimension;

GwlSvgComponentUI::~GwlSvgComponentUI() {
    imageComponent.reset();
    self.reset();
    component.reset();
}

void GwlSvgComponentUI::installUI(std::shared_ptr<AComponent> installed) {
    component = std::dynamic_pointer_cast<AContainer>(installed);
    loadSvg(installed);
    installListeners(installed);
    installPopup(installed);
}

void GwlSvgComponentUI::uninstallUI(std::shared_ptr<AComponent> installed) {
    const auto container = std::dynamic_pointer_cast<AContainer>(installed);
    if (!container) return;
    std::weak_ptr<AComponent> shown;
    tarsel::com::getValue(container->getClientProperty(IMAGE_COMPONENT_PROPERTY), shown);
    if (const auto skin = shown.lock()) container->remove(skin);
}

void GwlSvgComponentUI::paint(std::shared_ptr<IDrawContext>, std::shared_ptr<AComponent>) {}

void GwlSvgComponentUI::addMenuItems(std::shared_ptr<PopupMenu> menu, std::shared_ptr<GwlCircuidView> view,
                                     std::shared_ptr<AComponent> installed) {
    GwlComponentUI::addRemoveItem(menu, view, installed);
}

void GwlSvgComponentUI::installPopup(std::shared_ptr<AComponent> installed) {
    if (!installed) return;
    const auto circuitComponent = std::dynamic_pointer_cast<GwlComponent>(installed);
    const auto view = installed->getFirstContainer<GwlCircuidView>();
    if (std::shared_ptr<PopupMenu> menu = createPopupMenu(circuitComponent, view))
        installed->setComponentPopupMenu(std::move(menu));
    GwlComponentUI::installHelpTooltip(installed);
}

void GwlSvgComponentUI::installListeners(std::shared_ptr<AComponent>) {}

void GwlSvgComponentUI::loadSvg(std::shared_ptr<AComponent> installed) {
    const auto circuitComponent = std::dynamic_pointer_cast<GwlComponent>(installed);
    if (!circuitComponent) return;
    const std::string path = skinPath(com::Settings::instance().getStylePath(), circuitComponent->getTypeId());
    circuitComponent->putClientProperty(SVG_PATH_PROPERTY, tarsel::com::createObject(path));
    std::shared_ptr<tarsel::glint::svg::Image> document = GwlSvgSkinCache::instance().document(path);
    std::shared_ptr<SvgComponent> svg = SvgComponent::create();
    svg->setSvgDocument(std::move(document));
    setImageComponent(std::move(svg));
}

std::shared_ptr<GwlSvgComponentUI::PopupMenu> GwlSvgComponentUI::createPopupMenu(
    std::shared_ptr<GwlComponent> circuitComponent, std::shared_ptr<GwlCircuidView> view) {
    if (!circuitComponent) return nullptr;
    std::shared_ptr<PopupMenu> menu = GwlComponentUI::createTitledMenu(circuitComponent);
    addMenuItems(menu, std::move(view), circuitComponent);
    return menu->getComponentCount() > 0 ? menu : nullptr;
}

std::shared_ptr<GwlSvgComponentUI::SvgComponent> GwlSvgComponentUI::getImageComponent() { return imageComponent; }

void GwlSvgComponentUI::setImageComponent(std::shared_ptr<SvgComponent> svg) {
    imageComponent = std::move(svg);
    const std::shared_ptr<AContainer> target = component.lock();
    if (!target || !imageComponent) return;
    std::weak_ptr<AComponent> earlier;
    tarsel::com::getValue(target->getClientProperty(IMAGE_COMPONENT_PROPERTY), earlier);
    if (const auto previous = earlier.lock()) target->remove(previous);
    const Dimension size = imageComponent->getSvgSize();
    imageComponent->setSize(size);
    // The elements get their bounds and depth now, not at the first paint: a hit test may come first.
    imageComponent->doLayout();
    target->setSize(size);
    target->addImpl(imageComponent, -1, nullptr);
    target->putClientProperty(IMAGE_COMPONENT_PROPERTY,
                              tarsel::com::createObject(std::weak_ptr<AComponent>(imageComponent)));
}

std::string GwlSvgComponentUI::skinPath(const std::string& styleFolder, const std::string& typeId) {
    bool plain = !typeId.empty() && typeId != "." && typeId != "..";
    for (const char c : typeId)
        if (c == '/' || c == '\\' || c == '\0') plain = false;
    if (!plain) throw std::runtime_error("the type id \"" + typeId + "\" names no skin file of the style folder");
    return styleFolder + "/" + typeId + ".svg";
}

}  // namespace gwl::gui::components::ui
