// The border layout: a band along the top (north) and the bottom (south), a column at the right
// (east) and the left (west), and the centre. The first line, last line, first item and last item
// areas win over north, south, west and east. Each area holds at most one child, named by the
// constraint the child is added with.
#pragma once

#include <memory>
#include <string>

#include "tarsel/glint/components/ALayoutManager.h"
#include "tarsel/glint/components/AContainer.h"

namespace tarsel::glint::components {

class BorderLayout : public ALayoutManager {
public:
    enum Constraint : int {
        NORTH = 1,
        SOUTH = 2,
        EAST = 3,
        WEST = 4,
        CENTER = 5,
        FIRST_LINE = 6,
        LAST_LINE = 7,
        FIRST_ITEM = 8,
        LAST_ITEM = 9,
    };

    /// Gaps 0 and 0; the self pointer is not recorded.
    static std::shared_ptr<BorderLayout> create();
    /// The boxed form of a constraint, for the container's add.
    static tarsel::com::ArbitraryPtr constraint(Constraint c) { return tarsel::com::createObject(c); }

    BorderLayout(const Coordinate& hgap, const Coordinate& vgap);
    ~BorderLayout() override;
    /// An empty or foreign constraint means CENTER; an unknown value throws
    /// IllegalArgumentException "cannot add to layout: unknown constraint.".
    void addLayoutComponent(const ComponentRef& component, tarsel::com::ArbitraryPtr constraints) override;
    void layoutContainer(std::shared_ptr<AContainer> container) override;
    Dimension minimumLayoutSize(std::shared_ptr<AContainer> container) override;
    /// The largest float in both directions.
    Dimension maximumLayoutSize(std::shared_ptr<AContainer> container) override;
    Dimension preferredLayoutSize(std::shared_ptr<AContainer> container) override;
    void removeLayoutComponent(std::shared_ptr<AComponent> component) override;
    void invalidateLayout(std::shared_ptr<AContainer> container) override;
    Coordinate getLayoutAlignmentY(std::shared_ptr<AContainer> container) override;
    Coordinate getLayoutAlignmentX(std::shared_ptr<AContainer> container) override;
    std::string toString() const override;
    /// The child of the named area; throws IllegalArgumentException "cannot get component:
    /// unknown constraint." for a missing, foreign or unknown constraint.
    virtual std::shared_ptr<AComponent> getLayoutComponent(tarsel::com::ArbitraryPtr constraints);

private:
    ComponentRef* area(int constraint);
    /// The visible child that lays out in the place of `key` (NORTH, SOUTH, EAST, WEST, CENTER).
    std::shared_ptr<AComponent> getChild(Constraint key);
    Dimension layoutSize(const std::shared_ptr<AContainer>& container, bool preferred);

    Coordinate hgap;
    Coordinate vgap;
    ComponentRef north;
    ComponentRef west;
    ComponentRef east;
    ComponentRef south;
    ComponentRef center;
    ComponentRef firstLine;
    ComponentRef lastLine;
    ComponentRef firstItem;
    ComponentRef lastItem;
};

}  // namespace tarsel::glint::components
