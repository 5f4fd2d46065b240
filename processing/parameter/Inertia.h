// Parameter inertia: a parameter connection with an inertia duration other than 0 does not set the
// other side at once but glides it there, in steps of 30 ms on the timer service thread, along the
// curve its inertia type selects.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "processing/GwlAsyncDSPTimer.h"
#include "processing/parameter/Parameter.h"
#include "tarsel/glint/components/Animation.h"
#include "tarsel/glint/components/defaultTweens/DynamicTween.h"

namespace processing::parameter {

/// Hands an animation's values to the parameter it moves. The target is held weakly: a parameter
/// that went meanwhile is simply not set. Bound and released from any thread.
template <class T>
class Updater {
public:
    /// Sets the target, if it still exists, to the value as float (brought into its range).
    void update(const T& value) {
        if (auto parameter = target.load().lock()) parameter->setValue(static_cast<float>(value));
    }
    /// The parameter being moved; empty when unbound or when it is gone.
    std::shared_ptr<Parameter> getTarget() const { return target.load().lock(); }
    void setTarget(const std::shared_ptr<Parameter>& parameter) { target.store(parameter); }
    /// Unbinds: the animation is free to move either side again.
    void releaseTarget() { target.store(std::weak_ptr<Parameter>()); }

private:
    std::atomic<std::weak_ptr<Parameter>> target;
};

/// The animation of a parameter connection.
using InertiaAnimation =
    tarsel::glint::components::Animation<double, tarsel::glint::components::defaultTweens::DynamicTween, Updater,
                                         gwl::processing::GwlAsyncDSPTimer>;

namespace inertia {

/// Milliseconds between two steps of a glide.
constexpr std::int32_t stepInterval = 30;

/// The glide's duration for an "Inertia Duration" value: trunc(v * 2000) milliseconds.
inline std::int32_t durationOf(float value) { return static_cast<std::int32_t>(static_cast<double>(value) * 2000.0); }

/// The curve index for an "Inertia Type" value: 0 up to 0, else trunc(min(v, 0.99999) * 4).
inline std::int32_t curveOf(float value) {
    if (!(value > 0.0f)) return 0;
    return static_cast<std::int32_t>((value < 0.99999f ? value : 0.99999f) * 4.0f);
}

/// "lin", "quad", "quart", "quint"; "Undefined" for any other index.
inline std::string curveName(std::int32_t curve) {
    static const char* const names[] = {"lin", "quad", "quart", "quint"};
    return curve >= 0 && curve < 4 ? names[curve] : "Undefined";
}

}  // namespace inertia

}  // namespace processing::parameter
