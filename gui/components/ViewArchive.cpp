#include "gui/components/ViewArchive.h"

#include "tarsel/glint/components/AContainer.h"

namespace gwl::gui::components {

/// The tag under which the toolkit's creation function is specialised for components that an
/// archive made: the creation function is the one place that may set a component's self link.
struct ArchivedComponentAdoption {};

}  // namespace gwl::gui::components

namespace tarsel::glint::components {

// The toolkit makes every component through `create`, which alone sets the self link; a component
// that an archive constructed needs the same link, so this specialisation does create's linking
// for an object that exists already.
template <>
std::shared_ptr<gwl::gui::components::ArchivedComponentAdoption>
AComponent::create<gwl::gui::components::ArchivedComponentAdoption, const std::shared_ptr<AComponent>&>(
    const std::shared_ptr<AComponent>& made) {
    AComponent& base = *made;
    base.self = made;
    if (auto container = std::dynamic_pointer_cast<AContainer>(made)) {
        base.selfContainer = container;
        base.containerKind = true;
    }
    return nullptr;
}

}  // namespace tarsel::glint::components

namespace gwl::gui::components {

void adoptArchivedComponent(const std::shared_ptr<tarsel::glint::components::AComponent>& owner) {
    if (!owner) return;
    tarsel::glint::components::AComponent::create<ArchivedComponentAdoption,
                                                  const std::shared_ptr<tarsel::glint::components::AComponent>&>(owner);
}

}  // namespace gwl::gui::components
