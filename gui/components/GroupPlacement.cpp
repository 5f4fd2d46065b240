#include "gui/components/GroupPlacement.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <tuple>
#include <unordered_map>
#include <utility>

#include <boost/signals2/connection.hpp>

#include "gui/components/GwlCircuidView.h"
#include "gui/components/GwlComponent.h"
#include "gui/components/GwlConnection.h"
#include "gui/components/GwlFlag.h"
#include "gui/components/GwlIO.h"
#include "gui/components/GwlParameter.h"
#include "gui/components/GwlSelection.h"
#include "tarsel/com/events/PropertyChanged.h"
#include "tarsel/glint/components/AContainer.h"
#include "tarsel/glint/components/Viewport.h"
#include "tarsel/glint/components/events/ContainerEvent.h"

namespace gwl::gui::components::groupPlacement {

using tarsel::glint::Dimension;
using tarsel::glint::Point2D;
using tarsel::glint::Rectangle;
using tarsel::glint::components::AComponent;
using tarsel::glint::components::AContainer;

namespace {

/// Candidate corners this far apart: fine enough to find gaps between nodes, coarse enough that a
/// full view costs little.
constexpr double STEP = 16.0;

bool isFiniteRectangle(const Rectangle& r) {
    return std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.width) && std::isfinite(r.height);
}

double overlap(const Rectangle& a, const Rectangle& b) {
    const double w = std::min(a.x + a.width, b.x + b.width) - std::max(a.x, b.x);
    const double h = std::min(a.y + a.height, b.y + b.height) - std::max(a.y, b.y);
    return w > 0 && h > 0 ? w * h : 0.0;
}

Rectangle unite(const Rectangle& a, const Rectangle& b) {
    if (!isFiniteRectangle(a)) return b;
    if (!isFiniteRectangle(b)) return a;
    const double left = std::min(a.x, b.x), top = std::min(a.y, b.y);
    const double right = std::max(a.x + a.width, b.x + b.width), bottom = std::max(a.y + a.height, b.y + b.height);
    return Rectangle(left, top, right - left, bottom - top);
}

/// Where a flag stands once its delegate placed it on its target: a flag not yet painted may still
/// lie where it was added.
Rectangle flagArea(const GwlFlag& flag) {
    const auto target = flag.getTarget();
    if (!target) return flag.getBounds();
    const Rectangle& r = target->getBounds();
    return Rectangle(r.x + r.width * 0.5, r.y + r.height * 0.5 - flag.getHeight(), flag.getWidth(), flag.getHeight());
}

/// The candidates along one axis: from `from` while a group of `length` fits before `to`.
std::vector<double> positions(double from, double to, double length) {
    std::vector<double> found{from};
    for (double p = from + STEP; p + length <= to; p += STEP) found.push_back(p);
    if (to - length > from && found.back() < to - length) found.push_back(to - length);
    return found;
}

}  // namespace

