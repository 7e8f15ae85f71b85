// The sharpness measure (every method ranks a sharp image above its blurred copies; exact values
// on signals whose answer is known) and the local edge-preserving enhancement (types kept,
// contrast raised, edges without halos, the clip limits).

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "ovix/core/parallel.h"
#include "ovix/imgproc/filter.h"
#include "ovix/imgutil/imgutil.h"

namespace {

using meridex::geometry::Point2i;
using meridex::geometry::Rect2i;
using ovix::EvaluateImageSharpness;
using ovix::ImgEnhancementLEPParam;
using ovix::Mat;

// Blocks and noise: edges and texture at several scales.
Mat scene(int rows, int cols, unsigned seed = 3) {
  Mat m(rows, cols, OV_8UC1);
  for (int y = 0; y < rows; ++y)
    for (int x = 0; x < cols; ++x) {
      // Unsigned arithmetic wraps by definition, so the same seed gives the same picture on every
      // run and platform.
      seed = seed * 1664525u + 1013904223u;
      const int block = ((x / 12) + (y / 9)) % 2 ? 150 : 70;
      // The top five bits of the seed give noise of 0 to 31, times 3 up to 93. A dark block thus
      // spans 70 to 163 and a bright one 150 to 243, so the cast to a byte never wraps.
      m.ptr(y)[x] = uint8_t(block + int(seed >> 27) * 3);
    }
  return m;
}

// No kernel size is given, so sigma is the only measure of how strong the blur is. The source
// stays untouched because the result goes to its own matrix.
Mat blurred(const Mat& m, double sigma) {
  Mat out;
  ovix::gaussian_blur(m, out, ovix::Size(0, 0), sigma, sigma);
  return out;
}

// Rect2i takes the width first, while the Mat constructor takes the rows first; swapping the two
// here would go unnoticed on square images only.
Rect2i whole(const Mat& m) { return Rect2i(Point2i(0, 0), m.cols, m.rows); }

double score(EvaluateImageSharpness& tool, const Mat& img, const Rect2i& roi) {
  // A fatal assertion cannot be used in a function that returns a value, so a failed run is
  // recorded here and the caller still gets a number. After a failure that number is 0, as the
  // test of unusable images checks.
  EXPECT_TRUE(tool.execute(img, roi));
  return tool.get_result();
}

// One configured tool per method, with a second parameter choice where the method has some.
std::vector<EvaluateImageSharpness> every_method() {
  // Constructing by count alone default-constructs each element. Filling the vector with copies of
  // one tool would not do: copies share one state, so the last setter would configure all seven.
  std::vector<EvaluateImageSharpness> tools(7);
  tools[0].set_sharpness_method(EvaluateImageSharpness::kStepDiffer);
  tools[1].set_sharpness_method(EvaluateImageSharpness::kStepDiffer);
  // A y step of 0 turns the vertical differences off, so this tool compares pixels two columns
  // apart only.
  tools[1].set_differ_step(2, 0);
  tools[2].set_sharpness_method(EvaluateImageSharpness::kSelfCorrelation);
  tools[3].set_sharpness_method(EvaluateImageSharpness::kGradientEnergy);
  tools[4].set_sharpness_method(EvaluateImageSharpness::kGradientEnergy);
  tools[4].set_gradient_smooth_sigma(2.0, 0.75);
  tools[5].set_sharpness_method(EvaluateImageSharpness::kBandPassFilter);
  tools[6].set_sharpness_method(EvaluateImageSharpness::kBandPassFilter);
  // The limits are radii in cycles per pixel. This band reaches lower than the default 0.1 to 0.5,
  // yet blurring still weakens its upper part, so the ranking has to hold here too.
  tools[6].set_bandpass_filter_range(0.02, 0.15);
  return tools;
}

TEST(Sharpness, EveryMethodRanksTheSharpImageAboveItsBlurredCopies) {
  const Mat sharp = scene(96, 120);
  const Mat soft = blurred(sharp, 1.0), softer = blurred(sharp, 2.5);
  // Also a region away from the origin whose width no FFT size favours (a prime).
  const Rect2i rois[] = {whole(sharp), Rect2i(Point2i(7, 5), 67, 80)};
  int i = 0;
  // The temporary vector lives until the loop ends, so a plain reference to its elements is valid.
  // Each tool scores six image and region pairs in a row, which also shows that a run does not
  // depend on the one before.
  for (EvaluateImageSharpness& tool : every_method()) {
    for (const Rect2i& roi : rois) {
      const double s0 = score(tool, sharp, roi), s1 = score(tool, soft, roi), s2 = score(tool, softer, roi);
      EXPECT_GT(s0, s1) << "tool " << i;
      EXPECT_GT(s1, s2) << "tool " << i;
      // The order alone would also hold with a last score of zero or below; some texture must
      // survive even the strongest blur.
      EXPECT_GT(s2, 0.0) << "tool " << i;
    }
    ++i;
  }
}

TEST(Sharpness, ARegionScoresAsItsCroppedCopyAndAFlatRegionScoresZero) {
  Mat img = scene(64, 64);
  // The end of the range is exclusive: rows 40 to 63 become flat. The textured region covers rows
  // 3 to 22 and the flat one rows 44 to 61, so neither touches the border between the two parts.
  img.row_range(40, 64).set_to(ovix::Scalar(90));
  const Rect2i roi(Point2i(10, 3), 30, 20), flat(Point2i(5, 44), 40, 18);
  // The clone has its own memory and no pixels around it. Equal scores therefore mean that nothing
  // outside the region was read and that the row stride did not matter.
  const Mat cropped = img(ovix::Rect(10, 3, 30, 20)).clone();
  int i = 0;
  for (EvaluateImageSharpness& tool : every_method()) {
    EXPECT_DOUBLE_EQ(score(tool, img, roi), score(tool, cropped, whole(cropped))) << "tool " << i;
    // A small tolerance instead of an exact zero, since methods that work through a transform or a
    // smoothing leave rounding residue.
    EXPECT_NEAR(score(tool, img, flat), 0.0, 1e-6) << "tool " << i;
    ++i;
  }
}

TEST(Sharpness, ExactValuesOnKnownSignals) {
  // Steps: (10 - 0)^2 and (30 - 10)^2 in x, (5 - 0)^2 ... in y.
  Mat m(2, 3, OV_8UC1);
  const uint8_t v[] = {0, 10, 30, 5, 15, 35};
  // The copy treats the matrix as one run of six bytes, row after row: 0 10 30, then 5 15 35.
  std::memcpy(m.data, v, 6);
  EvaluateImageSharpness tool;
  // The default method is the step difference, so only the step is set. With (1, 0) each row gives
  // two pairs, 10 and 20 apart, and the mean of the squares is 1000 / 4 = 250.
  ASSERT_TRUE(tool.set_differ_step(1, 0));
  EXPECT_DOUBLE_EQ(score(tool, m, whole(m)), (100 + 400 + 100 + 400) / 4.0);
  // Two columns apart there is one pair per row, each differing by 30; one row apart there are
  // three pairs, each differing by 5. The sum 1875 is divided by all five terms together, which
  // gives 375, not by each direction on its own.
  ASSERT_TRUE(tool.set_differ_step(2, 1));
  EXPECT_DOUBLE_EQ(score(tool, m, whole(m)), (900 + 900 + 25 * 3) / 5.0);

  // A cosine of 1/4 cycle per pixel along x: all its variance A^2 / 2 lies at radius 0.25.
  Mat wave(16, 32, OV_8UC1);
  // Rounding the cosine removes its tiny residue at odd columns, so the pixels are exactly 228,
  // 128, 28, 128. The 32 columns hold eight whole periods, which puts the wave on a single
  // frequency with no leakage into its neighbours.
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 32; ++x) wave.ptr(y)[x] = uint8_t(128 + 100 * std::lround(std::cos(M_PI / 2 * x)));
  ASSERT_TRUE(tool.set_sharpness_method(EvaluateImageSharpness::kBandPassFilter));
  // The band holds radius 0.25 but not radius 0, so the mean level of 128 adds nothing and only
  // 100^2 / 2 = 5000 remains.
  ASSERT_TRUE(tool.set_bandpass_filter_range(0.2, 0.3));
  EXPECT_NEAR(score(tool, wave, whole(wave)), 5000.0, 1e-2);
  // Now the band starts above the wave's radius, and nothing of it may pass.
  ASSERT_TRUE(tool.set_bandpass_filter_range(0.3, 0.5));
  EXPECT_NEAR(score(tool, wave, whole(wave)), 0.0, 1e-2);
  // Vollath: for the period-4 wave +1 0 -1 0 (times 100), I(p) (I(p+1) - I(p+2)) averages
  // 100^2 / 2 along x and 0 along y, over 30 * 16 + 32 * 14 terms.
  ASSERT_TRUE(tool.set_sharpness_method(EvaluateImageSharpness::kSelfCorrelation));
  double sum = 0;
  // All rows are equal, so one row is summed and counted 16 times. It gives 150000, hence 2400000
  // over 928 terms, about 2586.2. The vertical terms are all zero but still count in the divisor.
  for (int x = 0; x + 2 < 32; ++x) {
    const double a = wave.ptr(0)[x], b = wave.ptr(0)[x + 1], c = wave.ptr(0)[x + 2];
    sum += 16 * a * (b - c);
  }
  EXPECT_NEAR(score(tool, wave, whole(wave)), sum / (30 * 16 + 32 * 14), 1e-9);
}

