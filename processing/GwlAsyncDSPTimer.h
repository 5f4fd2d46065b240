// The asynchronous timer under the name the processing code uses for its animations.
#pragma once

#include "tarsel/com/AsyncTimer.h"

namespace gwl::processing {

/// An asynchronous timer (ticks on the timer service thread). Made like any timer: put it under
/// a shared pointer and set its self pointer (`setSelf`) before starting it.
struct GwlAsyncDSPTimer
    : tarsel::com::GenericTimer<tarsel::com::BoostTimerIIEventPolicy, tarsel::com::BoostTimermplPolicy2> {};

}  // namespace gwl::processing
