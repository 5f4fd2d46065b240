// The bases of the delegates that make controls of SVG elements. They paint nothing: the control's
// look is its SvgComponent's drawing, which the delegate changes through the component's
// synchronised scene graph.
//
// SvgComponentUIBase finds the SvgComponent of a component, that component's scene graph, and the
// Dummy of the first element of a style class below a Dummy's element. SvgComponentUI<Model> binds
// the delegate to the model of type Model kept in its Dummy and follows later replacements of it
// ("property model"). A delegate holds its Dummies and its model weakly; its listeners end when it
// goes. Failures are std::runtime_error with a message only.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <utility>

#include "tarsel/com/ArbitraryType.h"
#include "tarsel/com/events/PropertyChanged.h"
#include "tarsel/glint/components/SvgComponent.h"
#include "tarsel/glint/components/ui/AComponentUI.h"

namespace tarsel::glint::components::ui {

class SvgComponentUIBase : public AComponentUI, public std::enable_shared_from_this<SvgComponentUIBase> {
public:
    using Dummy = SvgComponent::Dummy;
    using ISceneGraph = SvgComponent::ISceneGraph;

    /// The nearest SvgComponent among the component and its ancestors; throws
    /// "SvgComponentUIBase no svg parent found".
    static std::shared_ptr<SvgComponent> getSvgParent(const std::shared_ptr<AComponent>& component);
    /// The component's synchronised scene graph; throws "no related scenegraph" when empty.
    static std::shared_ptr<ISceneGraph> getSceneGraph(const std::shared_ptr<SvgComponent>& svg);
    /// The Dummy of the first element below the component's element (breadth first, at any depth)
    /// that carries the class `selector` (".name", compared without regard to case). The caches are
    /// filled when empty and used as given otherwise.
    static std::shared_ptr<Dummy> lookupElement(const std::string& selector, const std::shared_ptr<Dummy>& component,
                                                std::shared_ptr<SvgComponent>& svgParentCache,
                                                std::shared_ptr<ISceneGraph>& sceneGraphCache);
    /// The same with caches of its own.
    static std::shared_ptr<Dummy> lookupElement(const std::string& selector, const std::shared_ptr<Dummy>& component);

    /// Locks the pointer; with `throwIfEmpty` an empty result throws "SvgComponentUIBase:" + the
    /// class name of T + " = null".
    template <class T>
    static std::shared_ptr<T> lockOrThrow(const std::weak_ptr<T>& pointer, bool throwIfEmpty = true) {
        std::shared_ptr<T> locked = pointer.lock();
        if (!locked && throwIfEmpty) throw std::runtime_error("SvgComponentUIBase:" + className(typeid(T)) + " = null");
        return locked;
    }

    /// The readable, compiler-independent name of a class ("tarsel::glint::components::SvgComponent::Dummy").
    static std::string className(const std::type_info& type);
};

template <class Model>
class SvgComponentUI : public SvgComponentUIBase {
public:
    /// Runs each time a model has been bound; nothing here.
    virtual void modelInstalled() {}

    /// Binds the Dummy's model (throws "SvgComponentUI: wrong model" when it holds none of type
    /// Model), runs modelInstalled and follows the Dummy's later model replacements.
    virtual void installModel(const std::shared_ptr<Dummy>& dummy) {
        std::shared_ptr<Model> found = dummy->template getModel<Model>();
        if (!found) throw std::runtime_error("SvgComponentUI: wrong model");
        model = found;
        modelInstalled();
        std::weak_ptr<SvgComponentUIBase> self = weak_from_this();
        auto* me = this;
        dummy->propertyEvents().addTrackedEventListener(
            [me](void*, const tarsel::com::events::PropertyChanged& event) { me->onPropertyChanged(event); }, self);
    }

    /// A "property model" change binds the new model when it is a non-empty Model; other boxes are
    /// ignored. Throws "SvgComponentUI model property null" when the change carries no new value.
    void onPropertyChanged(const tarsel::com::events::PropertyChanged& event) {
        if (event.name != Dummy::MODEL_PROPERTY) return;
        using Pair = std::pair<tarsel::com::ArbitraryPtr, tarsel::com::ArbitraryPtr>;
        Pair values;
        tarsel::com::getValue(event.value, values);
        if (!values.second) throw std::runtime_error("SvgComponentUI model property null");
        std::shared_ptr<Model> replaced;
        tarsel::com::getValue(values.second, replaced);
        if (!replaced) return;
        model = replaced;
        modelInstalled();
    }

    /// The bound model; throws "SvgComponentUIBase:" ... " = null" when it is gone.
    std::shared_ptr<Model> getModel() const { return lockOrThrow(model); }

protected:
    std::weak_ptr<Model> model;
};

}  // namespace tarsel::glint::components::ui
