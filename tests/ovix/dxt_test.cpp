// The 1-D transform engine against a naive DFT over lengths that reach every code path (radix 4,
// 2, generic small primes, Bluestein, odd and even real lengths), and the thread-count
// independence of the matrix transforms and of template matching.

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <random>
#include <vector>

#include "engine/fft/fft.h"
#include "ovix/arithm/dxt.h"
#include "ovix/core/exceptions.h"
#include "ovix/core/parallel.h"
#include "ovix/imgproc/match_template.h"
#include "support/builders.h"

using ovix::Mat;

namespace {

template <class T>
using cvec = std::vector<std::complex<T>>;

// Lengths: 1, 2, powers of 2 and 4, small primes, mixed radices, primes above the largest
// direct radix (Bluestein), and a Bluestein length that is itself even.
const int kLengths[] = {1, 2, 3, 4, 5, 7, 8, 12, 16, 30, 49, 61, 64, 67, 97, 120, 127, 254, 625, 1000, 1031, 2 * 1031};

// The reference sums the definition directly in quadratic time. Neither direction is scaled, so a
// forward transform followed by an inverse one gives n times the input, and the engine is held to
// the same convention.
std::vector<std::complex<double>> naive_dft(const std::vector<std::complex<double>>& x, bool inverse) {
  const size_t n = x.size();
  std::vector<std::complex<double>> y(n);
  for (size_t k = 0; k < n; ++k) {
    std::complex<double> s = 0;
    for (size_t j = 0; j < n; ++j) {
      // Reducing j * k modulo n keeps the angle within one turn, where cos and sin lose no
      // accuracy to large arguments. For n = 4 and j = k = 3 the product 9 becomes 1, a quarter
      // turn.
      const double a = (inverse ? 2 : -2) * M_PI * static_cast<double>((j * k) % n) / static_cast<double>(n);
      s += x[j] * std::complex<double>(std::cos(a), std::sin(a));
    }
    y[k] = s;
  }
  return y;
}

// The limits are relative to the largest expected magnitude, not to each value, so small
// coefficients do not fail through rounding left by large ones.
template <class T>
double tolerance() {
  return std::is_same_v<T, float> ? 2e-5 : 1e-12;
}

// Largest error relative to the largest magnitude of the expected values.
template <class A, class B>
double relative_error(const A& got, const B& expected, size_t n) {
  // The tiny start value of scale avoids dividing by 0 when all expected values are 0. Both
  // containers must hold at least n elements; a longer expected one is simply cut, which the half
  // spectra rely on.
  double err = 0, scale = 1e-300;
  for (size_t i = 0; i < n; ++i) {
    err = std::max(err, std::abs(std::complex<double>(got[i]) - std::complex<double>(expected[i])));
    scale = std::max(scale, std::abs(std::complex<double>(expected[i])));
  }
  return err / scale;
}

template <class T>
void check_engine() {
  std::mt19937 rng(7);
  std::normal_distribution<double> normal;
  for (int n : kLengths) {
    SCOPED_TRACE(n);
    std::vector<std::complex<double>> x(static_cast<size_t>(n));
    for (auto& v : x) v = {normal(rng), normal(rng)};
    // Copying into in rounds the values to T. The reference below is computed from in, not from x,
    // so this rounding is not charged to the engine.
    cvec<T> in(x.begin(), x.end()), out(static_cast<size_t>(n));
    for (bool inverse : {false, true}) {
      ovix::detail::complex_fft<T>(n, inverse)->run(in.data(), out.data());
      EXPECT_LT(relative_error(out, naive_dft(std::vector<std::complex<double>>(in.begin(), in.end()), inverse), out.size()),
                tolerance<T>());
    }
    // Real data: the first half of the spectrum, and back (times n).
    std::vector<T> real(static_cast<size_t>(n));
    std::vector<std::complex<double>> as_complex(static_cast<size_t>(n));
    // The assignment runs from right to left, so as_complex receives the value after it was
    // narrowed to T, and both transforms see the same input.
    for (int i = 0; i < n; ++i) as_complex[static_cast<size_t>(i)] = real[static_cast<size_t>(i)] = static_cast<T>(normal(rng));
    const auto plan = ovix::detail::real_fft<T>(n);
    // The spectrum of real data is conjugate symmetric, so n / 2 + 1 bins describe it: 3 for n = 5
    // and 5 for n = 8. The naive transform gives n bins, of which only that many are compared.
    cvec<T> half(static_cast<size_t>(n / 2 + 1));
    plan->forward(real.data(), half.data());
    EXPECT_LT(relative_error(half, naive_dft(as_complex, false), half.size()), tolerance<T>());
    std::vector<T> back(static_cast<size_t>(n));
    plan->inverse(half.data(), back.data());
    // The inverse is unscaled, so the round trip is divided by n before it is compared.
    for (auto& v : back) v /= static_cast<T>(n);
    EXPECT_LT(relative_error(back, real, real.size()), tolerance<T>());
  }
}

TEST(FourierEngine, MatchesTheDefinitionFloat) { check_engine<float>(); }
TEST(FourierEngine, MatchesTheDefinitionDouble) { check_engine<double>(); }

// The lane engine: every lane holds its own sequence, over lengths of every radix mix it runs.
template <class T>
void check_lane_engine() {
  constexpr int L = ovix::detail::LaneFft<T>::kLanes;
  std::mt19937 rng(11);
  std::normal_distribution<double> normal;
  for (int n : {1, 2, 3, 4, 5, 6, 8, 9, 12, 16, 25, 30, 32, 60, 64, 120, 125, 250, 256}) {
    SCOPED_TRACE(n);
    ASSERT_TRUE(ovix::detail::LaneFft<T>::supports(n));
    // One row of lanes more than n is reserved, because the real transform of length 2n further
    // down leaves n + 1 bins in the same buffers.
    const size_t size = static_cast<size_t>(n + 1) * L;
    T* re = ovix::detail::lane_scratch<T>(0, size);
    T* im = ovix::detail::lane_scratch<T>(1, size);
    T* wre = ovix::detail::lane_scratch<T>(2, size);
    T* wim = ovix::detail::lane_scratch<T>(3, size);
    std::vector<std::vector<std::complex<double>>> x(L, std::vector<std::complex<double>>(static_cast<size_t>(n)));
    for (bool inverse : {false, true}) {
      for (int l = 0; l < L; ++l) {
        for (int j = 0; j < n; ++j) {
          const double vr = normal(rng), vi = normal(rng);  // in order, not as call arguments
          const std::complex<T> v(static_cast<T>(vr), static_cast<T>(vi));
          x[l][static_cast<size_t>(j)] = std::complex<double>(v);
          // The lanes are interleaved: element j of lane l is at j * L + l, so the values of all
          // lanes for one j are neighbours. Real and imaginary parts are in separate arrays.
          re[j * L + l] = v.real(), im[j * L + l] = v.imag();
        }
      }
      // The result replaces the input in re and im, while wre and wim serve as work space. That is
      // why the input is filled anew for each direction and a copy is kept in x.
      ovix::detail::lane_fft<T>(n, inverse)->run(re, im, wre, wim);
      for (int l = 0; l < L; ++l) {
        std::vector<std::complex<double>> got(static_cast<size_t>(n));
        for (int j = 0; j < n; ++j) got[static_cast<size_t>(j)] = {re[j * L + l], im[j * L + l]};
        EXPECT_LT(relative_error(got, naive_dft(x[l], inverse), got.size()), tolerance<T>()) << "lane " << l;
      }
    }
    // Real sequences of length 2n: the half spectrum, and back (times 2n).
    const int m = 2 * n;
    std::vector<std::vector<std::complex<double>>> real(L, std::vector<std::complex<double>>(static_cast<size_t>(m)));
    for (int l = 0; l < L; ++l) {
      for (int j = 0; j < m; ++j) real[l][static_cast<size_t>(j)] = static_cast<T>(normal(rng));
      for (int j = 0; j < n; ++j) {
        // The 2n real samples are packed as n complex ones, the even samples in re and the odd
        // ones in im. For n = 2, re holds samples 0 and 2, and im holds samples 1 and 3.
        re[j * L + l] = static_cast<T>(real[l][static_cast<size_t>(2 * j)].real());
        im[j * L + l] = static_cast<T>(real[l][static_cast<size_t>(2 * j + 1)].real());
      }
    }
    const auto plan = ovix::detail::lane_real_fft<T>(m);
    plan->forward(re, im, wre, wim);
    for (int l = 0; l < L; ++l) {
      std::vector<std::complex<double>> got(static_cast<size_t>(n + 1));
      // The loop includes k = n, the last of the n + 1 bins, which uses the additional row.
      for (int k = 0; k <= n; ++k) got[static_cast<size_t>(k)] = {re[k * L + l], im[k * L + l]};
      EXPECT_LT(relative_error(got, naive_dft(real[l], false), got.size()), tolerance<T>()) << "lane " << l;
    }
    // The inverse works on the spectrum that forward has just left in re and im, so nothing may
    // overwrite them in between.
    plan->inverse(re, im, wre, wim);
    for (int l = 0; l < L; ++l) {
      std::vector<std::complex<double>> got(static_cast<size_t>(m));
      for (int j = 0; j < n; ++j) {
        // The samples are unpacked in the order in which they were packed, and divided by m = 2n
        // because the inverse is unscaled.
        got[static_cast<size_t>(2 * j)] = re[j * L + l] / static_cast<double>(m);
        got[static_cast<size_t>(2 * j + 1)] = im[j * L + l] / static_cast<double>(m);
      }
      EXPECT_LT(relative_error(got, real[l], got.size()), tolerance<T>()) << "lane " << l;
    }
  }
  // The cosine transform of length 2n per lane, against the one-sequence transform, and back.
  for (int n : {1, 3, 4, 15, 60, 125}) {
    SCOPED_TRACE(2 * n);
    const int m = 2 * n;
    const size_t size = static_cast<size_t>(m + 2) * L;
    std::vector<T*> buf;
    for (int slot = 0; slot < 6; ++slot) buf.push_back(ovix::detail::lane_scratch<T>(slot, size));
    std::vector<T> x(static_cast<size_t>(m) * L), expected(static_cast<size_t>(m));
    for (auto& v : x) v = static_cast<T>(normal(rng));
    const auto plan = ovix::detail::lane_cosine_transform<T>(m);
    // buf[0] receives the coefficients, interleaved like the input, and the next four buffers are
    // work space. They are passed again to the inverse, so only buf[0] has to survive until then.
    plan->forward(x.data(), buf[0], buf[1], buf[2], buf[3], buf[4]);
    for (int l = 0; l < L; ++l) {
      std::vector<T> lane(static_cast<size_t>(m)), got(static_cast<size_t>(m));
      for (int j = 0; j < m; ++j) lane[static_cast<size_t>(j)] = x[static_cast<size_t>(j * L + l)];
      // The expected values come from the one-sequence transform, which
      // CosineTransformIsOrthonormal checks against the formula.
      ovix::detail::cosine_transform<T>(m)->forward(lane.data(), expected.data());
      for (int j = 0; j < m; ++j) got[static_cast<size_t>(j)] = buf[0][j * L + l];
      EXPECT_LT(relative_error(got, expected, got.size()), tolerance<T>()) << "lane " << l;
    }
    std::vector<T> back(static_cast<size_t>(m) * L);
    plan->inverse(buf[0], back.data(), buf[1], buf[2], buf[3], buf[4]);
    // No division is needed here, unlike for the Fourier transforms, because the cosine transform
    // is scaled to be its own round trip.
    EXPECT_LT(relative_error(back, x, x.size()), tolerance<T>());
  }
  EXPECT_FALSE(ovix::detail::LaneFft<T>::supports(7));
  EXPECT_FALSE(ovix::detail::LaneFft<T>::supports(0));
  // An odd length cannot be split into pairs of even and odd samples.
  EXPECT_FALSE(ovix::detail::LaneRealFft<T>::supports(10 + 1));
}

TEST(FourierEngine, LanesMatchTheDefinitionFloat) { check_lane_engine<float>(); }
TEST(FourierEngine, LanesMatchTheDefinitionDouble) { check_lane_engine<double>(); }

TEST(FourierEngine, CosineTransformIsOrthonormal) {
  for (int n : {2, 4, 6, 10, 64, 134, 2 * 1031}) {
    SCOPED_TRACE(n);
    std::vector<double> x(static_cast<size_t>(n)), y(static_cast<size_t>(n)), back(static_cast<size_t>(n));
    std::mt19937 rng(3);
    std::normal_distribution<double> normal;
    for (auto& v : x) v = normal(rng);
    const auto plan = ovix::detail::cosine_transform<double>(n);
    plan->forward(x.data(), y.data());
    for (int j = 0; j < n; ++j) {
      double s = 0;
      // This is the type II cosine sum written out, with the half-sample shift in 2k + 1.
      for (int k = 0; k < n; ++k) s += x[static_cast<size_t>(k)] * std::cos(M_PI * (2 * k + 1) * j / (2.0 * n));
      // The factor is sqrt(1 / n) for the first coefficient and sqrt(2 / n) for the others. It
      // makes the rows of the transform orthonormal, so the inverse below returns x without
      // further scaling.
      s *= std::sqrt((j == 0 ? 1.0 : 2.0) / n);
      EXPECT_NEAR(y[static_cast<size_t>(j)], s, 1e-10);
    }
    plan->inverse(y.data(), back.data());
    for (int k = 0; k < n; ++k) EXPECT_NEAR(back[static_cast<size_t>(k)], x[static_cast<size_t>(k)], 1e-10);
  }
}

TEST(OptimalDftSize, IsTheNextTwoThreeFiveSmoothNumber) {
  // Sizes below 1 give 1 rather than an error.
  EXPECT_EQ(ovix::get_optimal_dft_size(-5), 1);
  EXPECT_EQ(ovix::get_optimal_dft_size(1), 1);
  EXPECT_EQ(ovix::get_optimal_dft_size(7), 8);
  EXPECT_EQ(ovix::get_optimal_dft_size(299), 300);
  // 1012500 is 2^2 * 3^4 * 5^5, the first product of these primes from 1000003 on.
  EXPECT_EQ(ovix::get_optimal_dft_size(1000003), 1012500);
  // 2125764000 is 2^5 * 3^12 * 5^3. A size that is already smooth is returned as it is; one more
  // has no such number left within int, and the answer is -1.
  EXPECT_EQ(ovix::get_optimal_dft_size(2125764000), 2125764000);
  EXPECT_EQ(ovix::get_optimal_dft_size(2125764001), -1);
  EXPECT_EQ(ovix::get_optimal_dft_size(2147483647), -1);
}

// Rows are compared one by one, so padding between them is never read. Comparing bytes is stricter
// than comparing values: 0.0 and -0.0 differ here.
bool same_bits(const Mat& a, const Mat& b) {
  if (a.rows != b.rows || a.cols != b.cols || a.type() != b.type()) return false;
  const size_t row_bytes = static_cast<size_t>(a.cols) * a.elem_size();
  for (int y = 0; y < a.rows; ++y) {
    if (std::memcmp(a.ptr(y), b.ptr(y), row_bytes) != 0) return false;
  }
  return true;
}

// Every result computed with one thread and with four must be the same bit for bit.
template <class Run>
void expect_thread_independent(Run run) {
  // The thread count is a global setting, so it is set before each run, and the call with -1 ends
  // the override for later tests. Each run starts from an empty Mat and cannot reuse the other's
  // result.
  ovix::set_num_threads(1);
  Mat one;
  run(one);
  ovix::set_num_threads(4);
  Mat four;
  run(four);
  ovix::set_num_threads(-1);
  EXPECT_TRUE(same_bits(one, four));
}

TEST(Dft, ResultsDoNotDependOnTheThreadCount) {
  const Mat real = ovix::test::random_pixels(300, 257, OV_32FC1, 1, 1000, 0, 7),
            complex = ovix::test::random_pixels(128, 96, OV_64FC2, 2, 1000, 0, 7);
  expect_thread_independent([&](Mat& out) { ovix::dft(real, out); });
  expect_thread_independent([&](Mat& out) { ovix::dft(real, out, ovix::kDftComplexOutput); });
  expect_thread_independent([&](Mat& out) { ovix::dft(complex, out, ovix::kDftInverse); });
  // Both sides are even, since dct refuses an odd one.
  expect_thread_independent(
      [&](Mat& out) { ovix::dct(ovix::test::random_pixels(64, 90, OV_32FC1, 3, 1000, 0, 7), out); });
  // whole and partial groups of lanes in both passes
  const Mat lanes = ovix::test::random_pixels(203, 250, OV_32FC1, 8, 1000, 0, 7);
  expect_thread_independent([&](Mat& out) { ovix::dft(lanes, out); });
  // Combining two enumerators with | gives an integer, which has to be cast back to the flag type.
  expect_thread_independent([&](Mat& out) { ovix::dft(lanes, out, static_cast<ovix::DftFlags>(ovix::kDftInverse | ovix::kDftScale), 100); });
}

TEST(MatchTemplate, ResultsDoNotDependOnTheThreadCount) {
  const Mat image = ovix::test::random_pixels(300, 280, OV_8UC3, 4, 1000, 0, 7);
  const Mat small = ovix::test::random_pixels(5, 7, OV_8UC3, 5, 1000, 0, 7),
            large = ovix::test::random_pixels(120, 110, OV_8UC3, 6, 1000, 0, 7);
  // The mask has the size of the large template, with which alone it is used.
  const Mat mask = ovix::test::random_pixels(120, 110, OV_32FC1, 7, 1000, 0, 7);
  // The loop relies on the method values being consecutive from kTMSqDiff to kTMCCoeffNormed, both
  // included.
  for (int method = ovix::kTMSqDiff; method <= ovix::kTMCCoeffNormed; ++method) {
    const auto m = static_cast<ovix::TemplateMatchModes>(method);
    expect_thread_independent([&](Mat& out) { ovix::match_template(image, small, out, m); });
    expect_thread_independent([&](Mat& out) { ovix::match_template(image, large, out, m); });
    expect_thread_independent([&](Mat& out) { ovix::match_template(image, large, out, m, mask); });
  }
}

TEST(Dft, RefusesWhatItCannotTransform) {
  Mat out;
  EXPECT_THROW(ovix::dft(Mat(), out), ovix::exceptions::ArgumentsError);
  EXPECT_THROW(ovix::dft(ovix::test::random_pixels(4, 4, OV_8UC1, 1, 1000, 0, 7), out),
               ovix::exceptions::ArgumentsError);
  EXPECT_THROW(ovix::dft(ovix::test::random_pixels(4, 4, OV_32FC3, 1, 1000, 0, 7), out),
               ovix::exceptions::ArgumentsError);
  // A side of 5 is odd; the next check is even-sized but has two channels, so each refusal has a
  // single cause.
  EXPECT_THROW(ovix::dct(ovix::test::random_pixels(4, 5, OV_32FC1, 1, 1000, 0, 7), out),
               ovix::exceptions::ArgumentsError);
  EXPECT_THROW(ovix::dct(ovix::test::random_pixels(4, 4, OV_32FC2, 1, 1000, 0, 7), out),
               ovix::exceptions::ArgumentsError);
  const Mat a = ovix::test::random_pixels(4, 4, OV_32FC1, 1, 1000, 0, 7);
  // The spectra must agree in size, 4 x 4 against 4 x 5 here, and in the check below they agree in
  // size but not in depth.
  EXPECT_THROW(ovix::mul_spectrums(a, ovix::test::random_pixels(4, 5, OV_32FC1, 1, 1000, 0, 7), out, ovix::kDftDefault),
               ovix::exceptions::ArgumentsError);
  EXPECT_THROW(ovix::mul_spectrums(a, ovix::test::random_pixels(4, 4, OV_64FC1, 1, 1000, 0, 7), out, ovix::kDftDefault),
               ovix::exceptions::ArgumentsError);
}

}  // namespace
