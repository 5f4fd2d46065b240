/*
 * Keeps an ordered child list together with everything derived from it: parent links, descendant
 * counts, cached layout sizes and one walk record per child. Adding and removing update these
 * under the container's lock, then tell the paint code and the listeners. Validation lays out a
 * container before its children, since the layout gives them the sizes they work from, and
 * invalidation drops the cached sizes again. Mouse events go down through the hit search to the
 * component found, while drags and releases follow the remembered target. Painting goes through
 * draw to paintChildren, which decides from the walk records which children to skip, so code that
 * alters the list or a child's bounds has to keep those records in step.
 */
#include "tarsel/glint/components/AContainer.h"

#include <algorithm>
#include <cmath>
#include <ostream>
#include <sstream>
#include <stdexcept>

#include "tarsel/com/Exception.h"
#include "tarsel/com/TimedLock.h"
#include "tarsel/glint/Graphics.h"
#include "tarsel/glint/IDrawContext.h"
#include "tarsel/glint/components/ALayoutManager.h"
#include "tarsel/glint/components/PaintWalk.h"
#include "tarsel/glint/components/RedrawManager.h"
#include "tarsel/glint/components/ToString.h"
#include "tarsel/glint/components/ui/AComponentUI.h"
#include "tarsel/glint/components/ui/UIManager.h"

