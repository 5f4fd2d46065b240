// Tweens: the curve along which an animation moves its value from begin to begin + change.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

namespace tarsel::glint::components {

namespace defaultTweens {

/// A tween chosen at run time by its type: 0 "lin", 1 "quad", 2 "quart", 3 "quint" (ease-in power
/// curves). Every curve starts at begin for elapsed 0 and reaches begin + change at elapsed =
/// duration. The type may be changed from another thread while an animation runs.
template <class T>
class DynamicTween {
public:
    /// The value after `elapsed` of `duration` milliseconds; 0 for an unknown type.
    T tween(T begin, std::int32_t duration, T change, std::int32_t elapsed) const {
        const T t = static_cast<T>(elapsed) / static_cast<T>(duration);
        switch (type.load(std::memory_order_relaxed)) {
            case 0: return static_cast<T>(elapsed) * change / static_cast<T>(duration) + begin;
            case 1: return change * t * t + begin;
            case 2: return change * t * t * t * t + begin;
            case 3: return change * t * t * t * t * t + begin;
            default: return T(0);
        }
    }

    std::int32_t getType() const { return type.load(std::memory_order_relaxed); }
    void setType(std::int32_t value) { type.store(value, std::memory_order_relaxed); }

private:
    std::atomic<std::int32_t> type{0};
};

}  // namespace defaultTweens

/// Sets the tween's type from its name, compared whole and case-sensitive ("lin", "quad", "quart",
/// "quint"); any other name leaves the type as it was.
template <class T>
void parseTweenType(defaultTweens::DynamicTween<T>& tween, const std::string& name) {
    static const char* const names[] = {"lin", "quad", "quart", "quint"};
    for (std::int32_t i = 0; i < 4; ++i) {
        if (name == names[i]) {
            tween.setType(i);
            return;
        }
    }
}

}  // namespace tarsel::glint::components
