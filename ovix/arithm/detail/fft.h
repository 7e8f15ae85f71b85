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

// Plans from a small process-wide cache (building one costs about as much as a few transforms:
// twiddles, and for Bluestein the spectrum of the chirp).
template <class T>
std::shared_ptr<const ComplexFft<T>> complex_fft(int n, bool inverse);
template <class T>
std::shared_ptr<const RealFft<T>> real_fft(int n);
template <class T>
std::shared_ptr<const CosineTransform<T>> cosine_transform(int n);

extern template class ComplexFft<float>;
extern template class ComplexFft<double>;
extern template class RealFft<float>;
extern template class RealFft<double>;
extern template class CosineTransform<float>;
extern template class CosineTransform<double>;

}  // namespace detail
}  // namespace ovix
