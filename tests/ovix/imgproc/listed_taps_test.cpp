// The listed 8-bit linear taps of perspective maps and float maps: the listed positions of every
// form against linear_positions of the same coordinates and the places from their definition;
// the block kernels of four rows against the blend rule on images held exactly in their buffers
// (a read past an image shows under the address sanitizer) or padded; and whole warps and remaps
// of every form and thread count, which must write the same bytes.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/sampler/fixed_taps.h"
#include "engine/sampler/listed_taps.h"
#include "ovix/core/mat.h"
#include "ovix/core/parallel.h"
#include "ovix/imgproc/warp.h"

using namespace ovix;
using namespace ovix::detail;

namespace {

constexpr int kForms[] = {kTapBest, kTapGathers, kTapPortable};

// The place of first taps (tx, ty) on a rows x cols image, from the definition.
uint8_t place_of(int tx, int ty, int cols, int rows) {
  const auto in = [](int t, int side) { return t >= 0 && t + 1 < side; };
  const auto out = [](int t, int side) { return t + 1 < 0 || t >= side; };
  if (in(tx, cols) && in(ty, rows)) return kTapsInside;
  if (out(tx, cols) || out(ty, rows)) return kTapsBeyond;
  return kTapsAtEdge;
}

struct Taps {
  std::vector<int> ix, iy, fx, fy;
  std::vector<uint8_t> place;
  explicit Taps(int n) : ix(n), iy(n), fx(n), fy(n), place(n) {}
  bool operator==(const Taps& o) const {
    return ix == o.ix && iy == o.iy && fx == o.fx && fy == o.fy && place == o.place;
  }
};

// linear_positions of doubles in the portable form, and the places.
Taps reference_taps(const std::vector<double>& xs, const std::vector<double>& ys, int cols, int rows) {
  const int n = static_cast<int>(xs.size());
  Taps t(n);
  std::vector<uint8_t> inside(n);
  linear_positions(xs.data(), ys.data(), n, static_cast<unsigned>(cols - 1), static_cast<unsigned>(rows - 1),
                   t.ix.data(), t.iy.data(), t.fx.data(), t.fy.data(), inside.data(), kTapPortable);
  for (int i = 0; i < n; ++i) {
    t.place[i] = place_of(t.ix[i], t.iy[i], cols, rows);
    EXPECT_EQ(inside[i], t.place[i] == kTapsInside) << i;
  }
  return t;
}

// Perspective maps (3x3, destination to source): a turn with a slight perspective, a strong one
// whose horizon (w = 0) crosses the rows, one with w = 0 exactly at pixel (8, y) of every row, a
// scale far beyond the image, a mirror, and the identity shifted by fractions at the rounding's
// edges.
const double kMaps[][9] = {
    {0.95, -0.29, 30.3, 0.29, 0.95, -5.2, 1e-4, 2e-4, 1},
    {0.9, 0.2, -4, -0.3, 1.1, 2, -0.02, 0.004, 1},
    {1, 0, 0.5, 0, 1, 0.25, 0.125, 0, -1},
    {4000, 300, -9e6, 200, -3000, 4e6, 1e-3, 0, 1},
    {-1.3, 0.1, 80.7, 0.05, 0.8, 3.3, 0, -3e-3, 1.2},
    {1, 0, 0.5 - 1.0 / 2048, 0, 1, -0.5 + 1.0 / 2048, 0, 0, 1},
};

TEST(ListedTaps, PerspectivePositionsOfEveryFormMatchTheDoublePositions) {
  const int sizes[][2] = {{1, 1}, {2, 3}, {37, 61}, {300, 200}};
  for (const auto& m : kMaps) {
    for (const auto& size : sizes) {
      const int rows = size[0], cols = size[1];
      for (const int y : {-3, 0, 7, 40}) {
        for (const int x0 : {0, 5}) {
          for (const int n : {1, 7, 8, 9, 23, 300}) {
            // groups of one to four rows, each row's lists n + 3 apart
            const int count = 1 + (n + y + x0 + 8) % kRowBlockRows;
            const size_t stride = static_cast<size_t>(n) + 3;
            std::vector<Taps> want;
            for (int r = 0; r < count; ++r) {
              std::vector<double> xs(n), ys(n);
              perspective_positions(m, y + r, x0, n, xs.data(), ys.data());
              want.push_back(reference_taps(xs, ys, cols, rows));
            }
            for (const int form : kForms) {
              Taps got(static_cast<int>(stride) * count);
              perspective_linear_taps(m, y, count, x0, n, cols, rows, got.ix.data(), got.iy.data(), got.fx.data(),
                                      got.fy.data(), got.place.data(), stride, form);
              for (int r = 0; r < count; ++r) {
                Taps row(n);
                const auto from = [&](const auto& v) {
                  return std::vector<typename std::decay_t<decltype(v)>::value_type>(
                      v.begin() + static_cast<long>(r * stride), v.begin() + static_cast<long>(r * stride + n));
                };
                row.ix = from(got.ix);
                row.iy = from(got.iy);
                row.fx = from(got.fx);
                row.fy = from(got.fy);
                row.place = from(got.place);
                EXPECT_TRUE(row == want[static_cast<size_t>(r)])
                    << "map " << m[0] << " size " << rows << "x" << cols << " y " << y + r << " x0 " << x0 << " n "
                    << n << " form " << form;
              }
            }
          }
        }
      }
    }
  }
  // w = 0 gives no source position: every tap beyond the image
  const double* m = kMaps[2];
  std::vector<double> xs(16), ys(16);
  perspective_positions(m, 3, 0, 16, xs.data(), ys.data());
  EXPECT_TRUE(std::isnan(xs[8]) && std::isnan(ys[8]));
}

TEST(ListedTaps, MapPositionsOfEveryFormMatchTheDoublePositions) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> spread(-20.0f, 120.0f);
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  // positions inside and around a 90 x 110 image, rounding edges, values beyond the float
  // arithmetic's reach, NaN and infinities, in runs and scattered among the others
  const float special[] = {nan, inf, -inf, 1e9f, -3e7f, 8191.999f, 8192.0f, -8192.5f, -0.5f - 1.0f / 2048,
                           0.5f / 1024, 88.9995f, 108.9995f, -1.0f, -1.0f + 1.0f / 4096, 1e-30f};
  for (const int n : {1, 15, 16, 17, 64, 203}) {
    for (const int pattern : {0, 1, 2}) {
      std::vector<float> pairs(2 * static_cast<size_t>(n));
      for (int i = 0; i < 2 * n; ++i) {
        const bool odd = pattern == 1 ? (i * 7) % 11 == 0 : (pattern == 2 && i >= n && i < n + 20);
        pairs[i] = odd ? special[static_cast<size_t>(i) % (sizeof special / sizeof *special)] : spread(rng);
      }
      std::vector<float> xs(n), ys(n);
      std::vector<double> dx(n), dy(n);
      for (int i = 0; i < n; ++i) {
        xs[i] = pairs[2 * i];
        ys[i] = pairs[2 * i + 1];
        dx[i] = xs[i];
        dy[i] = ys[i];
      }
      const Taps want = reference_taps(dx, dy, 110, 90);
      for (const int form : kForms) {
        for (const int stride : {1, 2}) {
          Taps got(n);
          map_linear_taps(stride == 1 ? xs.data() : pairs.data(), stride == 1 ? ys.data() : pairs.data() + 1, stride,
                          n, 110, 90, got.ix.data(), got.iy.data(), got.fx.data(), got.fy.data(), got.place.data(),
                          form);
          EXPECT_TRUE(got == want) << "n " << n << " pattern " << pattern << " form " << form << " stride " << stride;
        }
      }
    }
  }
}

