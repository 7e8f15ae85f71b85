#pragma once
// The correlation engine: sliding correlations of float image planes with kernels of doubles,
// valid positions only, computed directly (float products summed per kernel row, double across
// rows; or all in double where sums must not cancel) or through Fourier transforms (correlation
// theorem), and the window sums of planes and their squares.  Template matching assembles its
// methods from these; shape matching and region search build on the same engines.
//
// An engine takes kernels with add(plane, kernel, exact) (kernel: h x w, row-major) and hands
// the sum of the pending correlations to take(out), an Hr x Wr matrix (OV_64FC1 from the direct
// engine, OV_32FC1 or OV_64FC1 from the Fourier one).  cost() estimates the work of one
// transform, in direct multiply-adds, to choose between them.

#include <cmath>
#include <vector>

#include "core/detail/parallel.h"
#include "ovix/arithm/dxt.h"
#include "ovix/core/mat.h"

namespace ovix {
namespace detail {

// Cost of one 2-D transform per n log2 n of its size, in direct multiply-adds (measured on one
// thread with 512 x 512 and 1024 x 1024 images: the two engines break even near a 9 x 9 and a
// 10 x 10 template).
constexpr double kFftCostPerElementLog = 1.5;

// The sizes of a sliding correlation: the image W x H, the kernel w x h, the valid positions
// Wr x Hr (W - w + 1, H - h + 1) and the image's channels.
struct CorrelationShape {
  int W, H, w, h, Wr, Hr, cn;
};

// One channel of the image as floats, W x H, rows without gaps.
struct FloatPlane {
  Mat mat;
  float* data() { return reinterpret_cast<float*>(mat.data); }
  const float* data() const { return reinterpret_cast<const float*>(mat.data); }
};

// Sliding correlations computed pixel by pixel.  Kernels queue up in add() and run in one pass
// over the output rows in take().
class DirectCorrelator {
 public:
  DirectCorrelator(const std::vector<FloatPlane>& planes, const CorrelationShape& s) : planes_(planes), s_(s) {}
  // exact: sum in double (window sums, whose difference S2 - S1^2 / n must not cancel in float)
  void add(int plane, const std::vector<double>& kernel, bool exact) { pending_.push_back({plane, &kernel, exact}); }
  // out: Hr x Wr, OV_64FC1.
  void take(Mat& out);

 private:
  struct Job {
    int plane;
    const std::vector<double>* kernel;
    bool exact;
  };
  const std::vector<FloatPlane>& planes_;
  CorrelationShape s_;
  std::vector<Job> pending_;
};

// Sliding correlations as inverse transforms of (plane spectrum x conjugate kernel spectrum),
// summed in the frequency domain.  The transform size only has to hold the image: the valid
// positions never wrap around.  T: the precision of the transforms.
template <class T>
class FourierCorrelator {
 public:
  FourierCorrelator(const std::vector<FloatPlane>& planes, const CorrelationShape& s)
      : planes_(planes),
        s_(s),
        Hp_(get_optimal_dft_size(s.H)),
        Wp_(get_optimal_dft_size(s.W)),
        spectra_(planes.size()) {}
  void add(int plane, const std::vector<double>& kernel) {
    Mat k = kernel_spectrum(kernel);
    mul_spectrums(spectrum(plane), k, k, kDftDefault, true);
    accumulate(k);
  }
  // Transforms the plane ahead of its first correlation: copies of the correlator made afterwards
  // share its spectrum (read only) and can correlate on several threads at once.
  void prepare(int plane) { spectrum(plane); }
  // The kernel's size may change between correlations (take() first): the planes' spectra, which
  // the correlator keeps, depend on the image alone.
  void set_kernel_size(int w, int h) {
    s_.w = w, s_.h = h, s_.Wr = s_.W - w + 1, s_.Hr = s_.H - h + 1;
  }
  // The transform of a kernel (h x w, row-major) for add_spectrum(), so that a kernel correlated
  // with several planes is transformed once.
  Mat kernel_spectrum(const std::vector<double>& kernel) const {
    // Only the kernel's rows are filled: the transform takes the rows below them as zeros.
    Mat k(Hp_, Wp_, kType);
    for (int y = 0; y < s_.h; ++y) {
      T* row = reinterpret_cast<T*>(k.ptr(y));
      std::copy(kernel.data() + static_cast<size_t>(y) * s_.w, kernel.data() + static_cast<size_t>(y + 1) * s_.w, row);
      std::fill(row + s_.w, row + Wp_, T(0));
    }
    dft(k, k, kDftDefault, s_.h);
    return k;
  }
  void add_spectrum(int plane, const Mat& kernel_spectrum) {
    Mat k;
    mul_spectrums(spectrum(plane), kernel_spectrum, k, kDftDefault, true);
    accumulate(k);
  }
  // out: the correlation in its top-left Hr x Wr corner, of T's depth.
  void take(Mat& out) {
    idft(acc_, out, kDftScale, s_.Hr);
    acc_ = Mat();
  }
  static double cost(const CorrelationShape& s) {
    const double n = static_cast<double>(get_optimal_dft_size(s.H)) * get_optimal_dft_size(s.W);
    return n * std::log2(n) * kFftCostPerElementLog;
  }

