// Formatters lay out circuit components that arrive one after another: each keeps a cursor, moves a
// component given to it to the cursor and advances the cursor past it, so that new components line
// up instead of piling on one spot. Given a group size n, a formatter collects the next n
// components and then moves them together by the cursor, keeping their arrangement: a new node
// arrives so with its pins laid out around it.
//
// The vertical formatter puts single components side by side (the cursor advances along x, by
// each width), the horizontal one stacks them (along y, by each height).
//
// GUI thread only; no locks of their own (moving takes the component's lock).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "tarsel/glint/Geometry.h"

namespace tarsel::glint::components {
class AComponent;
}

namespace gwl::gui::components {

class IFormatter {
public:
    using Point2D = tarsel::glint::Point2D;
    using ComponentPtr = std::shared_ptr<tarsel::glint::components::AComponent>;

    /// The number of components to collect and place as one group; 0 places each at once.
    virtual void setGroupSize(std::uint64_t n) = 0;
    virtual std::uint64_t getGroupSize() const = 0;
    /// Places the component at the cursor, or collects it for the group.
    virtual void format(ComponentPtr component) = 0;
    /// The cursor back to (0, 0); the group is left alone.
    virtual void reset() = 0;
    virtual Point2D getCursor() const = 0;
    virtual void setCursor(const Point2D& p) = 0;
    /// Forgets a group that is still being collected (group size 0, nothing pending); the
    /// components collected so far stay where they are.
    virtual void discardGroup() = 0;

    // Other names of the same operations.
    void setNumItems(std::uint64_t n) { setGroupSize(n); }
    Point2D getStartPoint() const { return getCursor(); }
    void setStartPoint(const Point2D& p) { setCursor(p); }

protected:
    // Formatters are held by shared pointers made with their concrete type.
    ~IFormatter() = default;
};

/// What both formatters share; they differ only in the direction of advance.
class LineFormatter : public IFormatter {
public:
    void setGroupSize(std::uint64_t n) override;
    std::uint64_t getGroupSize() const override;
    void format(ComponentPtr component) override;
    void reset() override;
    Point2D getCursor() const override;
    void setCursor(const Point2D& p) override;
    void discardGroup() override;
    virtual ~LineFormatter();

    /// The extra distance after each placement (0 unless set).
    void setGap(double g) { gap = g; }
    double getGap() const { return gap; }

protected:
    /// The cursor after something of this size was placed at it.
    virtual Point2D advance(const Point2D& from, double width, double height) const = 0;

private:
    void placeSingle(const ComponentPtr& component);
    void placeGroup();

    Point2D cursor{0.0, 0.0};
    double gap = 0.0;
    std::int32_t groupSize = 0;
    std::vector<ComponentPtr> pending;
};

/// Side by side: the cursor advances to the right.
class VerticalFormatter final : public LineFormatter {
protected:
    Point2D advance(const Point2D& from, double width, double height) const override;
};

/// Stacked: the cursor advances downward.
class HorizontalFormatter final : public LineFormatter {
protected:
    Point2D advance(const Point2D& from, double width, double height) const override;
};

}  // namespace gwl::gui::components
