// Canny edges against a plain reference (float Sobel gradients, the double direction test, a
// stack from every edge), over kernel sizes, both norms, one to four channels, thresholds and
// images with steps at every angle, plateaus, noise, full-range contrast and one-pixel sides,
// wide enough for the vector kernels' steps and their row ends; the same edges on any number of
// threads, with weak edges that cross every band of rows; the integer direction test against the
// double one over every response the integer gradients reach.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "imgproc/filter/detail/canny.h"
#include "ovix/core/exceptions.h"
#include "ovix/core/parallel.h"
#include "ovix/imgproc.h"

using ovix::Mat;

namespace {

// The edges as a straightforward implementation finds them.
Mat reference_canny(const Mat& image, double threshold1, double threshold2, int ksize, bool L2gradient) {
  const double low = std::min(threshold1, threshold2), high = std::max(threshold1, threshold2);
  const int rows = image.rows, cols = image.cols, cn = image.channels();
  Mat gx, gy;
  ovix::sobel(image, gx, OV_32F, 1, 0, ksize, 1, 0, ovix::kBorderReplicate);
  ovix::sobel(image, gy, OV_32F, 0, 1, ksize, 1, 0, ovix::kBorderReplicate);
  const int w = cols + 2;
  std::vector<float> mag(static_cast<size_t>(w) * static_cast<size_t>(rows + 2), 0.0f);
  std::vector<float> dxs(static_cast<size_t>(rows) * cols), dys(static_cast<size_t>(rows) * cols);
  for (int y = 0; y < rows; ++y) {
    const float* px = reinterpret_cast<const float*>(gx.ptr(y));
    const float* py = reinterpret_cast<const float*>(gy.ptr(y));
    for (int x = 0; x < cols; ++x) {
      float best = -1, bx = 0, by = 0;
      for (int c = 0; c < cn; ++c) {
        const float a = px[x * cn + c], b = py[x * cn + c];
        const float m = L2gradient ? std::sqrt(a * a + b * b) : std::abs(a) + std::abs(b);
        if (m > best) best = m, bx = a, by = b;
      }
      mag[static_cast<size_t>(y + 1) * w + static_cast<size_t>(x + 1)] = best;
      dxs[static_cast<size_t>(y) * cols + x] = bx;
      dys[static_cast<size_t>(y) * cols + x] = by;
    }
  }
  std::vector<uint8_t> state(static_cast<size_t>(w) * static_cast<size_t>(rows + 2), 0);
  std::vector<size_t> stack;
  const double tan22 = std::tan(M_PI / 8);
  for (int y = 0; y < rows; ++y) {
    for (int x = 0; x < cols; ++x) {
      const size_t i = static_cast<size_t>(y + 1) * w + static_cast<size_t>(x + 1);
      const float m = mag[i];
      if (m <= low) continue;
      const float dx = dxs[static_cast<size_t>(y) * cols + x], dy = dys[static_cast<size_t>(y) * cols + x];
      const double ax = std::abs(dx), ay = std::abs(dy);
      ptrdiff_t step;
      if (ay <= tan22 * ax) {
        step = 1;
      } else if (ax <= tan22 * ay) {
        step = w;
      } else {
        step = (dx < 0) == (dy < 0) ? w + 1 : w - 1;
      }
      if (!(m > mag[i - static_cast<size_t>(step)] && m >= mag[i + static_cast<size_t>(step)])) continue;
      state[i] = m > high ? 2 : 1;
      if (m > high) stack.push_back(i);
    }
  }
  const ptrdiff_t around[8] = {-w - 1, -w, -w + 1, -1, 1, w - 1, w, w + 1};
  while (!stack.empty()) {
    const size_t i = stack.back();
    stack.pop_back();
    for (ptrdiff_t d : around) {
      const size_t j = static_cast<size_t>(static_cast<ptrdiff_t>(i) + d);
      if (state[j] == 1) state[j] = 2, stack.push_back(j);
    }
  }
  Mat edges(rows, cols, OV_8UC1);
  for (int y = 0; y < rows; ++y)
    for (int x = 0; x < cols; ++x) edges.ptr(y)[x] = state[static_cast<size_t>(y + 1) * w + static_cast<size_t>(x + 1)] == 2 ? 255 : 0;
  return edges;
}

// The first differing pixel, or "" when a and b agree.
std::string first_difference(const Mat& a, const Mat& b) {
  if (a.rows != b.rows || a.cols != b.cols || a.type() != b.type()) return "different sizes or types";
  for (int y = 0; y < a.rows; ++y)
    for (int x = 0; x < a.cols; ++x)
      if (a.ptr(y)[x] != b.ptr(y)[x]) return "at " + std::to_string(y) + "," + std::to_string(x);
  return "";
}

// Test images: value(y, x, channel) in 0..255.
template <class F>
Mat image_of(int rows, int cols, int cn, F value) {
  Mat m(rows, cols, OV_MAKETYPE(OV_8U, cn));
  for (int y = 0; y < rows; ++y)
    for (int x = 0; x < cols; ++x)
      for (int c = 0; c < cn; ++c) m.ptr(y)[x * cn + c] = static_cast<uint8_t>(value(y, x, c));
  return m;
}

struct Named {
  std::string name;
  Mat image;
};

std::vector<Named> images(int cn) {
  std::mt19937 rng(17u + static_cast<unsigned>(cn));
  std::uniform_int_distribution<int> byte(0, 255), small(0, 12);
  std::vector<Named> v;
  v.push_back({"noise", image_of(23, 37, cn, [&](int, int, int) { return byte(rng); })});
  // Steps in every direction, soft noise on top, so gradients fall in all four sectors and on
  // their boundaries.
  v.push_back({"steps", image_of(31, 29, cn, [&](int y, int x, int c) {
                 const int d = (3 * x - 2 * y + 5 * c) % 23, e = (x + y) % 17 < 8 ? 90 : 0;
                 return std::min(255, (d < 11 ? 40 : 170) + e + small(rng));
               })});
  // Plateaus two pixels wide: one of each pair is kept.
  v.push_back({"plateaus", image_of(20, 24, cn, [](int y, int x, int c) {
                 return ((x / 2) % 3 == 0 ? 200 : 30) + ((y / 2) % 4 == 0 ? 40 : 0) + 5 * c;
               })});
  v.push_back({"disc", image_of(33, 33, cn, [](int y, int x, int c) {
                 const int r2 = (y - 16) * (y - 16) + (x - 15) * (x - 15);
                 return r2 < 120 ? 220 - c * 30 : r2 < 180 ? 120 : 20;
               })});
  v.push_back({"row", image_of(1, 40, cn, [&](int, int, int) { return byte(rng); })});
  v.push_back({"column", image_of(40, 1, cn, [&](int, int, int) { return byte(rng); })});
  v.push_back({"pixel", image_of(1, 1, cn, [](int, int, int) { return 9; })});
  v.push_back({"two", image_of(2, 3, cn, [](int y, int x, int) { return (x + y) % 2 ? 255 : 0; })});
  // Wide enough for several vector steps and a ragged end.
  v.push_back({"wide noise", image_of(9, 101, cn, [&](int, int, int) { return byte(rng); })});
  // A star of 24 sectors in 0 and 255 (a different turn per channel): steps at every angle, the
  // largest responses of each kernel size, magnitudes that tie between channels.
  v.push_back({"star", image_of(41, 77, cn, [](int y, int x, int c) {
                 const double turn = std::atan2(y - 20.3, x - 38.6) / (2 * M_PI) + 0.5 + 0.01 * (c % 2);
                 return static_cast<int>(turn * 24) % 2 ? 255 : 0;
               })});
  // Single bright pixels and lines on black: the largest magnitudes against their neighbours.
  v.push_back({"dots", image_of(19, 70, cn, [](int y, int x, int c) {
                 return (x * 7 + y * 3 + c) % 11 == 0 || y == 9 || x == 33 + c ? 255 : 0;
               })});
  return v;
}

TEST(Canny, MatchesTheReference) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double thresholds[][2] = {{50, 150},  {150, 50},   {100, 100}, {0, 0},       {0, 30},  {49.5, 150.25},
                                  {-5, 1e300}, {300, 1000}, {1e9, 2e9}, {nan, 100}, {20, 40}};
  for (int cn : {1, 2, 3, 4}) {
    for (const Named& im : images(cn)) {
      for (int ksize : {3, 5, 7}) {
        for (bool l2 : {false, true}) {
          for (const auto& t : thresholds) {
            Mat edges;
            ovix::canny(im.image, edges, t[0], t[1], ksize, l2);
            const Mat want = reference_canny(im.image, t[0], t[1], ksize, l2);
            ASSERT_EQ(first_difference(edges, want), "")
                << im.name << " cn " << cn << " ksize " << ksize << (l2 ? " L2" : " L1") << " thresholds " << t[0]
                << ", " << t[1];
          }
        }
      }
    }
  }
}

