// The view side of a pair in the view-model map: every circuit component is one, and the saved
// view state and the map hold components through it. It lives beside the map, which the plug-in
// object keeps, so that the map can hold views without knowing the circuit's classes.
#pragma once

#include <string>

#include <boost/serialization/access.hpp>
#include <boost/serialization/assume_abstract.hpp>
#include <boost/serialization/version.hpp>

namespace gwl::gui {

class ViewObject {
public:
    /// The view object's name.
    virtual std::string getName() = 0;
    virtual ~ViewObject() = default;

private:
    friend class boost::serialization::access;
    /// Carries no data; it only gives the derived records a common base to be read through.
    template <class Archive>
    void serialize(Archive& /*ar*/, const unsigned int /*version*/) {}
};

}  // namespace gwl::gui

BOOST_SERIALIZATION_ASSUME_ABSTRACT(gwl::gui::ViewObject)
BOOST_CLASS_VERSION(gwl::gui::ViewObject, 0)
