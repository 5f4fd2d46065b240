// Where the button-family delegates keep the listeners they connect on their component: one set
// per component, held by the component itself (under a client property), so the listeners end with
// the component, and installing a delegate again, or another delegate of the family, replaces the
// earlier set instead of adding a second one. The listeners themselves hold nothing of the
// delegate: they reach the component through the event.
#pragma once

#include <initializer_list>

#include <boost/signals2/connection.hpp>

namespace tarsel::glint::components {
class AComponent;
}

namespace tarsel::glint::components::ui::basic {

/// The client property under which the set is kept.
inline constexpr const char* DELEGATE_LISTENERS_PROPERTY = "ui.delegateListeners";

/// Ends the component's earlier set of delegate listeners and keeps `connections` in its place.
void replaceDelegateListeners(AComponent& component, std::initializer_list<boost::signals2::connection> connections);

}  // namespace tarsel::glint::components::ui::basic
