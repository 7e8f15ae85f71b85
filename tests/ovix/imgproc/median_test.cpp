// median_blur against the sorted windows of a replicated-border image, for every aperture family
// (the selection networks and the 8-bit histograms), depth and channel count, on shapes that
// leave partial vectors and windows larger than the image, and on views into larger images.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "ovix/core/mat.h"
#include "ovix/core/parallel.h"
#include "ovix/imgproc.h"

using ovix::Mat;

namespace {

template <class T>
T& px(const Mat& m, int y, int i) {
  return reinterpret_cast<T*>(m.data + static_cast<size_t>(y) * m.step.p[0])[i];
}

// Values from a small alphabet (many ties) or the whole range; floats add NaN, infinities and
// signed zeros.
template <class T>
void fill(Mat& m, unsigned seed, bool few_values) {
  std::mt19937 rng(seed);
  const int n = m.cols * m.channels();
  for (int y = 0; y < m.rows; ++y) {
    for (int i = 0; i < n; ++i) {
      T v;
      if (few_values) {
        v = static_cast<T>(rng() % 3);
      } else if constexpr (std::is_same_v<T, float>) {
        const unsigned k = rng() % 16;
        const float specials[] = {std::numeric_limits<float>::quiet_NaN(),
                                  -std::numeric_limits<float>::quiet_NaN(),
                                  std::numeric_limits<float>::infinity(),
                                  -std::numeric_limits<float>::infinity(),
                                  0.0f,
                                  -0.0f};
        v = k < 6 ? specials[k] : static_cast<float>(static_cast<int>(rng() % 2001) - 1000) * 0.37f;
      } else {
        v = static_cast<T>(rng() % (std::numeric_limits<T>::max() + 1u));
      }
      px<T>(m, y, i) = v;
    }
  }
}

// NaN sorts after every number; -0 and +0 are equal.
template <class T>
bool before(T a, T b) {
  if constexpr (std::is_same_v<T, float>) return a < b || (a == a && b != b);
  return a < b;
}

template <class T>
bool same(T a, T b) {
  if constexpr (std::is_same_v<T, float>) return a == b || (a != a && b != b);
  return a == b;
}

template <class T>
void expect_median(const Mat& src, int ksize, const std::string& what) {
  Mat dst;
  ovix::median_blur(src, dst, ksize);
  ASSERT_EQ(dst.rows, src.rows);
  ASSERT_EQ(dst.cols, src.cols);
  ASSERT_EQ(dst.type(), src.type());
  const int r = ksize / 2, cn = src.channels();
  std::vector<T> w;
  for (int y = 0; y < src.rows; ++y) {
    for (int x = 0; x < src.cols; ++x) {
      for (int c = 0; c < cn; ++c) {
        w.clear();
        for (int i = -r; i <= r; ++i) {
          for (int j = -r; j <= r; ++j) {
            w.push_back(px<T>(src, std::clamp(y + i, 0, src.rows - 1), std::clamp(x + j, 0, src.cols - 1) * cn + c));
          }
        }
        std::nth_element(w.begin(), w.begin() + static_cast<long>(w.size() / 2), w.end(), before<T>);
        const T got = px<T>(dst, y, x * cn + c), want = w[w.size() / 2];
        if (!same(got, want)) {
          FAIL() << what << ": at " << y << "," << x << " channel " << c << " got " << +got << " want " << +want;
        }
      }
    }
  }
}

struct Shape {
  int rows, cols;
};

template <class T>
void check_depth(int depth, const std::vector<int>& ksizes) {
  const Shape shapes[] = {{1, 37}, {29, 1}, {2, 3}, {11, 67}, {6, 130}};
  unsigned seed = 1;
  for (int ksize : ksizes) {
    for (int cn : {1, 3, 4}) {
      for (const Shape& s : shapes) {
        for (bool few : {false, true}) {
          Mat src(s.rows, s.cols, OV_MAKETYPE(depth, cn));
          fill<T>(src, seed++, few);
          expect_median<T>(src, ksize,
                           "ksize " + std::to_string(ksize) + " cn " + std::to_string(cn) + " " +
                               std::to_string(s.rows) + "x" + std::to_string(s.cols) + (few ? " few values" : ""));
        }
      }
      // A view with steps: the pixels around it must not leak into its borders.
      Mat big(23, 90, OV_MAKETYPE(depth, cn));
      fill<T>(big, seed++, false);
      expect_median<T>(big.roi(5, 3, 71, 17), ksize,
                       "view, ksize " + std::to_string(ksize) + " cn " + std::to_string(cn));
    }
  }
}

TEST(MedianBlur, EveryApertureDepthAndChannelCount) {
  check_depth<uint8_t>(OV_8U, {3, 5, 7, 9, 11, 13, 15});
  check_depth<uint16_t>(OV_16U, {3, 5, 7, 9});
  check_depth<float>(OV_32F, {3, 5, 7, 9});
}

TEST(MedianBlur, SameResultOnAnyThreadCount) {
  for (int type : {OV_8UC1, OV_8UC3, OV_16UC1, OV_32FC1}) {
    for (int ksize : {3, 5, 15}) {
      if (ksize > 9 && type != OV_8UC1 && type != OV_8UC3) continue;
      Mat src(300, 257, type), one, many;
      if (src.depth() == OV_8U) fill<uint8_t>(src, 7, false);
      if (src.depth() == OV_16U) fill<uint16_t>(src, 7, false);
      if (src.depth() == OV_32F) fill<float>(src, 7, false);
      const int threads = ovix::get_num_threads();
      ovix::set_num_threads(1);
      ovix::median_blur(src, one, ksize);
      ovix::set_num_threads(4);
      ovix::median_blur(src, many, ksize);
      ovix::set_num_threads(threads);
      const size_t row_bytes = static_cast<size_t>(src.cols) * src.elem_size();
      for (int y = 0; y < src.rows; ++y) {
        ASSERT_EQ(std::memcmp(one.ptr(y), many.ptr(y), row_bytes), 0)
            << "type " << type << " ksize " << ksize << " row " << y;
      }
    }
  }
}

}  // namespace