 private:
  const Mat& spectrum(int plane) {
    Mat& spec = spectra_[static_cast<size_t>(plane)];
    if (spec.empty()) {
      spec.create(Hp_, Wp_, kType);
      const FloatPlane& p = planes_[static_cast<size_t>(plane)];
      auto band = [&](int r0, int r1) {
        for (int y = r0; y < r1; ++y) {
          T* d = reinterpret_cast<T*>(spec.ptr(y));
          if (y < s_.H) {
            const float* src = p.data() + static_cast<size_t>(y) * s_.W;
            for (int x = 0; x < s_.W; ++x) d[x] = src[x];
          }
          std::fill(d + (y < s_.H ? s_.W : 0), d + Wp_, T(0));
        }
      };
      detail::run_row_bands(Hp_, static_cast<size_t>(Wp_) * sizeof(T), band);
      dft(spec, spec, kDftDefault, s_.H);
    }
    return spec;
  }

  void accumulate(const Mat& k) {
    if (acc_.empty()) {
      acc_ = k;
      return;
    }
    auto band = [&](int r0, int r1) {
      for (int r = r0; r < r1; ++r) {
        T* a = reinterpret_cast<T*>(acc_.ptr(r));
        const T* b = reinterpret_cast<const T*>(k.ptr(r));
        for (int x = 0; x < Wp_; ++x) a[x] += b[x];
      }
    };
    detail::run_row_bands(Hp_, static_cast<size_t>(Wp_) * sizeof(T), band);
  }

  static constexpr int kType = sizeof(T) == sizeof(float) ? OV_32FC1 : OV_64FC1;
  const std::vector<FloatPlane>& planes_;
  CorrelationShape s_;
  int Hp_, Wp_;
  std::vector<Mat> spectra_;
  Mat acc_;
};

// Products with the template in single precision (their rounding error stays far below the
// float result's), window sums in double (their difference S2 - S1^2 / n must not cancel).
class FourierEngine {
 public:
  FourierEngine(const std::vector<FloatPlane>& planes, const CorrelationShape& s)
      : fast_(planes, s), exact_(planes, s) {}
  void add(int plane, const std::vector<double>& kernel, bool exact) {
    exact_pending_ = exact;
    exact ? exact_.add(plane, kernel) : fast_.add(plane, kernel);
  }
  void take(Mat& out) { exact_pending_ ? exact_.take(out) : fast_.take(out); }
  static double cost(const CorrelationShape& s) { return FourierCorrelator<float>::cost(s); }

 private:
  FourierCorrelator<float> fast_;
  FourierCorrelator<double> exact_;
  bool exact_pending_ = false;
};

// Sums of the planes' values (per channel) and of their squares (over all channels) in the
// template-sized windows of output rows y0 .. y1-1, by running sums down the columns and along
// the rows started afresh for each chunk: s1 holds cn blocks of (y1 - y0) x Wr, s2 one.
void window_sums(const std::vector<FloatPlane>& planes, const CorrelationShape& s, int y0, int y1,
                 std::vector<double>& s1, std::vector<double>& s2);

// acc[i] += k * src[i] for n values, built for the runtime CPU targets.
void add_scaled(double* acc, double k, const float* src, int n);

}  // namespace detail
}  // namespace ovix