Point2D findPlace(const Dimension& size, const Rectangle& shown, const std::vector<Rectangle>& taken,
                  const std::vector<Rectangle>& kept, const std::vector<Rectangle>& vital,
                  const std::vector<Rectangle>& marks, double margin) {
    const std::vector<double> xs = positions(shown.x + margin, shown.x + shown.width - margin, size.width);
    const std::vector<double> ys = positions(shown.y + margin, shown.y + shown.height - margin, size.height);
    // Only what could meet a candidate counts.
    const Rectangle reach(shown.x - margin, shown.y - margin, shown.width + 2 * margin + size.width,
                          shown.height + 2 * margin + size.height);
    const auto nearOnes = [&](const std::vector<Rectangle>& rectangles) {
        std::vector<Rectangle> found;
        for (const Rectangle& r : rectangles) {
            if (!isFiniteRectangle(r) || r.width <= 0 || r.height <= 0) continue;
            const Rectangle around(r.x - margin, r.y - margin, r.width + 2 * margin, r.height + 2 * margin);
            if (overlap(around, reach) > 0) found.push_back(around);
        }
        return found;
    };
    std::vector<Rectangle> nearTaken = nearOnes(taken);
    const std::vector<Rectangle> nearKept = nearOnes(kept);
    // What takes the pointer from a vital part: the components themselves, margins aside.
    std::vector<Rectangle> solid;
    for (const Rectangle& r : taken)
        if (isFiniteRectangle(r) && overlap(r, reach) > 0) solid.push_back(r);
    for (const Rectangle& r : nearOnes(marks)) nearTaken.push_back(r);
    // What the rectangles cover of the place; counting stops once it is more than `enough`.
    const auto coveredBy = [](const Rectangle& place, const std::vector<Rectangle>& those, double enough) {
        double covered = 0.0;
        for (const Rectangle& r : those) {
            covered += overlap(place, r);
            if (covered > enough) break;
        }
        return covered;
    };
    // A place's cost, compared in this order: what it covers of the kept rectangles, what covers
    // the group's vital parts there, what it covers of the rest.
    constexpr double none = std::numeric_limits<double>::infinity();
    std::array<double, 3> least{none, none, none};
    Point2D best(xs.front(), ys.front());
    for (const double y : ys)
        for (const double x : xs) {
            const Rectangle place(x, y, size.width, size.height);
            std::array<double, 3> cost{};
            bool worse = false, better = false;
            for (std::size_t tier = 0; tier < cost.size() && !worse && !better; ++tier) {
                const double enough = least[tier];
                if (tier == 0) {
                    cost[0] = coveredBy(place, nearKept, enough);
                } else if (tier == 1) {
                    for (const Rectangle& part : vital) {
                        const Rectangle at(x + part.x, y + part.y, part.width, part.height);
                        cost[1] += coveredBy(at, solid, enough - cost[1]);
                        if (cost[1] > enough) break;
                    }
                } else {
                    cost[2] = coveredBy(place, nearTaken, enough);
                }
                worse = cost[tier] > least[tier];
                better = cost[tier] < least[tier];
            }
            if (worse || !better) continue;
            // The later tiers of a better place are counted in full: they are the new bounds.
            for (std::size_t tier = 1; tier < cost.size(); ++tier) {
                if (tier == 1) {
                    cost[1] = 0.0;
                    for (const Rectangle& part : vital)
                        cost[1] += coveredBy(Rectangle(x + part.x, y + part.y, part.width, part.height), solid, none);
                } else {
                    cost[2] = coveredBy(place, nearTaken, none);
                }
            }
            if (cost == std::array<double, 3>{}) return Point2D(x, y);
            least = cost;
            best = Point2D(x, y);
        }
    return best;
}