// Weak edges (candidates) linked to a strong one only far away, across many bands of rows, and
// noise that makes short chains.
TEST(Canny, SameEdgesOnAnyNumberOfThreads) {
  std::mt19937 rng(9);
  std::uniform_int_distribution<int> grain(0, 9);
  const int rows = 1100, cols = 600;
  // A step of 25 grey levels gives 4 * 25, 48 * 25 and 640 * 25 by kernel size: the thresholds
  // make the rings candidates, the bottom edges strong.
  struct Case {
    int cn, ksize;
    bool l2;
    double low, high;
  };
  const Case cases[] = {{1, 3, false, 30, 150}, {1, 3, true, 20, 100}, {3, 3, false, 30, 150},
                        {1, 5, false, 400, 3000}, {2, 5, true, 300, 2500}, {3, 7, false, 5000, 40000},
                        {1, 7, true, 4000, 30000}};
  const int threads = ovix::get_num_threads();
  for (const Case& c : cases) {
    const Mat image = image_of(rows, cols, c.cn, [&](int y, int x, int ch) {
      // Square rings 12 pixels wide, 25 grey levels apart (185 near the bottom): the outer bright
      // ring is linked through its bottom side, the inner ones are alone.
      const int ring = std::min(std::min(x, cols - 1 - x), std::min(y, rows - 1 - y)) / 12;
      const int level = ring % 2 ? (y > rows - 30 ? 220 : 60) : 35;
      return level + grain(rng) + 3 * ch;
    });
    const Mat want = reference_canny(image, c.low, c.high, c.ksize, c.l2);
    for (int n : {1, 2, 5, 8}) {
      ovix::set_num_threads(n);
      Mat edges;
      ovix::canny(image, edges, c.low, c.high, c.ksize, c.l2);
      EXPECT_EQ(first_difference(edges, want), "")
          << n << " threads, cn " << c.cn << " ksize " << c.ksize << (c.l2 ? " L2" : " L1");
    }
    ovix::set_num_threads(threads);
  }
}