TEST(Sharpness, SettersCheckTheirRangesAndKeepTheFormerValues) {
  EvaluateImageSharpness tool;
  EXPECT_EQ(tool.get_sharpness_method(), EvaluateImageSharpness::kStepDiffer);
  // The casts make values that name no method. Both must be refused, and the default must still be
  // selected afterwards.
  EXPECT_FALSE(tool.set_sharpness_method(EvaluateImageSharpness::SharpnessMethod(7)));
  EXPECT_FALSE(tool.set_sharpness_method(EvaluateImageSharpness::SharpnessMethod(-1)));
  EXPECT_EQ(tool.get_sharpness_method(), EvaluateImageSharpness::kStepDiffer);

  const double nan = std::numeric_limits<double>::quiet_NaN();
  // One step may be 0 to leave out that direction, but not both, as no pair would be left; a
  // negative step is refused even beside a valid one.
  const struct {
    int dx, dy;
    bool ok;
  } steps[] = {{1, 1, true}, {0, 3, true}, {0, 0, false}, {-1, 2, false}, {2, -1, false}};
  for (const auto& s : steps) {
    // A new tool for each row, so that after a refusal the getter must show the defaults, 1 and 1,
    // and not values left by an earlier row.
    EvaluateImageSharpness t;
    EXPECT_EQ(t.set_differ_step(s.dx, s.dy), s.ok) << s.dx << " " << s.dy;
    int dx = 0, dy = 0;
    t.get_differ_step(dx, dy);
    EXPECT_EQ(dx, s.ok ? s.dx : 1);
    EXPECT_EQ(dy, s.ok ? s.dy : 1);
  }
  // Both sigmas must lie above 0.5, that value excluded, and up to 100 inclusive. Band limits may
  // take 0 and 0.5 themselves and may be equal, but not reversed. NaN compares false with
  // everything, so a check that only looks for values outside the range would let it in.
  const struct {
    double a, b;
    bool ok;
  } sigmas[] = {{0.51, 100, true}, {0.5, 1, false}, {1, 0.5, false}, {1, 101, false}, {nan, 1, false}},
    bands[] = {{0, 0.5, true},     {0.2, 0.2, true},  {0.3, 0.2, false},
               {-0.1, 0.2, false}, {0.1, 0.6, false}, {nan, 0.2, false}};
  for (const auto& s : sigmas) {
    EvaluateImageSharpness t;
    EXPECT_EQ(t.set_gradient_smooth_sigma(s.a, s.b), s.ok) << s.a << " " << s.b;
    double a = 0, b = 0;
    t.get_gradient_smooth_sigma(a, b);
    EXPECT_EQ(a, s.ok ? s.a : 1.0);
    EXPECT_EQ(b, s.ok ? s.b : 1.0);
  }
  for (const auto& s : bands) {
    EvaluateImageSharpness t;
    EXPECT_EQ(t.set_bandpass_filter_range(s.a, s.b), s.ok) << s.a << " " << s.b;
    double a = 0, b = 0;
    t.get_bandpass_filter_range(a, b);
    EXPECT_EQ(a, s.ok ? s.a : 0.1);
    EXPECT_EQ(b, s.ok ? s.b : 0.5);
  }
  // Copies share one state.
  EvaluateImageSharpness copy(tool);
  ASSERT_TRUE(copy.set_sharpness_method(EvaluateImageSharpness::kBandPassFilter));
  EXPECT_EQ(tool.get_sharpness_method(), EvaluateImageSharpness::kBandPassFilter);
}

