// The box layout: all children of one container in a single row (axis 0 or 2) or a single column
// (axis 1 or 3). Along the tiling axis the children follow one another at their preferred
// lengths, grown toward their maxima or shrunk toward their minima; across it they sit on one
// alignment line. The children's requirements are cached until the layout is invalidated or the
// number of children changes.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "tarsel/glint/components/ALayoutManager.h"
#include "tarsel/glint/components/SpanRequirement.h"

namespace tarsel::glint::components {

class BoxLayout : public ALayoutManager {
public:
    enum Axis : int { X_AXIS = 0, Y_AXIS = 1, LINE_AXIS = 2, PAGE_AXIS = 3 };

    /// Throws IllegalArgumentException "invalid axes" for a code outside 0 to 3.
    static std::shared_ptr<BoxLayout> create(const std::shared_ptr<AContainer>& target, int axis);

    BoxLayout(const std::shared_ptr<AContainer>& target, int axis);
    ~BoxLayout() override;
    void addLayoutComponent(const ComponentRef& component, tarsel::com::ArbitraryPtr constraints) override;
    void layoutContainer(std::shared_ptr<AContainer> container) override;
    Dimension minimumLayoutSize(std::shared_ptr<AContainer> container) override;
    Dimension maximumLayoutSize(std::shared_ptr<AContainer> container) override;
    Dimension preferredLayoutSize(std::shared_ptr<AContainer> container) override;
    void removeLayoutComponent(std::shared_ptr<AComponent> component) override;
    void invalidateLayout(std::shared_ptr<AContainer> container) override;
    Coordinate getLayoutAlignmentY(std::shared_ptr<AContainer> container) override;
    Coordinate getLayoutAlignmentX(std::shared_ptr<AContainer> container) override;
    /// "BoxLayout for " and the target's text form, or "BoxLayout for NULL".
    std::string toString() const override;

    int getAxis() const { return axis; }

private:
    enum class Size { Minimum, Preferred, Maximum };

    std::shared_ptr<AContainer> getTarget() const { return target.lock(); }
    /// Throws "BoxLayout can't be shared" for any container but the target.
    void verifyTarget(const std::shared_ptr<AContainer>& container) const;
    void ensureRequirements();
    int effectiveAxis() const { return axis >= 2 ? axis - 2 : axis; }
    Dimension layoutSize(const std::shared_ptr<AContainer>& container, Size which);

    std::weak_ptr<AContainer> target;
    int axis;
    std::vector<SpanRequirement> xRequirements;
    std::vector<SpanRequirement> yRequirements;
    SpanRequirement xTotal;
    SpanRequirement yTotal;
    std::recursive_timed_mutex lock;
};

}  // namespace tarsel::glint::components
