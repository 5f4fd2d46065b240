#include "tarsel/glint/components/ui/basic/DelegateListeners.h"

#include <memory>
#include <vector>

#include "tarsel/com/ArbitraryType.h"
#include "tarsel/glint/components/AComponent.h"

namespace tarsel::glint::components::ui::basic {

namespace {

/// Disconnects everything it holds when it goes (with the component, or when replaced).
struct ListenerSet {
    std::vector<boost::signals2::scoped_connection> connections;
};

}  // namespace

void replaceDelegateListeners(AComponent& component, std::initializer_list<boost::signals2::connection> connections) {
    auto box = std::make_shared<tarsel::com::ConcreteType<std::shared_ptr<ListenerSet>>>();
    box->value = std::make_shared<ListenerSet>();
    for (const boost::signals2::connection& c : connections) box->value->connections.emplace_back(c);
    // The earlier set is released (and disconnected) by the replacement.
    component.putClientProperty(DELEGATE_LISTENERS_PROPERTY, box);
}

}  // namespace tarsel::glint::components::ui::basic