TEST(Sharpness, UnusableImagesAndRegionsFailAndClearTheResult) {
  const Mat img = scene(20, 30);
  // Each row has one defect. The last column is the method as a number, chosen where the minimum
  // size depends on it: the correlation looks two pixels ahead and so needs three columns.
  const struct {
    const char* what;
    Mat image;
    Rect2i roi;
    int method;
  } cases[] = {
      {"three channels", Mat(20, 30, OV_8UC3, ovix::Scalar(1)), Rect2i(Point2i(0, 0), 30, 20), 0},
      {"16 bits", Mat(20, 30, OV_16UC1, ovix::Scalar(1)), Rect2i(Point2i(0, 0), 30, 20), 0},
      {"empty", Mat(), Rect2i(Point2i(0, 0), 1, 1), 0},
      {"past the right", img, Rect2i(Point2i(1, 0), 30, 20), 0},
      {"negative origin", img, Rect2i(Point2i(-1, 0), 5, 5), 0},
      {"negative width", img, Rect2i(Point2i(10, 0), -5, 5), 0},
      {"zero height", img, Rect2i(Point2i(0, 0), 5, 0), 3},
      {"x step of the width", img, Rect2i(Point2i(0, 0), 1, 5), 0},
      {"two columns for Vollath", img, Rect2i(Point2i(0, 0), 2, 10), 1},
      {"two rows for the gradient", img, Rect2i(Point2i(0, 0), 10, 2), 2},
  };
  for (const auto& c : cases) {
    EvaluateImageSharpness tool;
    ASSERT_TRUE(tool.set_sharpness_method(EvaluateImageSharpness::SharpnessMethod(c.method)));
    // A good run comes first so that the result is above zero; otherwise the zero expected after
    // the failure could simply be the initial value.
    ASSERT_TRUE(tool.execute(img, whole(img)));
    ASSERT_GT(tool.get_result(), 0.0);
    EXPECT_FALSE(tool.execute(c.image, c.roi)) << c.what;
    EXPECT_EQ(tool.get_result(), 0.0) << c.what;
  }
}

