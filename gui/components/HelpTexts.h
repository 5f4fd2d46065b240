// The short help texts that circuit components show as their tooltip when they have none of their
// own, by the component's exact class: a class derived from a listed one has no text.
#pragma once

#include <string>
#include <typeinfo>

namespace gwl::gui::components {

/// The help text of exactly `componentClass`; the empty string for a class without one. The table
/// is made on first use (from any thread) and never changes.
const std::string& getComponentHelpText(const std::type_info& componentClass);

}  // namespace gwl::gui::components
