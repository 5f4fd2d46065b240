// A look and feel: which UI delegate class serves each component class, by the component's exact
// class. Concrete look and feels put their style defaults and register their creators in install.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <typeindex>
#include <typeinfo>

#include "tarsel/glint/components/ui/AComponentUI.h"

namespace tarsel::glint::components::ui {

class IUICreator {
public:
    virtual ~IUICreator() = default;
    /// A new delegate for one component.
    virtual std::shared_ptr<AComponentUI> create() = 0;
    /// The delegate class's name, as `dump` shows it.
    virtual std::string getName() = 0;
    /// Another name of `getName`.
    std::string getUIClassName() { return getName(); }
};

/// The readable form of a type name (demangled where the platform mangles it).
std::string readableTypeName(const char* mangled);
inline std::string readableTypeName(const std::type_info& type) { return readableTypeName(type.name()); }

template <class UI>
class UICreator : public IUICreator {
public:
    /// Made by the delegate class's own creation function: every call a new delegate.
    std::shared_ptr<AComponentUI> create() override { return UI::create(); }
    std::string getName() override { return readableTypeName(typeid(UI)); }
};

class ALookAndFeel {
public:
    /// Puts the defaults and registers the creators.
    virtual void install() = 0;
    virtual ~ALookAndFeel() = default;
    /// One line per creator, in table order: component class " => " delegate class.
    virtual std::string dump();

    /// Sets the creator of `Component` to a new creator of `UI`, replacing an earlier one.
    template <class Component, class UI>
    void registerComponentUI() {
        creators[std::type_index(typeid(Component))] = std::make_shared<UICreator<UI>>();
    }

    /// A new delegate from the creator of exactly `Component` (base classes are not searched);
    /// empty when there is none.
    template <class Component>
    std::shared_ptr<AComponentUI> getUI() {
        auto found = creators.find(std::type_index(typeid(Component)));
        return found == creators.end() ? nullptr : found->second->create();
    }

private:
    std::map<std::type_index, std::shared_ptr<IUICreator>> creators;  // ordered by type_info::before
};

}  // namespace tarsel::glint::components::ui
