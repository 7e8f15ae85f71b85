#pragma once
// Shared by the ovix tests: the one list of depths and the builders of test matrices.

#include <cstddef>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include "core/detail/depth.h"
#include "ovix/core/mat.h"

namespace ovix {
namespace test {

// Every depth of the library, in code order.
inline constexpr int kAllDepths[] = {OV_8U, OV_8S, OV_16U, OV_16S, OV_32S, OV_32F, OV_64F, OV_16F};

// A rows x cols matrix of type whose values, row by row and channel by channel, are value(tag)
// (tag: the depth's detail::depth_tag) saturated to the depth.
template <class F>
Mat generated(int rows, int cols, int type, F&& value) {
  Mat m(rows, cols, type);
  detail::visit_depth(m.depth(), [&](auto tag) {
    using T = typename decltype(tag)::type;
    const size_t n = static_cast<size_t>(cols) * static_cast<size_t>(m.channels());
    for (int r = 0; r < rows; ++r) {
      T* p = reinterpret_cast<T*>(m.ptr(r));
      for (size_t i = 0; i < n; ++i) p[i] = detail::saturate_cast<T>(value(tag));
    }
  });
  return m;
}

// Values drawn uniformly from [lo, hi) by a Mersenne twister seeded with seed.
inline Mat uniform_mat(int rows, int cols, int type, uint32_t seed, double lo, double hi) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> d(lo, hi);
  return generated(rows, cols, type, [&](auto) { return d(rng); });
}

// Integers rng() % modulus + lo from a Mersenne twister seeded with seed (one draw per element,
// row by row and channel by channel), saturated to the depth.
inline Mat random_integers(int rows, int cols, int type, uint32_t seed, uint32_t modulus = 256, double lo = 0) {
  std::mt19937 rng(seed);
  return generated(rows, cols, type, [&](auto) { return static_cast<double>(rng() % modulus) + lo; });
}

// One draw per element as random_integers: on the integer depths its low bits (every value of the
// depth alike), on the floating-point depths (draw % modulus + lo) / divisor in the depth's type.
inline Mat random_pixels(int rows, int cols, int type, uint32_t seed, uint32_t modulus, int lo, int divisor) {
  std::mt19937 rng(seed);
  return generated(rows, cols, type, [&](auto tag) {
    using T = typename decltype(tag)::type;
    if constexpr (std::is_integral_v<T>) {
      return static_cast<double>(static_cast<T>(rng()));
    } else {
      using F = std::conditional_t<std::is_same_v<T, double>, double, float>;
      return static_cast<double>(static_cast<F>(static_cast<int>(rng() % modulus) + lo) / static_cast<F>(divisor));
    }
  });
}

// Whether a type's depth holds negative values (all but the unsigned integer depths).
inline bool holds_negatives(int type) { return OV_MAT_DEPTH(type) != OV_8U && OV_MAT_DEPTH(type) != OV_16U; }

// Every byte of every element drawn from a Mersenne twister seeded with seed (any bit pattern:
// for integer depths).
inline Mat random_bytes(int rows, int cols, int type, uint32_t seed) {
  Mat m(rows, cols, type);
  std::mt19937 rng(seed);
  const size_t n = static_cast<size_t>(cols) * m.elem_size();
  for (int r = 0; r < rows; ++r) {
    unsigned char* p = m.ptr(r);
    for (size_t i = 0; i < n; ++i) p[i] = static_cast<unsigned char>(rng());
  }
  return m;
}

// Elements over the whole range of an integer depth, or uniform in (-float_range, float_range)
// for the floating-point depths; one element in zero_odds (0: none) is an exact zero.
inline Mat full_range_mat(int rows, int cols, int type, uint32_t seed, double float_range, uint32_t zero_odds = 0) {
  std::mt19937 rng(seed);
  return generated(rows, cols, type, [&](auto tag) {
    using T = typename decltype(tag)::type;
    double v;
    if constexpr (std::is_integral_v<T>) {
      std::uniform_int_distribution<int64_t> d(std::numeric_limits<T>::min(), std::numeric_limits<T>::max());
      v = static_cast<double>(d(rng));
    } else {
      v = std::uniform_real_distribution<double>(-float_range, float_range)(rng);
    }
    if (zero_odds != 0 && rng() % zero_odds == 0) v = 0;
    return v;
  });
}

// Element i (channels interleaved) of row r, of any depth, as a double.
inline double at(const Mat& m, int r, int i) {
  return detail::visit_depth(m.depth(), [&](auto tag) {
    using T = typename decltype(tag)::type;
    return detail::to_double(reinterpret_cast<const T*>(m.ptr(r))[i]);
  });
}

// An image from rows of '#' (200), '+' (120) and '.' (10).
inline Mat image_of(const std::vector<std::string>& rows) {
  Mat m(static_cast<int>(rows.size()), static_cast<int>(rows[0].size()), OV_8UC1);
  for (size_t y = 0; y < rows.size(); ++y)
    for (size_t x = 0; x < rows[y].size(); ++x)
      m.ptr(static_cast<int>(y))[x] = rows[y][x] == '#' ? 200 : rows[y][x] == '+' ? 120 : 10;
  return m;
}

// Whether a and b have one size and type and the same bytes in every element (views included).
inline bool same(const Mat& a, const Mat& b) {
  if (a.type() != b.type() || a.rows != b.rows || a.cols != b.cols || a.dims != b.dims) return false;
  const size_t row = static_cast<size_t>(a.cols) * a.elem_size();
  for (int r = 0; r < a.rows; ++r) {
    if (std::memcmp(a.ptr(r), b.ptr(r), row) != 0) return false;
  }
  return true;
}

}  // namespace test
}  // namespace ovix
