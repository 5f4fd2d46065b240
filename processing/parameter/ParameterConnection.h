// A parameter connection ties two parameters together: a change of the source goes forward
// through the operator chain to the target, a change of the target goes back through the
// operators' inverses (last operator first) to the source. With an inertia duration other than 0
// the other side glides to the new value instead of jumping.
#pragma once

#include <atomic>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>

// list.hpp of this boost uses the library version type without including it.
#include <boost/serialization/library_version_type.hpp>
#include <boost/serialization/list.hpp>
#include <boost/serialization/shared_ptr.hpp>
#include <boost/serialization/split_member.hpp>
#include <boost/serialization/version.hpp>
#include <boost/serialization/weak_ptr.hpp>

#include "processing/ArchiveOwnership.h"
#include "processing/parameter/ConnectionOperator.h"
#include "processing/parameter/HasParameter.h"
#include "processing/parameter/Inertia.h"
#include "processing/parameter/Parameter.h"

namespace processing::parameter {

class ParameterConnection : public HasParameter {
public:
    using Operators = std::list<std::shared_ptr<ConnectionOperator>>;
    using Animation = InertiaAnimation;

    /// A connection from source to target under a new shared pointer, listening to both, with no
    /// operator and inertia off.
    static std::shared_ptr<ParameterConnection> create(const std::shared_ptr<Parameter>& source,
                                                       const std::shared_ptr<Parameter>& target);
    ParameterConnection(const std::shared_ptr<Parameter>& source, const std::shared_ptr<Parameter>& target);
    /// Empty, for loading.
    ParameterConnection();
    ~ParameterConnection() override;
    ParameterConnection(const ParameterConnection&) = delete;
    ParameterConnection& operator=(const ParameterConnection&) = delete;

    /// 0: "Inertia Duration", 1: "Inertia Type", else empty.
    std::shared_ptr<Parameter> getParameter(std::uint64_t index) override;
    std::uint64_t numParameters() override { return 2; }

    /// Makes the two inertia parameters: duration 0 ("0 ms", unit "ms") and type lin.
    void createInertiaParameters();
    /// Connects the handlers to source, target, the inertia parameters and every operator's
    /// parameters, each tracked by the connection's own pointer. Once in a connection's life.
    void connectListeners();

    /// Appends the operator to the chain; it is used from the next change on.
    void addOperator(const std::shared_ptr<ConnectionOperator>& op);
    /// Takes that very operator out of the chain (nothing when it is not there).
    void removeOperator(const std::shared_ptr<ConnectionOperator>& op);
    /// Lets a change of the operator's parameters recompute the target.
    void connectOperatorParameters(const std::shared_ptr<ConnectionOperator>& op);

    const std::shared_ptr<Parameter>& getSource() const { return source; }
    const std::shared_ptr<Parameter>& getTarget() const { return target; }
    const std::shared_ptr<Parameter>& getInertiaDuration() const { return inertiaDuration; }
    const std::shared_ptr<Parameter>& getInertiaType() const { return inertiaType; }
    /// The chain as it is now (a snapshot: later changes make a new list).
    std::shared_ptr<const Operators> getOperators() const { return operators.load(); }

    // The handlers (on the thread of the change that fires them).
    void onSourceChanged(void* sender, const float& value);
    void onTargetChanged(void* sender, const float& value);
    void onOperatorParameterChanged(void* sender, const float& value);
    void onInertiaDurationChanged(void* sender, const float& value);
    void onInertiaTypeChanged(void* sender, const float& value);

    // Inertia.
    /// The connection's animation, made on first need (ticking every 30 ms, with the current
    /// duration and curve of the inertia parameters).
    std::shared_ptr<Animation> getOrCreateAnimation();
    /// The animation, empty until first needed.
    std::shared_ptr<Animation> getAnimation() const { return animation.load(); }
    /// Glides `parameter` (the source or the target) to `value`, unless the animation is moving the
    /// other side.
    void startInertia(const std::shared_ptr<Parameter>& parameter, float value);

    template <class Archive>
    void save(Archive& ar, const unsigned int) const {
        ar << source;
        ar << target;
        const Operators chain = *operators.load();
        ar << chain;
        ar << self;
        ar << inertiaDuration;
        ar << inertiaType;
    }
    template <class Archive>
    void load(Archive& ar, const unsigned int version) {
        ownedByArchive(ar, this);  // its own pointer comes late in the record
        ar >> source;
        ar >> target;
        Operators chain;
        ar >> chain;
        operators.store(std::make_shared<const Operators>(std::move(chain)));
        ar >> self;
        if (version >= 1) {
            ar >> inertiaDuration;
            ar >> inertiaType;
        } else {
            createInertiaParameters();
        }
        // Nothing is recomputed: the parameters keep their loaded values.
        connectListeners();
    }
    BOOST_SERIALIZATION_SPLIT_MEMBER()

private:
    // Forward and back: the value for the other side, then set it, glide it or leave it.
    void pass(const std::shared_ptr<Parameter>& to, float value);
    /// On the audio thread: the glide starts on the handoff thread (a start may allocate); a
    /// start queued already takes the newest value.
    void startInertiaLater(const std::shared_ptr<Parameter>& to, float value);
    static void startPendingGlide(const std::shared_ptr<void>& connection);

    std::weak_ptr<ParameterConnection> self;
    std::atomic<bool> busy{false};  // set while the connection itself sets a side without inertia
    std::atomic<std::shared_ptr<Animation>> animation;
    std::atomic<bool> glidePending{false};    // a start is queued for the handoff thread
    std::atomic<bool> pendingToTarget{true};  // which side the queued start glides
    std::atomic<float> pendingValue{0.0f};    // and to where
    std::shared_ptr<Parameter> source;
    std::shared_ptr<Parameter> target;
    std::shared_ptr<Parameter> inertiaDuration;
    std::shared_ptr<Parameter> inertiaType;
    // Replaced whole on every change, so that a change on one thread never disturbs a value
    // passing through the chain on another.
    std::atomic<std::shared_ptr<const Operators>> operators;
    std::mutex chainEditing;  // serialises changes of the chain
};

/// Makes a connection that an archive reads through a pointer, owned by the archive from the start
/// (connections are held only by shared pointers).
template <class Archive>
void load_construct_data(Archive& ar, ParameterConnection* object, const unsigned int /*version*/) {
    constructOwnedByArchive(ar, object);
}

}  // namespace processing::parameter

BOOST_CLASS_VERSION(processing::parameter::ParameterConnection, 1)
