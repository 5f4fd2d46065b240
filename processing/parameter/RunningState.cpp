/*
 * Keeps the captured-writing state per thread, so a save on one thread does not change what
 * another thread writes; CapturedWriting sets that state and puts the former one back.
 */
#include "processing/parameter/RunningState.h"

namespace processing {

namespace {
thread_local bool capturedWriting = false;
thread_local const RunningState::CapturedValues* capturedValues = nullptr;
}  // namespace

bool RunningState::writingCaptured() noexcept { return capturedWriting; }

const float* RunningState::capturedValueOf(const void* owner) noexcept {
    return capturedWriting && capturedValues ? capturedValues->find(owner) : nullptr;
}

RunningState::CapturedWriting::CapturedWriting(bool captured, const CapturedValues* values) noexcept
    : before(capturedWriting), valuesBefore(capturedValues) {
    capturedWriting = captured;
    capturedValues = captured ? values : nullptr;
}

RunningState::CapturedWriting::~CapturedWriting() {
    // Restoring instead of clearing lets one scope nest inside another.
    capturedWriting = before;
    capturedValues = valuesBefore;
}

}  // namespace processing
