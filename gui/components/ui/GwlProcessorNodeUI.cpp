#include "gui/components/ui/GwlProcessorNodeUI.h"

#include <numbers>

#include "gui/components/GwlConcreteProcessor.h"
#include "gui/components/ui/GwlLookAndFeel.h"
#include "tarsel/glint/ColorRGBA.h"
#include "tarsel/glint/IDrawContext.h"
#include "tarsel/glint/IResourceManager.h"
#include "tarsel/glint/ISurface.h"
#include "tarsel/glint/components/AComponent.h"
#include "tarsel/glint/components/windowImpl/WindowToolkit.h"

namespace gwl::gui::components::ui {

double processorNodeRadius() { return getCachedDefault(double, "Processor.radius", 0.0); }

template <class Component>
std::shared_ptr<GwlProcessorNodeUI<Component>> GwlProcessorNodeUI<Component>::create() {
    auto made = std::make_shared<GwlProcessorNodeUI>();
    made->setSelf(made);
    return made;
}

template <class Component>
std::string GwlProcessorNodeUI<Component>::imageName() {
    return std::string(Component::typeName) + ".image";
}

template <class Component>
void GwlProcessorNodeUI<Component>::paint(std::shared_ptr<IDrawContext> context,
                                          std::shared_ptr<AComponent> component) {
    if (!context || !component) return;
    // The corona lies under the node's body.
    GwlNodeUI::paint(context, component);
    if (icon) {
        paintIcon(context, component);
        return;
    }
    context->translate(Point2D(component->getWidth() / 2, component->getHeight() / 2));
    context->arc(Point2D(0, 0), coreRadius(component), 0, 2 * std::numbers::pi);
    context->setFillColor(ColorRGBA(0, 0, 0, 1));
    context->fill();
}

template <class Component>
void GwlProcessorNodeUI<Component>::installPopup(std::shared_ptr<AComponent> component) {
    // The icon first: the drawn node sizes the component from the radius the icon gives.
    tarsel::glint::IResourceManager* resources = tarsel::glint::components::getResourceManager();
    setIcon(resources ? resources->getImage(imageName()) : nullptr);
    if (component) component->setBackground(tarsel::glint::getNextPaletteColor());
    GwlNodeUI::installPopup(component);
}

template <class Component>
double GwlProcessorNodeUI<Component>::coreRadius(std::shared_ptr<AComponent> /*component*/) {
    return icon ? icon->getSize().width / 2 : processorNodeRadius();
}

template <class Component>
void GwlProcessorNodeUI<Component>::startConnector(const MouseEvent& /*event*/) {}

template <class Component>
void GwlProcessorNodeUI<Component>::dragConnector(const MouseEvent& /*event*/) {}

template <class Component>
void GwlProcessorNodeUI<Component>::releaseConnector(const MouseEvent& /*event*/) {}

template class GwlProcessorNodeUI<GwlConcreteProcessor<processorTypes::Plugin>>;
template class GwlProcessorNodeUI<GwlConcreteProcessor<processorTypes::Volume>>;
template class GwlProcessorNodeUI<GwlConcreteProcessor<processorTypes::Pan>>;
template class GwlProcessorNodeUI<GwlConcreteProcessor<processorTypes::InStep>>;
template class GwlProcessorNodeUI<GwlConcreteProcessor<processorTypes::OutStep>>;
template class GwlProcessorNodeUI<GwlConcreteProcessor<processorTypes::InSwitch>>;
template class GwlProcessorNodeUI<GwlConcreteProcessor<processorTypes::OutSwitch>>;
template class GwlProcessorNodeUI<GwlConcreteProcessor<processorTypes::ADSR>>;
template class GwlProcessorNodeUI<GwlConcreteProcessor<processorTypes::PeakTracker>>;
template class GwlProcessorNodeUI<GwlConcreteProcessor<processorTypes::MIDIReceiver>>;
template class GwlProcessorNodeUI<GwlConcreteProcessor<processorTypes::RemoteChReceiver>>;
template class GwlProcessorNodeUI<GwlConcreteProcessor<processorTypes::DCTester>>;

}  // namespace gwl::gui::components::ui
