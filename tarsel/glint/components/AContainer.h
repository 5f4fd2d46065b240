// The inner node of the component tree: a component with an ordered list of children and an
// optional layout manager. Windows, the root pane, panels, scroll panes, lists and every circuit
// component derive from it.
//
// Stacking order: the child at index 0 is on top. Hit searches go from the first child to the last,
// painting from the last to the first.
//
// Locks: the container uses its component lock (recursive, timed, 30 s). Adding, removing,
// validation, size queries that recompute, alignments, hit search and painting take it; a
// container's lock is taken before the locks of its descendants.
//
// Beside the list of children the container keeps, under the same lock, what its paint walk reads
// of each owned child (bounds, visibility, whether it draws anything) in one contiguous array: the
// walk culls against the clip there and touches only the children it draws. A child reports its
// changes of those (setBounds, setVisible, setBorder, children of its own added or removed); a
// child list changed behind the container's back is found out and read again by the next walk (a
// handle replaced in place, by the walk over the children itself). Visibility is what setVisible
// set, except for a window, whose visibility is its native window's and is asked at each walk.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "tarsel/com/ArbitraryType.h"
#include "tarsel/com/events/EventSender.h"
#include "tarsel/glint/components/AComponent.h"
#include "tarsel/glint/components/ComponentRef.h"
#include "tarsel/glint/components/events/ContainerEvent.h"

namespace tarsel::glint::components {

class ALayoutManager;

class AContainer : public AComponent, public tarsel::com::events::EventSender<events::ContainerEvent> {
public:
    using ContainerSender = tarsel::com::events::EventSender<events::ContainerEvent>;
    using Children = std::vector<ComponentRef>;

    ~AContainer() override;

    // ---- operations of the component that a container does differently ----------------------
    /// Paints itself, its border and its children (nothing outside a window, or at zero size).
    void draw(std::shared_ptr<IDrawContext> context) override;
    bool rectangleIsObscured(const Rectangle& r) override;
    /// The component's text, the alignments and the explicitly set sizes.
    std::string paramString() const override;
    /// Also installs it on every child.
    void installLookAndFeel(std::shared_ptr<ui::ALookAndFeel> lookAndFeel) override;
    /// Stops at a validate root.
    void invalidateParent() override;
    /// Finds the component under the event's point, sends entered and exited events as the
    /// pointer moves from one component to another, and delivers the event there; a drag and its
    /// release stay with the component where the press was.
    void processMouseEvent(events::MouseEvent& event) override;
    int countHierarchyMembers() override;
    bool fireHierarchyEvent(int id, std::shared_ptr<AComponent> changed, std::shared_ptr<AContainer> changedParent,
                            std::int64_t changeFlags) override;
    /// Its own text, then one line per child.
    void print(std::ostream& out) override;
    Coordinate getAlignmentX() override;
    Coordinate getAlignmentY() override;
    using AComponent::getComponentAt;
    /// The first child under the point (visible or not, not searched further), the container
    /// itself when no child is there, nothing when the point is outside.
    std::shared_ptr<AComponent> getComponentAt(const Point2D& p) override;
    Dimension getMaximumSize() override;
    Dimension getMinimumSize() override;
    Dimension getPreferredSize() override;
    /// Also lets the layout manager forget what it cached.
    void invalidate() override;
    /// Paints the visible children that meet the clip, the last one first, each translated to
    /// its origin and clipped to its bounds.
    void paintChildren(std::shared_ptr<IDrawContext> context) override;
    void doLayout() override;
    void validate() override;
    /// Fills the bounds with the context's fill paint, then draws.
    void update(std::shared_ptr<IDrawContext> context) override;

