// A line dash: lengths, on and off alternately as cairo takes them, and an offset.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

namespace tarsel::glint {

struct Dash {
    std::vector<double> lengths;
    double offset = 0.0;

    /// n lengths, all 0, offset 0; the lengths are then set by index. No lengths: no dashing.
    explicit Dash(std::size_t n = 0) : lengths(n, 0.0) {}
    Dash(std::vector<double> lengths_, double offset_) : lengths(std::move(lengths_)), offset(offset_) {}

    double& operator[](std::size_t i) { return lengths.at(i); }
    double operator[](std::size_t i) const { return lengths.at(i); }
    std::size_t size() const { return lengths.size(); }
};

}  // namespace tarsel::glint