namespace {

/// Hands the obstacles whose `margin` around meets a region (each at least once; more are allowed).
using ObstaclesMeeting = std::function<void(const Rectangle& region, std::vector<Rectangle>& found)>;

std::optional<CanvasPlace> findFreeCanvasAmong(const Dimension& size, const Rectangle& shown, const Rectangle& canvas,
                                               const ObstaclesMeeting& obstaclesMeeting,
                                               const std::vector<Rectangle>& inSight, double margin) {
    const double w = size.width, h = size.height;
    if (!(w >= 0 && h >= 0 && w + 2 * margin <= shown.width && h + 2 * margin <= shown.height)) return std::nullopt;
    // The corners that keep the group a margin inside the canvas.
    const double minX = canvas.x + margin, maxX = canvas.x + canvas.width - margin - w;
    const double minY = canvas.y + margin, maxY = canvas.y + canvas.height - margin - h;
    if (!(minX <= maxX && minY <= maxY)) return std::nullopt;
    const auto within = [](const Rectangle& inner, const Rectangle& outer) {
        return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.width <= outer.x + outer.width &&
               inner.y + inner.height <= outer.y + outer.height;
    };
    std::vector<Rectangle> sighted;
    for (const Rectangle& r : inSight)
        if (isFiniteRectangle(r) && within(r, shown)) sighted.push_back(r);
    // The scroll along one axis that shows [p, p + length] a margin inside [from, from + extent].
    const auto scrollAlong = [margin](double p, double length, double from, double extent) {
        if (p - margin < from) return p - margin - from;
        if (p + length + margin > from + extent) return p + length + margin - from - extent;
        return 0.0;
    };
    // No scroll that moves the view farther than this keeps anything of it in sight.
    const double sightBound = std::hypot(shown.width, shown.height);

    struct Candidate {
        double distance, y, x, dx, dy;
    };
    // The candidates along one axis within `reach` of the shown area: the grid of the shown
    // area's own candidates, the place flush with its far edge and the canvas's edges.
    const auto along = [](double first, double lo, double hi, double edgeLo, double edgeHi, double flush) {
        std::vector<double> found;
        const double from = std::max(lo, edgeLo), to = std::min(hi, edgeHi);
        if (from > to) return found;
        for (double k = std::ceil((from - first) / STEP); first + k * STEP <= to; ++k)
            found.push_back(first + k * STEP);
        for (const double p : {from, to, flush})
            if (p >= from && p <= to && std::find(found.begin(), found.end(), p) == found.end()) found.push_back(p);
        return found;
    };
    std::optional<CanvasPlace> nearest;
    double lookedAt = -1.0;  // every candidate up to this distance has been looked at
    for (double reach = 4 * STEP;; reach *= 2) {
        const double x0 = shown.x + margin, y0 = shown.y + margin;
        const double xEnd = shown.x + shown.width - margin - w, yEnd = shown.y + shown.height - margin - h;
        const std::vector<double> xs = along(x0, x0 - reach, xEnd + reach, minX, maxX, xEnd);
        const std::vector<double> ys = along(y0, y0 - reach, yEnd + reach, minY, maxY, yEnd);
        std::vector<Candidate> candidates;
        for (const double y : ys)
            for (const double x : xs) {
                const double dx = scrollAlong(x, w, shown.x, shown.width);
                const double dy = scrollAlong(y, h, shown.y, shown.height);
                const double distance = std::hypot(dx, dy);
                if (distance > lookedAt && distance <= reach) candidates.push_back({distance, y, x, dx, dy});
            }
        std::sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
            return std::tie(a.distance, a.y, a.x) < std::tie(b.distance, b.y, b.x);
        });
        // Only what could meet a candidate of this round counts.
        const Rectangle region(x0 - reach, y0 - reach, xEnd - x0 + w + 2 * reach, yEnd - y0 + h + 2 * reach);
        std::vector<Rectangle> meeting, near;
        obstaclesMeeting(region, meeting);
        for (const Rectangle& r : meeting)
            if (isFiniteRectangle(r) && r.width > 0 && r.height > 0) {
                const Rectangle around(r.x - margin, r.y - margin, r.width + 2 * margin, r.height + 2 * margin);
                if (overlap(around, region) > 0) near.push_back(around);
            }
        for (const Candidate& c : candidates) {
            const Rectangle place(c.x, c.y, w, h);
            if (std::any_of(near.begin(), near.end(), [&](const Rectangle& r) { return overlap(place, r) > 0; }))
                continue;
            const CanvasPlace found{Point2D(c.x, c.y), Point2D(shown.x + c.dx, shown.y + c.dy)};
            const Rectangle then(shown.x + c.dx, shown.y + c.dy, shown.width, shown.height);
            if (std::all_of(sighted.begin(), sighted.end(), [&](const Rectangle& r) { return within(r, then); }))
                return found;
            if (!nearest) nearest = found;
        }
        lookedAt = reach;
        const bool wholeCanvas =
            x0 - reach <= minX && xEnd + reach >= maxX && y0 - reach <= minY && yEnd + reach >= maxY;
        if ((nearest && reach >= sightBound) || wholeCanvas) return nearest;
    }
}

}  // namespace

std::optional<CanvasPlace> findFreeCanvas(const Dimension& size, const Rectangle& shown, const Rectangle& canvas,
                                          const std::vector<Rectangle>& obstacles,
                                          const std::vector<Rectangle>& inSight, double margin) {
    return findFreeCanvasAmong(
        size, shown, canvas,
        [&obstacles](const Rectangle&, std::vector<Rectangle>& found) {
            found.insert(found.end(), obstacles.begin(), obstacles.end());
        },
        inSight, margin);
}

namespace {

/// What the placement keeps of the circuit view's pane, so that an add looks only at what lies
/// near the places it tries: each child's kind, found once, and the rectangle it takes (a flag's
/// where it stands on its target) in a grid of cells. The pane's child events and each circuit
/// component's moves keep it up to date; a pane whose child count went out of step behind its
/// back is read again whole. Without it every add walked the whole pane and cast each child
/// several times: an add into a circuit of a thousand nodes cost eight times one into an empty one.
class PaneIndex {
public:
    enum class Kind { Other, Connection, Flag, Kept, Taken };

