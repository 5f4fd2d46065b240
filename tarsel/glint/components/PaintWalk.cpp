#include "tarsel/glint/components/PaintWalk.h"

#include "tarsel/glint/components/AComponent.h"

namespace tarsel::glint::components::paintWalk {

namespace {
// Per thread: each thread that paints walks a tree of its own.
thread_local const AComponent* childInWalk = nullptr;
// The child whose foreground colour the walk asked for, and the colour.
thread_local const AComponent* colouredChild = nullptr;
thread_local ColorRGBA childForeground;
// The component whose paintComponent is the last paint before its walk restores the context.
thread_local const AComponent* lastPaint = nullptr;
// The container whose walk is limited to an area, and the area.
thread_local const AComponent* limitedContainer = nullptr;
thread_local Rectangle limitedArea;
// How many picture keepers live: while none does, a change walks no tree.
std::atomic<int> keepersAlive{0};
}  // namespace

ChildDrawScope::ChildDrawScope(const AComponent& child) { childInWalk = &child; }

ChildDrawScope::ChildDrawScope(const AComponent& child, const ColorRGBA& foreground) {
    childInWalk = &child;
    colouredChild = &child;
    childForeground = foreground;
}

ChildDrawScope::~ChildDrawScope() {
    childInWalk = nullptr;
    colouredChild = nullptr;
}

bool takeChildMark(const AComponent& component) {
    if (childInWalk != &component) return false;
    childInWalk = nullptr;
    return true;
}

bool takeWalkForeground(const AComponent& component, ColorRGBA& foreground) {
    if (colouredChild != &component) return false;
    colouredChild = nullptr;
    foreground = childForeground;
    return true;
}

LastPaintScope::LastPaintScope(const AComponent& component) { lastPaint = &component; }

LastPaintScope::~LastPaintScope() { lastPaint = nullptr; }

bool takeLastPaint(const AComponent& component) {
    if (lastPaint != &component) return false;
    lastPaint = nullptr;
    return true;
}

OnlyOverScope::OnlyOverScope(const AComponent& container, const Rectangle& area)
    : outerContainer(limitedContainer), outerArea(limitedArea) {
    limitedContainer = &container;
    limitedArea = area;
}

OnlyOverScope::~OnlyOverScope() {
    limitedContainer = outerContainer;
    limitedArea = outerArea;
}

bool onlyOver(const AComponent& container, Rectangle& area) {
    if (limitedContainer != &container) return false;
    area = limitedArea;
    return true;
}

PictureKeeper::PictureKeeper() { keepersAlive.fetch_add(1, std::memory_order_relaxed); }

PictureKeeper::~PictureKeeper() { keepersAlive.fetch_sub(1, std::memory_order_relaxed); }

void noteChange(const AComponent& component, const Rectangle& r) {
    if (keepersAlive.load(std::memory_order_relaxed) == 0) return;
    Rectangle at = r;
    const AComponent* current = &component;
    std::shared_ptr<AComponent> held;  // keeps each ancestor alive while it hears
    while (current) {
        if (auto* keeper = dynamic_cast<PictureKeeper*>(const_cast<AComponent*>(current))) keeper->pictureChanged(at);
        const Point2D location = current->getLocation();
        at.x += location.x();
        at.y += location.y();
        held = current->getParentComponent();
        current = held.get();
    }
}

}  // namespace tarsel::glint::components::paintWalk