    // ---- the container's own operations ------------------------------------------------------
    virtual void invalidateTree();
    /// Inserts a child before `index` (-1 appends), first taking it from its previous parent.
    /// `constraints` go to the layout manager unchanged. Returns the child, or nothing for an
    /// expired handle. Throws IllegalArgumentException "illegal component position" for an index
    /// below -1 or above the count, and "adding container's parent to itself" for a container
    /// added into itself or its own subtree.
    virtual std::shared_ptr<AComponent> addImpl(ComponentRef component, int index,
                                                tarsel::com::ArbitraryPtr constraints);
    virtual bool isChild(const std::shared_ptr<AComponent>& component) const;
    /// The child at the index (empty for an expired one); std::out_of_range past the end.
    virtual std::shared_ptr<AComponent> getComponent(std::size_t index) const;
    virtual std::size_t getComponentCount() const;
    virtual const Children& getComponents() const;
    virtual Children& getComponents();
    virtual std::shared_ptr<ALayoutManager> getLayout() const;
    virtual bool isAncestorOf(const std::shared_ptr<AComponent>& component) const;
    /// Whether invalidation stops here (a root pane or a scroll pane).
    virtual bool isValidateRoot() const;
    /// The children's painting, beside the component's own paintComponent (not an override of it).
    // NOLINTNEXTLINE(bugprone-virtual-near-miss)
    virtual void paintComponents(std::shared_ptr<IDrawContext> context);
    /// Throws IllegalArgumentException "out of bounds" for an index at or past the count.
    virtual void remove(std::size_t index);
    /// Removes the component when it is a child here; otherwise nothing.
    virtual void remove(const std::shared_ptr<AComponent>& component);
    virtual void removeAll();
    virtual void setLayout(std::shared_ptr<ALayoutManager> manager);
    /// The deepest visible component at the point (in this container's coordinates); with
    /// `includeSelf` a container under the point none of whose children is, is the answer itself.
    virtual std::shared_ptr<AComponent> findComponentAt(const Point2D& p, bool includeSelf);
    virtual void validateTree();

    /// Appends a child that the container owns.
    std::shared_ptr<AComponent> add(const std::shared_ptr<AComponent>& component) {
        return addImpl(ComponentRef(component), -1, nullptr);
    }
    /// The container's own shared pointer (empty when not made by a creation function).
    std::shared_ptr<AContainer> getPtr() const { return getContainerPtr(); }
    /// Number of components below this one.
    int getDescendantsCount() const { return descendantsCount; }

    /// The child's bounds, visibility or what it draws changed: what the walk keeps of it follows.
    /// Nothing when it is no child held here.
    void noteChildChanged(const AComponent& child);
    /// The smallest rectangle that holds `r` and every visible child meeting it (sharing an edge
    /// is meeting, as for the walk), read from what the walk keeps of the children.
    Rectangle withChildrenMeeting(const Rectangle& r);

protected:
    AContainer() = default;
    /// Whether the child would draw nothing at all if this container's walk drew it: the walk then
    /// leaves it out without preparing a context for it. None does here.
    virtual bool drawsNothing(const AComponent& child) const;
    /// Whether some child, visible or not, would draw something by drawsNothing (a weakly held
    /// child that is gone draws nothing).
    bool anyChildDraws();
    /// Reads again what the walk keeps of every child: for a container whose drawsNothing answer
    /// changes for a reason of its own.
    void refreshWalkRecords();

private:
    /// What the walk reads of one child, kept in the order of the children.
    struct WalkRecord {
        Rectangle bounds;
        const AComponent* child = nullptr;  // owned by the list's handle; nothing for a weak one
        bool visible = false;
        bool drawsNothing = false;
        bool askVisible = false;  // a window, whose visibility is its native window's: asked each time
    };
    WalkRecord recordOf(const ComponentRef& ref) const;
    /// A weakly held child may draw: it is read afresh.
    static bool mayDraw(const WalkRecord& record) { return !record.child || !record.drawsNothing; }
    // Every change of the records goes through these, which keep the count below.
    void insertRecord(std::size_t at, const WalkRecord& record);
    void putRecord(std::size_t at, const WalkRecord& record);
    void eraseRecord(std::size_t at);
    /// The record of the child at `index`, read again; the whole array when it is out of step.
    void refreshWalkRecord(std::size_t index);
    void passUp(int count);
    /// The event addressed to `target`, its point moved into the target's coordinates.
    events::MouseEvent retargetedTo(const events::MouseEvent& event, const std::shared_ptr<AComponent>& target) const;
    void updateMouseOverTarget(const events::MouseEvent& event, const std::shared_ptr<AComponent>& hit,
                               const std::shared_ptr<AComponent>& last);
    void processAtComponentLevel(events::MouseEvent& event) { AComponent::processMouseEvent(event); }

    int descendantsCount = 0;
    Children children;
    std::vector<WalkRecord> walkRecords;  // one per child, in the same order
    std::size_t recordsThatMayDraw = 0;   // of them, those that are not known to draw nothing
    // Sizes the layout manager computed, kept until the next invalidation (unset: not known).
    Dimension maximumCache = Dimension::unset();
    Dimension minimumCache = Dimension::unset();
    Dimension preferredCache = Dimension::unset();
    std::weak_ptr<AComponent> mouseOverTarget;
    std::shared_ptr<ALayoutManager> layoutManager;
};

}  // namespace tarsel::glint::components
