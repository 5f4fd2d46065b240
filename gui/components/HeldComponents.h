// What a circuit component holds of other components by shared pointer: a connection its two ends,
// a flag its target, a packet its items, a processor node its pins. A saved view state holds these
// links as object numbers that a damaged state can turn into a circle (a flag that labels itself, a
// connection whose end is a connection ending at the first), which would keep every member alive
// for ever; the readers of these classes refuse a circle before they keep it.
#pragma once

#include <memory>
#include <vector>

namespace gwl::gui::components {

class GwlComponent;

/// Appends the components that `component` holds.
void appendHeldComponents(const GwlComponent& component, std::vector<std::shared_ptr<GwlComponent>>& held);

/// Whether `origin` is among `held` or among what they hold, however far.
bool leadsBackTo(const GwlComponent& origin, const std::vector<std::shared_ptr<GwlComponent>>& held);

}  // namespace gwl::gui::components
