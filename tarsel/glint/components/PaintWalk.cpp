#include "tarsel/glint/components/PaintWalk.h"

namespace tarsel::glint::components::paintWalk {

namespace {
// Per thread: each thread that paints walks a tree of its own.
thread_local const AComponent* childInWalk = nullptr;
}  // namespace

ChildDrawScope::ChildDrawScope(const AComponent& child) { childInWalk = &child; }

ChildDrawScope::~ChildDrawScope() { childInWalk = nullptr; }

bool takeChildMark(const AComponent& component) {
    if (childInWalk != &component) return false;
    childInWalk = nullptr;
    return true;
}

}  // namespace tarsel::glint::components::paintWalk
