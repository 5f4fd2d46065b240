#include "tarsel/glint/components/ui/SvgComponentUI.h"

#include "tarsel/glint/components/ui/ALookAndFeel.h"

namespace tarsel::glint::components::ui {

std::shared_ptr<SvgComponent> SvgComponentUIBase::getSvgParent(const std::shared_ptr<AComponent>& component) {
    std::shared_ptr<SvgComponent> found = component ? component->getFirstContainer<SvgComponent>() : nullptr;
    if (!found) throw std::runtime_error("SvgComponentUIBase no svg parent found");
    return found;
}

std::shared_ptr<SvgComponentUIBase::ISceneGraph> SvgComponentUIBase::getSceneGraph(
    const std::shared_ptr<SvgComponent>& svg) {
    std::shared_ptr<ISceneGraph> graph = svg ? svg->getSceneGraph() : nullptr;
    if (!graph) throw std::runtime_error("no related scenegraph");
    return graph;
}

std::shared_ptr<SvgComponentUIBase::Dummy> SvgComponentUIBase::lookupElement(
    const std::string& selector, const std::shared_ptr<Dummy>& component, std::shared_ptr<SvgComponent>& svgParentCache,
    std::shared_ptr<ISceneGraph>& sceneGraphCache) {
    if (!svgParentCache) svgParentCache = getSvgParent(component);
    if (!sceneGraphCache) sceneGraphCache = getSceneGraph(svgParentCache);
    const SvgComponent::Element element = SvgComponent::getDrawable(component);
    if (!element) throw std::runtime_error("no related drawable for '" + (component ? component->getName() : "") + "'");
    svg::graphicElements::ElementList found;
    sceneGraphCache->getChildrenByClass(element, selector, found, true);
    if (found.empty()) throw std::runtime_error("SvgComponentUI: '" + selector + "' not found");
    const SvgComponent::Element& first = found.front();
    std::shared_ptr<Dummy> dummy = svgParentCache->getDummy(first);
    if (!dummy) throw std::runtime_error("no related dummy for '" + (first ? first->toString() : "") + "'");
    return dummy;
}

std::shared_ptr<SvgComponentUIBase::Dummy> SvgComponentUIBase::lookupElement(const std::string& selector,
                                                                             const std::shared_ptr<Dummy>& component) {
    std::shared_ptr<SvgComponent> svgParent;
    std::shared_ptr<ISceneGraph> sceneGraph;
    return lookupElement(selector, component, svgParent, sceneGraph);
}

std::string SvgComponentUIBase::className(const std::type_info& type) { return readableTypeName(type); }

}  // namespace tarsel::glint::components::ui