    struct Entry {
        std::weak_ptr<AComponent> component;
        Kind kind = Kind::Other;
        Rectangle area = Rectangle::unset();  // what the cells hold it under; unset: in none
        const AComponent* target = nullptr;   // a flag's target as linked in `flagsByTarget`
        bool dirty = true;
        std::uint64_t seen = 0;  // the query that last handed it out
        boost::signals2::scoped_connection moves;
    };

    static std::shared_ptr<PaneIndex> of(const std::shared_ptr<AContainer>& pane);

    /// Brings the index up to date with the pane.
    void refresh();
    /// Calls `f` with each entry whose area, `margin` around, may meet `region`.
    template <class F>
    void forEachNear(const Rectangle& region, double margin, F&& f);
    /// The circuit's entry and exit (what is kept in the pointer's reach).
    std::vector<std::shared_ptr<AComponent>> keptOnes();
    /// The flags standing on `target`, the one added first first.
    std::vector<std::shared_ptr<GwlFlag>> flagsOn(const AComponent* target);

private:
    /// Cells this wide: a node and its pins take one or four.
    static constexpr double CELL = 256.0;
    /// A rectangle over more cells than this is looked at by every query instead.
    static constexpr long long MOST_CELLS = 1024;

    void rebuild();
    void add(const std::shared_ptr<AComponent>& child);
    void remove(const AComponent* child);
    void markDirty(const AComponent* child);
    void place(Entry& entry);
    void unplace(Entry& entry);
    void link(Entry& entry, const AComponent* target);
    void onChildEvent(const tarsel::glint::components::events::ContainerEvent& event);
    const std::vector<Entry*>* linkedFlags(const AComponent* target) const {
        const auto found = flagsByTarget.find(target);
        return found == flagsByTarget.end() ? nullptr : &found->second;
    }
    static long long cellOf(double p) { return static_cast<long long>(std::floor(p / CELL)); }
    static std::uint64_t keyOf(long long cx, long long cy) {
        return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(cx)) << 32) | static_cast<std::uint32_t>(cy);
    }

    // A script's timer may move a component off the GUI thread: every field below is the lock's.
    // Under it only the components' plain getters are called, which take no lock.
    std::mutex mutex;
    std::weak_ptr<PaneIndex> self;
    std::weak_ptr<AContainer> pane;
    boost::signals2::scoped_connection childEvents;
    std::size_t childCount = 0;  // the pane's children as the events tell
    std::unordered_map<const AComponent*, std::unique_ptr<Entry>> entries;
    std::unordered_map<std::uint64_t, std::vector<Entry*>> cells;
    std::vector<Entry*> oversized;
    std::vector<Entry*> kept;
    std::unordered_map<const AComponent*, std::vector<Entry*>> flagsByTarget;
    std::vector<const AComponent*> dirty;
    std::uint64_t queries = 0;
};

std::shared_ptr<PaneIndex> PaneIndex::of(const std::shared_ptr<AContainer>& pane) {
    // GUI thread; the lock only keeps two circuit views of two windows' threads apart.
    static std::mutex registryMutex;
    static std::map<const AContainer*, std::shared_ptr<PaneIndex>> registry;
    std::lock_guard<std::mutex> guard(registryMutex);
    for (auto it = registry.begin(); it != registry.end();)
        it = it->second->pane.expired() ? registry.erase(it) : std::next(it);
    auto& index = registry[pane.get()];
    if (!index) {
        index = std::make_shared<PaneIndex>();
        index->self = index;
        index->pane = pane;
        index->childEvents = pane->AContainer::ContainerSender::addTrackedEventListener(
            [raw = index.get()](void*, const tarsel::glint::components::events::ContainerEvent& event) {
                raw->onChildEvent(event);
            },
            std::weak_ptr<PaneIndex>(index));
        std::lock_guard<std::mutex> held(index->mutex);
        index->rebuild();
    }
    return index;
}

void PaneIndex::onChildEvent(const tarsel::glint::components::events::ContainerEvent& event) {
    using tarsel::glint::components::events::ContainerEvent;
    if (!event.child) return;
    std::lock_guard<std::mutex> held(mutex);
    if (event.type == ContainerEvent::ChildAdded) {
        ++childCount;
        add(event.child);
    } else if (event.type == ContainerEvent::ChildRemoved) {
        if (childCount > 0) --childCount;
        remove(event.child.get());
    }
}

