// Components for the container and window tests: they log what they are asked to paint and every
// mouse event they receive, in one shared log.
#pragma once

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tarsel/glint/IDrawContext.h"
#include "tarsel/glint/components/AContainer.h"

namespace tarsel::glint::components::testing {

using Log = std::shared_ptr<std::vector<std::string>>;

inline std::string typeName(int type) {
    switch (type) {
        case events::MouseEvent::GLINT_MOUSE_CLICKED: return "clicked";
        case events::MouseEvent::GLINT_MOUSE_DRAGGED: return "dragged";
        case events::MouseEvent::GLINT_MOUSE_ENTERED: return "entered";
        case events::MouseEvent::GLINT_MOUSE_EXITED: return "exited";
        case events::MouseEvent::GLINT_MOUSE_MOVED: return "moved";
        case events::MouseEvent::GLINT_MOUSE_PRESSED: return "pressed";
        case events::MouseEvent::GLINT_MOUSE_RELEASED: return "released";
        case events::MouseEvent::GLINT_MOUSE_WHEEL: return "wheel";
    }
    return "?";
}

/// Logs "<name> <type> x,y" for each mouse event the component's listeners receive.
inline void listen(AComponent& component, const Log& log) {
    std::string name = component.getName();
    component.mouseEvents().addEventListener([log, name](void*, const events::MouseEvent& e) {
        std::ostringstream text;
        text << name << " " << typeName(e.getType()) << " " << e.getLocation().x() << "," << e.getLocation().y();
        log->push_back(text.str());
    });
}

/// Paints a filled rectangle of its colour over its area and logs "paint <name>".
template <class Base>
class Painting : public Base {
public:
    Log log;
    double red = 0, green = 0, blue = 1;

    void draw(std::shared_ptr<IDrawContext> context) override {
        if (log) log->push_back("paint " + this->getName());
        context->save();
        context->setFillColor(ColorRGBA(red, green, blue, 1.0));
        context->rect(Rectangle(0, 0, this->getWidth(), this->getHeight()));
        context->fill();
        context->restore();
        // A container goes on with its children, as its own draw would inside a window.
        if constexpr (std::is_base_of_v<AContainer, Base>) this->paintChildren(context);
    }
    /// Its one colour fills all of it.
    bool coversItsArea() const override { return true; }

protected:
    friend class AComponent;
    Painting() = default;
};

class Leaf : public Painting<AComponent> {
protected:
    friend class AComponent;
    Leaf() = default;
};

class Box : public Painting<AContainer> {
protected:
    friend class AComponent;
    Box() = default;
};

/// A named component at the bounds, logging into `log`.
template <class T>
std::shared_ptr<T> make(const std::string& name, const Rectangle& bounds, const Log& log) {
    auto made = AComponent::create<T>();
    made->setName(name);
    made->setBounds(bounds);
    made->log = log;
    listen(*made, log);
    return made;
}

}  // namespace tarsel::glint::components::testing