// ---- enhancement ----

double mean(const Mat& m) {
  // Pixels are read as bytes and channels as neighbours in the row, so this holds for 8-bit images
  // only.
  double s = 0;
  for (int y = 0; y < m.rows; ++y)
    for (int x = 0; x < m.cols * m.channels(); ++x) s += m.ptr(y)[x];
  return s / (double(m.rows) * m.cols * m.channels());
}

// Mean absolute difference of horizontal neighbours inside 32-pixel wide plateaus: the contrast
// of the texture.
double local_contrast(const Mat& m) {
  double s = 0;
  int n = 0;
  // Columns 32, 64 and so on are skipped because the pair there straddles two plateaus, and a jump
  // of 100 levels would drown texture of a few. The sum and the count advance together, so the
  // mean covers just the pairs used.
  for (int y = 0; y < m.rows; ++y)
    for (int x = 1; x < m.cols; ++x)
      if (x % 32 != 0) s += std::abs(double(m.ptr(y)[x]) - m.ptr(y)[x - 1]), ++n;
  return s / n;
}

TEST(Enhancement, KeepsTypeAndSizeForEachSupportedType) {
  const ImgEnhancementLEPParam param;
  const Mat base = scene(40, 50);
  for (int depth : {OV_8U, OV_16U, OV_32F})
    for (int cn : {1, 3}) {
      Mat src(40, 50, OV_MAKETYPE(depth, cn));
      for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 50; ++x)
          for (int c = 0; c < cn; ++c) {
            // The largest value is 243 * 0.9 + 20 = 238.7, which fits a byte and, times 200, also
            // 16 bits. The float version starts near 63 / 255 - 0.25, just below zero, so negative
            // input is covered.
            const double v = base.ptr(y)[x] * 0.9 + 10 * c;
            const size_t k = size_t(x) * cn + c;
            if (depth == OV_8U) src.ptr(y)[k] = uint8_t(v);
            if (depth == OV_16U) reinterpret_cast<uint16_t*>(src.ptr(y))[k] = uint16_t(v * 200);
            if (depth == OV_32F) reinterpret_cast<float*>(src.ptr(y))[k] = float(v / 255.0 - 0.25);
          }
      Mat dst;
      ASSERT_TRUE(ovix::img_enhancement_LEP(src, dst, param)) << depth << " " << cn;
      EXPECT_EQ(dst.type(), src.type());
      EXPECT_EQ(dst.rows, 40);
      EXPECT_EQ(dst.cols, 50);
      // Float output keeps the extremes of the source, while integer output is stretched over the
      // full range of its type. Both are taken over all channels together, so a single channel
      // need not reach them.
      if (depth == OV_32F) {
        // The source's own range.
        float lo = 1e9f, hi = -1e9f, dlo = 1e9f, dhi = -1e9f;
        for (int y = 0; y < 40; ++y)
          for (int x = 0; x < 50 * cn; ++x) {
            const float s = reinterpret_cast<const float*>(src.ptr(y))[x],
                        d = reinterpret_cast<const float*>(dst.ptr(y))[x];
            lo = std::min(lo, s), hi = std::max(hi, s), dlo = std::min(dlo, d), dhi = std::max(dhi, d);
          }
        EXPECT_FLOAT_EQ(dlo, lo);
        EXPECT_FLOAT_EQ(dhi, hi);
      } else {
        uint32_t lo = ~0u, hi = 0;
        for (int y = 0; y < 40; ++y)
          for (int x = 0; x < 50 * cn; ++x) {
            const uint32_t d = depth == OV_8U ? dst.ptr(y)[x] : reinterpret_cast<const uint16_t*>(dst.ptr(y))[x];
            lo = std::min(lo, d), hi = std::max(hi, d);
          }
        EXPECT_EQ(lo, 0u);
        EXPECT_EQ(hi, depth == OV_8U ? 255u : 65535u);
      }
    }
}