namespace tarsel::glint::components {

using events::ContainerEvent;
using events::HierarchyEvent;
using events::MouseEvent;
namespace LockFailure = tarsel::com::LockFailure;
using tarsel::com::exceptions::IllegalArgumentException;
using tarsel::com::lockTimeouts::thirtySeconds;

// Declares a guard called `name` that holds the container's lock to the end of the enclosing
// block. Several methods open an inner block just for it, so that what follows the block runs
// after this guard has let go.
#define CONTAINER_LOCK(name) TARSEL_TIMED_LOCK(name, getLock(), thirtySeconds, LockFailure::InHouse)

// Named, not anonymous: the folder is compiled as one unit.
namespace containerPaint {

// How much of the next child the walk asks the cache for: the component's own fields.
constexpr std::size_t prefetchedBytes = sizeof(AComponent);

// The container whose draw has found it in a window, while that draw lasts (per thread: each
// thread that paints walks a tree of its own). Its child walk then need not look the window's
// redraw manager up once more, a walk up the tree with a cast at every step.
thread_local const AContainer* drawnInWindow = nullptr;

// Draws nest, so the constructor remembers the container noted before and the destructor puts it
// back, also when painting throws. paintChildren compares the note with `this`; without the
// restoring, a container that paints something else in paintComponent would no longer find itself
// there afterwards.
class InWindowScope {
public:
    explicit InWindowScope(const AContainer& container) : outer(drawnInWindow) { drawnInWindow = &container; }
    ~InWindowScope() { drawnInWindow = outer; }
    InWindowScope(const InWindowScope&) = delete;
    InWindowScope& operator=(const InWindowScope&) = delete;

private:
    const AContainer* outer;
};

}  // namespace containerPaint

AContainer::~AContainer() = default;

// ---- children ---------------------------------------------------------------------------------

std::shared_ptr<AComponent> AContainer::addImpl(ComponentRef component, int index,
                                                tarsel::com::ArbitraryPtr constraints) {
    // The strong reference keeps the child alive through the whole move, including the moment when
    // its previous parent drops its handle.
    std::shared_ptr<AComponent> child = component.lock();
    if (!child) return nullptr;
    std::shared_ptr<AContainer> me = getPtr();
    {
        CONTAINER_LOCK(guard);
        // An index equal to the count is valid and appends. This check and the one for cycles come
        // before the first change, so a throw leaves both the old and the new parent as they were.
        if (index > static_cast<int>(children.size()) || index < -1) {
            TARSEL_THROW(IllegalArgumentException, "illegal component position");
        }
        // A component that is no container cannot be an ancestor, so just containers need the
        // climb. It starts at this container itself, which also catches a container added to
        // itself.
        if (child->isContainer()) {
            for (std::shared_ptr<AComponent> up = getPtr(); up; up = up->getParentComponent()) {
                if (up == child) TARSEL_THROW(IllegalArgumentException, "adding container's parent to itself");
            }
        }
        if (std::shared_ptr<AContainer> previous = child->getParent()) {
            // The previous parent may be this very container, in which case the list gets shorter
            // here. With three children, moving one to index 3 passes the check above, then finds
            // two left: 3 > 2, so the index becomes -1 and the child is appended.
            previous->remove(child);
            if (index > static_cast<int>(children.size())) {
                // Moved within this container: an index meant for the old count may point past
                // the end now; the child goes to the end rather than getting lost.
                index = -1;
            }
        }
        const std::size_t at = index == -1 ? children.size() : static_cast<std::size_t>(index);
        children.insert(children.begin() + static_cast<std::ptrdiff_t>(at), component);
        child->setParent(me);
        // Made after the parent is set: a change on another thread waits for this lock and then
        // finds the record, or came before and is read here.
        insertRecord(at, recordOf(component));
        // The slot is a hint for noteChildChanged. It is not corrected when siblings shift, so it
        // may be off by some places later.
        child->walkSlot.store(at, std::memory_order_relaxed);
        // Without a root pane above there is no look and feel to hand on yet. The child gets one
        // when a container above it is added below a root pane, because installLookAndFeel goes
        // down through the children.
        if (std::shared_ptr<RootPane> rootPane = getRootPane()) {
            if (auto lookAndFeel = ui::UIManager::getInstance().getLookAndFeel(rootPane)) {
                child->installLookAndFeel(lookAndFeel);
            }
        }
        // Counts the child and all below it. A panel with two plain children answers 3, so this
        // container and each of its ancestors grow by 3.
        const int count = child->countHierarchyMembers();
        if (count != 0) {
            descendantsCount += count;
            passUp(count);
        }
        invalidateIfValid();
        if (layoutManager) layoutManager->addLayoutComponent(component, constraints);
    }
    tellParentWalk();  // a container that drew nothing may draw its children now
    paintWalk::noteChange(*this, child->getBounds());
    // Sent after the guard's block has ended, when the list, the records and the counts already
    // show the new child.
    ContainerSender::notifyListeners(this, ContainerEvent{me, ContainerEvent::ChildAdded, child});
    child->createHierarchyEvents(HierarchyEvent::HIERARCHY_CHANGED, child, me, HierarchyEvent::PARENT_CHANGED);
    return child;
}

// Changes the ancestors alone; the caller adjusts its own descendantsCount. A negative count takes
// members away.
void AContainer::passUp(int count) {
    for (std::shared_ptr<AContainer> up = getParent(); up; up = up->getParent()) up->descendantsCount += count;
}

bool AContainer::isChild(const std::shared_ptr<AComponent>& component) const {
    return std::any_of(children.begin(), children.end(), [&](const ComponentRef& c) { return c.lock() == component; });
}

std::shared_ptr<AComponent> AContainer::getComponent(std::size_t index) const { return children.at(index).lock(); }

std::size_t AContainer::getComponentCount() const { return children.size(); }

const AContainer::Children& AContainer::getComponents() const { return children; }

// Changes made through this reference bypass parent links, descendant counts, layout manager and
// events. The walk records catch up later: a different length leads to a full rebuild, a handle
// replaced in place to a new reading of that one record.
AContainer::Children& AContainer::getComponents() { return children; }

std::shared_ptr<ALayoutManager> AContainer::getLayout() const { return layoutManager; }

// Children already in the list are not announced to the new manager through addLayoutComponent; it
// hears of those added from now on. Invalidating makes the next validate lay out with it.
void AContainer::setLayout(std::shared_ptr<ALayoutManager> manager) {
    layoutManager = std::move(manager);
    invalidateIfValid();
}

// Starts at the component's parent, so a container is no ancestor of itself.
bool AContainer::isAncestorOf(const std::shared_ptr<AComponent>& component) const {
    if (!component) return false;
    for (std::shared_ptr<AComponent> up = component->getParentComponent(); up; up = up->getParentComponent()) {
        if (up.get() == this) return true;
    }
    return false;
}

bool AContainer::isValidateRoot() const { return false; }

// NOLINTNEXTLINE(bugprone-virtual-near-miss): the children's painting, not paintComponent
void AContainer::paintComponents(std::shared_ptr<IDrawContext>) {}

// The guard lasts to the end of the method, so listeners are called with the lock held. The lock
// is recursive, which lets a listener call back into this container on the same thread.
void AContainer::remove(std::size_t index) {
    std::shared_ptr<AContainer> me = getPtr();
    CONTAINER_LOCK(guard);
    if (index >= children.size()) TARSEL_THROW(IllegalArgumentException, "out of bounds");
    // Empty when the handle has expired. The slot is erased all the same, and the removed event
    // then carries no child; the counts stay as they are.
    std::shared_ptr<AComponent> child = children[index].lock();
    if (layoutManager) layoutManager->removeLayoutComponent(child);
    const int count = child ? child->countHierarchyMembers() : 0;
    if (count != 0) {
        descendantsCount -= count;
        passUp(-count);
    }
    if (child) {
        paintWalk::noteChange(*this, child->getBounds());
        child->clearParent();
    }
    children.erase(children.begin() + static_cast<std::ptrdiff_t>(index));
    // The child list is already one shorter here, so records that were in step number exactly one
    // more. With four of each before, there are now three children and four records, and erasing
    // one is enough. Any other difference means the list was changed elsewhere, and all records
    // are read again.
    if (walkRecords.size() == children.size() + 1)
        eraseRecord(index);
    else
        refreshWalkRecords();
    tellParentWalk();
    invalidateIfValid();
    ContainerSender::notifyListeners(this, ContainerEvent{me, ContainerEvent::ChildRemoved, child});
    if (child) {
        child->createHierarchyEvents(HierarchyEvent::HIERARCHY_CHANGED, child, me, HierarchyEvent::PARENT_CHANGED);
    }
}

void AContainer::remove(const std::shared_ptr<AComponent>& component) {
    // A component whose parent is another container, or that has none, is turned away before the
    // list is searched.
    if (!component || component->getParentComponent().get() != this) return;
    for (std::size_t i = 0; i < children.size(); ++i) {
        if (children[i].lock() == component) {
            remove(i);
            return;
        }
    }
}

void AContainer::removeAll() {
    if (children.empty()) return;
    std::shared_ptr<AContainer> me = getPtr();
    CONTAINER_LOCK(guard);
    // The whole area is noted once, in place of the bounds of each child.
    paintWalk::noteChange(*this, Rectangle(0, 0, getWidth(), getHeight()));
    // The total leaves the ancestors' counts in one step, so the loop below does not touch the
    // counts.
    if (descendantsCount != 0) {
        passUp(-descendantsCount);
        descendantsCount = 0;
    }
    // Children go from the back, so no remaining one shifts. Each is off the list before the
    // layout manager and the listeners hear of it, and the condition is read anew after every
    // pass.
    while (!children.empty()) {
        std::shared_ptr<AComponent> child = children.back().lock();
        children.pop_back();
        while (walkRecords.size() > children.size()) eraseRecord(walkRecords.size() - 1);
        if (layoutManager) layoutManager->removeLayoutComponent(child);
        // An expired handle has lost its slot by now; there is no parent to clear and no event to
        // send.
        if (!child) continue;
        child->clearParent();
        ContainerSender::notifyListeners(this, ContainerEvent{me, ContainerEvent::ChildRemoved, child});
        child->createHierarchyEvents(HierarchyEvent::HIERARCHY_CHANGED, child, me, HierarchyEvent::PARENT_CHANGED);
    }
    tellParentWalk();
    invalidateIfValid();
}

// An empty container answers 1, for itself.
int AContainer::countHierarchyMembers() { return descendantsCount + 1; }

bool AContainer::fireHierarchyEvent(int id, std::shared_ptr<AComponent> changed,
                                    std::shared_ptr<AContainer> changedParent, std::int64_t changeFlags) {
    // A listener may add or remove children while the event is handed down; the copy keeps the
    // iteration valid.
    const Children copy = children;
    for (const ComponentRef& ref : copy) {
        if (std::shared_ptr<AComponent> child = ref.lock()) {
            child->createHierarchyEvents(id, changed, changedParent, changeFlags);
        }
    }
    // The container's own listeners come after those of its children. The arguments may be moved
    // here because the loop, which passes them once per child, is done.
    return AComponent::fireHierarchyEvent(id, std::move(changed), std::move(changedParent), changeFlags);
}

void AContainer::installLookAndFeel(std::shared_ptr<ui::ALookAndFeel> lookAndFeel) {
    // The container takes the new look and feel before its children do.
    AComponent::installLookAndFeel(lookAndFeel);
    const Children copy = children;  // listeners may change the list meanwhile
    for (const ComponentRef& ref : copy) {
        if (std::shared_ptr<AComponent> child = ref.lock()) child->installLookAndFeel(lookAndFeel);
    }
}

// ---- validation and sizes -----------------------------------------------------------------------

void AContainer::validate() {
    CONTAINER_LOCK(guard);
    if (!isValid()) validateTree();
}

// Callers hold the lock through validate() or through the container above, as this method takes
// none itself.
void AContainer::validateTree() {
    if (!isValid()) {
        // Layout comes first: it may give the children new bounds, and they have to validate
        // against those.
        doLayout();
        const Children copy = children;
        for (const ComponentRef& ref : copy) {
            std::shared_ptr<AComponent> child = ref.lock();
            if (!child) continue;
            auto container = std::dynamic_pointer_cast<AContainer>(child);
            // A valid container goes through validate(), which finds nothing to do for it. An
            // invalid one is entered directly, as its state has just been checked.
            if (!container || container->isValid()) {
                child->validate();
            } else {
                container->validateTree();
            }
        }
    }
    AComponent::validate();
}

void AContainer::doLayout() {
    // Without a manager the children keep the bounds they were given.
    if (layoutManager) layoutManager->layoutContainer(getPtr());
}

void AContainer::invalidate() {
    // The manager is told before this method takes the lock, and the cached sizes are cleared
    // after it, so a size worked out again starts from a manager that has dropped its own results.
    if (layoutManager) layoutManager->invalidateLayout(getPtr());
    {
        CONTAINER_LOCK(guard);
        // Unset stands for "not known" and makes the next size query ask the layout manager again.
        maximumCache = minimumCache = preferredCache = Dimension::unset();
    }
    AComponent::invalidate();
}

void AContainer::invalidateParent() {
    if (isValidateRoot()) return;
    AComponent::invalidateParent();
}

// Goes down before it invalidates the container itself. An invalid container is still entered,
// since valid components may lie below it; a valid one is invalidated as a whole and not searched
// further.
void AContainer::invalidateTree() {
    CONTAINER_LOCK(guard);
    const Children copy = children;
    for (const ComponentRef& ref : copy) {
        std::shared_ptr<AComponent> child = ref.lock();
        if (!child) continue;
        auto container = std::dynamic_pointer_cast<AContainer>(child);
        if (container && !container->isValid()) {
            container->invalidateTree();
        } else {
            child->invalidateIfValid();
        }
    }
    invalidateIfValid();
}

namespace {

enum class SizeKind { Maximum, Minimum, Preferred };

}  // namespace

// NOLINTBEGIN(bugprone-macro-parentheses): the arguments name members
#define CONTAINER_SIZE_QUERY(Kind, isSet, delegateAsk, cache, layoutAsk, componentAsk)               \
    do {                                                                                             \
        if (isSet()) return componentAsk();                                                          \
        if (std::shared_ptr<ui::AComponentUI> delegate = getUI()) {                                  \
            const Dimension answer = delegate->delegateAsk(AComponent::getPtr());                    \
            if (answer != Dimension::unset()) return answer;                                         \
        }                                                                                            \
        if (cache != Dimension::unset() && isValid()) return cache;                                  \
        CONTAINER_LOCK(guard);                                                                       \
        cache = layoutManager ? layoutManager->layoutAsk(getPtr()) : AComponent::getPreferredSize(); \
        return cache;                                                                                \
    } while (false)
// NOLINTEND(bugprone-macro-parentheses)

Dimension AContainer::getMaximumSize() {
    // The macro holds the whole method body and returns on every path. A size set explicitly wins,
    // then an answer of the UI delegate other than unset, then the cache, and last the layout
    // manager under the lock. The cache counts just while the container is valid: an invalid one
    // that is asked twice computes twice, though it stores the result each time.
    CONTAINER_SIZE_QUERY(Maximum, isMaximumSizeSet, getMaximumSize, maximumCache, maximumLayoutSize,
                         AComponent::getMaximumSize);
}

Dimension AContainer::getMinimumSize() {
    CONTAINER_SIZE_QUERY(Minimum, isMinimumSizeSet, getMinimumSize, minimumCache, minimumLayoutSize,
                         AComponent::getMinimumSize);
}

Dimension AContainer::getPreferredSize() {
    CONTAINER_SIZE_QUERY(Preferred, isPreferredSizeSet, getPreferredSize, preferredCache, preferredLayoutSize,
                         AComponent::getPreferredSize);
}

#undef CONTAINER_SIZE_QUERY

Coordinate AContainer::getAlignmentX() {
    // The unset value is infinite and doubles as the sign for "no answer". With no manager, or one
    // that answers with infinity, the component's own alignment is used, asked after the lock is
    // released.
    Coordinate answer = UNSET_VALUE;
    {
        CONTAINER_LOCK(guard);
        if (layoutManager) answer = layoutManager->getLayoutAlignmentX(getPtr());
    }
    return std::isinf(static_cast<double>(answer)) ? AComponent::getAlignmentX() : answer;
}

Coordinate AContainer::getAlignmentY() {
    Coordinate answer = UNSET_VALUE;
    {
        CONTAINER_LOCK(guard);
        if (layoutManager) answer = layoutManager->getLayoutAlignmentY(getPtr());
    }
    return std::isinf(static_cast<double>(answer)) ? AComponent::getAlignmentY() : answer;
}

// ---- hit search and mouse dispatch ---------------------------------------------------------------

std::shared_ptr<AComponent> AContainer::findComponentAt(const Point2D& p, bool includeSelf) {
    {
        CONTAINER_LOCK(guard);
        // Index 0 is the topmost child, so the first hit is the one the user sees.
        for (const ComponentRef& ref : children) {
            std::shared_ptr<AComponent> child = ref.lock();
            if (!child) continue;
            // The point moves into the child's coordinates: (30, 20) for a child at (10, 5)
            // becomes (20, 15).
            const Point2D local(p.x() - child->getX(), p.y() - child->getY());
            if (!child->isVisible() || !child->contains(local)) continue;
            auto container = std::dynamic_pointer_cast<AContainer>(child);
            if (!container) return child;
            // With `includeSelf` false a container may contain the point and still find nothing;
            // the search then goes on with the siblings beneath it.
            if (std::shared_ptr<AComponent> found = container->findComponentAt(local, includeSelf)) return found;
        }
    }
    // Reached when no child took the point. This runs after the guard's block, as it no longer
    // reads the list.
    if (includeSelf && contains(p)) return AComponent::getPtr();
    return nullptr;
}

std::shared_ptr<AComponent> AContainer::getComponentAt(const Point2D& p) {
    if (!contains(p)) return nullptr;
    CONTAINER_LOCK(guard);
    for (const ComponentRef& ref : children) {
        std::shared_ptr<AComponent> child = ref.lock();
        if (child && child->contains(Point2D(p.x() - child->getX(), p.y() - child->getY()))) return child;
    }
    return AComponent::getPtr();
}

MouseEvent AContainer::retargetedTo(const MouseEvent& event, const std::shared_ptr<AComponent>& target) const {
    // The event's point is in this container's coordinates; the ancestors of the target up to
    // this container move it (a window's own position on the screen does not).
    double x = event.getLocation().x(), y = event.getLocation().y();
    // For a target at (5, 5) in a panel at (20, 10) of this container, the point (40, 30) becomes
    // (15, 15). When the target is this container the loop does not run and the point stays.
    for (std::shared_ptr<AComponent> c = target; c && c.get() != this; c = c->getParentComponent()) {
        x -= c->getX();
        y -= c->getY();
    }
    return event.retargeted(target, Point2D(x, y));
}

void AContainer::updateMouseOverTarget(const MouseEvent& event, const std::shared_ptr<AComponent>& hit,
                                       const std::shared_ptr<AComponent>& last) {
    // Also covers the case where both are empty. Otherwise the old component hears of the exit
    // before the new one hears of the entry, each with the point in its own coordinates.
    if (hit == last) return;
    if (last) {
        const MouseEvent moved = retargetedTo(event, last);
        MouseEvent exited(last, moved.getLocation(), moved.getButtons(), MouseEvent::GLINT_MOUSE_EXITED);
        last->mouseEvents().notifyListeners(last.get(), exited);
    }
    if (hit) {
        const MouseEvent moved = retargetedTo(event, hit);
        MouseEvent entered(hit, moved.getLocation(), moved.getButtons(), MouseEvent::GLINT_MOUSE_ENTERED);
        hit->mouseEvents().notifyListeners(hit.get(), entered);
    }
    // Held weakly, so remembering the target does not keep a removed component alive. An expired
    // one reads as no target at the next event.
    mouseOverTarget = hit;
}

void AContainer::processMouseEvent(MouseEvent& event) {
    std::shared_ptr<AComponent> hit = findComponentAt(event.getLocation(), true);
    std::shared_ptr<AComponent> last = mouseOverTarget.lock();
    const std::shared_ptr<AComponent> me = AComponent::getPtr();
    // The remembered target is neither compared nor changed during a drag, so no entered or exited
    // events are sent while it lasts.
    if (event.getType() == MouseEvent::GLINT_MOUSE_DRAGGED) {
        // A drag stays with the component where the press was, wherever the pointer is.
        if (!last) return;
        // Calling processMouseEvent on itself would come straight back here without end; the
        // component's own handling breaks the circle.
        if (last == me) {
            processAtComponentLevel(event);
        } else {
            MouseEvent copy = retargetedTo(event, last);
            last->processMouseEvent(copy);
        }
        return;
    }
    // The target is left as it is. After a press on A and a release over B, A gets the release,
    // and the next move over B sends exited to A and entered to B. A release with no remembered
    // target takes the ordinary path below.
    if (event.getType() == MouseEvent::GLINT_MOUSE_RELEASED && last) {
        MouseEvent copy = retargetedTo(event, last);
        if (last == me) {
            processAtComponentLevel(copy);
        } else {
            last->processMouseEvent(copy);
        }
        return;
    }
    updateMouseOverTarget(event, hit, last);
    // This ends the descent. A container that was hit searches again from itself, finds no child
    // under the point, gets itself as the answer and handles the event at component level.
    if (!hit || hit == me) {
        processAtComponentLevel(event);
    } else {
        MouseEvent copy = retargetedTo(event, hit);
        hit->processMouseEvent(copy);
    }
}

// ---- what the walk keeps of the children ---------------------------------------------------------

AContainer::WalkRecord AContainer::recordOf(const ComponentRef& ref) const {
    WalkRecord record;
    const AComponent* child = ref.owned();
    if (!child) return record;  // a weakly held child is read afresh at each walk
    record.child = child;
    record.bounds = child->getBounds();
    record.visible = child->isVisible();
    // The answer is stored, not asked again at each walk. A subclass whose answer changes without
    // a change in the child has to call refreshWalkRecords.
    record.drawsNothing = drawsNothing(*child);
    record.askVisible = child->windowKind;
    return record;
}

void AContainer::refreshWalkRecords() {
    CONTAINER_LOCK(guard);
    walkRecords.clear();
    walkRecords.reserve(children.size());
    // insertRecord counts up from here, so the count has to be cleared together with the records.
    recordsThatMayDraw = 0;
    for (std::size_t i = 0; i < children.size(); ++i) {
        insertRecord(i, recordOf(children[i]));
        if (const AComponent* owned = children[i].owned()) owned->walkSlot.store(i, std::memory_order_relaxed);
    }
}

void AContainer::refreshWalkRecord(std::size_t index) {
    // One record can be replaced only when both arrays have the same length; otherwise `index`
    // might name the record of another child.
    if (walkRecords.size() != children.size()) {
        refreshWalkRecords();
        return;
    }
    putRecord(index, recordOf(children[index]));
}

void AContainer::noteChildChanged(const AComponent& child) {
    CONTAINER_LOCK(guard);
    if (walkRecords.size() != children.size()) {
        refreshWalkRecords();
        return;
    }
    // Where it was found last, else outwards from there: children added or removed before it
    // move it by a few places.
    const std::size_t n = children.size();
    // The slot may be stale or past the end, hence the limit to n. A wrong hint costs a longer
    // search and no wrong result, because the handle found is compared with the child itself.
    const std::size_t hint = std::min(child.walkSlot.load(std::memory_order_relaxed), n);
    const auto found = [&](std::size_t i) {
        child.walkSlot.store(i, std::memory_order_relaxed);
        putRecord(i, recordOf(children[i]));
    };
    // With five children and a hint of 3 the order is 3, 4, 2, 1, 0. The loop ends when both
    // directions have run out, and for a component not owned here nothing changes.
    for (std::size_t d = 0; hint + d < n || d <= hint; ++d) {
        if (hint + d < n && children[hint + d].owned() == &child) return found(hint + d);
        if (d > 0 && d <= hint && children[hint - d].owned() == &child) return found(hint - d);
    }
}

bool AContainer::anyChildDraws() {
    CONTAINER_LOCK(guard);
    if (walkRecords.size() != children.size()) refreshWalkRecords();
    if (recordsThatMayDraw == 0) return false;  // a skin's bare Dummies, without a look at each
    // A count above zero is not yet a yes: weakly held children are counted as possibly drawing,
    // and one of them may be gone.
    for (std::size_t i = 0; i < children.size(); ++i) {
        const WalkRecord& record = walkRecords[i];
        if (record.child) {
            if (!record.drawsNothing) return true;
        } else if (const std::shared_ptr<AComponent> held = children[i].lock()) {
            if (!drawsNothing(*held)) return true;
        }
    }
    return false;
}

Rectangle AContainer::withChildrenMeeting(const Rectangle& r) {
    double left = r.x, top = r.y, right = r.x + r.width, bottom = r.y + r.height;
    CONTAINER_LOCK(guard);
    if (walkRecords.size() != children.size()) refreshWalkRecords();
    for (std::size_t i = 0; i < children.size(); ++i) {
        const AComponent* const owned = children[i].owned();
        // A handle replaced in place leaves the lengths equal, so the check before the loop cannot
        // notice it; this comparison does.
        if (owned != walkRecords[i].child) refreshWalkRecord(i);
        Rectangle b;
        if (owned) {
            const WalkRecord& record = walkRecords[i];
            if (!record.visible || (record.askVisible && !owned->isVisible())) continue;
            b = record.bounds;
        } else {
            const std::shared_ptr<AComponent> held = children[i].lock();
            if (!held || !held->isVisible()) continue;
            b = held->getBounds();
        }
        // Compared with the original `r`, not with the grown result, so the rectangle does not
        // spread from child to child. For r = (0, 0, 10, 10) a child at (10, 0) sized 5 by 5
        // touches it and gives (0, 0, 15, 10); a further one starting at x = 15 is left out.
        if (b.x > r.x + r.width || r.x > b.x + b.width || b.y > r.y + r.height || r.y > b.y + b.height) continue;
        left = std::min(left, b.x);
        top = std::min(top, b.y);
        right = std::max(right, b.x + b.width);
        bottom = std::max(bottom, b.y + b.height);
    }
    return Rectangle(left, top, right - left, bottom - top);
}

void AContainer::insertRecord(std::size_t at, const WalkRecord& record) {
    walkRecords.insert(walkRecords.begin() + static_cast<std::ptrdiff_t>(at), record);
    if (mayDraw(record)) ++recordsThatMayDraw;
}

void AContainer::putRecord(std::size_t at, const WalkRecord& record) {
    // The old record leaves the count before the new one enters it. A child that turns from
    // drawing to drawing nothing takes a count of 3 down to 2.
    if (mayDraw(walkRecords[at])) --recordsThatMayDraw;
    walkRecords[at] = record;
    if (mayDraw(record)) ++recordsThatMayDraw;
}

void AContainer::eraseRecord(std::size_t at) {
    // The count is adjusted while the record can still be read.
    if (mayDraw(walkRecords[at])) --recordsThatMayDraw;
    walkRecords.erase(walkRecords.begin() + static_cast<std::ptrdiff_t>(at));
}

// ---- painting -------------------------------------------------------------------------------------

void AContainer::draw(std::shared_ptr<IDrawContext> context) {
    // Tells whether a parent's paintChildren is drawing this container inside a window. If so, the
    // context needs no scope here and the window lookup below is skipped.
    const bool inWalk = paintWalk::takeChildMark(*this);
    if (getWidth() <= 0 || getHeight() <= 0) return;
    std::shared_ptr<IDrawContext> prepared = getComponentGraphics(std::move(context));
    if (!prepared) return;
    // The walk that draws the container restores the context right after: no scope of its own.
    std::shared_ptr<IDrawContext> scope = inWalk ? std::move(prepared) : std::make_shared<ScratchGraphics>(prepared);
    // In no window: nothing to paint. Drawn by its container's walk, it is in the walk's window.
    if (!inWalk && !RedrawManager::currentManager(AComponent::getPtr())) return;
    Rectangle clip = scope->clipExtents();
    // An unset clip means no limit, so the whole container is taken. The size is then cut to the
    // container's own: a clip 300 by 20 on a container 100 by 50 becomes 100 by 20.
    if (clip == Rectangle::unset()) clip = Rectangle(0, 0, getWidth(), getHeight());
    clip.width = std::min<double>(clip.width, getWidth());
    clip.height = std::min<double>(clip.height, getHeight());
    if (!isObscured(clip)) {
        // Lasts through the three calls below, so that paintChildren can tell from it that a
        // window was found.
        const containerPaint::InWindowScope inWindow(*this);
        paintComponent(scope);
        paintBorder(scope);
        // Children come last and so lie over the container's content and border.
        paintChildren(scope);
    }
}

bool AContainer::rectangleIsObscured(const Rectangle&) { return false; }

bool AContainer::drawsNothing(const AComponent&) const { return false; }

void AContainer::paintChildren(std::shared_ptr<IDrawContext> context) {
    if (!context) return;
    auto scope = std::make_shared<ScratchGraphics>(context);
    CONTAINER_LOCK(guard);
    const Rectangle clip = scope->clipExtents();
    // A clip with an infinite or undefined side cannot be compared reliably: minus infinity plus
    // infinity, for one, is no number. Culling by the clip is then switched off.
    const bool bounded =
        std::isfinite(clip.x) && std::isfinite(clip.y) && std::isfinite(clip.width) && std::isfinite(clip.height);
    Rectangle only;
    // `only` is read further down just when this answers true.
    const bool limited = paintWalk::onlyOver(*this, only);
    // Known once for all children: they are in this container's window, or in none.
    const bool inWindow =
        containerPaint::drawnInWindow == this || RedrawManager::currentManager(AComponent::getPtr()) != nullptr;
    // Rectangles that share an edge meet: only one beyond the other's end is disjoint.
    const auto apart = [](const Rectangle& a, const Rectangle& b) {
        return a.x > b.x + b.width || b.x > a.x + a.width || a.y > b.y + b.height || b.y > a.y + a.height;
    };
    if (walkRecords.size() != children.size()) refreshWalkRecords();
    // By index, the records read again after each child's draw: a draw may change them.
    for (std::size_t k = children.size(); k-- > 0;) {
        // A child's draw may shorten the list. If five children become two while index 4 is drawn,
        // 3 and 2 are passed over and the walk goes on at 1.
        if (k >= children.size()) continue;
        if (walkRecords.size() != children.size()) refreshWalkRecords();
        // A child the container owns lives through the walk, which holds the container's lock:
        // only a weakly held one needs a reference of its own, and is read afresh.
        AComponent* const owned = children[k].owned();
        if (owned != walkRecords[k].child) refreshWalkRecord(k);  // the list changed behind our back
        std::shared_ptr<AComponent> held;
        AComponent* child = owned;
        Rectangle b;
        if (owned) {
            const WalkRecord& record = walkRecords[k];
            if (!record.visible || record.drawsNothing || (record.askVisible && !owned->isVisible())) continue;
            b = record.bounds;
        } else {
            // `held` keeps the weakly held child alive until its draw is over.
            held = children[k].lock();
            child = held.get();
            if (!child || !child->isVisible() || drawsNothing(*child)) continue;
            b = child->getBounds();
        }
        if ((bounded && apart(b, clip)) || (limited && apart(b, only))) continue;
        // The next child the walk will draw is on its way into the cache while this one draws: the
        // part of the object its draw reads first.
        if (k > 0) {
            const WalkRecord& next = walkRecords[k - 1];
            if (next.child && next.visible && !next.drawsNothing) {
                const auto* object = reinterpret_cast<const char*>(next.child);
                // Steps of 64 bytes through the object: 200 bytes would take four requests, at 0,
                // 64, 128 and 192. A prefetch is a hint to the processor and does not change the
                // result.
                for (std::size_t line = 0; line < containerPaint::prefetchedBytes; line += 64)
                    __builtin_prefetch(object + line);
            }
        }
        // Each child starts from the same state: translation, clip and stroke colour set for one
        // are undone before the next.
        scope->save();
        try {
            scope->translate(Point2D(b.x, b.y));
            // Follows the translation, so the rectangle is in the child's coordinates and starts
            // at (0, 0).
            clipRect(*scope, Rectangle(0, 0, b.width, b.height));
            const ColorRGBA foreground = child->getForegroundColor();
            scope->setStrokeColor(foreground);
            if (inWindow) {
                // The mark is what a child container's draw asks for first. Outside a window it is
                // not set, and such a child looks for a window itself.
                paintWalk::ChildDrawScope mark(*child, foreground);
                child->draw(scope);
            } else {
                child->draw(scope);
            }
        } catch (...) {
            // Keeps save and restore paired when a child throws; the exception then goes on to the
            // caller.
            scope->restore();
            throw;
        }
        scope->restore();
    }
}

void AContainer::update(std::shared_ptr<IDrawContext> context) {
    // Neither the fill nor the draw takes place without a context or while the container is not
    // showing.
    if (!context || !isShowing()) return;
    context->rect(getBounds());
    context->fill();
    draw(context);
}

// ---- text forms -----------------------------------------------------------------------------------

std::string AContainer::paramString() const {
    auto* self = const_cast<AContainer*>(this);  // the alignments may take the lock
    std::string text = AComponent::paramString() + ",alignmentX=" + components::toString(self->getAlignmentX()) +
                       ",alignmentY=" + components::toString(self->getAlignmentY());
    auto sizeEntry = [](const char* label, const Dimension& d) {
        std::ostringstream out;
        out << label << Rectangle(0, 0, d.width, d.height);
        return out.str();
    };
    // The qualified call reads the component's own answer and goes round the override here, so
    // writing the text does not ask the UI delegate or start a layout computation.
    if (isMaximumSizeSet()) text += sizeEntry(",maximumSize=", self->AComponent::getMaximumSize());
    if (isMinimumSizeSet()) text += sizeEntry(",minimumSize=", self->AComponent::getMinimumSize());
    if (isPreferredSizeSet()) text += sizeEntry(",preferredSize=", self->AComponent::getPreferredSize());
    return text;
}

void AContainer::print(std::ostream& out) {
    out << toString() << '\n' << std::flush;
    // Children are written with toString, not print, so the output stops one level down. Expired
    // handles get no line.
    for (const ComponentRef& ref : children) {
        if (std::shared_ptr<AComponent> child = ref.lock()) out << ' ' << child->toString() << '\n' << std::flush;
    }
}

}  // namespace tarsel::glint::components
