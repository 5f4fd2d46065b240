#include "tarsel/glint/components/events/MouseEvent.h"

#include <sstream>
#include <utility>

#include "tarsel/glint/components/AComponent.h"

namespace tarsel::glint::components::events {

namespace {

struct TypeName {
    int bit;
    const char* name;
};

constexpr TypeName typeNames[] = {
    {MouseEvent::GLINT_MOUSE_CLICKED, "GLINT_MOUSE_CLICKED"},
    {MouseEvent::GLINT_MOUSE_DRAGGED, "GLINT_MOUSE_DRAGGED"},
    {MouseEvent::GLINT_MOUSE_ENTERED, "GLINT_MOUSE_ENTERED"},
    {MouseEvent::GLINT_MOUSE_EXITED, "GLINT_MOUSE_EXITED"},
    {MouseEvent::GLINT_MOUSE_MOVED, "GLINT_MOUSE_MOVED"},
    {MouseEvent::GLINT_MOUSE_PRESSED, "GLINT_MOUSE_PRESSED"},
    {MouseEvent::GLINT_MOUSE_RELEASED, "GLINT_MOUSE_RELEASED"},
    {MouseEvent::GLINT_MOUSE_WHEEL, "GLINT_MOUSE_WHEEL"},
};

}  // namespace

MouseEvent::MouseEvent(std::shared_ptr<AComponent> source_, const Point2D& location_, int buttons_, int type_)
    : source(std::move(source_)), location(location_), buttons(buttons_), type(type_) {
    if (source) screenLocation = source->pointToScreen(location);
}

MouseEvent::MouseEvent(const Point2D& location_, int buttons_, int type_)
    : location(location_), buttons(buttons_), type(type_) {}

std::string MouseEvent::paramString() const {
    std::ostringstream out;
    out << (source ? source->getName() : std::string("no source"));
    out << ", " << location << ", ";
    if (type == 0) {
        out << "UNKNOWN_EVENT";
    } else {
        for (const TypeName& t : typeNames)
            if (type & t.bit) out << t.name;
    }
    out << ", " << buttons << ", " << wheelRotation;
    return out.str();
}

std::string MouseEvent::toString() const { return "MouseEvent(" + paramString() + ")"; }

}  // namespace tarsel::glint::components::events
