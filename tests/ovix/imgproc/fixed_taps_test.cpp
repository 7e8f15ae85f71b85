// The 8-bit fixed-point row kernels of the sampler: the vector forms against the portable forms
// and both against the blend rule, on images held exactly in their own buffers (a read past an
// image shows under the address sanitizer) and on views with padded rows; the stretches of
// stepped rows against a pixel-by-pixel search.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "core/detail/cpu_targets.h"
#include "engine/sampler/fixed_taps.h"
#include "ovix/core/mat.h"

using namespace ovix;
using namespace ovix::detail;

namespace {

// An image of rows x cols elements of esz bytes: alone in its buffer (pad = 0) or a view whose
// rows are pad bytes longer, with noise around it.
struct TestImage {
  std::vector<uint8_t> buffer;
  TapSource src;
  int rows, cols;
  TestImage(int rows_, int cols_, int esz, int pad, unsigned seed) : rows(rows_), cols(cols_) {
    const size_t step = static_cast<size_t>(cols) * esz + pad;
    buffer.resize(step * rows - pad);  // the last row ends the buffer
    std::mt19937 rng(seed);
    for (uint8_t& b : buffer) b = static_cast<uint8_t>(rng());
    src = TapSource{buffer.data(), step, esz, buffer.size()};
  }
  const uint8_t* at(int x, int y) const { return src.data + y * src.step + static_cast<size_t>(x) * src.esz; }
};

// The blend rule, from the definition: the four taps weighed by the products of the fractions
// in 1/1024, the sum rounded once to nearest with ties to even.
uint8_t rule(int a, int b, int c, int d, int u, int v) {
  const long long s = static_cast<long long>(a) * (1024 - u) * (1024 - v) + static_cast<long long>(b) * u * (1024 - v) +
                      static_cast<long long>(c) * (1024 - u) * v + static_cast<long long>(d) * u * v;
  const long long q = s >> 20, r = s & ((1 << 20) - 1);
  return static_cast<uint8_t>(q + (r > (1 << 19) || (r == (1 << 19) && (q & 1))));
}

std::vector<uint8_t> expected_linear(const TestImage& im, const int* ix, const int* iy, const int* fx, const int* fy,
                                     int n) {
  const int cn = im.src.esz;
  std::vector<uint8_t> out(static_cast<size_t>(n) * cn);
  for (int i = 0; i < n; ++i) {
    const uint8_t *p = im.at(ix[i], iy[i]), *q = im.at(ix[i], iy[i] + 1);
    for (int c = 0; c < cn; ++c) out[static_cast<size_t>(i) * cn + c] = rule(p[c], p[c + cn], q[c], q[c + cn], fx[i], fy[i]);
  }
  return out;
}

// Affine rows: (start x, start y, step x, step y) in pixels.  Identity, translations, rotations,
// scales up and down, a shear, steps along a column and backwards.
struct Row {
  double x, y, dx, dy;
};
const Row kRows[] = {{0, 0, 1, 0},          {0.5, 2.25, 1, 0},      {3.3, 1.7, 0.9553, 0.2955}, {30.2, 0.4, -0.83, 0.55},
                     {0.1, 0.1, 0.25, 0.125}, {0.0, 5.9, 2.5, 0},    {1.0, 0.0, 0.3, 1.1},       {35.9, 21.9, -1, -0.0001},
                     {0.0009765625, 3, 0.0009765625, 0}, {2, 20.99, 0.071, -0.61}};

SteppedPositions stepped(const Row& r, int64_t bias) {
  return {affine_fixed(r.x) + bias, affine_fixed(r.dx), affine_fixed(r.y) + bias, affine_fixed(r.dy)};
}

TEST(FixedTaps, LinearVectorAndPortableFormsFollowTheBlendRule) {
  for (int cn : {1, 2, 3, 4}) {
    for (int pad : {0, 5}) {
      const TestImage im(23, 37, cn, pad, static_cast<unsigned>(cn * 10 + pad));
      for (const Row& r : kRows) {
        const SteppedPositions row = stepped(r, kLinearBias);
        const Stretch in = stepped_stretch(row, 400, true, 0, im.cols - 2, 0, im.rows - 2);
        const int n = in.end - in.first;
        ASSERT_GT(n, 0) << r.x << " " << r.y;
        std::vector<int> ix(n), iy(n), fx(n), fy(n);
        list_linear_positions(row.advanced(in.first), n, ix.data(), iy.data(), fx.data(), fy.data());
        const std::vector<uint8_t> want = expected_linear(im, ix.data(), iy.data(), fx.data(), fy.data(), n);
        // every length up to two vector blocks and more, from the stretch's start
        for (int m : {1, 2, 7, 8, 9, 12, 15, 16, 17, 24, 31, 33, 40, 47, n}) {
          if (m > n) continue;
          const std::string where = "cn " + std::to_string(cn) + " pad " + std::to_string(pad) + " row " +
                                    std::to_string(r.x) + " length " + std::to_string(m);
          for (const int vector : {kTapBest, kTapGathers, kTapPortable}) {
            std::vector<uint8_t> got(static_cast<size_t>(m) * cn + 1, 0xa5), listed = got;
            linear_u8_stepped(im.src, row.advanced(in.first), m, got.data(), vector);
            linear_u8_listed(im.src, ix.data(), iy.data(), fx.data(), fy.data(), m, listed.data(), vector);
            EXPECT_EQ(got.back(), 0xa5) << where;  // nothing written past the stretch
            got.pop_back();
            listed.pop_back();
            EXPECT_EQ(got, std::vector<uint8_t>(want.begin(), want.begin() + static_cast<long>(got.size())))
                << where << " vector " << vector;
            EXPECT_EQ(listed, got) << where << " vector " << vector;
          }
        }
      }
    }
  }
}

TEST(FixedTaps, LinearTapsAtTheImageCornersAndOddSizes) {
  // taps on the first and last pixels of images down to 2x2, whose gathers must stay inside
  const int sizes[][2] = {{2, 2}, {2, 3}, {3, 2}, {5, 17}, {9, 1000}};
  for (const auto& s : sizes) {
    for (int cn : {1, 3, 4}) {
      const TestImage im(s[0], s[1], cn, 0, 7);
      std::mt19937 rng(3);
      const int n = 45;
      std::vector<int> ix(n), iy(n), fx(n), fy(n);
      for (int i = 0; i < n; ++i) {
        const int corner = i % 4;  // first pixel, last pair, random, last row's first pair
        ix[i] = corner == 0 || corner == 3 ? 0 : (corner == 1 ? im.cols - 2 : static_cast<int>(rng() % (im.cols - 1)));
        iy[i] = corner == 0 ? 0 : (corner == 2 ? static_cast<int>(rng() % (im.rows - 1)) : im.rows - 2);
        fx[i] = i % 5 == 0 ? 0 : static_cast<int>(rng() % 1024);
        fy[i] = i % 7 == 0 ? 1023 : static_cast<int>(rng() % 1024);
      }
      const std::vector<uint8_t> want = expected_linear(im, ix.data(), iy.data(), fx.data(), fy.data(), n);
      for (const int vector : {kTapBest, kTapGathers, kTapPortable}) {
        std::vector<uint8_t> got(want.size());
        linear_u8_listed(im.src, ix.data(), iy.data(), fx.data(), fy.data(), n, got.data(), vector);
        EXPECT_EQ(got, want) << s[0] << "x" << s[1] << " cn " << cn << " vector " << vector;
      }
    }
  }
}

// Rows whose blocks of pixels take windows of every shape: narrow and wide (up to 64 bytes)
// windows, short and tall ones up to and beyond their limits (8 rows for sixteen linear pixels,
// 12 for thirty-two nearest ones; the AVX2 shuffles: 16 or 32 bytes, 7 rows of linear taps), and
// blocks beyond either limit that take the gathers,
// on an image large enough for all of them; the stretch ends inside the image's last row and
// column, where the windows' loads end at the buffer's end.
TEST(FixedTaps, OneChannelWindowsOfEveryShapeFollowTheBlendRule) {
  const Row rows[] = {{0.3, 0.2, 1, 0},       {1.7, 3.1, 0.5, 0},       {2.2, 1.4, 2, 0},        {0.1, 0.6, 3.9, 0.01},
                      {0.4, 0.3, 4.3, 0.02},  {5.1, 0.2, 0.9553, 0.2955}, {3.3, 0.7, 0.2, 0.98}, {0.5, 0.5, 0.1, 1.95},
                      {0.9, 0.1, 0.05, 2.2},  {150.5, 90.5, -0.93, -0.37}, {0.0, 99.2, 2.7, -1.3}, {7.0, 2.0, 0, 0},
                      {0.6, 0.1, 0.5, 0.42},  {0.2, 0.3, 1.9, 0.35},    {159.0, 0.4, -1.02, 0.37},
                      {0.3, 0.2, 4.12, 0.01}, {0.1, 0.4, 2.03, 0.05},   {0.7, 0.9, 0.37, 0.465},
                      // windows whose rows pass source rows and columns 64 and 128 on the way
                      {0.5, 40.3, 0.9, 0.3},  {150.5, 90.5, -0.93, -0.29}, {20.2, 98.6, 0.89, -0.16},
                      // windows of fifteen and sixteen rows
                      {120.3, 95.1, -0.6, -0.8}, {0.4, 0.2, 0.45, 0.9}};
  for (int pad : {0, 13}) {
    const TestImage im(101, 160, 1, pad, static_cast<unsigned>(pad + 1));
    for (const Row& r : rows) {
      for (const bool linear : {true, false}) {
        const SteppedPositions row = stepped(r, linear ? kLinearBias : kNearestBias);
        const int last = linear ? 2 : 1;
        const Stretch in = stepped_stretch(row, 2000, linear, 0, im.cols - last, 0, im.rows - last);
        const int n = in.end - in.first;
        ASSERT_GT(n, 16) << r.x << " " << r.y;
        std::vector<int> ix(n), iy(n), fx(n), fy(n);
        std::vector<uint8_t> want(n);
        if (linear) {
          list_linear_positions(row.advanced(in.first), n, ix.data(), iy.data(), fx.data(), fy.data());
          want = expected_linear(im, ix.data(), iy.data(), fx.data(), fy.data(), n);
        } else {
          list_nearest_positions(row.advanced(in.first), n, ix.data(), iy.data());
          for (int i = 0; i < n; ++i) want[i] = *im.at(ix[i], iy[i]);
        }
        // the image's extent known (whole loads inside it) or not (masked loads, or the gathers)
        const struct {
          int kernels;
          bool extent;
        } forms[] = {{kTapBest, true}, {kTapBest, false}, {kTapGathers, true}, {kTapGathers, false}, {kTapPortable, true}};
        for (const auto& form : forms) {
          const int kernels = form.kernels;
          TapSource src = im.src;
          if (!form.extent) src.bytes = 0;
          const std::string where = "pad " + std::to_string(pad) + " row " + std::to_string(r.dx) + " " +
                                    std::to_string(r.dy) + " linear " + std::to_string(linear) + " kernels " +
                                    std::to_string(kernels) + " extent " + std::to_string(form.extent);
          std::vector<uint8_t> got(n + 1, 0xa5), listed(n + 1, 0xa5);
          if (linear) {
            linear_u8_stepped(src, row.advanced(in.first), n, got.data(), kernels);
            linear_u8_listed(src, ix.data(), iy.data(), fx.data(), fy.data(), n, listed.data(), kernels);
          } else {
            nearest_stepped(src, row.advanced(in.first), n, got.data(), kernels);
            nearest_listed(src, ix.data(), iy.data(), n, listed.data(), kernels);
          }
          EXPECT_EQ(got.back(), 0xa5) << where;
          EXPECT_EQ(listed.back(), 0xa5) << where;
          got.pop_back();
          listed.pop_back();
          EXPECT_EQ(got, want) << where;
          EXPECT_EQ(listed, want) << where;
        }
      }
    }
  }
}

// Listed positions scattered around a point by up to `spread` pixels: blocks whose windows are
// small, at their limits, or beyond them, with taps on the image's first and last rows and
// columns.  (A call takes the windows when its first block is tight.)
TEST(FixedTaps, ScatteredListedPositionsOfEveryForm) {
  const TestImage im(70, 90, 1, 0, 5);
  std::mt19937 rng(21);
  for (const int spread : {0, 3, 20, 31, 40, 63, 89}) {
    const int n = 16 * 9 + 5;
    std::vector<int> ix(n), iy(n), fx(n), fy(n);
    for (int i = 0; i < n; ++i) {
      const int cx = i < 32 ? 0 : (i < 64 ? im.cols - 2 - spread : 30), cy = i < 48 ? im.rows - 2 - spread : 0;
      // the first block is tight, so that the later ones meet the windows' limits one by one
      const int s = i < 32 ? 0 : spread;
      ix[i] = std::clamp(cx + static_cast<int>(rng() % (s + 1)), 0, im.cols - 2);
      iy[i] = std::clamp(cy + static_cast<int>(rng() % (s + 1)), 0, im.rows - 2);
      fx[i] = static_cast<int>(rng() % 1024);
      fy[i] = static_cast<int>(rng() % 1024);
    }
    const std::vector<uint8_t> want = expected_linear(im, ix.data(), iy.data(), fx.data(), fy.data(), n);
    std::vector<uint8_t> near(n);
    for (int i = 0; i < n; ++i) near[i] = *im.at(ix[i] + (fx[i] & 1), iy[i] + (fy[i] & 1));
    std::vector<int> nx(n), ny(n);
    for (int i = 0; i < n; ++i) {
      nx[i] = ix[i] + (fx[i] & 1);
      ny[i] = iy[i] + (fy[i] & 1);
    }
    for (const int kernels : {kTapBest, kTapBest + 10, kTapGathers, kTapPortable}) {
      TapSource src = im.src;
      if (kernels > kTapBest) src.bytes = 0;  // masked loads only
      std::vector<uint8_t> got(n), copies(n);
      linear_u8_listed(src, ix.data(), iy.data(), fx.data(), fy.data(), n, got.data(), kernels);
      nearest_listed(src, nx.data(), ny.data(), n, copies.data(), kernels);
      EXPECT_EQ(got, want) << "spread " << spread << " kernels " << kernels;
      EXPECT_EQ(copies, near) << "spread " << spread << " kernels " << kernels;
    }
  }
}

// Blocks of four rows of an affine map (each row its own start, as the warps compute them):
// rotations by none, small, moderate, diagonal, steep, right and negative angles, turned half way
// round and beyond, at scales from 0.5 to 2; images whose sides are not multiples of eight, held
// exactly in their buffers or padded; groups of rows from the image's top to its bottom, so that
// the blocks' boxes meet every edge.  The block kernels write the rule's bytes in the columns they
// report (a multiple of eight) and nothing else; they run every rotation up to a scale of 1.7
// (source pixels per destination pixel), whose boxes fit their tables at any angle.
TEST(FixedTaps, BlocksOfFourRowsFollowTheBlendRuleAndTheCopies) {
  const double angles[] = {0,   0.02, 0.3,          -0.3,        0.5,  0.7853981634, -0.7853981634, 1.2, 1.3,
                           -1.45, 1.5707963268, 3.1415926536 - 0.3, 3.1415926536, 4.0, 5.5};
  const double scales[] = {0.5, 0.6, 1, 1.1, 1.25, 1.5, 1.7, 2};
  const int dcols = 75, drows = 71;
  for (const int pad : {0, 9}) {
    const TestImage im(61, 83, 1, pad, static_cast<unsigned>(40 + pad));
    for (const double angle : angles) {
      for (const double scale : scales) {
        // destination (X, Y) reads the source at the centre turned by `angle` and scaled
        const double c = std::cos(angle) * scale, s = std::sin(angle) * scale;
        const double m[6] = {c, -s, 41 - c * 37 + s * 35, s, c, 30 - s * 37 - c * 35};
        for (const bool linear : {true, false}) {
          const int64_t bias = linear ? kLinearBias : kNearestBias;
          const int last = linear ? 2 : 1;
          for (int y = -3; y < drows; y += 3) {
            SteppedPositions rows[kRowBlockRows];
            int first = 0, end = dcols;
            for (int r = 0; r < kRowBlockRows; ++r) {
              const double yy = y + r;
              rows[r] = {affine_fixed(m[1] * yy + m[2]) + bias, affine_fixed(m[0]), affine_fixed(m[4] * yy + m[5]) + bias,
                         affine_fixed(m[3])};
              const Stretch in = stepped_stretch(rows[r], dcols, linear, 0, im.cols - last, 0, im.rows - last);
              first = std::max(first, in.first);
              end = std::min(end, in.end);
            }
            if (end - first < 1) continue;
            const int n = end - first;
            SteppedPositions at[kRowBlockRows];
            std::vector<uint8_t> want(static_cast<size_t>(kRowBlockRows) * n);
            for (int r = 0; r < kRowBlockRows; ++r) {
              at[r] = rows[r].advanced(first);
              std::vector<int> ix(n), iy(n), fx(n), fy(n);
              if (linear) {
                list_linear_positions(at[r], n, ix.data(), iy.data(), fx.data(), fy.data());
                const std::vector<uint8_t> row = expected_linear(im, ix.data(), iy.data(), fx.data(), fy.data(), n);
                std::copy(row.begin(), row.end(), want.begin() + static_cast<long>(r) * n);
              } else {
                list_nearest_positions(at[r], n, ix.data(), iy.data());
                for (int i = 0; i < n; ++i) want[static_cast<size_t>(r) * n + i] = *im.at(ix[i], iy[i]);
              }
            }
            for (const int kernels : {kTapBest, kTapBest + 10, kTapGathers, kTapPortable}) {
              TapSource src = im.src;
              if (kernels > kTapBest) src.bytes = 0;  // masked loads only
              const std::string where = "pad " + std::to_string(pad) + " angle " + std::to_string(angle) +
                                        " scale " + std::to_string(scale) + " linear " + std::to_string(linear) +
                                        " row " + std::to_string(y) + " kernels " + std::to_string(kernels);
              const size_t ostep = static_cast<size_t>(n) + 5;
              std::vector<uint8_t> got(ostep * kRowBlockRows, 0xa5);
              const int done = linear ? linear_u8_rows(src, at, n, got.data(), ostep, std::min(kernels, kTapBest))
                                      : nearest_rows(src, at, n, got.data(), ostep, std::min(kernels, kTapBest));
              ASSERT_EQ(done % kRowBlockCols, 0) << where;
              ASSERT_LE(done, n) << where;
              // (the AVX2 block kernels take linear taps in pairs of rows)
              if (kernels < kTapGathers || (kernels < kTapBest && !linear)) {
                EXPECT_EQ(done, 0) << where;
              }
              // (the block kernels run where both the AVX2 and the VBMI kernels may, and the
              // pairs of rows of linear taps where the AVX2 kernels may)
              const bool block_kernels = avx2_kernels_available() && avx512_vbmi_kernels_available();
              const bool pair_kernels = avx2_kernels_available() && linear && kernels >= kTapGathers;
              if (((kernels >= kTapBest && block_kernels) || pair_kernels) && scale <= 1.7) {
                EXPECT_EQ(done, n / kRowBlockCols * kRowBlockCols) << where;
              }
              for (int r = 0; r < kRowBlockRows; ++r) {
                const uint8_t* row = got.data() + r * ostep;
                EXPECT_TRUE(std::equal(row, row + done, want.begin() + static_cast<long>(r) * n))
                    << where << " block row " << r;
                EXPECT_TRUE(std::all_of(row + done, row + ostep, [](uint8_t b) { return b == 0xa5; }))
                    << where << " block row " << r;
              }
            }
          }
        }
      }
    }
  }
}

TEST(FixedTaps, NearestCopiesEveryElementSize) {
  for (int esz : {1, 2, 3, 4, 6, 8, 12}) {
    for (int pad : {0, 3}) {
      const TestImage im(23, 37, esz, pad, static_cast<unsigned>(esz + pad));
      for (const Row& r : kRows) {
        const SteppedPositions row = stepped(r, kNearestBias);
        const Stretch in = stepped_stretch(row, 400, false, 0, im.cols - 1, 0, im.rows - 1);
        const int n = in.end - in.first;
        ASSERT_GT(n, 0) << r.x << " " << r.y;
        std::vector<int> ix(n + 2), iy(n + 2);
        list_nearest_positions(row.advanced(in.first), n, ix.data(), iy.data());
        // and the first and last pixels of the image
        ix[n] = iy[n] = 0;
        ix[n + 1] = im.cols - 1;
        iy[n + 1] = im.rows - 1;
        std::vector<uint8_t> want(static_cast<size_t>(n + 2) * esz);
        for (int i = 0; i < n + 2; ++i) std::memcpy(&want[static_cast<size_t>(i) * esz], im.at(ix[i], iy[i]), esz);
        for (const int vector : {kTapBest, kTapGathers, kTapPortable}) {
          const std::string where = "esz " + std::to_string(esz) + " pad " + std::to_string(pad) + " row " +
                                    std::to_string(r.x) + " vector " + std::to_string(vector);
          std::vector<uint8_t> got(static_cast<size_t>(n) * esz), listed(want.size());
          nearest_stepped(im.src, row.advanced(in.first), n, got.data(), vector);
          EXPECT_EQ(got, std::vector<uint8_t>(want.begin(), want.begin() + static_cast<long>(got.size()))) << where;
          for (int start : {0, n + 2 - 9, n + 2 - 1}) {
            if (start < 0) continue;
            std::fill(listed.begin(), listed.end(), 0);
            nearest_listed(im.src, ix.data() + start, iy.data() + start, n + 2 - start, listed.data(), vector);
            EXPECT_TRUE(std::equal(listed.begin(), listed.begin() + static_cast<long>(n + 2 - start) * esz,
                                   want.begin() + static_cast<long>(start) * esz))
                << where << " start " << start;
          }
        }
      }
    }
  }
}

// Stepped stretches of every length from one pixel to several blocks, from starts along rows at
// several angles: the vector forms (whose last block may overlap the one before) write the
// portable forms' bytes and nothing past the stretch.
TEST(FixedTaps, SteppedStretchesOfEveryLengthEqualThePortableForms) {
  const Row rows[] = {{0.5, 2.25, 1, 0}, {3.3, 1.7, 0.9553, 0.2955}, {2, 20.99, 0.071, -0.61}, {60.2, 3.4, -0.83, 0.35}};
  for (const bool linear : {true, false}) {
    for (const int esz : {1, 2, 3, 4}) {
      if (linear && esz == 2) continue;
      const TestImage im(29, 71, esz, 3, static_cast<unsigned>(60 + esz));
      for (const Row& r : rows) {
        const SteppedPositions row = stepped(r, linear ? kLinearBias : kNearestBias);
        const int last = linear ? 2 : 1;
        const Stretch in = stepped_stretch(row, 400, linear, 0, im.cols - last, 0, im.rows - last);
        const SteppedPositions start = row.advanced(in.first);
        for (int n = 1; n <= std::min(70, in.end - in.first); ++n) {
          std::vector<uint8_t> want(static_cast<size_t>(n) * esz + 1, 0x5a);
          if (linear) {
            linear_u8_stepped(im.src, start, n, want.data(), kTapPortable);
          } else {
            nearest_stepped(im.src, start, n, want.data(), kTapPortable);
          }
          for (const int vector : {kTapBest, kTapGathers}) {
            std::vector<uint8_t> got(want.size(), 0x5a);
            if (linear) {
              linear_u8_stepped(im.src, start, n, got.data(), vector);
            } else {
              nearest_stepped(im.src, start, n, got.data(), vector);
            }
            EXPECT_EQ(got, want) << "linear " << linear << " esz " << esz << " row " << r.x << " length " << n
                                 << " vector " << vector;
          }
        }
      }
    }
  }
}

TEST(FixedTaps, ListedPositionsOfTheVectorAndPortableFormsAgree) {
  // random positions around a 40x25 image, and the values where the rounding and clamping turn:
  // NaN in one coordinate, infinities, beyond kFar, negative zero, ties of the 1/1024 rounding
  // and of the nearest tap, the last fraction below a whole pixel
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  std::vector<double> special = {nan,          inf,         -inf,          1e300,        -1e300,       kFar + 7.5,
                                 -kFar - 0.25, -0.0,        0.0,           0.5,          -0.5,         1.5 / 1024,
                                 2.5 / 1024,   -1.5 / 1024, 39 - 1.0 / 4096, 38.99951171875, 24.5,    -1e-300,
                                 1.0 - 1e-16,  3.0,         -2.0 / 2048,   7.0 / 2048};
  std::mt19937 rng(17);
  std::uniform_real_distribution<double> u(-5, 45);
  std::vector<double> xs, ys;
  for (double a : special) {
    for (double b : special) {
      xs.push_back(a);
      ys.push_back(b);
    }
  }
  for (int i = 0; i < 1003; ++i) {
    xs.push_back(u(rng));
    ys.push_back(u(rng) * 0.6);
  }
  const int n = static_cast<int>(xs.size());
  for (int start : {0, 1, 5}) {
    const int m = n - start;
    std::vector<int> ix[2], iy[2], fx[2], fy[2];
    std::vector<uint8_t> in[2];
    for (int v = 0; v < 2; ++v) {
      ix[v].assign(m, 0), iy[v].assign(m, 0), fx[v].assign(m, 0), fy[v].assign(m, 0), in[v].assign(m, 9);
      linear_positions(xs.data() + start, ys.data() + start, m, 39, 24, ix[v].data(), iy[v].data(), fx[v].data(),
                       fy[v].data(), in[v].data(), v == 0 ? kTapBest : kTapPortable);
    }
    EXPECT_EQ(ix[0], ix[1]);
    EXPECT_EQ(iy[0], iy[1]);
    EXPECT_EQ(fx[0], fx[1]);
    EXPECT_EQ(fy[0], fy[1]);
    EXPECT_EQ(in[0], in[1]);
    for (int i = 0; i < m; ++i) {
      const double x = xs[start + i], y = ys[start + i];
      if (x == x && y == y && std::abs(x) < 1e6 && std::abs(y) < 1e6) {
        ASSERT_LE(std::abs(ix[0][i] + fx[0][i] / 1024.0 - x), 1.0 / 2048) << x;
        ASSERT_EQ(in[0][i], ix[0][i] >= 0 && ix[0][i] < 39 && iy[0][i] >= 0 && iy[0][i] < 24) << x << " " << y;
      } else if (!(x == x && y == y)) {
        ASSERT_EQ(in[0][i], 0);
      }
    }
    for (int v = 0; v < 2; ++v) {
      in[v].assign(m, 9);
      nearest_positions(xs.data() + start, ys.data() + start, m, 40, 25, ix[v].data(), iy[v].data(), in[v].data(),
                        v == 0 ? kTapBest : kTapPortable);
    }
    EXPECT_EQ(ix[0], ix[1]);
    EXPECT_EQ(iy[0], iy[1]);
    EXPECT_EQ(in[0], in[1]);
    for (int i = 0; i < m; ++i) {
      const double x = xs[start + i], y = ys[start + i];
      if (x == x && y == y && std::abs(x) < 1e6 && std::abs(y) < 1e6) {
        ASSERT_EQ(ix[0][i], static_cast<int>(std::floor(x + 0.5))) << x;
        ASSERT_EQ(iy[0][i], static_cast<int>(std::floor(y + 0.5))) << y;
      }
    }
  }
}

TEST(FixedTaps, FloatPositionsGiveTheTapsOfTheirDoubles) {
  // floats around a 40x25 image and the values where the rounding and clamping turn, as one
  // array per coordinate (stride 1) and as (x, y) pairs (stride 2), every form
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  const std::vector<float> special = {nan,   inf,       -inf,        3e38f,         -3e38f,       -0.0f,
                                      0.5f,  -0.5f,     1.5f / 1024, -1.5f / 1024, 38.99951171875f, 24.5f,
                                      39.5f, 1e-30f,    -2.0f / 2048, 7.0f / 2048,  268435456.0f, -268435460.0f};
  std::mt19937 rng(23);
  std::uniform_real_distribution<float> u(-5, 45);
  std::vector<float> xs, ys;
  for (float a : special) {
    for (float b : special) {
      xs.push_back(a);
      ys.push_back(b);
    }
  }
  for (int i = 0; i < 509; ++i) {
    xs.push_back(u(rng));
    ys.push_back(u(rng) * 0.6f);
  }
  // where the float arithmetic turns: every tie of the 1/1024 rounding and of the nearest tap
  // over [-20, 20] and its neighbours, tiny and subnormal magnitudes, the ends of the float
  // arithmetic's reach (8192) and random bit patterns up to beyond it
  std::vector<float> turns;
  for (int k = -40960; k <= 40960; ++k) {
    const float v = static_cast<float>(k) / 2048;
    turns.insert(turns.end(), {v, std::nextafter(v, 1e9f), std::nextafter(v, -1e9f)});
  }
  for (const float v : {1e-30f, 1e-42f, 1.17549435e-38f, 8191.999f, 8191.9995f, 8192.0f, 8192.001f, 12345.67f}) {
    turns.insert(turns.end(), {v, -v});
  }
  std::uniform_int_distribution<uint32_t> bits(0, 0xffffffffu);
  for (int i = 0; i < 20000; ++i) {
    uint32_t b = bits(rng);
    b = (b & 0x807fffffu) | ((0x60u + (b >> 23) % 0x2e) << 23);  // exponents from 2^-31 to 2^14
    float v;
    std::memcpy(&v, &b, sizeof v);
    turns.push_back(v);
  }
  for (size_t i = 0; i < turns.size(); ++i) {
    xs.push_back(turns[i]);
    ys.push_back(turns[turns.size() - 1 - i]);
  }
  const int n = static_cast<int>(xs.size());
  std::vector<float> pairs(2 * xs.size());
  std::vector<double> dx(xs.begin(), xs.end()), dy(ys.begin(), ys.end());
  for (int i = 0; i < n; ++i) {
    pairs[2 * i] = xs[i];
    pairs[2 * i + 1] = ys[i];
  }
  for (const int start : {0, 3}) {
    const int m = n - start;
    std::vector<int> wx(m), wy(m), wfx(m), wfy(m);
    std::vector<uint8_t> win(m);
    linear_positions(dx.data() + start, dy.data() + start, m, 39, 24, wx.data(), wy.data(), wfx.data(), wfy.data(),
                     win.data(), kTapPortable);
    std::vector<int> nx(m), ny(m);
    std::vector<uint8_t> nin(m);
    nearest_positions(dx.data() + start, dy.data() + start, m, 40, 25, nx.data(), ny.data(), nin.data(), kTapPortable);
    for (const int stride : {1, 2}) {
      const float* fx = stride == 1 ? xs.data() + start : pairs.data() + 2 * start;
      const float* fy = stride == 1 ? ys.data() + start : pairs.data() + 2 * start + 1;
      for (const int kernels : {kTapBest, kTapGathers, kTapPortable}) {
        std::vector<int> ix(m), iy(m), qx(m), qy(m);
        std::vector<uint8_t> in(m, 9);
        linear_positions(fx, fy, stride, m, 39, 24, ix.data(), iy.data(), qx.data(), qy.data(), in.data(), kernels);
        const std::string where = "start " + std::to_string(start) + " stride " + std::to_string(stride) +
                                  " kernels " + std::to_string(kernels);
        EXPECT_EQ(ix, wx) << where;
        EXPECT_EQ(iy, wy) << where;
        EXPECT_EQ(qx, wfx) << where;
        EXPECT_EQ(qy, wfy) << where;
        EXPECT_EQ(in, win) << where;
        std::fill(in.begin(), in.end(), 9);
        nearest_positions(fx, fy, stride, m, 40, 25, ix.data(), iy.data(), in.data(), kernels);
        EXPECT_EQ(ix, nx) << where;
        EXPECT_EQ(iy, ny) << where;
        EXPECT_EQ(in, nin) << where;
      }
    }
  }
}

TEST(FixedTaps, StretchesOfSteppedRowsAreExact) {
  // the stretch found against every pixel's own tap, for rows entering and leaving the image
  // through each side, rows that never enter it, and rows along its edges
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> pos(-60, 90), step(-1.7, 1.7);
  const int n = 301, cols = 40, rows = 25;
  for (int k = 0; k < 400; ++k) {
    Row r{pos(rng), pos(rng), step(rng), step(rng)};
    if (k % 10 == 0) r.dy = 0;
    if (k % 10 == 1) r = Row{-0.5 - 1.0 / 2048, 3, 1, 0};  // on the rounding edge of the first tap
    if (k % 10 == 2) r.dx = 1.0 / 4096;
    for (const bool linear : {true, false}) {
      const SteppedPositions row = stepped(r, linear ? kLinearBias : kNearestBias);
      std::vector<int> ix(n), iy(n), fx(n), fy(n);
      if (linear) {
        list_linear_positions(row, n, ix.data(), iy.data(), fx.data(), fy.data());
      } else {
        list_nearest_positions(row, n, ix.data(), iy.data());
      }
      for (const int reach : {0, 1}) {  // taps inside, or taps touching the image
        const int xlo = -reach, xhi = cols - 1 - (linear ? 1 - reach : 0), ylo = -reach,
                  yhi = rows - 1 - (linear ? 1 - reach : 0);
        const Stretch s = stepped_stretch(row, n, linear, xlo, xhi, ylo, yhi);
        for (int i = 0; i < n; ++i) {
          const bool in = ix[i] >= xlo && ix[i] <= xhi && iy[i] >= ylo && iy[i] <= yhi;
          ASSERT_EQ(in, i >= s.first && i < s.end) << k << " " << linear << " " << reach << " pixel " << i;
        }
      }
      // the listed positions are the row's positions rounded: to 1/1024 (linear), to the nearest tap
      for (int i = 0; i < n; i += 37) {
        const double x = r.x + i * r.dx, y = r.y + i * r.dy;
        if (linear) {
          EXPECT_LE(std::abs(ix[i] + fx[i] / 1024.0 - x), 1.0 / 2048 + 1e-9);
          EXPECT_LE(std::abs(iy[i] + fy[i] / 1024.0 - y), 1.0 / 2048 + 1e-9);
        } else {
          EXPECT_LE(std::abs(ix[i] - x), 0.5 + 1e-9);
          EXPECT_LE(std::abs(iy[i] - y), 0.5 + 1e-9);
        }
      }
    }
  }
}

}  // namespace
