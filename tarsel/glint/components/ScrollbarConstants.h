// The orientations of scroll bars, which are also the orientations in which scrollable views are
// asked how far to scroll. Not the orientations of a list's layout (ListConstants): those number
// their own VERTICAL from 0.
#pragma once

namespace tarsel::glint::components {

struct ScrollbarConstants {
    static constexpr int HORIZONTAL = 0;
    static constexpr int VERTICAL = 1;
    /// A bar not given an orientation yet.
    static constexpr int UNSET = 2;
};

}  // namespace tarsel::glint::components