TEST(Enhancement, RefusesOtherTypesAndLeavesTheDestination) {
  const ImgEnhancementLEPParam param;
  const Mat refused[] = {Mat(), Mat(8, 8, OV_8SC1, ovix::Scalar(1)), Mat(8, 8, OV_64FC1, ovix::Scalar(1)),
                         Mat(8, 8, OV_8UC2, ovix::Scalar(1)), Mat(8, 8, OV_8UC4, ovix::Scalar(1))};
  for (const Mat& src : refused) {
    // The destination differs in size from the sources. Had the call allocated before checking,
    // the data pointer would change; had it written in place, the 7 would.
    Mat dst(2, 2, OV_8UC1, ovix::Scalar(7));
    const unsigned char* before = dst.data;
    EXPECT_FALSE(ovix::img_enhancement_LEP(src, dst, param)) << src.type();
    EXPECT_EQ(dst.data, before);
    EXPECT_EQ(dst.data[0], 7);
  }
  Mat nan_image(4, 4, OV_32FC1, ovix::Scalar(0));
  // A single NaN in the second row is enough for the whole image to be refused.
  reinterpret_cast<float*>(nan_image.data)[5] = std::numeric_limits<float>::quiet_NaN();
  Mat dst;
  EXPECT_FALSE(ovix::img_enhancement_LEP(nan_image, dst, param));
  EXPECT_TRUE(dst.empty());
}

