#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "imgproc/filter/detail/bilateral.h"
#include "ovix/core/exceptions.h"
#include "ovix/core/parallel.h"
#include "ovix/imgproc.h"
#include "support/builders.h"

using ovix::Mat;
using ovix::Size;
using ovix::test::at;
// Random pixels: bytes over their whole range, floats with fractions and negatives.
using ovix::test::random_pixels;

namespace {

// The filter pixel by pixel as defined: float spatial weights over the disc, float colour weights
// (a table of them for 8-bit data), the taps summed row by row in double, out-of-image taps of a
// constant border left out.
Mat direct_bilateral(const Mat& src, int d, double sigma_color, double sigma_space, ovix::BorderTypes border) {
  if (sigma_color <= 0) sigma_color = 1;
  if (sigma_space <= 0) sigma_space = 1;
  const int radius = d <= 0 ? static_cast<int>(std::nearbyint(sigma_space * 1.5)) : d / 2;
  const int cn = src.channels();
  const bool bytes = src.depth() == OV_8U;
  const double space_coeff = -0.5 / (sigma_space * sigma_space), color_coeff = -0.5 / (sigma_color * sigma_color);
  Mat dst(src.rows, src.cols, src.type());
  for (int y = 0; y < src.rows; ++y) {
    for (int x = 0; x < src.cols; ++x) {
      double sum[3] = {0, 0, 0}, wsum = 0;
      for (int dy = -radius; dy <= radius; ++dy) {
        for (int dx = -radius; dx <= radius; ++dx) {
          const double r2 = double(dy) * dy + double(dx) * dx;
          if (r2 > double(radius) * radius) continue;
          const int sy = ovix::border_interpolate(y + dy, src.rows, border);
          const int sx = ovix::border_interpolate(x + dx, src.cols, border);
          if (sy < 0 || sx < 0) continue;
          double diff = 0;
          for (int c = 0; c < cn; ++c) diff += std::abs(at(src, sy, sx * cn + c) - at(src, y, x * cn + c));
          const float spatial = static_cast<float>(std::exp(r2 * space_coeff));
          const double colour =
              bytes ? static_cast<float>(std::exp(diff * diff * color_coeff)) : std::exp(diff * diff * color_coeff);
          const double w = spatial * colour;
          for (int c = 0; c < cn; ++c) sum[c] += w * at(src, sy, sx * cn + c);
          wsum += w;
        }
      }
      for (int c = 0; c < cn; ++c) {
        const double r = sum[c] / wsum;
        if (bytes) {
          dst.ptr(y)[x * cn + c] = static_cast<unsigned char>(std::lrint(std::min(255.0, std::max(0.0, r))));
        } else {
          reinterpret_cast<float*>(dst.ptr(y))[x * cn + c] = static_cast<float>(r);
        }
      }
    }
  }
  return dst;
}

::testing::AssertionResult same_pixels(const Mat& a, const Mat& b) {
  if (a.rows != b.rows || a.cols != b.cols || a.type() != b.type()) return ::testing::AssertionFailure() << "shape";
  const size_t bytes = static_cast<size_t>(a.cols) * a.elem_size();
  for (int y = 0; y < a.rows; ++y) {
    if (std::memcmp(a.ptr(y), b.ptr(y), bytes) != 0) {
      for (int i = 0; i < a.cols * a.channels(); ++i) {
        if (at(a, y, i) != at(b, y, i)) {
          return ::testing::AssertionFailure()
                 << "row " << y << " element " << i << ": " << at(a, y, i) << " against " << at(b, y, i);
        }
      }
      return ::testing::AssertionFailure() << "row " << y << " differs in its bits";
    }
  }
  return ::testing::AssertionSuccess();
}

using ovix::detail::BilateralKernels;
constexpr BilateralKernels kKernels[] = {BilateralKernels::portable, BilateralKernels::avx2, BilateralKernels::avx512,
                                         BilateralKernels::avx512_vbmi};

// Every kernel the machine has (portable, AVX2, AVX-512, AVX-512 with byte permutes) against the
// direct definition, bit for bit: both depths and channel counts, radii from 0 to beyond the
// image, derived radii, non-positive sigmas, every border, images narrower and shorter than the
// disc and than a vector step, widths off the steps of 8, 16 and 64 pixels, and views into
// larger images.
TEST(BilateralFilter, EveryKernelGivesTheDirectSums) {
  struct Case {
    int d;
    double sigma_color, sigma_space;
  };
  const Case cases[] = {
      {1, 10, 3}, {3, 30, 2}, {5, 50, 50}, {9, 20, 4}, {0, 40, 3}, {-1, 0, 0}, {13, 1e4, 1e4},
  };
  const Size shapes[] = {Size(1, 1),   Size(23, 1), Size(1, 19), Size(4, 3),  Size(17, 5),
                         Size(37, 12), Size(48, 9), Size(64, 2), Size(131, 6)};
  const ovix::BorderTypes borders[] = {ovix::kBorderConstant, ovix::kBorderReplicate, ovix::kBorderReflect,
                                       ovix::kBorderWrap, ovix::kBorderReflect101};
  for (int type : {OV_8UC1, OV_8UC3, OV_32FC1, OV_32FC3}) {
    for (Size shape : shapes) {
      const Mat whole = random_pixels(shape.height + 3, shape.width + 5, type,
                                      static_cast<unsigned>(shape.area() * 7 + type), 2000, -300, 7);
      const Mat src(whole, ovix::Rect(3, 2, shape.width, shape.height));
      for (const Case& c : cases) {
        for (ovix::BorderTypes border : borders) {
          const Mat want = direct_bilateral(src, c.d, c.sigma_color, c.sigma_space, border);
          for (BilateralKernels kernels : kKernels) {
            Mat canvas(shape.height + 2, shape.width + 3, type, ovix::Scalar::all(7));
            Mat got(canvas, ovix::Rect(1, 1, shape.width, shape.height));
            ovix::detail::bilateral_filter(src, got, c.d, c.sigma_color, c.sigma_space, border, kernels);
            ASSERT_EQ(got.data, canvas.ptr(1) + canvas.elem_size());  // written in place
            Mat around = canvas.clone();
            Mat(around, ovix::Rect(1, 1, shape.width, shape.height)).set_to(ovix::Scalar::all(7));
            ASSERT_TRUE(same_pixels(around, Mat(canvas.rows, canvas.cols, type, ovix::Scalar::all(7))))
                << "written beyond the view, kernels " << int(kernels);
            ASSERT_TRUE(same_pixels(got, want))
                << "type " << type << " image " << shape.width << "x" << shape.height << " d " << c.d << " sigmas "
                << c.sigma_color << "/" << c.sigma_space << " border " << border << " kernels " << int(kernels);
          }
        }
      }
    }
  }
}

// Rows split over several threads (each band pads its own rows) give the serial results, and a
// destination that is the source is read before it is written.
TEST(BilateralFilter, BandsAndInPlaceGiveTheDirectSums) {
  for (int type : {OV_8UC1, OV_8UC3, OV_32FC1}) {
    const Mat src = random_pixels(90, 70, type, static_cast<unsigned>(type + 5), 2000, -300, 7);
    for (ovix::BorderTypes border : {ovix::kBorderConstant, ovix::kBorderReflect101}) {
      const Mat want = direct_bilateral(src, 9, 35, 3, border);
      for (int threads : {1, 6}) {
        ovix::set_num_threads(threads);
        Mat got;
        ovix::bilateral_filter(src, got, 9, 35, 3, border);
        EXPECT_TRUE(same_pixels(got, want)) << "type " << type << " border " << border << " threads " << threads;
      }
      ovix::set_num_threads(-1);
      Mat inplace = src.clone();
      ovix::bilateral_filter(inplace, inplace, 9, 35, 3, border);
      EXPECT_TRUE(same_pixels(inplace, want)) << "in place, type " << type << " border " << border;
    }
  }
  ovix::set_num_threads(-1);
}

TEST(BilateralFilter, RefusesWhatItCannotFilter) {
  Mat d;
  const Mat bytes = random_pixels(4, 4, OV_8UC1, 1, 2000, -300, 7);
  EXPECT_THROW(ovix::bilateral_filter(Mat(4, 4, OV_16UC1), d, 3, 10, 10), ovix::exceptions::ArgumentsError);
  EXPECT_THROW(ovix::bilateral_filter(Mat(4, 4, OV_8UC4), d, 3, 10, 10), ovix::exceptions::ArgumentsError);
  EXPECT_THROW(ovix::bilateral_filter(Mat(), d, 3, 10, 10), ovix::exceptions::ArgumentsError);
  EXPECT_THROW(ovix::bilateral_filter(bytes, d, 3, 10, 10, ovix::kBorderTransparent), ovix::exceptions::ArgumentsError);
  EXPECT_THROW(ovix::bilateral_filter(bytes, d, 1027, 10, 10), ovix::exceptions::ArgumentsError);
}

}  // namespace
