// The border rule and the border maps built from it.

#include "engine/border/border.h"

#include <cstdint>
#include <cstring>

#include "core/detail/errors.h"
#include "engine/filter/linear.h"

namespace ovix {

// Positions inside the axis return at once; the others are folded back by the mode.
int border_interpolate(int p, int len, BorderTypes border_type) {
  static const char* const func = "ovix::border_interpolate";
  // As unsigned, a negative p becomes huge, so one comparison tests both ends of the axis.
  if (static_cast<unsigned>(p) < static_cast<unsigned>(len)) return p;
  if (len <= 0) detail::throw_arguments_error("the length must be positive", func);
  switch (border_type) {
    case kBorderConstant:
      return -1;
    case kBorderReplicate:
      return p < 0 ? 0 : len - 1;
    case kBorderReflect:
    case kBorderReflect101: {
      // With one pixel the reflect 101 period would be 0, and the remainder below would divide by
      // zero.
      if (len == 1) return 0;
      // reflect:    fedcba|abcdefgh|hgfedcb, period 2n
      // reflect101: gfedcb|abcdefgh|gfedcba, period 2n - 2
      // (64-bit: p may be near the int limits).
      const bool r101 = border_type == kBorderReflect101;
      const int64_t period = 2 * static_cast<int64_t>(len) - (r101 ? 2 : 0);
      int64_t q = static_cast<int64_t>(p) % period;
      // The remainder takes the sign of p, so negative positions are moved up into [0, period).
      if (q < 0) q += period;
      // The second half of the period runs backwards. For len 8 and p = -1, reflect has q = 15 and
      // gives 16 - 15 - 1 = 0; reflect 101 has q = 13 and gives 14 - 13 = 1.
      if (q >= len) q = period - q - (r101 ? 0 : 1);
      return static_cast<int>(q);
    }
    case kBorderWrap: {
      int64_t q = static_cast<int64_t>(p) % len;
      if (q < 0) q += len;
      return static_cast<int>(q);
    }
    default:
      break;
  }
  detail::throw_arguments_error("unsupported border mode", func);
}

namespace detail {

BorderTypes extension_mode(int border, const char* func) {
  // The isolated flag is removed first, as it would push the mode out of the range tested next.
  const int mode = border & ~kBorderIsolated;
  if (mode < kBorderConstant || mode > kBorderReflect101) throw_arguments_error("unsupported border mode", func);
  return static_cast<BorderTypes>(mode);
}

BorderMap::BorderMap(int len, int before, int after, BorderTypes mode) : before(before), len(len) {
  const int64_t n = static_cast<int64_t>(before) + len + after;
  map.resize(static_cast<size_t>(n));
  for (int64_t k = 0; k < n; ++k) {
    const int p = static_cast<int>(k - before);
    // For len 4, before 2, after 1 and replicate the map is 0 0 0 1 2 3 3.
    map[static_cast<size_t>(k)] = p >= 0 && p < len ? p : border_interpolate(p, len, mode);
  }
}

BorderMap::BorderMap(int len, int size, int anchor, int border, const char* func) {
  check_kernel_side(size, func);
  *this = BorderMap(len, anchor, size - 1 - anchor, extension_mode(border, func));
}

Mat padded(const Mat& src, int top, int bottom, int left, int right, BorderTypes mode) {
  const BorderMap ymap(src.rows, top, bottom, mode), xmap(src.cols, left, right, mode);
  // The zero fill is what constant pixels keep: the loops below skip them.
  Mat out(src.rows + top + bottom, src.cols + left + right, src.type(), Scalar(0, 0, 0, 0));
  const size_t esz = src.elem_size();
  for (int r = 0; r < out.rows; ++r) {
    if (ymap[r] < 0) continue;
    const unsigned char* s = src.ptr(ymap[r]);
    unsigned char* d = out.ptr(r);
    for (int c = 0; c < out.cols; ++c) {
      // Copying elem_size bytes serves any depth and channel count.
      if (xmap[c] >= 0) std::memcpy(d + c * esz, s + static_cast<size_t>(xmap[c]) * esz, esz);
    }
  }
  return out;
}

}  // namespace detail
}  // namespace ovix