// Bands of rows on the pool, views with row steps, the output replacing its own input.
TEST(Canny, ViewsThreadsAndInPlace) {
  std::mt19937 rng(5);
  std::uniform_int_distribution<int> byte(0, 255);
  const Mat big = image_of(301, 263, 1, [&](int y, int x, int) { return (x / 9 + y / 7) % 2 ? 180 + byte(rng) / 4 : byte(rng) / 3; });
  const int threads = ovix::get_num_threads();
  for (bool l2 : {false, true}) {
    const Mat want = reference_canny(big, 40, 120, 3, l2);
    for (int n : {1, 3, 8}) {
      ovix::set_num_threads(n);
      Mat edges;
      ovix::canny(big, edges, 40, 120, 3, l2);
      EXPECT_EQ(first_difference(edges, want), "") << n << " threads";
    }
    ovix::set_num_threads(threads);
    const Mat view = big(ovix::Rect(5, 3, 131, 97));
    Mat edges;
    ovix::canny(view, edges, 40, 120, 3, l2);
    EXPECT_EQ(first_difference(edges, reference_canny(view.clone(), 40, 120, 3, l2)), "");
    // Into a view of a larger image.
    Mat canvas(120, 160, OV_8UC1, ovix::Scalar(7, 0));
    Mat window = canvas(ovix::Rect(9, 11, 131, 97));
    ovix::canny(view, window, 40, 120, 3, l2);
    EXPECT_EQ(window.data, canvas.ptr(11) + 9);
    EXPECT_EQ(first_difference(window.clone(), reference_canny(view.clone(), 40, 120, 3, l2)), "");
    EXPECT_EQ(canvas.ptr(10)[9], 7);
    Mat same = big.clone();
    ovix::canny(same, same, 40, 120, 3, l2);
    EXPECT_EQ(first_difference(same, want), "");
  }
}

