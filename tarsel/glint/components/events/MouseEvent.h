// The one record of mouse activity: press, release, click, move, drag, enter, exit and wheel. A
// small value type, passed and stored by value; a copy shares the source component.
#pragma once

#include <memory>
#include <string>

#include "tarsel/glint/Geometry.h"
#include "tarsel/glint/components/events/GlintEvent.h"

namespace tarsel::glint::components {
class AComponent;
}

namespace tarsel::glint::components::events {

class MouseEvent final : public GlintEvent {
public:
    /// Type bits; every event the toolkit makes carries exactly one.
    enum Type : int {
        GLINT_MOUSE_CLICKED = 1,
        GLINT_MOUSE_DRAGGED = 2,
        GLINT_MOUSE_ENTERED = 4,
        GLINT_MOUSE_EXITED = 8,
        GLINT_MOUSE_MOVED = 16,
        GLINT_MOUSE_PRESSED = 32,
        GLINT_MOUSE_RELEASED = 64,
        GLINT_MOUSE_WHEEL = 128,
    };
    /// Button values of `getButtons`.
    enum Button : int { BUTTON_NONE = 0, BUTTON_LEFT = 1, BUTTON_RIGHT = 2, BUTTON_MIDDLE = 4 };

    /// Every field zero or empty.
    MouseEvent() = default;
    /// The screen location is the source's conversion of `location` (the null point when the
    /// source or an ancestor is hidden); (0, 0) without a source.
    MouseEvent(std::shared_ptr<AComponent> source, const Point2D& location, int buttons, int type);
    MouseEvent(const Point2D& location, int buttons, int type);

    std::shared_ptr<AComponent> getSource() const { return source; }
    const Point2D& getLocation() const { return location; }
    /// The location in screen coordinates, computed once at construction.
    const Point2D& getLocationOnRoot() const { return screenLocation; }
    int getButtons() const { return buttons; }
    float getWheelRotation() const { return wheelRotation; }
    int getType() const { return type; }

    /// A copy addressed to `newSource` at `newLocation`; every other value, the screen location
    /// and the delivered flag included, is copied unchanged.
    MouseEvent retargeted(std::shared_ptr<AComponent> newSource, const Point2D& newLocation) const {
        MouseEvent copy = *this;
        copy.source = std::move(newSource);
        copy.location = newLocation;
        return copy;
    }

    /// Only the native layer writes it, right after constructing a wheel event.
    void setWheelRotation(float rotation) { wheelRotation = rotation; }

    /// "name, Point2D(x, y), TYPE_NAMES, buttons, wheel".
    virtual std::string paramString() const;
    /// "MouseEvent(" paramString ")".
    virtual std::string toString() const;

private:
    std::shared_ptr<AComponent> source;
    Point2D location{0.0, 0.0};
    Point2D screenLocation{0.0, 0.0};
    int buttons = 0;
    float wheelRotation = 0.0f;
    int type = 0;
};

}  // namespace tarsel::glint::components::events
