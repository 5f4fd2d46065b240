// The updater of the scroll animation: it moves a viewport's view horizontally to the animated x
// and leaves the vertical position as it is.
#pragma once

#include <memory>

#include "tarsel/glint/components/Viewport.h"

namespace tarsel::glint::components {

/// Hands each animated value to its target; without a target every update is a no-op.
template <class T>
class BasicUpdater {
public:
    virtual ~BasicUpdater() = default;
    virtual void update(const T& value) = 0;
};

template <class T>
class ScrollUpdater : public BasicUpdater<T> {
public:
    /// The view position's x becomes `value`; its y stays.
    void update(const T& value) override {
        if (!target) return;
        Point2D position = target->getViewPosition();
        position.x(static_cast<double>(value));
        target->setViewPosition(position);
    }

    void setTarget(std::shared_ptr<Viewport> viewport) { target = std::move(viewport); }
    const std::shared_ptr<Viewport>& getTarget() const { return target; }

private:
    std::shared_ptr<Viewport> target;
};

}  // namespace tarsel::glint::components