void PaneIndex::rebuild() {
    for (auto& [child, entry] : entries) entry->moves.disconnect();
    entries.clear();
    cells.clear();
    oversized.clear();
    kept.clear();
    flagsByTarget.clear();
    dirty.clear();
    const auto container = pane.lock();
    if (!container) return;
    const auto& children = container->getComponents();
    childCount = children.size();
    for (const auto& reference : children)
        if (const auto child = reference.lock()) add(child);
}

void PaneIndex::add(const std::shared_ptr<AComponent>& child) {
    remove(child.get());
    auto entry = std::make_unique<Entry>();
    entry->component = child;
    const auto circuit = std::dynamic_pointer_cast<GwlComponent>(child);
    if (!circuit)
        entry->kind = Kind::Other;
    else if (std::dynamic_pointer_cast<GwlConnection>(circuit))
        entry->kind = Kind::Connection;
    else if (std::dynamic_pointer_cast<GwlFlag>(circuit))
        entry->kind = Kind::Flag;
    else if (std::dynamic_pointer_cast<GwlConcreteIO<ioTypes::Entry>>(circuit) ||
             std::dynamic_pointer_cast<GwlConcreteIO<ioTypes::Exit>>(circuit))
        entry->kind = Kind::Kept;
    else
        entry->kind = Kind::Taken;
    if (circuit) {
        // A move of a flag's target moves the flag too: every circuit component is followed.
        const AComponent* key = child.get();
        entry->moves = child->AComponent::PropertySender::addTrackedEventListener(
            [this, key](void*, const tarsel::com::events::PropertyChanged& event) {
                if (event.name != AComponent::SIZE_PROPERTY && event.name != GwlFlag::FLAG_TARGET_PROPERTY) return;
                std::lock_guard<std::mutex> held(mutex);
                markDirty(key);
            },
            self);
    }
    if (entry->kind == Kind::Kept) kept.push_back(entry.get());
    entries.emplace(child.get(), std::move(entry));
    dirty.push_back(child.get());
}

void PaneIndex::remove(const AComponent* child) {
    const auto found = entries.find(child);
    if (found == entries.end()) return;
    Entry& entry = *found->second;
    entry.moves.disconnect();
    unplace(entry);
    link(entry, nullptr);
    kept.erase(std::remove(kept.begin(), kept.end(), &entry), kept.end());
    // Its flags stay linked to it: a flag outlives its target's place only until it leaves too.
    entries.erase(found);
}

void PaneIndex::markDirty(const AComponent* child) {
    const auto found = entries.find(child);
    if (found == entries.end()) return;
    if (!found->second->dirty) {
        found->second->dirty = true;
        dirty.push_back(child);
    }
    // A flag stands where its target is.
    if (const auto flags = linkedFlags(child))
        for (Entry* flag : *flags)
            if (!flag->dirty) {
                flag->dirty = true;
                if (const auto component = flag->component.lock()) dirty.push_back(component.get());
            }
}

void PaneIndex::link(Entry& entry, const AComponent* target) {
    if (entry.target == target) return;
    if (entry.target) {
        auto& flags = flagsByTarget[entry.target];
        flags.erase(std::remove(flags.begin(), flags.end(), &entry), flags.end());
        if (flags.empty()) flagsByTarget.erase(entry.target);
    }
    entry.target = target;
    if (target) flagsByTarget[target].push_back(&entry);
}

void PaneIndex::unplace(Entry& entry) {
    if (!isFiniteRectangle(entry.area)) return;
    const auto drop = [&entry](std::vector<Entry*>& list) {
        list.erase(std::remove(list.begin(), list.end(), &entry), list.end());
    };
    const Rectangle& a = entry.area;
    const long long x0 = cellOf(a.x), x1 = cellOf(a.x + a.width), y0 = cellOf(a.y), y1 = cellOf(a.y + a.height);
    if ((x1 - x0 + 1) * (y1 - y0 + 1) > MOST_CELLS) {
        drop(oversized);
    } else {
        for (long long cx = x0; cx <= x1; ++cx)
            for (long long cy = y0; cy <= y1; ++cy) {
                const auto cell = cells.find(keyOf(cx, cy));
                if (cell == cells.end()) continue;
                drop(cell->second);
                if (cell->second.empty()) cells.erase(cell);
            }
    }
    entry.area = Rectangle::unset();
}

