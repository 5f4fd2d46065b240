/*
 * Searches the shared-pointer links between circuit components for a way back to a given one.
 * appendHeldComponents lists the direct links of one component, and leadsBackTo applies it to a
 * work list until the origin turns up or nothing is left to visit.
 */
#include "gui/components/HeldComponents.h"

#include <unordered_set>

#include "gui/components/GwlConnection.h"
#include "gui/components/GwlFlag.h"
#include "gui/components/GwlIO.h"
#include "gui/components/GwlPacket.h"
#include "gui/components/GwlProcessorNode.h"

namespace gwl::gui::components {

// Adds to what the vector already holds and checks no pointer, so callers must expect null
// entries; a component of a class not tested here adds nothing.
void appendHeldComponents(const GwlComponent& component, std::vector<std::shared_ptr<GwlComponent>>& held) {
    if (const auto* connection = dynamic_cast<const GwlConnection*>(&component)) {
        held.push_back(connection->getSource());
        held.push_back(connection->getTarget());
    } else if (const auto* flag = dynamic_cast<const GwlFlag*>(&component)) {
        held.push_back(flag->getTarget());
    } else if (const auto* packet = dynamic_cast<const GwlPacket*>(&component)) {
        for (const auto& item : packet->getItems()) held.push_back(item.first);
    } else if (const auto* node = dynamic_cast<const GwlProcessorNode*>(&component)) {
        held.insert(held.end(), node->getInputs().begin(), node->getInputs().end());
        held.insert(held.end(), node->getOutputs().begin(), node->getOutputs().end());
    }
}

bool leadsBackTo(const GwlComponent& origin, const std::vector<std::shared_ptr<GwlComponent>>& held) {
    std::vector<std::shared_ptr<GwlComponent>> toVisit = held;
    std::unordered_set<const GwlComponent*> visited;
    while (!toVisit.empty()) {
        const std::shared_ptr<GwlComponent> next = toVisit.back();
        toVisit.pop_back();
        if (!next) continue;
        if (next.get() == &origin) return true;
        // Expanding each component just once ends the walk even on a circle that does not pass
        // through the origin: with A holding B and B holding A, the second A is dropped here.
        if (!visited.insert(next.get()).second) continue;
        appendHeldComponents(*next, toVisit);
    }
    return false;
}

}  // namespace gwl::gui::components