TEST(Enhancement, RaisesLocalContrastOfALowContrastImage) {
  // Faint texture (-3 to 4) on three wide plateaus (20, 120, 220): the X-ray case, where a
  // large base dynamic hides small details.
  Mat src(64, 96, OV_8UC1);
  unsigned seed = 11;
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 96; ++x) {
      seed = seed * 1664525u + 1013904223u;
      // The top three bits give 0 to 7, less 3 makes -3 to 4. Pixels run from 17 to 224 and never
      // wrap, and the plateaus are 32 columns wide as local_contrast expects.
      src.ptr(y)[x] = uint8_t(20 + x / 32 * 100 + int(seed >> 29) - 3);
    }
  ImgEnhancementLEPParam param;
  Mat dst;
  ASSERT_TRUE(ovix::img_enhancement_LEP(src, dst, param));
  EXPECT_GT(local_contrast(dst), 2 * local_contrast(src));
  // Weakening the detail gains weakens the effect.
  ASSERT_TRUE(param.set_detail_enhance_scale(0.f));
  ASSERT_TRUE(param.set_rough_enhance_scale(0.f));
  Mat flat;
  ASSERT_TRUE(ovix::img_enhancement_LEP(src, flat, param));
  EXPECT_LT(local_contrast(flat), local_contrast(dst) / 2);
  // The same result on one thread as on several.
  const int threads = ovix::get_num_threads();
  ovix::set_num_threads(1);
  Mat single;
  // Default parameters are built anew because param now has zero gains, whereas dst was made with
  // the defaults. The comparison below is byte for byte, so splitting the work over threads may
  // not even change rounding.
  ASSERT_TRUE(ovix::img_enhancement_LEP(src, single, ImgEnhancementLEPParam()));
  ovix::set_num_threads(threads);
  EXPECT_EQ(std::memcmp(single.data, dst.data, size_t(64) * 96), 0);
}

TEST(Enhancement, AStepEdgeStaysCleanAndAFlatImageKeepsItsValue) {
  Mat step(32, 64, OV_8UC1, ovix::Scalar(60));
  step.col_range(32, 64).set_to(ovix::Scalar(180));
  Mat dst;
  ASSERT_TRUE(ovix::img_enhancement_LEP(step, dst, ImgEnhancementLEPParam()));
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 64; ++x) {
      if (x < 32)
        ASSERT_LE(dst.ptr(y)[x], 12) << x;  // no bright halo on the dark side
      else
        ASSERT_GE(dst.ptr(y)[x], 243) << x;  // nor a dark one on the bright side
    }
  // A flat image has no range to stretch, so its value must come back as it is. The destination
  // still holds the 8-bit step result and has to change both type and size.
  const Mat flat(16, 16, OV_16UC1, ovix::Scalar(1234));
  ASSERT_TRUE(ovix::img_enhancement_LEP(flat, dst, ImgEnhancementLEPParam()));
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) ASSERT_EQ(reinterpret_cast<const uint16_t*>(dst.ptr(y))[x], 1234);
}