// The integer direction test of the 3x3 path is the double one, over every pair of responses.
// (The images above reach the AVX2 kernels' lanes and the loops' row ends alike.)
TEST(Canny, IntegerDirectionTestIsTheDoubleOne) {
  const double tan22 = std::tan(M_PI / 8);
  for (int ax = 0; ax <= 1020; ++ax)
    for (int ay = 0; ay <= 1020; ++ay)
      ASSERT_EQ(ovix::detail::near_x_axis(ax, ay), ay <= tan22 * ax) << ax << "," << ay;
}

// Beyond 3x3 (5x5 responses reach 12240), over the whole range the test claims: both tests hold
// for every ay up to a boundary, so they agree when they agree next to it.  The ratio's own
// numerator and denominator, (13860, 5741), lie just outside 22.5 degrees.
TEST(Canny, IntegerDirectionTestHoldsOverItsRange) {
  const double tan22 = std::tan(M_PI / 8);
  EXPECT_FALSE(ovix::detail::near_x_axis(13860, 5741));
  EXPECT_FALSE(5741 <= tan22 * 13860);
  EXPECT_TRUE(ovix::detail::near_x_axis(0, 0));
  EXPECT_FALSE(ovix::detail::near_x_axis(0, 1));
  EXPECT_TRUE(ovix::detail::near_x_axis(1, 0));
  ASSERT_GE(ovix::detail::kNearXAxisExactUpTo, 12240);
  for (int ax = 0; ax <= ovix::detail::kNearXAxisExactUpTo; ++ax) {
    const int edge = static_cast<int>(std::floor(tan22 * ax));
    for (int ay = std::max(0, edge - 2); ay <= edge + 2; ++ay) {
      ASSERT_EQ(ovix::detail::near_x_axis(ax, ay), ay <= tan22 * ax) << ax << "," << ay;
    }
  }
}

TEST(Canny, EdgesOfASquareAndHysteresis) {
  Mat img(40, 40, OV_8UC1, ovix::Scalar(0, 0));
  for (int y = 10; y < 30; ++y) {
    for (int x = 10; x < 30; ++x) img.data[y * 40 + x] = 200;
  }
  Mat edges;
  ovix::canny(img, edges, 50, 150);
  int count = 0;
  for (int y = 0; y < 40; ++y) {
    for (int x = 0; x < 40; ++x) {
      if (!edges.data[y * 40 + x]) continue;
      ++count;
      const bool near_border = (x >= 8 && x <= 31 && y >= 8 && y <= 31) && !(x >= 12 && x <= 27 && y >= 12 && y <= 27);
      EXPECT_TRUE(near_border) << x << "," << y;
    }
  }
  EXPECT_GE(count, 4 * 18);   // a closed one-pixel outline
  EXPECT_LE(count, 4 * 22);
  ovix::canny(img, edges, 5000, 6000);  // no gradient reaches the thresholds
  EXPECT_EQ(std::count(edges.data, edges.data + 1600, 255), 0);

  // A vertical step that fades from strong (amplitude 200) to weak (60) down the image: the weak
  // part is kept through its connection.  A weak step of its own (a brighter block at the lower
  // right) is dropped.
  Mat steps(40, 60, OV_8UC1, ovix::Scalar(0, 0));
  for (int y = 0; y < 40; ++y) {
    const int amplitude = y < 15 ? 200 : (y > 25 ? 60 : 200 - (y - 15) * 14);
    for (int x = 20; x < 60; ++x) steps.data[y * 60 + x] = static_cast<uint8_t>(amplitude + (y >= 30 && x >= 45 ? 60 : 0));
  }
  ovix::canny(steps, edges, 100, 400, 3, true);
  auto row_has_edge = [&](int y, int x0, int x1) {
    for (int x = x0; x <= x1; ++x) {
      if (edges.data[y * 60 + x]) return true;
    }
    return false;
  };
  EXPECT_TRUE(row_has_edge(5, 18, 21));    // strong
  EXPECT_TRUE(row_has_edge(35, 18, 21));   // weak, linked to the strong part
  EXPECT_FALSE(row_has_edge(35, 42, 47));  // weak and alone
  EXPECT_THROW(ovix::canny(img, edges, 1, 2, 4), ovix::exceptions::ArgumentsError);
  ovix::canny(img, edges, 50, 150, 3 | ovix::kCannyL2Gradient);  // the flag in ksize asks for L2
}

}  // namespace
