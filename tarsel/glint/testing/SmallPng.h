// PNG files made byte by byte for tests of the decoder's limits: a picture of any size whose
// pixels are all black compresses to about 1/1000 of its 1-bit data, so a file of a few hundred
// kilobytes can claim an image of gigabytes, as a hostile skin would.
#pragma once

#include <cstdint>
#include <string>

namespace tarsel::glint::testing {

/// A valid PNG of width x height 1-bit grey pixels, all 0.
std::string blackPng(std::uint32_t width, std::uint32_t height);

}  // namespace tarsel::glint::testing