TEST(Enhancement, ClipLimits) {
  const Mat src = scene(48, 48);
  ImgEnhancementLEPParam param;
  Mat narrow, wide;
  // Clipping more of the distribution saturates more pixels.
  ASSERT_TRUE(param.set_cdf_keep_rate(0.2f, 0.8f));
  ASSERT_TRUE(ovix::img_enhancement_LEP(src, narrow, param));
  ASSERT_TRUE(param.set_clip_type(ImgEnhancementLEPParam::kClipByFullScaleRate));
  // Keeping the full scale from 0 to 1 clips nothing. The 0.2 and 0.8 set before stay in param but
  // belong to the other clip type.
  ASSERT_TRUE(param.set_fs_keep_rate(0.f, 1.f));
  ASSERT_TRUE(ovix::img_enhancement_LEP(src, wide, param));
  // The pixels are walked as one run of bytes, for single-channel 8-bit results with no gaps
  // between rows. Of the 2304 pixels, at least 875 must be saturated in the narrow case and at
  // most 69 in the wide one.
  auto saturated = [](const Mat& m) {
    int n = 0;
    for (int i = 0; i < m.rows * m.cols; ++i) n += m.data[i] == 0 || m.data[i] == 255;
    return n;
  };
  // 20% of the values at each end: about 40% of the pixels (ties may add a few).
  EXPECT_GE(saturated(narrow), 48 * 48 * 38 / 100);
  EXPECT_LE(saturated(wide), 48 * 48 * 3 / 100);  // the extreme values and their ties
  // Equal shares are cut at both ends, so the mean stays near the middle of the range.
  EXPECT_NEAR(mean(narrow), 127.5, 40);
}

TEST(Enhancement, SettersCheckTheirRanges) {
  ImgEnhancementLEPParam p;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_FALSE(p.set_detail_feat_size(0));
  // The upper limit of 1000 is itself accepted, as the next line shows.
  EXPECT_FALSE(p.set_rough_feat_size(1001));
  EXPECT_TRUE(p.set_rough_feat_size(1000));
  EXPECT_EQ(p.get_rough_feat_size(), 1000);
  EXPECT_FALSE(p.set_detail_enhance_scale(-0.5f));
  EXPECT_FALSE(p.set_rough_enhance_scale(nan));
  EXPECT_FALSE(p.set_base_keep_rate(1.5f));
  EXPECT_TRUE(p.set_base_keep_rate(0.f));
  EXPECT_FALSE(p.set_clip_type(ImgEnhancementLEPParam::ClipType(5)));
  EXPECT_EQ(p.get_clip_type(), ImgEnhancementLEPParam::kClipByCDFRate);
  // Equal limits would leave an empty range to stretch, so they are refused here, unlike the band
  // limits of the sharpness measure.
  EXPECT_FALSE(p.set_cdf_keep_rate(0.5f, 0.5f));
  EXPECT_FALSE(p.set_fs_keep_rate(-0.1f, 0.5f));
  EXPECT_FALSE(p.set_fs_keep_rate(0.1f, nan));
  // The limits read back are the defaults 0 and 1: neither refused call may have stored even its
  // one valid value.
  float a = 0, b = 0;
  p.get_fs_keep_rate(a, b);
  EXPECT_EQ(a, 0.f);
  EXPECT_EQ(b, 1.f);
  // Both numbers are exact in binary, so plain equality is enough below.
  EXPECT_TRUE(p.set_cdf_keep_rate(0.25f, 0.75f));
  p.get_cdf_keep_rate(a, b);
  EXPECT_EQ(a, 0.25f);
  EXPECT_EQ(b, 0.75f);
  EXPECT_EQ(p.get_detail_enhance_scale(), 2.0f);
  EXPECT_EQ(p.get_base_keep_rate(), 0.f);
}

}  // namespace