// An 8-bit image of rows x cols pixels of cn channels alone in its buffer (pad = 0) or with rows
// pad bytes longer.
struct TestImage {
  std::vector<uint8_t> buffer;
  TapSource src;
  TestImage(int rows, int cols, int cn, int pad, unsigned seed) {
    const size_t step = static_cast<size_t>(cols) * cn + pad;
    buffer.resize(step * rows - pad);
    std::mt19937 rng(seed);
    for (uint8_t& b : buffer) b = static_cast<uint8_t>(rng());
    src = TapSource{buffer.data(), step, cn, buffer.size()};
  }
};

// The blend rule: the four taps weighed by the products of the fractions in 1/1024, the sum
// rounded once to nearest with ties to even.
uint8_t rule(int a, int b, int c, int d, int u, int v) {
  const long long s = static_cast<long long>(a) * (1024 - u) * (1024 - v) + static_cast<long long>(b) * u * (1024 - v) +
                      static_cast<long long>(c) * (1024 - u) * v + static_cast<long long>(d) * u * v;
  const long long q = s >> 20, r = s & ((1 << 20) - 1);
  return static_cast<uint8_t>(q + (r > (1 << 19) || (r == (1 << 19) && (q & 1))));
}

// Four rows of listed taps: an affine-like map turned by `angle` and scaled, with `jitter` pixels
// of scatter, clamped inside the image (first taps in [0, side - 2]).
TEST(ListedTaps, BlocksOfFourRowsFollowTheBlendRule) {
  struct Case {
    double angle, scale, jitter;
  };
  // boxes small, at the tables' limits (16 columns or rows), beyond them (the gathers), and
  // blocks that meet the image's edges through the clamping
  const Case cases[] = {{0, 1, 0},   {0.3, 1, 0},    {0.1, 1, 1.5}, {0.785, 1.7, 0}, {1.2, 1.9, 0},
                        {0, 1.85, 0}, {-2.5, 0.6, 0}, {0.4, 1, 6},   {0, 3.5, 0},     {1.57, 1, 0.5}};
  const int n = 8 * 13 + 5;
  for (const int cn : {1, 3, 4}) {
    for (const int pad : {0, 7}) {
      const TestImage im(41, 67, cn, pad, static_cast<unsigned>(cn + pad));
      const int rows = 41, cols = 67;
      std::mt19937 rng(11);
      std::uniform_real_distribution<double> jit(-1, 1);
      for (const Case& k : cases) {
        for (const double shift : {0.0, -30.0, 200.0}) {  // inside; clamped to the top-left; to the bottom-right
          const size_t stride = n + 3;
          std::vector<int> ix(4 * stride), iy(4 * stride), fx(4 * stride), fy(4 * stride);
          const double c = std::cos(k.angle) * k.scale, s = std::sin(k.angle) * k.scale;
          for (int r = 0; r < 4; ++r) {
            for (int x = 0; x < n; ++x) {
              const double px = c * x - s * r + 20 + shift + k.jitter * jit(rng);
              const double py = s * x + c * r + 15 + shift * 0.3 + k.jitter * jit(rng);
              const double qx = std::clamp(px, 0.0, cols - 2 + 1023.0 / 1024);
              const double qy = std::clamp(py, 0.0, rows - 2 + 1023.0 / 1024);
              const size_t i = r * stride + x;
              ix[i] = static_cast<int>(qx);
              iy[i] = static_cast<int>(qy);
              fx[i] = static_cast<int>((qx - ix[i]) * 1024);
              fy[i] = static_cast<int>((qy - iy[i]) * 1024);
            }
          }
          const size_t ostep = static_cast<size_t>(n) * cn + 5;
          std::vector<uint8_t> want(4 * ostep, 0xa5);
          for (int r = 0; r < 4; ++r) {
            for (int x = 0; x < n; ++x) {
              const size_t i = r * stride + x;
              const uint8_t* p = im.src.data + iy[i] * im.src.step + static_cast<size_t>(ix[i]) * cn;
              for (int ch = 0; ch < cn; ++ch) {
                want[r * ostep + static_cast<size_t>(x) * cn + ch] =
                    rule(p[ch], p[ch + cn], p[ch + im.src.step], p[ch + im.src.step + cn], fx[i], fy[i]);
              }
            }
          }
          for (const int form : {kTapBest, kTapBest + 10, kTapGathers, kTapPortable}) {
            TapSource src = im.src;
            if (form > kTapBest) src.bytes = 0;  // the image's extent unknown: masked loads only
            for (const int m : {8, 13, 16, n}) {
              std::vector<uint8_t> got(4 * ostep, 0xa5);
              const ListedRows lists{ix.data(), iy.data(), fx.data(), fy.data(), stride};
              linear_u8_listed_rows(src, lists, m, got.data(), ostep, std::min(form, kTapBest));
              for (int r = 0; r < 4; ++r) {
                const auto row = want.begin() + static_cast<long>(r * ostep);
                // the columns asked for, and nothing beyond them
                const std::vector<uint8_t> expected(row, row + static_cast<long>(m) * cn);
                EXPECT_EQ(std::vector<uint8_t>(got.begin() + static_cast<long>(r * ostep),
                                               got.begin() + static_cast<long>(r * ostep + static_cast<size_t>(m) * cn)),
                          expected)
                    << "cn " << cn << " pad " << pad << " angle " << k.angle << " scale " << k.scale << " shift "
                    << shift << " form " << form << " m " << m << " row " << r;
                EXPECT_EQ(got[r * ostep + static_cast<size_t>(m) * cn], 0xa5);
              }
            }
          }
        }
      }
    }
  }
}

