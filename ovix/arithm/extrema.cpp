// Extreme values of an array (min_max_loc, min_max_idx), the test for invalid values
// (check_range) and their repair (patch_nans).
//
// The search runs in two steps: every line (a band's chunk of the matrix) gets its smallest and
// largest value from a vectorised loop, the first line holding the overall extreme is kept, and
// only that line is searched again for the position.  With a mask one plain loop does both.

#include "ovix/arithm/extrema.h"

#include <meridex/geometry/point.h>
#include <meridex/geometry/sequences.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "core/detail/cpu_targets.h"
#include "core/detail/depth.h"
#include "core/detail/errors.h"
#include "core/detail/parallel.h"
#include "detail/lines.h"
#include "ovix/core/parallel.h"

namespace ovix {
namespace {

using detail::RunWalk;
using detail::throw_arguments_error;

// Start value for a running minimum. No element can lie above it, so the first smaller value
// replaces it.
template <class T>
constexpr T lowest_start() {
  // Infinity rather than max(): in an array holding nothing but +infinity, a start of max() would
  // never be beaten and would be reported although no element equals it.
  if constexpr (std::is_floating_point_v<T>) return std::numeric_limits<T>::infinity();
  return std::numeric_limits<T>::max();
}
// Mirror of lowest_start for the running maximum: 0 for uint8_t, -128 for int8_t, minus infinity
// for floats.
template <class T>
constexpr T highest_start() {
  if constexpr (std::is_floating_point_v<T>) return -std::numeric_limits<T>::infinity();
  return std::numeric_limits<T>::lowest();
}

// The smallest and largest of n values; NaN is never taken (v < acc is false for it).  Sixteen
// independent lanes keep the loop free of a serial dependency, so that it vectorises without
// reordering the comparisons.
template <class T>
__attribute__((always_inline)) inline void min_max_run(const T* p, size_t n, T& lo, T& hi) {
  constexpr size_t kLanes = 16;
  T mn[kLanes], mx[kLanes];
  for (size_t k = 0; k < kLanes; ++k) {
    // lo and hi are read as well as written: every lane starts from the caller's values, so they
    // must be initialised before the call, and with n == 0 they come back unchanged.
    mn[k] = lo;
    mx[k] = hi;
  }
  size_t i = 0;
  for (; i + kLanes <= n; i += kLanes) {
    for (size_t k = 0; k < kLanes; ++k) {
      const T v = p[i + k];
      mn[k] = v < mn[k] ? v : mn[k];
      mx[k] = v > mx[k] ? v : mx[k];
    }
  }
  // The tail that fills no whole block goes through lane 0 alone: for n = 35, two blocks cover 0
  // to 31 and this loop takes 32 to 34. With n below 16 it does all the work.
  for (; i < n; ++i) {
    const T v = p[i];
    mn[0] = v < mn[0] ? v : mn[0];
    mx[0] = v > mx[0] ? v : mx[0];
  }
  for (size_t k = 0; k < kLanes; ++k) {
    lo = mn[k] < lo ? mn[k] : lo;
    hi = mx[k] > hi ? mx[k] : hi;
  }
}

// Defines a named function per element type with the always-inline loop in its body, plus a
// min_max_of overload, so that template code can pick the right one from the pointer type alone.
#define OVIX_MIN_MAX_RUN(T, suffix)                                                               \
  OVIX_CPU_CLONES(void, min_max_##suffix, (const T* p, size_t n, T& lo, T& hi), (p, n, lo, hi)) { \
    min_max_run<T>(p, n, lo, hi);                                                                 \
  }                                                                                               \
  inline void min_max_of(const T* p, size_t n, T& lo, T& hi) { min_max_##suffix(p, n, lo, hi); }
// There is no overload for float16, so search must widen that depth before it reaches
// search_unmasked.
OVIX_MIN_MAX_RUN(uint8_t, u8)
OVIX_MIN_MAX_RUN(int8_t, s8)
OVIX_MIN_MAX_RUN(uint16_t, u16)
OVIX_MIN_MAX_RUN(int16_t, s16)
OVIX_MIN_MAX_RUN(int32_t, s32)
OVIX_MIN_MAX_RUN(float, f32)
OVIX_MIN_MAX_RUN(double, f64)
#undef OVIX_MIN_MAX_RUN

// What a search found: the values and the row-major element indices (-1: nothing searched).
struct Found {
  double min_val = 0, max_val = 0;
  int64_t min_at = -1, max_at = -1;
};

// Row-major index of the first element equal to v at or after from_line, or -1. NaN equals
// nothing, so it is never reported.
template <class T>
int64_t first_equal(const Mat& src, const RunWalk& l, int from_line, T v) {
  for (int i = from_line; i < l.count(); ++i) {
    const T* p = reinterpret_cast<const T*>(l.at(src, i));
    const size_t n = l.pixels(i);
    for (size_t j = 0; j < n; ++j)
      if (p[j] == v) return static_cast<int64_t>(l.index(i, j));
  }
  return -1;
}

// Finds the extremes in parallel, then their positions serially. Ties go to the first element in
// walk order: comparisons between lines and between bands are strict, and first_equal stops at its
// first hit.
template <class T>
Found search_unmasked(const Mat& src, const RunWalk& l) {
  // Per band: the extremes and the first line that reached them.
  struct Band {
    T lo = lowest_start<T>(), hi = highest_start<T>();
    int lo_line = -1, hi_line = -1;
  };
  const int threads = std::max(1, get_num_threads());
  // Never more bands than lines, so each band owns at least one line. Each band index writes only
  // its own slot of found, which is why the threads need no lock.
  const int bands = std::max(1, std::min(l.count(), threads));
  std::vector<Band> found(static_cast<size_t>(bands));
  auto band_fn = [&](int b0, int b1) {
    for (int b = b0; b < b1; ++b) {
      Band& r = found[static_cast<size_t>(b)];
      // The product is formed in 64 bits because count times b can exceed an int. Neighbouring
      // bands share their boundary, so no line is lost or taken twice: 10 lines in 4 bands split
      // at 0, 2, 5, 7 and 10.
      const int begin = static_cast<int>(static_cast<int64_t>(l.count()) * b / bands);
      const int end = static_cast<int>(static_cast<int64_t>(l.count()) * (b + 1) / bands);
      for (int i = begin; i < end; ++i) {
        T lo = lowest_start<T>(), hi = highest_start<T>();
        min_max_of(reinterpret_cast<const T*>(l.at(src, i)), l.pixels(i), lo, hi);
        if (lo < r.lo) r.lo = lo, r.lo_line = i;
        if (hi > r.hi) r.hi = hi, r.hi_line = i;
      }
    }
  };
  // The loop items here are bands, not lines, so the cost passed along is the bytes of one band's
  // share.
  detail::run_row_bands(bands, l.total() / static_cast<size_t>(bands) * sizeof(T), band_fn);
  Band all;
  // Bands are merged in ascending order with strict comparisons, so on a tie the earlier band, and
  // with it the earlier line, is kept.
  for (const Band& r : found) {
    if (r.lo < all.lo) all.lo = r.lo, all.lo_line = r.lo_line;
    if (r.hi > all.hi) all.hi = r.hi, all.hi_line = r.hi_line;
  }
  // A line that never beat the starting value holds it or nothing valid: search from the top.
  Found f;
  f.min_at = first_equal<T>(src, l, std::max(all.lo_line, 0), all.lo);
  f.max_at = first_equal<T>(src, l, std::max(all.hi_line, 0), all.hi);
  // Without a position the value stays 0, so the infinite start value never reaches the caller.
  if (f.min_at >= 0) f.min_val = static_cast<double>(all.lo);
  if (f.max_at >= 0) f.max_val = static_cast<double>(all.hi);
  return f;
}

// One serial pass that tracks values and positions together; pixels with a zero mask byte are
// ignored.
template <class T>
Found search_masked(const Mat& src, const Mat& mask, const RunWalk& l) {
  Found f;
  // These zeros are placeholders, not start values: the first accepted element overwrites both,
  // and f.min_at < 0 marks that none has been seen yet.
  T lo = 0, hi = 0;
  for (int i = 0; i < l.count(); ++i) {
    const T* p = reinterpret_cast<const T*>(l.at(src, i));
    const uint8_t* m = l.at(mask, i);
    const size_t n = l.pixels(i);
    for (size_t j = 0; j < n; ++j) {
      if (m[j] == 0) continue;
      const T v = p[j];
      if constexpr (std::is_floating_point_v<T>) {
        // A NaN taken as the first element would stay for good, since every later comparison with
        // it is false.
        if (std::isnan(v)) continue;
      }
      const int64_t at = static_cast<int64_t>(l.index(i, j));
      if (f.min_at < 0) {
        lo = hi = v;
        f.min_at = f.max_at = at;
        continue;
      }
      // Strict comparisons keep the first of several equal extremes.
      if (v < lo) lo = v, f.min_at = at;
      if (v > hi) hi = v, f.max_at = at;
    }
  }
  if (f.min_at >= 0) {
    f.min_val = static_cast<double>(lo);
    f.max_val = static_cast<double>(hi);
  }
  return f;
}

Found search(const Mat& src, const Mat& mask, const char* func) {
  if (src.channels() != 1) throw_arguments_error("the array must have one channel", func);
  detail::check_mask(src, mask, func);
  // Half floats are searched as 32F. Widening keeps the shape, the order and the exact values, so
  // the indices found in wide hold for src too, and the same mask applies.
  if (src.depth() == OV_16F) {
    Mat wide;
    src.convert_to(wide, OV_32F);
    return search(wide, mask, func);
  }
  const RunWalk l = detail::lines_of(src, mask.empty() ? nullptr : &mask, func);
  if (l.count() == 0) return Found{};
  return detail::visit_depth(src.depth(), [&](auto tag) {
    using T = typename decltype(tag)::type;
    // This branch is not reached at run time, but visit_depth instantiates the lambda for float16
    // as well, and search_unmasked would not compile for it without a min_max_of overload.
    if constexpr (std::is_same_v<T, detail::float16>) {
      return Found{};  // converted above
    } else {
      return mask.empty() ? search_unmasked<T>(src, l) : search_masked<T>(src, mask, l);
    }
  });
}

// The row-major index of a two-dimensional matrix as a point; (-1, -1) for none.
Point point_at(const Mat& src, int64_t at) {
  if (at < 0) return Point(-1, -1);
  // With 5 columns, index 13 becomes x = 3, y = 2. For any other dimension count the divisor is
  // the total, so y is 0 and x is the index itself.
  const int64_t cols = src.dims == 2 ? src.cols : static_cast<int64_t>(src.total());
  return Point(static_cast<int>(at % cols), static_cast<int>(at / cols));
}

void require_2d(const Mat& src, const char* func) {
  if (src.dims > 2) throw_arguments_error("locations are given for two-dimensional arrays; use min_max_idx", func);
}

}  // namespace

void min_max_loc(const Mat& src, double* min_val, double* max_val, Point* min_loc, Point* max_loc, const Mat& mask) {
  const char* func = "ovix::min_max_loc";
  // Only a requested location limits the dimensions; the values alone can be had for any array.
  if ((min_loc != nullptr || max_loc != nullptr)) require_2d(src, func);
  const Found f = search(src, mask, func);
  if (min_val != nullptr) *min_val = f.min_val;
  if (max_val != nullptr) *max_val = f.max_val;
  if (min_loc != nullptr) *min_loc = point_at(src, f.min_at);
  if (max_loc != nullptr) *max_loc = point_at(src, f.max_at);
}

void min_max_loc(const Mat& src, double& min_val, double& max_val, meridex::geometry::Point2i& min_loc,
                 meridex::geometry::Point2i& max_loc, const Mat& mask) {
  Point lo, hi;
  min_max_loc(src, &min_val, &max_val, &lo, &hi, mask);
  min_loc.x = lo.x;
  min_loc.y = lo.y;
  max_loc.x = hi.x;
  max_loc.y = hi.y;
}

void min_max_loc(const Mat& src, double& min_val, double& max_val, meridex::geometry::Point2i& min_loc,
                 meridex::geometry::Point2i& max_loc, const meridex::geometry::MultiPolygon2i& mask) {
  // Checked before the region is built, because that takes its size from rows and cols.
  require_2d(src, "ovix::min_max_loc");
  // The polygons are rasterised into an ordinary mask: 0 everywhere, then 255 inside. If they
  // cover no pixel, the values come back as 0 and the points as (-1, -1).
  Mat region(std::max(src.rows, 0), std::max(src.cols, 0), OV_8UC1, Scalar::all(0));
  const double inside = 255;
  if (!region.empty()) region.set_to(_InputArray(inside), mask);
  min_max_loc(src, min_val, max_val, min_loc, max_loc, region);
}

void min_max_idx(const Mat& src, double* min_val, double* max_val, int* min_idx, int* max_idx, const Mat& mask) {
  const Found f = search(src, mask, "ovix::min_max_idx");
  if (min_val != nullptr) *min_val = f.min_val;
  if (max_val != nullptr) *max_val = f.max_val;
  // min_idx and max_idx must have room for this many ints, at least two even for a one-dimensional
  // array.
  const int d = std::max(src.dims, 2);
  auto unravel = [&](int64_t at, int* idx) {
    if (idx == nullptr) return;
    if (at < 0) {
      std::fill(idx, idx + d, -1);
      return;
    }
    if (src.dims < 2) {  // a one-dimensional matrix is one column
      idx[0] = static_cast<int>(at);
      idx[1] = 0;
      return;
    }
    // Peels off the fastest-varying dimension first. For sizes 2 x 3 x 4, index 17 gives 17 % 4 =
    // 1, then 4 % 3 = 1, then 1, so (1, 1, 1).
    for (int k = src.dims - 1; k >= 0; --k) {
      idx[k] = static_cast<int>(at % src.size.p[k]);
      at /= src.size.p[k];
    }
  };
  unravel(f.min_at, min_idx);
  unravel(f.max_at, max_idx);
}

namespace {

// The row-major index of the first element that is NaN or infinite or, where a bound is given,
// below min_val or at or above max_val; -1 when every element passes.
template <class T>
int64_t first_invalid(const Mat& a, const RunWalk& l, double min_val, double max_val) {
  // A bound at the far end of the double range counts as not given. NaN and infinities are still
  // rejected then.
  const bool check_lo = min_val > -std::numeric_limits<double>::max();
  const bool check_hi = max_val < std::numeric_limits<double>::max();
  const size_t cn = static_cast<size_t>(a.channels());
  for (int i = 0; i < l.count(); ++i) {
    const T* p = reinterpret_cast<const T*>(l.at(a, i));
    const size_t n = l.pixels(i) * cn;
    for (size_t j = 0; j < n; ++j) {
      const double v = detail::to_double(p[j]);
      // The range is half open: with bounds 0 and 255, the value 0 passes and 255 does not.
      const bool bad = !std::isfinite(v) || (check_lo && v < min_val) || (check_hi && v >= max_val);
      // j counts channel values, while the index is per pixel, hence the division by cn.
      if (bad) return static_cast<int64_t>(l.index(i, j / cn));
    }
  }
  return -1;
}

}  // namespace

bool check_range(const Mat& a, bool quiet, Point* pos, double min_val, double max_val) {
  const char* func = "ovix::check_range";
  // Set first, so that an empty or fully valid array leaves (-1, -1).
  if (pos != nullptr) *pos = Point(-1, -1);
  const RunWalk l = detail::lines_of(a, nullptr, func);
  if (l.count() == 0) return true;
  const int64_t at = detail::visit_depth(a.depth(), [&](auto tag) {
    using T = typename decltype(tag)::type;
    return first_invalid<T>(a, l, min_val, max_val);
  });
  if (at < 0) return true;
  const Point p = point_at(a, at);
  // Stored before the throw below, so the caller has the position even when quiet is false.
  if (pos != nullptr) *pos = p;
  if (!quiet) {
    throw_arguments_error("the value at (" + std::to_string(p.x) + ", " + std::to_string(p.y) +
                              ") is invalid or out of range",
                          func);
  }
  return false;
}

bool check_range(const Mat& a, bool quiet, meridex::geometry::Point2i& pos, double min_val, double max_val) {
  Point p;
  const bool ok = check_range(a, quiet, &p, min_val, max_val);
  pos.x = p.x;
  pos.y = p.y;
  return ok;
}

void patch_nans(Mat& a, double val) {
  const char* func = "ovix::patch_nans";
  if (a.depth() != OV_32F) throw_arguments_error("the array must be 32-bit floating point", func);
  const RunWalk l = detail::lines_of(a, nullptr, func);
  const float v = static_cast<float>(val);
  const size_t cn = static_cast<size_t>(a.channels());
  auto band = [&](int begin, int end) {
    for (int i = begin; i < end; ++i) {
      // The walk hands out const pointers; the cast lets the elements be replaced in place.
      float* p = reinterpret_cast<float*>(const_cast<unsigned char*>(l.at(a, i)));
      const size_t n = l.pixels(i) * cn;
      // Only NaN differs from itself, so infinities stay. Writing every element back, changed or
      // not, keeps the loop free of branches.
      for (size_t j = 0; j < n; ++j) p[j] = p[j] != p[j] ? v : p[j];
    }
  };
  detail::run_row_bands(l.count(), l.run_pixels() * cn * sizeof(float), band);
}

}  // namespace ovix
