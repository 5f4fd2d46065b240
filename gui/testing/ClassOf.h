// The class of the object a pointer points to. `typeid(*pointer)` of a smart pointer evaluates a
// call (its operator*) inside typeid, which clang rightly warns about: the object is named first.
#pragma once

#include <typeinfo>

namespace gwl::gui::testkit {

template <class Pointer>
const std::type_info& classOf(const Pointer& pointer) {
    const auto& object = *pointer;
    return typeid(object);
}

}  // namespace gwl::gui::testkit
