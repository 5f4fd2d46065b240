// A fixed-size vector of N values, built as a chain: the level for N adds one element to the
// level for N - 1, so the elements lie in index order.
#pragma once

#include <cstddef>

namespace tarsel::math {

template <class T, std::size_t N>
class VectorN : public VectorN<T, N - 1> {
public:
    static_assert(N >= 1);
    VectorN() = default;
    ~VectorN() override = default;

    T& operator[](std::size_t i) { return i == N - 1 ? element : VectorN<T, N - 1>::operator[](i); }
    const T& operator[](std::size_t i) const { return i == N - 1 ? element : VectorN<T, N - 1>::operator[](i); }
    static constexpr std::size_t size() { return N; }

private:
    T element{};
};

template <class T>
class VectorN<T, 1> {
public:
    VectorN() = default;
    VectorN(const VectorN&) = default;
    VectorN& operator=(const VectorN&) = default;
    virtual ~VectorN() = default;

    T& operator[](std::size_t) { return element; }
    const T& operator[](std::size_t) const { return element; }
    static constexpr std::size_t size() { return 1; }

private:
    T element{};
};

}  // namespace tarsel::math