void PaneIndex::place(Entry& entry) {
    unplace(entry);
    const auto component = entry.component.lock();
    if (!component || entry.kind == Kind::Other) return;
    Rectangle a = component->getBounds();
    if (entry.kind == Kind::Flag) {
        const auto& flag = static_cast<const GwlFlag&>(*component);
        link(entry, flag.getTarget().get());
        a = flagArea(flag);
    }
    // Wires are no obstacle, and what covers nothing meets no place.
    if (entry.kind == Kind::Connection || !isFiniteRectangle(a) || a.width <= 0 || a.height <= 0) return;
    entry.area = a;
    const long long x0 = cellOf(a.x), x1 = cellOf(a.x + a.width), y0 = cellOf(a.y), y1 = cellOf(a.y + a.height);
    if ((x1 - x0 + 1) * (y1 - y0 + 1) > MOST_CELLS) {
        oversized.push_back(&entry);
        return;
    }
    for (long long cx = x0; cx <= x1; ++cx)
        for (long long cy = y0; cy <= y1; ++cy) cells[keyOf(cx, cy)].push_back(&entry);
}

std::vector<std::shared_ptr<AComponent>> PaneIndex::keptOnes() {
    std::lock_guard<std::mutex> held(mutex);
    std::vector<std::shared_ptr<AComponent>> found;
    for (const Entry* entry : kept)
        if (auto component = entry->component.lock()) found.push_back(std::move(component));
    return found;
}

std::vector<std::shared_ptr<GwlFlag>> PaneIndex::flagsOn(const AComponent* target) {
    std::lock_guard<std::mutex> held(mutex);
    std::vector<std::shared_ptr<GwlFlag>> found;
    if (const auto flags = linkedFlags(target))
        for (const Entry* entry : *flags)
            if (auto flag = std::dynamic_pointer_cast<GwlFlag>(entry->component.lock()))
                found.push_back(std::move(flag));
    return found;
}

void PaneIndex::refresh() {
    const auto container = pane.lock();
    if (!container) return;
    std::lock_guard<std::mutex> held(mutex);
    if (container->getComponents().size() != childCount) rebuild();
    // Placing a flag may mark nothing new: the list is taken whole first.
    std::vector<const AComponent*> work;
    work.swap(dirty);
    for (const AComponent* child : work) {
        const auto found = entries.find(child);
        if (found == entries.end() || !found->second->dirty) continue;
        found->second->dirty = false;
        place(*found->second);
    }
}

template <class F>
void PaneIndex::forEachNear(const Rectangle& region, double margin, F&& f) {
    std::lock_guard<std::mutex> held(mutex);
    ++queries;
    const auto visit = [&](Entry* entry) {
        if (entry->seen == queries) return;
        entry->seen = queries;
        f(*entry);
    };
    for (Entry* entry : oversized) visit(entry);
    const long long x0 = cellOf(region.x - margin), x1 = cellOf(region.x + region.width + margin);
    const long long y0 = cellOf(region.y - margin), y1 = cellOf(region.y + region.height + margin);
    if (!(x0 <= x1 && y0 <= y1)) return;
    // A region wider than the cells in use looks at every cell once instead.
    if (static_cast<double>(x1 - x0 + 1) * static_cast<double>(y1 - y0 + 1) > static_cast<double>(cells.size())) {
        for (auto& [key, list] : cells)
            for (Entry* entry : list) visit(entry);
        return;
    }
    for (long long cx = x0; cx <= x1; ++cx)
        for (long long cy = y0; cy <= y1; ++cy) {
            const auto cell = cells.find(keyOf(cx, cy));
            if (cell == cells.end()) continue;
            for (Entry* entry : cell->second) visit(entry);
        }
}

std::shared_ptr<PaneIndex> indexOf(const GwlCircuidView& view) {
    const auto pane = view.getContentPane();
    if (!pane) return nullptr;
    auto index = PaneIndex::of(pane);
    index->refresh();
    return index;
}

}  // namespace

std::shared_ptr<GwlFlag> firstFlagOn(const GwlCircuidView& view, const AComponent* target) {
    const auto index = indexOf(view);
    if (!index || !target) return nullptr;
    const auto flags = index->flagsOn(target);
    return flags.empty() ? nullptr : flags.front();
}

