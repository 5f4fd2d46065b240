// The effVendorSpecific requests that Gridwell's editor answers, so that a host without a window of
// its own to give (our stand-in host, a test, a machine without a display) can still show the
// editor and keep what it shows. The index names the request; the answer is 1 when it was done.
#pragma once

#include <cstdint>

namespace vst2::editorRequests {

constexpr int32_t code(char a, char b, char c, char d) {
    return static_cast<int32_t>((static_cast<uint32_t>(static_cast<unsigned char>(a)) << 24) |
                                (static_cast<uint32_t>(static_cast<unsigned char>(b)) << 16) |
                                (static_cast<uint32_t>(static_cast<unsigned char>(c)) << 8) |
                                static_cast<uint32_t>(static_cast<unsigned char>(d)));
}

/// Opens the editor in a window of its own (on the display, or in memory without one) and waits
/// until it shows its circuit.
inline constexpr int32_t openOwnWindow = code('G', 'w', 'E', 'o');
/// `ptr` is a path (a C string): the open editor's window is drawn afresh into a PNG file there.
inline constexpr int32_t writePicture = code('G', 'w', 'E', 'p');

}  // namespace vst2::editorRequests
