// What a container's paint walk tells the child it draws: the container has found its window's
// redraw manager, so the child, in the same window, need not look it up again (a walk up the
// tree and a lock for every component of a redraw).
//
// And what the walk's components tell a picture keeper above them: a component that keeps a
// picture of its drawing (copied where nothing changed) hears of every change inside it, made
// anywhere in its subtree, whether or not it is showing or in a window.
#pragma once

#include <atomic>

#include "tarsel/glint/ColorRGBA.h"
#include "tarsel/glint/Geometry.h"

namespace tarsel::glint::components {

class AComponent;

namespace paintWalk {

/// Marks the child as the one its container's walk draws, until the scope ends; with the
/// foreground colour the walk asked the child for, which the child's draw then need not ask again.
class ChildDrawScope {
public:
    explicit ChildDrawScope(const AComponent& child);
    ChildDrawScope(const AComponent& child, const ColorRGBA& foreground);
    ~ChildDrawScope();
    ChildDrawScope(const ChildDrawScope&) = delete;
    ChildDrawScope& operator=(const ChildDrawScope&) = delete;
};

/// Whether the component is the child that a container's walk draws now, in a window; the mark
/// is used up, so that whatever the component draws in turn looks for itself.
bool takeChildMark(const AComponent& component);

/// The foreground colour the walk that draws the component asked it for, once; false when the walk
/// named none for it (or it was taken already).
bool takeWalkForeground(const AComponent& component, ColorRGBA& foreground);

/// Marks the component's paintComponent as the last thing drawn on its context before the walk
/// that draws the component restores it, until the scope ends: what the delegate leaves set on
/// the context then goes with the walk's restore, and needs no save of its own.
class LastPaintScope {
public:
    explicit LastPaintScope(const AComponent& component);
    ~LastPaintScope();
    LastPaintScope(const LastPaintScope&) = delete;
    LastPaintScope& operator=(const LastPaintScope&) = delete;
};

/// Whether the component's paint is marked the last on its context; the mark is used up.
bool takeLastPaint(const AComponent& component);

/// While it lives, the paint walk of the container draws only the children that meet `area` (in
/// the container's coordinates) besides its clip: a drawing whose pixels are kept only there leaves
/// out what cannot reach them. One container per thread at a time: a scope inside another takes its
/// place until it ends.
class OnlyOverScope {
public:
    OnlyOverScope(const AComponent& container, const Rectangle& area);
    ~OnlyOverScope();
    OnlyOverScope(const OnlyOverScope&) = delete;
    OnlyOverScope& operator=(const OnlyOverScope&) = delete;

private:
    const AComponent* outerContainer;
    Rectangle outerArea;
};

/// The area the container's walk is limited to now; false when it is not limited.
bool onlyOver(const AComponent& container, Rectangle& area);

/// A component that keeps a picture of what it draws, told of every change inside it.
class PictureKeeper {
public:
    PictureKeeper(const PictureKeeper&) = delete;
    PictureKeeper& operator=(const PictureKeeper&) = delete;

    /// What the component shows under `r` (in its coordinates) changed. Any thread.
    virtual void pictureChanged(const Rectangle& r) = 0;

protected:
    PictureKeeper();
    virtual ~PictureKeeper();
};

/// Tells every picture keeper among the component and its ancestors that the component's area
/// `r` (in its coordinates) changed. Costs nothing while no keeper exists.
void noteChange(const AComponent& component, const Rectangle& r);

}  // namespace paintWalk
}  // namespace tarsel::glint::components
