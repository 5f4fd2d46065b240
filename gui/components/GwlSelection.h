// The circuit view's selection: remembers which circuit components are selected (weakly: it never
// keeps one alive), spans their common bounds (its delegate draws that rectangle as the frame and
// offers the selection's menu) and places components added one by one with its formatter. The
// hover is the same component in a second role: it carries a new pin under the mouse until the
// user drops it.
//
// Components enter through `addToSelection` (placed by the formatter when it has one), or as a
// whole set through `setSelection` (not moved; the next add then starts a new selection).
//
// The frame follows its members: whatever moves or resizes one (a drag of its corona, a script),
// the bounds become the union again. Only the frame's own area takes the pointer: a point that a
// circuit component under the frame takes (a selected node's knob or pin, a wire) is that
// component's, so a selected circuit stays playable; the hover, which carries its pin under the
// pointer, takes all of its area.
//
// GUI thread only; no lock of its own beyond the component's, which its bounds changes take.
#pragma once

#include <list>
#include <map>
#include <memory>
#include <utility>

#include <boost/signals2/connection.hpp>

#include <boost/serialization/access.hpp>
#include <boost/serialization/base_object.hpp>
#include <boost/serialization/version.hpp>

#include "gui/components/ViewArchive.h"
#include "tarsel/glint/components/AComponent.h"

namespace gwl::gui::components {

class IFormatter;

class GwlSelection : public tarsel::glint::components::AComponent {
public:
    using ComponentPtr = std::shared_ptr<tarsel::glint::components::AComponent>;
    using SelectedList = std::list<std::weak_ptr<tarsel::glint::components::AComponent>>;
    using Point2D = tarsel::glint::Point2D;

    static std::shared_ptr<GwlSelection> create();

    /// The delegate registered for exactly GwlSelection.
    std::shared_ptr<tarsel::glint::components::ui::AComponentUI> createUI(
        std::shared_ptr<tarsel::glint::components::ui::ALookAndFeel> lookAndFeel) override;
    /// Makes a VerticalFormatter the formatter.
    void postConstructor() override;
    ~GwlSelection() override;

    /// The bounds become the smallest rectangle around the living selected components that lie
    /// where the selection lies (the unset rectangle when there is none); from now on every move
    /// or resize of one of them does this again.
    virtual void updateBounds();
    /// Moves every living selected component by `d`; the bounds follow once, after all of them.
    void moveMembersBy(const Point2D& d);
    /// Inside the frame and taken by no circuit component there.
    bool contains(const Point2D& p) override;
    using AComponent::contains;
    /// Empties the list, hides the selection, puts the formatter's cursor back to (0, 0) and
    /// forgets a formatter group that never completed.
    virtual void clearSelection();
    /// Replaces the list without moving anything; the next add starts a new selection.
    virtual void setSelection(const SelectedList& list);
    /// Appends the component, placed first by the formatter; the unset point starts a new selection
    /// at the top-left corner of the visible part of the circuit.
    virtual void addToSelection(ComponentPtr component, const Point2D& location);

    /// Widens the bounds to cover the component's bounds (or takes them while unset).
    void includeBounds(const ComponentPtr& component);
    void setFormatter(std::shared_ptr<IFormatter> f) { formatter = std::move(f); }
    std::shared_ptr<IFormatter> getFormatter() const { return formatter; }

    SelectedList& getSelected() { return selected; }
    const SelectedList& getSelected() const { return selected; }
    bool isClearOnNextAdd() const { return clearOnNextAdd; }

    // Other names of the same operations.
    void add(ComponentPtr component, const Point2D& location) { addToSelection(std::move(component), location); }
    void clear() { clearSelection(); }

protected:
    friend class tarsel::glint::components::AComponent;
    friend class boost::serialization::access;
    GwlSelection();

private:
    /// A selection is not saved: its record is empty.
    template <class Archive>
    void serialize(Archive& /*ar*/, const unsigned int /*version*/) {}

    /// The union of the members, without watching them anew.
    void recomputeBounds();
    /// Watches exactly the living members.
    void watchMembers();
    /// Empties the list, hides the selection and puts the formatter's cursor back.
    void forgetMembers();

    SelectedList selected;
    std::shared_ptr<IFormatter> formatter;
    bool clearOnNextAdd = false;
    // The members' change signals (keyed by member), which keep the bounds their union.
    std::map<const tarsel::glint::components::AComponent*,
             std::pair<std::weak_ptr<tarsel::glint::components::AComponent>, boost::signals2::scoped_connection>>
        watched;
    bool moving = false;  // a move of all members: the bounds follow once at its end
};

class GwlHover : public GwlSelection {
public:
    static std::shared_ptr<GwlHover> create();

    /// The delegate registered for exactly GwlHover.
    std::shared_ptr<tarsel::glint::components::ui::AComponentUI> createUI(
        std::shared_ptr<tarsel::glint::components::ui::ALookAndFeel> lookAndFeel) override;
    void postConstructor() override;
    ~GwlHover() override;
    /// The whole area: the pin it carries never takes the pointer from it.
    bool contains(const Point2D& p) override;
    using GwlSelection::contains;

protected:
    friend class tarsel::glint::components::AComponent;
    friend class boost::serialization::access;
    GwlHover();

private:
    /// The selection's record (empty): a hover is read back through a pointer to a selection.
    template <class Archive>
    void serialize(Archive& ar, const unsigned int /*version*/) {
        ar & boost::serialization::base_object<GwlSelection>(*this);
    }
};

GWL_VIEW_OWNED_BY_ARCHIVE(GwlSelection)
GWL_VIEW_OWNED_BY_ARCHIVE(GwlHover)

}  // namespace gwl::gui::components

BOOST_CLASS_VERSION(gwl::gui::components::GwlSelection, 0)
BOOST_CLASS_VERSION(gwl::gui::components::GwlHover, 0)
