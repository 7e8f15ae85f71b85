#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "core/detail/depth.h"
#include "ovix/core/exceptions.h"
#include "ovix/imgproc.h"

using ovix::Mat;

namespace {

template <class T>
T& px(Mat& m, int y, int i) {
  return reinterpret_cast<T*>(m.data + static_cast<size_t>(y) * m.step.p[0])[i];
}

template <class T>
void check_median(int rows, int cols, int type, int ksize, unsigned seed) {
  Mat src(rows, cols, type);
  std::mt19937 rng(seed);
  const int cn = src.channels();
  for (int y = 0; y < rows; ++y) {
    for (int i = 0; i < cols * cn; ++i) px<T>(src, y, i) = static_cast<T>(rng() % 256);
  }
  Mat dst;
  ovix::median_blur(src, dst, ksize);
  const int r = ksize / 2;
  std::vector<T> w;
  for (int y = 0; y < rows; ++y) {
    for (int x = 0; x < cols; ++x) {
      for (int c = 0; c < cn; ++c) {
        w.clear();
        for (int i = -r; i <= r; ++i) {
          for (int j = -r; j <= r; ++j) {
            w.push_back(px<T>(src, std::clamp(y + i, 0, rows - 1), std::clamp(x + j, 0, cols - 1) * cn + c));
          }
        }
        std::sort(w.begin(), w.end());
        ASSERT_EQ(px<T>(dst, y, x * cn + c), w[w.size() / 2]) << "ksize " << ksize << " at " << y << "," << x;
      }
    }
  }
}

TEST(MedianBlur, AgainstSortedWindows) {
  check_median<uint8_t>(13, 17, OV_8UC1, 3, 1);
  check_median<uint8_t>(13, 17, OV_8UC3, 5, 2);
  check_median<uint8_t>(9, 40, OV_8UC4, 7, 3);
  check_median<uint8_t>(20, 11, OV_8UC1, 31, 4);  // window larger than the image
  check_median<uint16_t>(8, 9, OV_16UC1, 5, 5);
  check_median<float>(8, 9, OV_32FC3, 3, 6);
  Mat d;
  EXPECT_THROW(ovix::median_blur(Mat(4, 4, OV_16UC1), d, 11), ovix::exceptions::ArgumentsError);
  EXPECT_THROW(ovix::median_blur(Mat(4, 4, OV_8UC1), d, 4), ovix::exceptions::ArgumentsError);
  EXPECT_THROW(ovix::median_blur(Mat(4, 4, OV_8UC2), d, 3), ovix::exceptions::ArgumentsError);
  // In place.
  Mat a(6, 6, OV_8UC1, ovix::Scalar(7, 0));
  a.data[14] = 200;
  ovix::median_blur(a, a, 3);
  EXPECT_EQ(a.data[14], 7);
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