Rectangle extentOfSelection(const GwlCircuidView& view) {
    const auto selection = view.getSelection();
    Rectangle extent = Rectangle::unset();
    if (!selection) return extent;
    const auto index = indexOf(view);
    if (!index) return extent;
    for (const auto& entry : selection->getSelected())
        if (const auto member = entry.lock()) {
            extent = unite(extent, member->getBounds());
            for (const auto& flag : index->flagsOn(member.get()))
                if (flag->isVisible()) extent = unite(extent, flagArea(*flag));
        }
    return extent;
}

void placeSelectionInView(GwlCircuidView& view) {
    const auto selection = view.getSelection();
    const auto viewport = view.getViewport();
    if (!selection || !viewport) return;
    const Rectangle extent = extentOfSelection(view);
    if (!isFiniteRectangle(extent)) return;
    const auto index = indexOf(view);
    if (!index) return;
    std::set<const AComponent*> group;
    std::vector<Rectangle> vital;
    for (const auto& entry : selection->getSelected())
        if (const auto member = entry.lock()) {
            group.insert(member.get());
            if (std::dynamic_pointer_cast<GwlIO>(member) || std::dynamic_pointer_cast<GwlParameter>(member)) {
                const Rectangle& b = member->getBounds();
                vital.emplace_back(b.x - extent.x, b.y - extent.y, b.width, b.height);
            }
        }

    // What of the other circuit components stands in the way (wires aside: they span wide
    // rectangles of mostly empty canvas, and a node may sit across one), sorted into the circuit's
    // entry and exit (`kept`), flags (`marks`) and the rest (`taken`).
    const auto counts = [&group](const PaneIndex::Entry& entry, const AComponent& component) {
        if (!component.isVisible() || group.count(&component)) return false;
        return entry.kind != PaneIndex::Kind::Flag || !group.count(entry.target);
    };
    std::vector<Rectangle> kept;
    for (const auto& component : index->keptOnes())
        if (component->isVisible() && !group.count(component.get())) kept.push_back(component->getBounds());
    const auto near = [&](const Rectangle& region, double margin, std::vector<Rectangle>* taken,
                          std::vector<Rectangle>* marks) {
        index->forEachNear(region, margin, [&](const PaneIndex::Entry& entry) {
            if (entry.kind != PaneIndex::Kind::Taken && entry.kind != PaneIndex::Kind::Flag) return;
            const auto component = entry.component.lock();
            if (!component || !counts(entry, *component)) return;
            (entry.kind == PaneIndex::Kind::Flag ? marks : taken)->push_back(entry.area);
        });
    };

    Rectangle shown = viewport->getViewRect();
    const Dimension size(extent.width, extent.height);
    if (shown.width > 0 && shown.height > 0) {
        const Dimension canvas = view.getContentPane()->getSize();
        const ObstaclesMeeting obstaclesMeeting = [&](const Rectangle& region, std::vector<Rectangle>& found) {
            near(region, MARGIN, &found, &found);
            found.insert(found.end(), kept.begin(), kept.end());
        };
        if (const auto free = findFreeCanvasAmong(size, shown, Rectangle(0, 0, canvas.width, canvas.height),
                                                  obstaclesMeeting, kept, MARGIN)) {
            if (free->viewPosition != Point2D(shown.x, shown.y)) viewport->setViewPosition(free->viewPosition);
            selection->moveMembersBy(Point2D(free->corner.x() - extent.x, free->corner.y() - extent.y));
            return;
        }
    } else {
        // A view never laid out shows nothing yet: the group goes just inside its corner.
        shown = Rectangle(shown.x, shown.y, extent.width + 2 * MARGIN, extent.height + 2 * MARGIN);
    }
    // The whole canvas is full (or the group larger than the view): the shown place that covers
    // least. It looks only at what meets its candidates, a margin around them.
    const Rectangle reach(shown.x - MARGIN, shown.y - MARGIN, shown.width + 2 * MARGIN + size.width,
                          shown.height + 2 * MARGIN + size.height);
    std::vector<Rectangle> taken, marks;
    near(reach, MARGIN, &taken, &marks);
    const Point2D corner = findPlace(size, shown, taken, kept, vital, marks);
    selection->moveMembersBy(Point2D(corner.x() - extent.x, corner.y() - extent.y));
}

}  // namespace gwl::gui::components::groupPlacement
