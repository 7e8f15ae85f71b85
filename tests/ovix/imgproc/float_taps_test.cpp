// The vector kernels of the float taps against the scalar loop: every warp that reaches them
// (affine maps at several angles and scales, a perspective map, remap with float maps holding NaN
// and far positions) over linear and cubic taps, the depths the kernels serve and one they leave
// to the scalar loop (doubles), one, three and four channels, the border modes, destination widths around
// the vector's, and sources that end their buffer (a read past them shows under the address
// sanitizer) or are views with padded rows.  The two must write the same bytes.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "core/detail/cpu_targets.h"
#include "engine/sampler/fixed_taps.h"
#include "engine/sampler/float_taps.h"
#include "ovix/core/mat.h"
#include "ovix/imgproc/warp.h"

using namespace ovix;

namespace {

// A rows x cols image of type: alone in its buffer, its last row ending it (padded = false), or a
// view inside a larger image.  Random elements over the depth's range (floats beyond 8 bits).
struct Source {
  std::vector<uint8_t> buffer;
  Mat parent, image;
  Source(int rows, int cols, int type, bool padded, unsigned seed) {
    std::mt19937 rng(seed);
    if (padded) {
      parent = Mat(rows + 5, cols + 7, type);
      image = parent(Rect(3, 2, cols, rows));
    } else {
      buffer.resize(static_cast<size_t>(rows) * cols * OV_ELEM_SIZE(type));
      image = Mat(rows, cols, type, buffer.data());
    }
    Mat& whole = padded ? parent : image;
    const int depth = OV_MAT_DEPTH(type);
    std::uniform_real_distribution<float> f(-40.0f, 300.0f);
    for (int y = 0; y < whole.rows; ++y) {
      uint8_t* p = whole.ptr(y);
      const size_t n = static_cast<size_t>(whole.cols) * whole.channels();
      for (size_t i = 0; i < n; ++i) {
        if (depth == OV_8U) p[i] = static_cast<uint8_t>(rng());
        if (depth == OV_16U) reinterpret_cast<uint16_t*>(p)[i] = static_cast<uint16_t>(rng());
        if (depth == OV_16S) reinterpret_cast<int16_t*>(p)[i] = static_cast<int16_t>(rng());
        if (depth == OV_64F) reinterpret_cast<double*>(p)[i] = f(rng);
        if (depth == OV_32F) reinterpret_cast<float*>(p)[i] = f(rng);
      }
    }
  }
};

Mat matrix(int rows, int cols, std::initializer_list<double> v) {
  Mat m(rows, cols, OV_64FC1);
  auto it = v.begin();
  for (int y = 0; y < rows; ++y)
    for (int x = 0; x < cols; ++x) reinterpret_cast<double*>(m.ptr(y))[x] = *it++;
  return m;
}

// An affine map (source to destination) rotating by angle and scaling about the source's middle,
// shifted so that parts of the destination fall outside the source.
Mat rotation(const Mat& src, double angle, double scale, double shift) {
  const double c = std::cos(angle) * scale, s = std::sin(angle) * scale;
  const double cx = src.cols / 2.0, cy = src.rows / 2.0;
  return matrix(2, 3, {c, -s, cx - c * cx + s * cy + shift, s, c, cy - s * cx - c * cy + shift * 0.5});
}

// Maps of (x, y) positions for remap over the destination: a wavy view of the source with NaN,
// far and edge positions sprinkled in.
void float_maps(Size size, const Mat& src, unsigned seed, Mat& pairs, Mat& xs, Mat& ys) {
  pairs = Mat(size.height, size.width, OV_32FC2);
  xs = Mat(size.height, size.width, OV_32FC1);
  ys = Mat(size.height, size.width, OV_32FC1);
  std::mt19937 rng(seed);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (int y = 0; y < size.height; ++y) {
    for (int x = 0; x < size.width; ++x) {
      float px = static_cast<float>(x * 1.1 - 3 + 2.5 * std::sin(y * 0.3));
      float py = static_cast<float>(y * 0.9 + 1.5 * std::cos(x * 0.2) - 1);
      switch (rng() % 23) {
        case 0: px = nan; break;
        case 1: py = nan; break;
        case 2: px = 1e9f; break;
        case 3: py = -3e9f; break;
        case 4: px = static_cast<float>(src.cols - 3); py = static_cast<float>(src.rows - 3); break;
        default: break;
      }
      reinterpret_cast<float*>(pairs.ptr(y))[2 * x] = px;
      reinterpret_cast<float*>(pairs.ptr(y))[2 * x + 1] = py;
      reinterpret_cast<float*>(xs.ptr(y))[x] = px;
      reinterpret_cast<float*>(ys.ptr(y))[x] = py;
    }
  }
}

std::string rows_differ(const Mat& a, const Mat& b) {
  if (a.rows != b.rows || a.cols != b.cols || a.type() != b.type()) return "shapes differ";
  const size_t bytes = static_cast<size_t>(a.cols) * a.elem_size();
  for (int y = 0; y < a.rows; ++y) {
    if (std::memcmp(a.ptr(y), b.ptr(y), bytes) != 0) return "row " + std::to_string(y) + " differs";
  }
  return "";
}

TEST(FloatTaps, VectorKernelsWriteTheBytesOfTheScalarLoop) {
  // The comparison below means something only where the vector kernels run.
  EXPECT_EQ((detail::float_taps_serve<uint8_t, 4>(3, 29, 111)), detail::avx2_kernels_available());
  EXPECT_EQ((detail::float_taps_serve<float, 2>(1, 29, 148)), detail::avx2_kernels_available());
  struct Warp {
    const char* name;
    int kind;  // 0 affine, 1 perspective, 2 remap pairs, 3 remap split
    double angle, scale, shift;
  };
  const Warp warps[] = {
      {"rotation", 0, 0.3, 1.0, 0.0},       {"steep rotation", 0, 1.7, 1.3, 2.2},
      {"subpixel shift", 0, 0.0, 1.0, 0.37}, {"shrink", 0, -0.4, 0.37, -1.5},
      {"enlarge", 0, 2.9, 2.6, 4.0},         {"perspective", 1, 0, 0, 0},
      {"remap pairs", 2, 0, 0, 0},           {"remap split", 3, 0, 0, 0},
  };
  // Source sizes, and destination sizes around the vector's width.
  const Size sources[] = {Size(37, 29), Size(9, 6)};
  const Size dsts[] = {Size(45, 31), Size(5, 4), Size(64, 17)};
  const BorderTypes borders[] = {kBorderConstant, kBorderReplicate, kBorderTransparent};
  const Scalar value(7, 120.5, 250, 33);
  for (const int depth : {OV_8U, OV_32F, OV_16U, OV_16S, OV_64F}) {
    for (const int cn : {1, 3, 4}) {
      for (const Size ssize : sources) {
        for (const bool padded : {false, true}) {
          const Source source(ssize.height, ssize.width, OV_MAKETYPE(depth, cn), padded, 11u + cn);
          const Mat& src = source.image;
          for (const Warp& w : warps) {
            for (const Size dsize : dsts) {
              Mat pairs, xs, ys;
              float_maps(dsize, src, 5u + dsize.width, pairs, xs, ys);
              const Mat affine = rotation(src, w.angle, w.scale, w.shift);
              const Mat perspective = matrix(3, 3, {0.9, -0.25, 6, 0.2, 1.1, -4, 0.004, -0.003, 1});
              for (const InterMethod inter : {kInterLinear, kInterCubic}) {
                for (const BorderTypes border : borders) {
                  const int forms[3] = {detail::kTapPortable, detail::kTapGathers, detail::kTapBest};
                  Mat out[3];
                  for (int form = 0; form < 3; ++form) {
                    detail::set_kernel_tier_limit(forms[form]);
                    // Transparent pixels keep what the destination held: the same noise in both.
                    out[form] = Source(dsize.height, dsize.width, src.type(), false, 3).image.clone();
                    bool ok = false;
                    if (w.kind == 0) ok = warp_affine(src, out[form], affine, dsize, inter, border, value);
                    if (w.kind == 1) ok = warp_perspective(src, out[form], perspective, dsize, inter, border, value);
                    if (w.kind == 2) ok = remap(src, out[form], pairs, Mat(), inter, border, value);
                    if (w.kind == 3) ok = remap(src, out[form], xs, ys, inter, border, value);
                    ASSERT_TRUE(ok);
                  }
                  detail::set_kernel_tier_limit(detail::kTapBest);
                  const std::string diff = rows_differ(out[1], out[0]) + rows_differ(out[2], out[0]);
                  ASSERT_EQ(diff, "") << w.name << " depth " << depth << " cn " << cn << " source " << ssize.width
                                      << "x" << ssize.height << (padded ? " view" : "") << " dst " << dsize.width
                                      << " inter " << inter << " border " << border;
                }
              }
            }
          }
        }
      }
    }
  }
}

}  // namespace