Mat matrix3(const double* v) {
  Mat m(3, 3, OV_64FC1);
  std::memcpy(m.data, v, 9 * sizeof(double));
  return m;
}

// Whole warps and remaps through every form and with one or four threads write the same bytes:
// maps that turn, zoom in and out (boxes beyond the tables), cross the horizon, leave the source
// in part or wholly, over 1, 3 and 4 channels, every border mode, sources alone in their buffers
// or views, and destinations whose sizes are not multiples of a block.
TEST(ListedTaps, WarpsAndRemapsWriteTheSameBytesInEveryForm) {
  const double warps[][9] = {
      {0.95, -0.29, 30, 0.29, 0.95, -50, 1e-4, 2e-4, 1},  {0.5, 0.1, 3, -0.1, 0.6, 5, 1e-4, -2e-4, 1},
      {2.1, 0.3, -30, -0.4, 1.9, -20, -5e-4, 1e-3, 1},    {1, 0, 0.3, 0, 1, 0.7, 0, 0, 1},
      {0.3, -1.2, 150, 1.1, 0.2, -50, 2e-3, 1e-3, 0.8},   {1, 0, 500, 0, 1, 0, 0, 0, 1},
  };
  std::mt19937 rng(5);
  for (const int type : {OV_8UC1, OV_8UC3, OV_8UC4}) {
    for (const bool view : {false, true}) {
      Mat whole(131 + 6, 157 + 9, type);
      for (size_t i = 0; i < whole.total() * whole.elem_size(); ++i) whole.data[i] = static_cast<uint8_t>(rng());
      const Mat src = view ? whole(Rect(4, 3, 157, 131)) : whole(Rect(0, 0, 157 + 9, 131 + 6)).clone();
      const Size size(171, 141);
      // remap's maps: a turn with waves, NaN and far positions sprinkled in
      Mat pairs(size.height, size.width, OV_32FC2), mx(size.height, size.width, OV_32FC1),
          my(size.height, size.width, OV_32FC1);
      for (int y = 0; y < size.height; ++y) {
        for (int x = 0; x < size.width; ++x) {
          float fx = static_cast<float>(0.93 * x - 0.3 * y + 20 + 3 * std::sin(y * 0.1));
          float fy = static_cast<float>(0.3 * x + 0.93 * y - 25 + 2 * std::cos(x * 0.07));
          if ((x * 3 + y) % 97 == 0) fx = std::numeric_limits<float>::quiet_NaN();
          if ((x + 5 * y) % 89 == 0) fy = 3e5f;
          reinterpret_cast<float*>(pairs.ptr(y))[2 * x] = reinterpret_cast<float*>(mx.ptr(y))[x] = fx;
          reinterpret_cast<float*>(pairs.ptr(y))[2 * x + 1] = reinterpret_cast<float*>(my.ptr(y))[x] = fy;
        }
      }
      for (const int border : {kBorderConstant, kBorderReplicate, kBorderReflect, kBorderWrap, kBorderReflect101,
                               kBorderTransparent}) {
        const Scalar value(9, 90, 190, 250);
        std::vector<Mat> results;  // per form and thread count: the warps, then the remaps
        for (const int form : kForms) {
          set_kernel_tier_limit(form);
          for (const int threads : {1, 4}) {
            set_num_threads(threads);
            Mat all;
            for (const auto& w : warps) {
              Mat dst(size.height, size.width, type, Scalar::all(3));
              warp_perspective(src, dst, matrix3(w), size, kInterLinear, static_cast<BorderTypes>(border), value);
              all.push_back(dst);
            }
            for (const bool as_pairs : {false, true}) {
              Mat dst(size.height, size.width, type, Scalar::all(3));
              remap(src, dst, as_pairs ? pairs : mx, as_pairs ? Mat() : my, kInterLinear,
                    static_cast<BorderTypes>(border), value);
              all.push_back(dst);
            }
            results.push_back(all);
          }
        }
        for (size_t k = 1; k < results.size(); ++k) {
          ASSERT_EQ(results[k].rows, results[0].rows);
          for (int y = 0; y < results[0].rows; ++y) {
            ASSERT_EQ(std::memcmp(results[k].ptr(y), results[0].ptr(y), static_cast<size_t>(results[0].cols) *
                                                                          results[0].elem_size()),
                      0)
                << "type " << type << " view " << view << " border " << border << " run " << k << " row " << y;
          }
        }
      }
    }
  }
  set_kernel_tier_limit(kTapBest);
  set_num_threads(-1);
}

}  // namespace
