// resize's forms of its taps, rows in lanes (portable, AVX2, the best kernels of the CPU) and the
// element-by-element reference, give the same bits: every interpolation, depth and channel
// count, enlargements by whole and broken factors, reductions, one-pixel sides, widths around
// the vector widths, and views with padded rows.  Float images carry zeros (whose products keep
// their sign), infinities and NaNs; integer images span their depth so that cubic overshoot
// saturates at both ends.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <sstream>

#include "core/detail/depth.h"
#include "engine/sampler/resize.h"
#include "ovix/imgproc.h"
#include "../support/builders.h"

using namespace ovix;

namespace {

Mat noise(int rows, int cols, int type, unsigned seed) {
  std::mt19937 rng(seed);
  const int depth = OV_MAT_DEPTH(type);
  return test::generated(rows, cols, type, [&](auto tag) {
    using T = typename decltype(tag)::type;
    if constexpr (std::is_floating_point_v<T> || std::is_same_v<T, detail::float16>) {
      const unsigned r = rng() % 400;
      if (r == 0) return std::numeric_limits<double>::infinity();
      if (r == 1) return -std::numeric_limits<double>::infinity();
      if (r == 2) return std::numeric_limits<double>::quiet_NaN();
      if (r == 3) return depth == OV_16F ? 6e4 : 3e38;
      if (r < 40) return r % 2 ? 0.0 : -0.0;
      return std::uniform_real_distribution<double>(-300, 300)(rng);
    } else {
      return static_cast<double>(std::numeric_limits<T>::min()) +
             std::uniform_real_distribution<double>(0, 1)(rng) *
                 (static_cast<double>(std::numeric_limits<T>::max()) - std::numeric_limits<T>::min());
    }
  });
}

// Equal bits, any NaN matching any NaN (the hardware picks which operand's NaN propagates).
bool same_bits(const Mat& a, const Mat& b, std::string* where) {
  if (a.rows != b.rows || a.cols != b.cols || a.type() != b.type()) return false;
  bool equal = true;
  detail::visit_depth(a.depth(), [&](auto tag) {
    using T = typename decltype(tag)::type;
    const size_t n = static_cast<size_t>(a.cols) * a.channels();
    for (int r = 0; r < a.rows && equal; ++r) {
      const T *p = reinterpret_cast<const T*>(a.ptr(r)), *q = reinterpret_cast<const T*>(b.ptr(r));
      for (size_t i = 0; i < n && equal; ++i) {
        const double u = detail::to_double(p[i]), v = detail::to_double(q[i]);
        if ((std::isnan(u) && std::isnan(v)) || std::memcmp(p + i, q + i, sizeof(T)) == 0) continue;
        std::ostringstream os;
        os << "row " << r << " element " << i << ": " << u << " vs " << v;
        *where = os.str();
        equal = false;
      }
    }
  });
  return equal;
}

TEST(ResizeForms, VectorsGiveTheReferenceBits) {
  const Size shapes[][2] = {{{13, 7}, {52, 28}},  {{16, 9}, {32, 18}},  {{37, 23}, {50, 31}}, {{41, 30}, {29, 41}},
                            {{60, 40}, {17, 11}}, {{200, 9}, {3, 2}},   {{40, 12}, {30, 9}},  {{1, 1}, {9, 5}},
                            {{1, 20}, {7, 3}},    {{30, 1}, {5, 1}},    {{9, 4}, {1, 1}},     {{19, 5}, {19, 5}},
                            // rows long enough for the widest windows of byte elements, the last
                            // window against the row's end
                            {{150, 6}, {211, 5}}, {{140, 5}, {97, 4}},  {{128, 3}, {67, 2}}};
  const int inters[] = {kInterNearest, kInterLinear, kInterCubic, kInterArea};
  unsigned seed = 1;
  for (int depth : test::kAllDepths) {
    for (int cn : {1, 3, 4}) {
      const Mat parent = noise(64, 215, OV_MAKETYPE(depth, cn), seed++);
      for (const auto& shape : shapes) {
        const Size from = shape[0], to = shape[1];
        // alone in its buffer, and a view of padded rows at an odd column
        const Mat alone = noise(from.height, from.width, parent.type(), seed++);
        const Mat view = parent(Rect(3, 1, from.width, from.height));
        for (const Mat* src : {&alone, &view}) {
          for (int inter : inters) {
            Mat want;
            detail::resize_in_form(*src, want, to, inter, detail::ResizeForm::kReference);
            for (auto form : {detail::ResizeForm::kPortable, detail::ResizeForm::kAvx2, detail::ResizeForm::kBest}) {
              Mat got;
              detail::resize_in_form(*src, got, to, inter, form);
              std::string where;
              EXPECT_TRUE(same_bits(got, want, &where))
                  << "depth " << depth << " cn " << cn << " " << from.width << "x" << from.height << " to "
                  << to.width << "x" << to.height << " inter " << inter << " form " << static_cast<int>(form)
                  << (src == &view ? " view" : "") << ": " << where;
            }
          }
        }
      }
    }
  }
}

}  // namespace
