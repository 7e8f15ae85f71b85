#pragma once
// One-dimensional Fourier transforms of any length, the engine under dft, dct, mul_spectrums'
// callers and template matching.
//
// Single precision runs on KissFFT; double precision on our own mixed-radix transform (KissFFT as
// packaged is built for float only).  Lengths whose largest prime factor is large go through
// Bluestein's chirp-z algorithm over a 2/3/5-smooth transform, so every length costs O(n log n).
// Transforms are unscaled.  A plan is immutable after construction: run() may be called from
// many threads at once (scratch memory is per call).

#include <complex>
#include <cstddef>
#include <memory>
#include <vector>

namespace ovix {
namespace detail {

// The least 2^p 3^q 5^r >= n (1 for n <= 1), or -1 when that exceeds the int range.
int optimal_dft_size(int n);

template <class T>
class ComplexFft {
 public:
  using cpx = std::complex<T>;
  ComplexFft(int n, bool inverse);
  ~ComplexFft();
  ComplexFft(const ComplexFft&) = delete;
  ComplexFft& operator=(const ComplexFft&) = delete;
  int size() const { return n_; }
  // out[k] = sum_j in[j] exp(-+2 pi i j k / n); in and out must not overlap.
  void run(const cpx* in, cpx* out) const;

  struct Impl;

 private:
  int n_;
  std::unique_ptr<Impl> impl_;
};

// Transforms of real sequences through a complex transform of half the length (even n).
template <class T>
class RealFft {
 public:
  using cpx = std::complex<T>;
  explicit RealFft(int n);
  int size() const { return n_; }
  // out[0 .. n/2] = the first half of the spectrum of the n reals in[].
  void forward(const T* in, cpx* out) const;
  // The n reals whose spectrum has the Hermitian half in[0 .. n/2] (the imaginary parts of in[0]
  // and, for even n, in[n/2] are ignored), times n.
  void inverse(const cpx* in, T* out) const;

 private:
  int n_;
  std::shared_ptr<const ComplexFft<T>> half_fwd_, half_inv_, full_fwd_, full_inv_;
  std::vector<cpx> twiddle_;  // exp(-2 pi i k / n), k < n/2
};

// The orthonormal cosine transform (type II forward, type III inverse) of even length n.
template <class T>
class CosineTransform {
 public:
  explicit CosineTransform(int n);
  void forward(const T* in, T* out) const;
  void inverse(const T* in, T* out) const;

 private:
  int n_;
  RealFft<T> fft_;
  std::vector<std::complex<T>> shift_;  // exp(-i pi k / (2 n)) times the norm of output k, k <= n/2
};

// Transforms of kLanes sequences at once, one per lane of the vector unit: element j of sequence
// l at [j * kLanes + l], real and imaginary parts in separate arrays (of any alignment; those of
// lane_scratch load fastest).  Lengths with no prime factor but 2, 3 and 5 (supports()).  Unscaled, like
// ComplexFft; immutable after construction.
template <class T>
class LaneFft {
 public:
  static constexpr int kLanes = 32 / sizeof(T);
  static bool supports(int n);
  LaneFft(int n, bool inverse);
  int size() const { return n_; }
  // In place in re, im (n * kLanes each); work_re, work_im: scratch of the same size.
  void run(T* re, T* im, T* work_re, T* work_im) const;

 private:
  int n_;
  bool inverse_;
  std::vector<int> radices_;
  std::vector<size_t> offsets_;  // of each stage's twiddles
  std::vector<T> tw_re_, tw_im_;
};

// Real sequences of even length n (n / 2 supported by LaneFft) as complex ones of half the length.
template <class T>
class LaneRealFft {
 public:
  static constexpr int kLanes = LaneFft<T>::kLanes;
  static bool supports(int n) { return n % 2 == 0 && LaneFft<T>::supports(n / 2); }
  explicit LaneRealFft(int n);
  int size() const { return n_; }
  // re, im hold (n/2 + 1) * kLanes each.  forward: in, z_j = x_2j + i x_2j+1 for j < n/2; out,
  // the spectrum X[0 .. n/2].  inverse: in, the Hermitian half X[0 .. n/2] (the imaginary parts
  // of X[0] and X[n/2] ignored); out, z_j as above times n.  work_*: n/2 * kLanes each.
  void forward(T* re, T* im, T* work_re, T* work_im) const;
  void inverse(T* re, T* im, T* work_re, T* work_im) const;

 private:
  int n_;
  LaneFft<T> fwd_, inv_;
  std::vector<T> wr_, wi_;  // exp(-2 pi i k / n), k <= n/2
};

// The orthonormal cosine transform (type II forward, type III inverse) of kLanes sequences of
// even length n at once (LaneRealFft<T>::supports(n)), as CosineTransform computes it.
template <class T>
class LaneCosineTransform {
 public:
  static constexpr int kLanes = LaneFft<T>::kLanes;
  static bool supports(int n) { return LaneRealFft<T>::supports(n); }
  explicit LaneCosineTransform(int n);
  // x, y: n * kLanes each; re, im: (n/2 + 1) * kLanes, work_*: n/2 * kLanes, scratch.
  void forward(const T* x, T* y, T* re, T* im, T* work_re, T* work_im) const;
  void inverse(const T* y, T* x, T* re, T* im, T* work_re, T* work_im) const;

 private:
  int n_;
  LaneRealFft<T> fft_;
  std::vector<T> sr_, si_, unnorm_;  // exp(-i pi k / 2n) times the norm of output k, k <= n/2
};

// Per-thread buffers of at least `count` elements, 64-byte aligned, one per slot.
enum { kLaneScratchSlots = 6 };
template <class T>
T* lane_scratch(int slot, size_t count);

// Plans from a small process-wide cache (building one costs about as much as a few transforms:
// twiddles, and for Bluestein the spectrum of the chirp).
template <class T>
std::shared_ptr<const ComplexFft<T>> complex_fft(int n, bool inverse);
template <class T>
std::shared_ptr<const RealFft<T>> real_fft(int n);
template <class T>
std::shared_ptr<const CosineTransform<T>> cosine_transform(int n);
template <class T>
std::shared_ptr<const LaneFft<T>> lane_fft(int n, bool inverse);
template <class T>
std::shared_ptr<const LaneRealFft<T>> lane_real_fft(int n);
template <class T>
std::shared_ptr<const LaneCosineTransform<T>> lane_cosine_transform(int n);

extern template class ComplexFft<float>;
extern template class ComplexFft<double>;
extern template class RealFft<float>;
extern template class RealFft<double>;
extern template class CosineTransform<float>;
extern template class CosineTransform<double>;
extern template class LaneFft<float>;
extern template class LaneFft<double>;
extern template class LaneRealFft<float>;
extern template class LaneRealFft<double>;
extern template class LaneCosineTransform<float>;
extern template class LaneCosineTransform<double>;
extern template float* lane_scratch<float>(int, size_t);
extern template double* lane_scratch<double>(int, size_t);

}  // namespace detail
}  // namespace ovix
