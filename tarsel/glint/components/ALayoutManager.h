// The base of every layout manager. A container asks its manager to place the children, for its
// three sizes and its alignments, and tells it of children added and removed. The base answers
// the unset values (the NULL dimension, +infinity), which make the container use its own rules.
#pragma once

#include <memory>
#include <string>

#include "tarsel/com/ArbitraryType.h"
#include "tarsel/glint/Geometry.h"

namespace tarsel::glint::components {

class AComponent;
class AContainer;
class ComponentRef;

class ALayoutManager {
public:
    ALayoutManager() = default;
    ALayoutManager(const ALayoutManager&) = delete;
    ALayoutManager& operator=(const ALayoutManager&) = delete;

    /// The shared pointer recorded by the creating function; empty when none was recorded.
    virtual std::shared_ptr<ALayoutManager> getPtr();
    virtual ~ALayoutManager();
    /// Called by the container after the child is inserted, with the add's constraints.
    virtual void addLayoutComponent(const ComponentRef& component, tarsel::com::ArbitraryPtr constraints);
    virtual void layoutContainer(std::shared_ptr<AContainer> container);
    virtual Dimension minimumLayoutSize(std::shared_ptr<AContainer> container);
    virtual Dimension maximumLayoutSize(std::shared_ptr<AContainer> container);
    virtual Dimension preferredLayoutSize(std::shared_ptr<AContainer> container);
    virtual void removeLayoutComponent(std::shared_ptr<AComponent> component);
    virtual void invalidateLayout(std::shared_ptr<AContainer> container);
    virtual Coordinate getLayoutAlignmentY(std::shared_ptr<AContainer> container);
    virtual Coordinate getLayoutAlignmentX(std::shared_ptr<AContainer> container);
    virtual std::string toString() const;

protected:
    /// Records the shared pointer for getPtr (creating functions that want it call this).
    void setSelf(const std::shared_ptr<ALayoutManager>& pointer) { self = pointer; }

private:
    std::weak_ptr<ALayoutManager> self;
};

}  // namespace tarsel::glint::components
