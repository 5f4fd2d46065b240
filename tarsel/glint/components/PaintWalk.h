// What a container's paint walk tells the child it draws: the container has found its window's
// redraw manager, so the child, in the same window, need not look it up again (a walk up the
// tree and a lock for every component of a redraw).
#pragma once

namespace tarsel::glint::components {

class AComponent;

namespace paintWalk {

/// Marks the child as the one its container's walk draws, until the scope ends.
class ChildDrawScope {
public:
    explicit ChildDrawScope(const AComponent& child);
    ~ChildDrawScope();
    ChildDrawScope(const ChildDrawScope&) = delete;
    ChildDrawScope& operator=(const ChildDrawScope&) = delete;
};

/// Whether the component is the child that a container's walk draws now, in a window; the mark
/// is used up, so that whatever the component draws in turn looks for itself.
bool takeChildMark(const AComponent& component);

}  // namespace paintWalk
}  // namespace tarsel::glint::components
