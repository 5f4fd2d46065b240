// The easing curves and the per-sample fade value behind every fade, ramp and envelope segment
// of the built-in processors.
//
// A fade moves from `start` to `end` in `duration` steps along one of six ease-in curves; the
// processors call `next` once per audio sample. To (re)start a fade, write `start` (normally the
// current `value`), `end`, `change` = end - start, `duration` (>= 1), `tween.type` and `time` = 0;
// a fade restarted while moving thus continues from the value it had reached and never jumps.
#pragma once

#include <cmath>
#include <string>

#include "processing/ArchiveOwnership.h"
#include "processing/concreteAdapter/dspTools.h"

namespace processing {

/// The curve of a fade: 0 linear, 1 quadratic, 2 cubic, 3 quartic, 4 quintic, 5 exponential;
/// any other id evaluates as linear. All curves ease in (slow start, fast end).
struct Tweens {
    enum Type { linear = 0, quadratic = 1, cubic = 2, quartic = 3, quintic = 4, exponential = 5 };
    static constexpr int typeCount = 6;

    int type = linear;
    float progress = 0.0f;  // time / duration of the last evaluation; the linear curve leaves it alone

    /// The curve at `time` for a fade from `start` by `change` over `duration` steps. Single
    /// precision throughout, in a fixed order, so that every build yields the same samples.
    float compute(float start, float duration, float change, float time) {
        if (type < quadratic || type > exponential) return (change * time) / duration + start;
        const float p = time / duration;
        progress = p;
        float v = p * change;
        switch (type) {
            case quintic: v *= p; [[fallthrough]];
            case quartic: v *= p; [[fallthrough]];
            case cubic: v *= p; [[fallthrough]];
            case quadratic: v *= p; return v + start;
            default:  // exponential: 2^(10 (p - 1)), so t = 0 already yields start + change / 1024
                return static_cast<float>(std::pow(2.0, (static_cast<double>(p) - 1.0) * 10.0)) * change + start;
        }
    }

    template <class Archive>
    void serialize(Archive& ar, const unsigned int /*version*/) {
        ar & progress;
        ar & type;
    }
};

/// A value that follows a curve from start to end, one step per call of `next`.
template <class Tween>
struct FadeValueImpl {
    Tween tween;
    float start = 0.0f;
    float end = 0.0f;
    float duration = 1.0f;  // steps; never below 1 where the processors set it
    float change = 0.0f;    // end - start, kept by whoever sets them
    float time = 0.0f;      // steps taken so far
    float value = 0.0f;     // the value of the last step

    /// One step: the curve at the time before the step while the fade moves, `end` once it is
    /// done (time >= duration; time then stays where it is).
    float next() {
        if (time >= duration) {
            value = end;
        } else {
            value = tween.compute(start, duration, change, time);
            time += 1.0f;
        }
        return value;
    }

    bool isMoving() const { return time < duration; }

    /// Starts a new fade from the value in effect towards `target`, keeping duration and curve.
    void retarget(float target) {
        start = value;
        end = target;
        change = target - start;
        time = 0.0f;
    }

    template <class Archive>
    void serialize(Archive& ar, const unsigned int /*version*/) {
        ar & tween;
        ar & start;
        ar & end;
        ar & duration;
        ar & change;
        ar & time;
        ar & value;
    }
};

using FadeValue = FadeValueImpl<Tweens>;

/// Maps a normalised parameter value to a curve id: 0 for x <= 0, otherwise the integer part of
/// 6 * min(x, 0.99999), so that 1 selects the exponential curve.
inline int curveTypeFromValue(float x) { return optionFromValue(x, Tweens::typeCount); }

/// The display text of a curve-type parameter: "type 1" (linear) to "type 6" (exponential).
inline std::string curveTypeText(int id) { return "type " + std::to_string(id + 1); }

/// A fade value is stored in place, as a member of its processor; one that a damaged state makes
/// through a pointer is owned by the archive from the start, so a failed read frees it.
template <class Archive, class Tween>
void load_construct_data(Archive& ar, FadeValueImpl<Tween>* fade, const unsigned int /*version*/) {
    constructOwnedByArchive(ar, fade);
}

}  // namespace processing
