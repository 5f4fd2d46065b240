#include "processing/parameter/RunningState.h"

namespace processing {

namespace {
thread_local bool capturedWriting = false;
}  // namespace

bool RunningState::writingCaptured() noexcept { return capturedWriting; }

RunningState::CapturedWriting::CapturedWriting(bool captured) noexcept : before(capturedWriting) {
    capturedWriting = captured;
}

RunningState::CapturedWriting::~CapturedWriting() { capturedWriting = before; }

}  // namespace processing
