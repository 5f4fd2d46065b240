/*
 * Decides whether a model object may be removed and supplies do-nothing defaults for names and
 * parameters. Removal goes through the virtual confirmRemoval, so an override can ask owned
 * objects before the object's own listeners. Being asked does not mean being removed, since a
 * later refusal still stops everything.
 */
#include "processing/ModelObject.h"

#include "tarsel/com/Exception.h"

namespace gwl::processing {

ModelObject::ModelObject() = default;

ModelObject::~ModelObject() = default;

void ModelObject::setName(const std::string& /*name*/) {}

std::string ModelObject::getName() const { return {}; }

bool ModelObject::confirmRemoval() {
    // Holding this pointer keeps the object alive while its listeners run.
    std::shared_ptr<ModelObject> me = self.lock();
    if (!me) TARSEL_THROW(tarsel::com::exceptions::IllegalStateException, "Null Pointer Exception.");
    // Listeners whose owner is gone are no longer connected and not counted.
    if (removalSignal.num_slots() == 0) return true;
    // The combiner answers false for an empty range, so an object without listeners must have
    // returned above.
    return removalSignal(me);
}

bool ModelObject::confirmRemovalWithOwned(const std::vector<std::shared_ptr<ModelObject>>& owned) {
    bool agreed = true;
    for (const auto& object : owned)
        if (object && !object->confirmRemoval()) agreed = false;  // every one is asked all the same
    // The qualified call skips virtual dispatch; an override of confirmRemoval that uses this
    // helper would otherwise recurse.
    return agreed && ModelObject::confirmRemoval();
}

boost::signals2::connection ModelObject::connectRemovalListener(const RemovalListener& listener,
                                                                const std::weak_ptr<void>& owner) {
    RemovalSignal::slot_type slot(listener);
    slot.track_foreign(owner);
    return removalSignal.connect(slot);
}

boost::signals2::connection ModelObject::connectRemovalListener(const RemovalListener& listener) {
    return removalSignal.connect(listener);
}

bool ModelObject::remove(const std::shared_ptr<IModelController>& controller) {
    if (!confirmRemoval()) return false;
    return removeFrom(controller);
}

void ModelObject::getParameterGroups(std::set<std::string>& /*groups*/) const {}

void ModelObject::getParameters(const std::string& /*group*/, ParameterList& /*parameters*/) const {}

}  // namespace gwl::processing
