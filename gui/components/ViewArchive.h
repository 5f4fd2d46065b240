// What the records of the circuit's components share in the view state's text archive: the forms
// of a rectangle and of a point, and the two steps that make a component read through a pointer a complete
// toolkit component (owned from the start, then able to hand out shared pointers to itself).
#pragma once

#include <memory>

#include <boost/serialization/access.hpp>
#include <boost/serialization/level.hpp>
#include <boost/serialization/split_free.hpp>
#include <boost/serialization/tracking.hpp>
#include <boost/serialization/version.hpp>

#include "processing/ArchiveOwnership.h"
#include "tarsel/glint/Geometry.h"
#include "tarsel/glint/components/AComponent.h"

namespace boost::serialization {

/// A rectangle is stored as four coordinates: x, y, width, height.
template <class Archive>
void serialize(Archive& ar, tarsel::glint::Rectangle& r, const unsigned int /*version*/) {
    tarsel::glint::Coordinate x(r.x), y(r.y), width(r.width), height(r.height);
    ar & x;
    ar & y;
    ar & width;
    ar & height;
    r = tarsel::glint::Rectangle(x, y, width, height);
}

/// A point is stored as its two coordinates, x then y; both are read before the point is set.
template <class Archive>
void save(Archive& ar, const tarsel::glint::Point2D& p, const unsigned int /*version*/) {
    tarsel::glint::Coordinate x(p.x()), y(p.y());
    ar & x;
    ar & y;
}

template <class Archive>
void load(Archive& ar, tarsel::glint::Point2D& p, const unsigned int /*version*/) {
    tarsel::glint::Coordinate x, y;
    ar & x;
    ar & y;
    p = tarsel::glint::Point2D(x, y);
}

template <class Archive>
void serialize(Archive& ar, tarsel::glint::Point2D& p, const unsigned int version) {
    split_free(ar, p, version);
}

}  // namespace boost::serialization

BOOST_CLASS_VERSION(tarsel::glint::Rectangle, 0)
BOOST_CLASS_VERSION(tarsel::glint::Coordinate, 0)
BOOST_CLASS_VERSION(tarsel::glint::Point2D, 0)

namespace gwl::gui::components {

/// Gives a component that an archive made (not a creation function) its self link, so that it can
/// hand out shared pointers to itself and be a parent. `owner` must own the component.
void adoptArchivedComponent(const std::shared_ptr<tarsel::glint::components::AComponent>& owner);

}  // namespace gwl::gui::components

/// Makes the objects of a component class that an archive reads through a pointer owned by the
/// archive from the start, so that a read that fails half-way destroys them instead of leaking.
// NOLINTBEGIN(bugprone-macro-parentheses): Class is a class name
#define GWL_VIEW_OWNED_BY_ARCHIVE(Class)                                                   \
    template <class Archive>                                                               \
    void load_construct_data(Archive& ar, Class* object, const unsigned int /*version*/) { \
        ::processing::constructOwnedByArchive(ar, object);                                 \
    }
// NOLINTEND(bugprone-macro-parentheses)
