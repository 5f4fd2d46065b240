// The redraw manager of a window: every redraw request of a component becomes a dirty rectangle
// of the component, joined with those it meets, and asks the window for a native repaint,
// throttled to one per 33 ms; when the window paints its back buffer, the manager paints the dirty
// regions, each area once, by its outermost dirty ancestor. Areas far apart stay apart, down to the
// paint: twenty knobs refreshed across a view repaint twenty small areas, not the rectangle around
// them.
//
// Threads: dirty rectangles may be added from any thread (under the manager's lock). The throttle
// (the redraw clock and the window's three refresh properties) lives on the GUI thread: a request
// made on another thread is handed to the GUI thread, at most one hand-over per window waiting.
// The window registry has a lock of its own.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

#include "tarsel/glint/Geometry.h"

namespace tarsel::glint {
class IDrawContext;
}

namespace tarsel::glint::components {

namespace testing {
struct ToolkitAccess;
}  // namespace testing

class AComponent;
class AContainer;
class Window;

/// The redraw clock: milliseconds of the GUI loop's time (a test pump's fake clock in tests) since
/// the clock was made, at the first repaint request of the process. GUI thread only.
class RedrawClock {
public:
    RedrawClock();
    std::int64_t milliseconds() const;

private:
    std::chrono::steady_clock::time_point start;
};

/// The deferred repaint of a window (the action of the window updater): repaints once 33 ms have
/// passed since the window's last repaint request. True when the key is done.
struct RefreshWindow {
    bool operator()(const std::weak_ptr<Window>& window) const;
};

/// Removes from `list` every entry after position `index` that is `component` or lies inside it;
/// the entry at `index` and those before it stay. Nothing for an empty list or an index past it.
void pruneDescendants(const std::shared_ptr<AComponent>& component, std::vector<std::shared_ptr<AComponent>>& list,
                      std::size_t index);

class RedrawManager : public std::enable_shared_from_this<RedrawManager> {
public:
    /// The region of a component that is completely dirty: 2^31 - 1 on both axes.
    static constexpr double COMPLETELY = 2147483647.0;
    /// Client properties of a window that hold its throttle state.
    static constexpr const char* TIMESTAMP_PROPERTY = "redrawManager.timestamp";
    static constexpr const char* BOUNDS_PROPERTY = "redrawManager.bounds";
    static constexpr const char* TIMER_PROPERTY = "redrawManager.timer";
    /// Fewer than this many ms since the last native repaint request: the request is deferred.
    static constexpr std::int64_t THROTTLE_MS = 34;
    /// A deferred repaint waits until this many ms have passed since the last one.
    static constexpr std::int64_t REFRESH_MS = 33;

    /// The manager of the component's window (made on first use); empty when the component is
    /// empty or in no window.
    static std::shared_ptr<RedrawManager> currentManager(const std::shared_ptr<AComponent>& component);

    /// Records `r` (in the component's coordinates) as dirty, joined with what the component
    /// already has there. A new entry of a showing component asks its top-level window for a
    /// repaint.
    /// Ignores an empty component, an empty rectangle and a component of no area.
    void addDirtyRegion(const std::shared_ptr<AComponent>& component, const Rectangle& r);
    void markCompletelyDirty(const std::shared_ptr<AComponent>& component);
    bool isCompletelyDirty(const std::shared_ptr<AComponent>& component);
    /// The rectangle around the component's dirty areas; all zero when it has none.
    Rectangle getDirtyRegion(const std::shared_ptr<AComponent>& component);
    void markCompletelyClean(const std::shared_ptr<AComponent>& component);
    /// Native paint, under the root pane's lock: takes every dirty region, folds each into its
    /// outermost dirty ancestor and paints each of those once for each of its areas, clipped to
    /// it. A region
    /// of a component that does not cover its area (not opaque, or a background that lets through)
    /// is painted from the nearest ancestor that covers its own, or from the top of the tree over
    /// the colour of a new buffer, so that nothing of what was drawn there before stays. Returns
    /// the areas painted, in whole pixels of the tree's top (the window's back buffer). When a
    /// paint throws, what was not painted stays dirty and the exception passes on.
    std::vector<Rectangle> paintDirtyRegions();
    /// Draws the component clipped to `r` (in its coordinates) on the context.
    void paint(const std::shared_ptr<AComponent>& paintingComponent, const std::shared_ptr<AComponent>& bufferComponent,
               const std::shared_ptr<IDrawContext>& context, const Rectangle& r);
    /// Copies the area `r` of the context's own surface to `to` on the same context.
    void copyArea(const std::shared_ptr<AComponent>& component, const std::shared_ptr<IDrawContext>& context,
                  const Rectangle& r, const Point2D& to);
    /// Copies the area `r` of the source context's surface to `to` on the destination context.
    void copyArea(const std::shared_ptr<IDrawContext>& destination, const std::shared_ptr<IDrawContext>& source,
                  const Rectangle& r, const Point2D& to);
    /// Always false: components paint straight into the window's back buffer.
    bool isDoubleBufferingEnabled() const { return false; }
    /// Remembers the container for the next validation of its validate root, once (without
    /// keeping it alive).
    void addInvalidComponent(const std::shared_ptr<AComponent>& component);
    /// Forgets a container remembered by addInvalidComponent; nothing for other components.
    void removeInvalidComponent(const std::shared_ptr<AComponent>& component);
    std::size_t invalidComponentCount();

    /// GUI thread: the throttled native repaint of a window. At once when the window's last
    /// request lies at least 34 ms back, otherwise by the window updater's next tick that finds
    /// 33 ms passed, with the latest rectangle. Another thread hands the request to the GUI thread.
    static void requestWindowRepaint(const std::shared_ptr<Window>& window, const Rectangle& r);
    /// The process's redraw clock, made on first use (GUI thread).
    static std::shared_ptr<RedrawClock> clock();

    RedrawManager() = default;

private:
    friend struct testing::ToolkitAccess;
    /// Forgets every window's manager and the redraw clock (a test starts as a fresh process does).
    static void forgetAll();

    /// What of one component is dirty: the areas asked for, those that meet (or lie close) joined,
    /// and the rectangle around all of them.
    struct Dirty {
        Rectangle bounds;
        std::vector<Rectangle> areas;
        void add(const Rectangle& r);
    };
    using DirtyMap = std::unordered_map<std::shared_ptr<AComponent>, Dirty>;
    /// Under `mutex`: grows an existing entry; false when the component has none.
    bool extend(const std::shared_ptr<AComponent>& component, const Rectangle& r);
    /// Folds each area of the entry into the outermost dirty ancestor (or keeps the component a
    /// root).
    void liftInto(DirtyMap& taken, const std::shared_ptr<AComponent>& component, const Dirty& entry,
                  std::vector<std::shared_ptr<AComponent>>& roots);
    void liftInto(DirtyMap& taken, const std::shared_ptr<AComponent>& component, const Rectangle& area,
                  std::vector<std::shared_ptr<AComponent>>& roots);
    void handOver(const std::shared_ptr<Window>& window, const Rectangle& r);

    std::recursive_timed_mutex mutex;
    DirtyMap dirtyRegions;  // guarded by mutex
    // Held weakly: a component that everyone else dropped (a popup destroyed while shown) must go.
    std::vector<std::weak_ptr<AComponent>> invalidComponents;  // guarded by mutex
    std::optional<Rectangle> handedOver;                       // guarded by mutex: waits for the GUI thread
};

}  // namespace tarsel::glint::components
