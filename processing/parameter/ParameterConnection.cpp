/*
 * Passes a change of one parameter on to the other. The source and target handlers run the value
 * through a snapshot of the operator chain and end in pass, which drops it, sets the other side at
 * once or hands it to the one animation both directions share. On the audio thread that glide goes
 * through the pending fields and a posted call. The self pointer must be set before
 * connectListeners runs, since the listeners are tracked through it.
 */
#include "processing/parameter/ParameterConnection.h"

#include <cmath>
#include <string>

#include "tarsel/com/AudioHandoff.h"
#include "tarsel/com/TimedLock.h"

namespace processing::parameter {

namespace {
// Clears the connection's busy flag however the setting ends.
struct BusyScope {
    std::atomic<bool>& busy;
    ~BusyScope() { busy.store(false); }
};
}  // namespace

std::shared_ptr<ParameterConnection> ParameterConnection::create(const std::shared_ptr<Parameter>& source,
                                                                 const std::shared_ptr<Parameter>& target) {
    auto connection = std::make_shared<ParameterConnection>(source, target);
    connection->self = connection;
    connection->connectListeners();
    return connection;
}

ParameterConnection::ParameterConnection(const std::shared_ptr<Parameter>& source,
                                         const std::shared_ptr<Parameter>& target)
    : source(source), target(target), operators(std::make_shared<const Operators>()) {
    createInertiaParameters();
}

// The operator list starts empty but not null, because the handlers dereference it unchecked; the
// parameters stay null until load fills them.
ParameterConnection::ParameterConnection() : operators(std::make_shared<const Operators>()) {}

ParameterConnection::~ParameterConnection() = default;

std::shared_ptr<Parameter> ParameterConnection::getParameter(std::uint64_t index) {
    if (index == 0) return inertiaDuration;
    if (index == 1) return inertiaType;
    return {};
}

void ParameterConnection::createInertiaParameters() {
    inertiaDuration = Parameter::create(0);
    inertiaDuration->setName("Inertia Duration");
    // Written by hand because no listener is connected yet to do it. The value stays 0 from the
    // constructor, which pass takes as no inertia.
    inertiaDuration->setDisplay("0 ms");
    inertiaDuration->setUnit("ms");
    inertiaType = Parameter::create(0);
    inertiaType->setName("Inertia Type");
    inertiaType->setDisplay("lin");
}

void ParameterConnection::connectListeners() {
    using namespace std::placeholders;
    if (source)
        source->addTrackedValueChangedListener(std::bind(&ParameterConnection::onSourceChanged, this, _1, _2), self);
    if (target)
        target->addTrackedValueChangedListener(std::bind(&ParameterConnection::onTargetChanged, this, _1, _2), self);
    if (inertiaDuration)
        inertiaDuration->addTrackedValueChangedListener(
            std::bind(&ParameterConnection::onInertiaDurationChanged, this, _1, _2), self);
    if (inertiaType)
        inertiaType->addTrackedValueChangedListener(std::bind(&ParameterConnection::onInertiaTypeChanged, this, _1, _2),
                                                    self);
    for (const auto& op : *operators.load()) connectOperatorParameters(op);
}

// ---------------------------------------------------------------------------------------------
// The operator chain.

void ParameterConnection::addOperator(const std::shared_ptr<ConnectionOperator>& op) {
    {
        // Only edits of the chain take this lock; values passing through do not. Without it two
        // edits could copy the same list, and the later store would lose the other's change.
        std::lock_guard<std::mutex> editing(chainEditing);
        auto chain = std::make_shared<Operators>(*operators.load());
        chain->push_back(op);
        operators.store(std::move(chain));
    }
    connectOperatorParameters(op);
}

void ParameterConnection::removeOperator(const std::shared_ptr<ConnectionOperator>& op) {
    std::lock_guard<std::mutex> editing(chainEditing);
    auto current = operators.load();
    for (auto at = current->begin(); at != current->end(); ++at) {
        if (*at != op) continue;
        auto chain = std::make_shared<Operators>(*current);
        // The copy has the same order, so the distance finds the same operator: the third one is
        // at distance 2 in both lists. An operator that is in the chain twice loses only its first
        // place.
        chain->erase(std::next(chain->begin(), std::distance(current->begin(), at)));
        operators.store(std::move(chain));
        return;
    }
}

void ParameterConnection::connectOperatorParameters(const std::shared_ptr<ConnectionOperator>& op) {
    auto* owner = dynamic_cast<HasParameter*>(op.get());
    if (!owner) return;
    using namespace std::placeholders;
    for (std::uint64_t i = 0; i < owner->numParameters(); ++i) {
        if (auto parameter = owner->getParameter(i))
            parameter->addTrackedValueChangedListener(
                std::bind(&ParameterConnection::onOperatorParameterChanged, this, _1, _2), self);
    }
}

// ---------------------------------------------------------------------------------------------
// Forward and back.

void ParameterConnection::onSourceChanged(void*, const float& x) {
    // The snapshot keeps this list alive through the loop even when an edit replaces it meanwhile.
    auto chain = operators.load();
    float v = x;
    for (const auto& op : *chain) v = op->forward(v);
    pass(target, v);
}

void ParameterConnection::onTargetChanged(void*, const float& y) {
    // Undoing the chain takes its steps back last first.
    auto chain = operators.load();
    float v = y;
    for (auto op = chain->rbegin(); op != chain->rend(); ++op) v = (*op)->inverse(v);
    pass(source, v);
}

// The echo of an exact round trip stops at the comparison. An inexact one needs busy: with a
// target range of 0 to 1 and v = 1.5 the target stores 1, its handler sends the inverse of 1 back,
// and the flag keeps that from overwriting the source.
void ParameterConnection::pass(const std::shared_ptr<Parameter>& to, float v) {
    if (!to || v == to->getValue()) return;
    // Decided before busy is touched: the echoes of a glide are caught in startInertia, by the
    // side the animation is bound to.
    if (inertiaDuration && inertiaDuration->getValue() != 0.0f) {
        if (tarsel::com::audioHandoff::onAudioThread())
            startInertiaLater(to, v);
        else
            startInertia(to, v);
        return;
    }
    if (busy.exchange(true)) return;  // the echo of this connection's own setting
    // Built only after the flag was won, so a nested call that returns above leaves the outer
    // call's flag set.
    BusyScope scope{busy};
    to->setValue(v);
}

void ParameterConnection::onOperatorParameterChanged(void*, const float&) {
    // setValue notifies even when the value is unchanged, so this runs onSourceChanged again with
    // the operator's new setting.
    if (source) source->setValue(source->getValue());
}

// ---------------------------------------------------------------------------------------------
// Inertia.

std::shared_ptr<ParameterConnection::Animation> ParameterConnection::getOrCreateAnimation() {
    std::shared_ptr<Animation> current = animation.load();
    if (current) return current;
    auto made = Animation::create(0.0, 0.0, inertia::durationOf(inertiaDuration ? inertiaDuration->getValue() : 0.0f),
                                  inertia::stepInterval);
    // A loaded connection glides on the curve its type parameter names from the first glide on.
    made->setType(inertia::curveOf(inertiaType ? inertiaType->getValue() : 0.0f));
    // When another thread stored its animation first, the exchange fails and puts that one into
    // current, so both threads use the same object.
    if (animation.compare_exchange_strong(current, made)) return made;
    return current;  // another thread made it first
}

void ParameterConnection::startInertia(const std::shared_ptr<Parameter>& parameter, float v) {
    auto glide = getOrCreateAnimation();
    TARSEL_TIMED_LOCK(state, glide->getStateLock(), tarsel::com::lockTimeouts::thirtySeconds,
                      tarsel::com::LockFailure::InHouse);
    auto bound = glide->getTarget();
    if (bound && bound != parameter) return;  // moving the other side: this is its echo
    if (!bound) glide->setTarget(parameter);
    // Begins where the parameter is now, so a redirected glide does not jump: at 0.4 on the way to
    // 1, a new v of 0.2 gives begin 0.4, end 0.2 and change -0.2.
    const double begin = parameter->getValue();
    const double oldEnd = glide->getEnd();
    glide->setBegin(begin);
    glide->setEnd(v);
    glide->setChange(v - begin);
    // A glide that is not running starts whatever end it had before: else a first glide towards
    // the old end (0 for a new animation) would never run and keep the animation bound for good.
    if (std::fabs(oldEnd - v) > 0.0 || !glide->isRunning()) glide->start();
}

void ParameterConnection::startInertiaLater(const std::shared_ptr<Parameter>& to, float v) {
    // Value and side are stored before the flag is tested, so that a start already queued finds
    // them.
    pendingValue.store(v);
    pendingToTarget.store(to == target);
    if (glidePending.exchange(true)) return;
    if (tarsel::com::audioHandoff::post(&ParameterConnection::startPendingGlide, std::weak_ptr<void>(self))) return;
    // The post was refused: left set, the flag would hold back every later start.
    glidePending.store(false);
    startInertia(to, v);
}

void ParameterConnection::startPendingGlide(const std::shared_ptr<void>& connection) {
    auto* c = static_cast<ParameterConnection*>(connection.get());
    // Cleared before the fields are read: a change that comes after this queues a start of its
    // own, and one that came before is picked up below.
    c->glidePending.store(false);
    const std::shared_ptr<Parameter>& to = c->pendingToTarget.load() ? c->target : c->source;
    const float v = c->pendingValue.load();
    if (to && v != to->getValue()) c->startInertia(to, v);
}

void ParameterConnection::onInertiaDurationChanged(void*, const float& value) {
    const std::int32_t ms = inertia::durationOf(value);
    getOrCreateAnimation()->setDuration(ms);
    inertiaDuration->setDisplay(std::to_string(ms) + " ms");
}

void ParameterConnection::onInertiaTypeChanged(void*, const float& value) {
    const std::int32_t curve = inertia::curveOf(value);
    getOrCreateAnimation()->setType(curve);
    inertiaType->setDisplay(inertia::curveName(curve));
}

}  // namespace processing::parameter
