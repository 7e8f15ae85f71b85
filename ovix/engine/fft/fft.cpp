// The one-dimensional transforms: KissFFT (float), our mixed-radix transform (double), Bluestein
// for lengths with large prime factors, and the real and cosine transforms built on them.

#include "engine/fft/fft.h"

#include "core/detail/errors.h"

#include <kissfft/kiss_fft.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <mutex>
#include <new>

namespace ovix {
namespace detail {
namespace {

// Largest prime factor a direct radix handles before Bluestein is cheaper: a generic radix p
// costs O(p) per element.
constexpr int kMaxDirectPrime = 61;

// Complex product without the C99 Annex G special cases (the library never builds with
// -ffast-math, so std::complex's operator* would call the slow NaN-recovering helper).
template <class T>
inline std::complex<T> cmul(std::complex<T> a, std::complex<T> b) {
  return {a.real() * b.real() - a.imag() * b.imag(), a.real() * b.imag() + a.imag() * b.real()};
}

// Trial division meets primes in ascending order, so whatever is left above 1 at the end is itself
// a prime and the largest one. For 134 the loop stops with 67 left over and returns 67; for 1 it
// returns 1.
int largest_prime_factor(int n) {
  int largest = 1;
  for (int p = 2; static_cast<int64_t>(p) * p <= n; ++p) {
    while (n % p == 0) {
      largest = p;
      n /= p;
    }
  }
  return n > 1 ? std::max(largest, n) : largest;
}

// Per-thread scratch buffers, one per purpose so that nested transforms never share one.
enum ScratchSlot { kBluesteinTime, kBluesteinFreq, kRealA, kRealB, kCosineTime, kCosineFreq, kScratchSlots };

// The buffer grows but never shrinks, and it keeps stale values, so callers must fill every
// element they later read. The pointer holds until the same thread asks for the same slot and type
// with a larger size.
template <class T>
std::complex<T>* scratch(ScratchSlot slot, size_t n) {
  thread_local std::vector<std::complex<T>> buffers[kScratchSlots];
  auto& b = buffers[slot];
  if (b.size() < n) b.resize(n);
  return b.data();
}

// The angle is worked out in double even for float, so rounding to T happens once, on the finished
// sine and cosine.
template <class T>
std::complex<T> unit(double turns) {  // exp(2 pi i turns)
  const double a = 2 * M_PI * turns;
  return {static_cast<T>(std::cos(a)), static_cast<T>(std::sin(a))};
}

// Recursive decimation in time over the factors 4, 2, 3, 5, ... of n (every factor at most
// kMaxDirectPrime).
template <class T>
class MixedRadix {
 public:
  using cpx = std::complex<T>;
  // Builds the table of n-th roots of unity and the list of factor pairs. For n = 24 the pairs are
  // (4, 6), (2, 3), (3, 1). The length must be at least 2, because work() reads the first pair
  // unconditionally; ComplexFft deals with shorter lengths itself.
  MixedRadix(int n, bool inverse) : n_(n), inverse_(inverse), twiddle_(static_cast<size_t>(n)) {
    const double sign = inverse ? 1.0 : -1.0;
    for (int k = 0; k < n; ++k) twiddle_[static_cast<size_t>(k)] = unit<T>(sign * k / n);
    int rest = n;
    auto take = [&](int p) {
      while (rest % p == 0) {
        rest /= p;
        factors_.push_back(p);
        factors_.push_back(rest);
      }
    };
    take(4);
    take(2);
    // Odd composites such as 9 are tried too but never divide, since their prime factors have
    // already been taken out of rest.
    int p = 3;
    while (rest > 1) {  // take() divides rest
      take(p);
      p += 2;
    }
  }
  void run(const cpx* in, cpx* out) const { work(out, in, 1, factors_.data()); }

 private:
  // Transforms p interleaved subsequences of length m into consecutive blocks of out, then merges
  // the blocks in place. The product stride * p * m equals n at every level, so twiddle_[k *
  // stride] is the root of order p * m raised to k, and one table serves all levels. Input and
  // output must not overlap, because blocks of out are written while later elements of in are
  // still to be read.
  void work(cpx* out, const cpx* in, size_t stride, const int* factor) const {
    const int p = factor[0], m = factor[1];
    cpx* const begin = out;
    const cpx* const end = out + static_cast<size_t>(p) * m;
    if (m == 1) {
      for (; out != end; ++out, in += stride) *out = *in;
    } else {
      // Each block takes the samples starting one stride further on, spaced stride * p apart. With
      // n = 12 and p = 4, the first block transforms samples 0, 4 and 8.
      for (; out != end; out += m, in += stride) work(out, in, stride * p, factor + 2);
    }
    switch (p) {
      case 2: radix2(begin, stride, m); break;
      case 4: radix4(begin, stride, m); break;
      default: generic(begin, stride, p, m); break;
    }
  }
  // The twisted upper half is held in t and f[k + m] is written before f[k] changes, since both
  // results need the old f[k].
  void radix2(cpx* f, size_t stride, int m) const {
    for (int k = 0; k < m; ++k) {
      const cpx t = cmul(f[k + m], twiddle_[k * stride]);
      f[k + m] = f[k] - t;
      f[k] += t;
    }
  }
  // Merges four blocks with three twiddle products; the remaining factors are +-1 and +-i, done by
  // swapping parts and signs. The largest index, 3 * k * stride, stays below 3n / 4, so no
  // wrap-around is needed.
  void radix4(cpx* f, size_t stride, int m) const {
    for (int k = 0; k < m; ++k) {
      const cpx a0 = f[k];
      const cpx a1 = cmul(f[k + m], twiddle_[k * stride]);
      const cpx a2 = cmul(f[k + 2 * m], twiddle_[2 * k * stride]);
      const cpx a3 = cmul(f[k + 3 * m], twiddle_[3 * k * stride]);
      const cpx s0 = a0 + a2, s1 = a0 - a2, s2 = a1 + a3, s3 = a1 - a3;
      // -i * s3 forward, +i * s3 inverse
      const cpx r = inverse_ ? cpx(-s3.imag(), s3.real()) : cpx(s3.imag(), -s3.real());
      f[k] = s0 + s2;
      f[k + 2 * m] = s0 - s2;
      f[k + m] = s1 + r;
      f[k + 3 * m] = s1 - r;
    }
  }
  // A plain p-point sum for each output. The p inputs are copied to buffer first because the
  // outputs overwrite the same positions. The buffer's fixed size is why p may not exceed
  // kMaxDirectPrime, which ComplexFft checks before it picks a direct plan.
  void generic(cpx* f, size_t stride, int p, int m) const {
    cpx buffer[kMaxDirectPrime];
    for (int u = 0; u < m; ++u) {
      for (int q = 0; q < p; ++q) buffer[q] = f[u + q * m];
      for (int q1 = 0, k = u; q1 < p; ++q1, k += m) {
        cpx sum = buffer[0];
        size_t index = 0;
        for (int q = 1; q < p; ++q) {
          // The exponent stride * k * q is built up by addition and reduced modulo n at each step,
          // which keeps it inside the table.
          index += stride * static_cast<size_t>(k);
          index %= static_cast<size_t>(n_);
          sum += cmul(buffer[q], twiddle_[index]);
        }
        f[k] = sum;
      }
    }
  }

  int n_;
  bool inverse_;
  std::vector<cpx> twiddle_;
  std::vector<int> factors_;  // (radix, remaining length) pairs
};

class KissPlan {
 public:
  // With null memory arguments KissFFT allocates the configuration itself and returns null on
  // failure. The object owns that pointer and frees it in the destructor, hence the deleted
  // copies.
  KissPlan(int n, bool inverse) : cfg_(kiss_fft_alloc(n, inverse ? 1 : 0, nullptr, nullptr)) {
    if (cfg_ == nullptr) throw std::bad_alloc();
  }
  ~KissPlan() { kiss_fft_free(cfg_); }
  KissPlan(const KissPlan&) = delete;
  KissPlan& operator=(const KissPlan&) = delete;
  void run(const std::complex<float>* in, std::complex<float>* out) const {
    // The casts rely on std::complex<float> being laid out as a real part followed by an imaginary
    // part, the same as kiss_fft_cpx with float scalars.
    kiss_fft(cfg_, reinterpret_cast<const kiss_fft_cpx*>(in), reinterpret_cast<kiss_fft_cpx*>(out));
  }

 private:
  kiss_fft_cfg cfg_;
};

template <class T>
using DirectPlan = std::conditional_t<std::is_same_v<T, float>, KissPlan, MixedRadix<T>>;

}  // namespace

// Returns the smallest product of powers of 2, 3 and 5 that is at least n, or -1 if none fits in
// an int. For example 7 gives 8 and 133 gives 135. The table is built once, on the first call,
// with 64-bit counters so that the last multiplication before each loop ends cannot overflow.
int optimal_dft_size(int n) {
  static const std::vector<int> sizes = [] {
    std::vector<int> v;
    for (int64_t a = 1; a <= INT_MAX; a *= 2) {
      for (int64_t b = a; b <= INT_MAX; b *= 3) {
        for (int64_t c = b; c <= INT_MAX; c *= 5) v.push_back(static_cast<int>(c));
      }
    }
    std::sort(v.begin(), v.end());
    return v;
  }();
  if (n <= 1) return 1;
  const auto it = std::lower_bound(sizes.begin(), sizes.end(), n);
  return it == sizes.end() ? -1 : *it;
}

// Either a direct plan or Bluestein's convolution of length m >= 2n - 1 over direct plans.
template <class T>
struct ComplexFft<T>::Impl {
  std::unique_ptr<DirectPlan<T>> direct;
  int m = 0;
  std::unique_ptr<DirectPlan<T>> conv_fwd, conv_inv;
  std::vector<cpx> chirp;     // exp(-+i pi k^2 / n), k < n
  std::vector<cpx> response;  // spectrum of the conjugate chirp, divided by m
};

// Bluestein rests on jk = (j^2 + k^2 - (k - j)^2) / 2: multiply the input by a chirp, convolve
// with the conjugate chirp, multiply by the chirp again. The convolution length has only the
// factors 2, 3 and 5, so its plans are direct and there is no further nesting. For n = 67 it is
// 135.
template <class T>
ComplexFft<T>::ComplexFft(int n, bool inverse) : n_(n), impl_(std::make_unique<Impl>()) {
  if (n <= 1) return;
  if (largest_prime_factor(n) <= kMaxDirectPrime) {
    impl_->direct = std::make_unique<DirectPlan<T>>(n, inverse);
    return;
  }
  // The 64-bit test comes first so that a length whose 2n - 1 exceeds INT_MAX is not passed to
  // optimal_dft_size; both failures end in the same error.
  const int m = 2 * static_cast<int64_t>(n) - 1 > INT_MAX ? -1 : optimal_dft_size(2 * n - 1);
  if (m < 0) throw_arguments_error("the transform length is too large", "dft");
  impl_->m = m;
  impl_->conv_fwd = std::make_unique<DirectPlan<T>>(m, false);
  impl_->conv_inv = std::make_unique<DirectPlan<T>>(m, true);
  impl_->chirp.resize(static_cast<size_t>(n));
  const double sign = inverse ? 1.0 : -1.0;
  const int64_t period = 2 * static_cast<int64_t>(n);
  for (int64_t k = 0; k < n; ++k) {
    // k^2 mod 2n keeps the angle exact for every n below 2^31
    const int64_t r = static_cast<int64_t>((static_cast<uint64_t>(k) * static_cast<uint64_t>(k)) % period);
    impl_->chirp[static_cast<size_t>(k)] = unit<T>(sign * 0.5 * static_cast<double>(r) / n);
  }
  std::vector<cpx> b(static_cast<size_t>(m), cpx(0, 0));
  for (int k = 0; k < n; ++k) {
    const cpx c = std::conj(impl_->chirp[static_cast<size_t>(k)]);
    b[static_cast<size_t>(k)] = c;
    // The convolution is circular, so lag -k lives at m - k. As m >= 2n - 1, the two halves do not
    // collide: with n = 67 and m = 135 they fill 0 to 66 and 69 to 134.
    if (k > 0) b[static_cast<size_t>(m - k)] = c;
  }
  impl_->response.resize(static_cast<size_t>(m));
  impl_->conv_fwd->run(b.data(), impl_->response.data());
  // The inverse plan does not normalise, so the factor 1 / m is folded into the response once
  // instead of being applied on every run.
  const T inv_m = static_cast<T>(1.0 / m);
  for (auto& v : impl_->response) v *= inv_m;
}

template <class T>
ComplexFft<T>::~ComplexFft() = default;

// Neither direction is scaled: a forward run followed by an inverse one yields n times the input.
// The plan itself is only read here, and the working memory is per thread, so Bluestein runs on
// several threads do not disturb each other.
template <class T>
void ComplexFft<T>::run(const cpx* in, cpx* out) const {
  if (n_ <= 1) {
    if (n_ == 1) out[0] = in[0];
    return;
  }
  if (impl_->direct) {
    impl_->direct->run(in, out);
    return;
  }
  const Impl& s = *impl_;
  const size_t m = static_cast<size_t>(s.m), n = static_cast<size_t>(n_);
  cpx* a = scratch<T>(kBluesteinTime, m);
  cpx* spectrum = scratch<T>(kBluesteinFreq, m);
  for (size_t k = 0; k < n; ++k) a[k] = cmul(in[k], s.chirp[k]);
  // The scratch buffer may hold data from an earlier run, so the padding has to be cleared each
  // time.
  std::fill(a + n, a + m, cpx(0, 0));
  s.conv_fwd->run(a, spectrum);
  for (size_t k = 0; k < m; ++k) spectrum[k] = cmul(spectrum[k], s.response[k]);
  s.conv_inv->run(spectrum, a);
  for (size_t k = 0; k < n; ++k) out[k] = cmul(a[k], s.chirp[k]);
}

// An even length needs only transforms of n / 2 plus the roots exp(-2 pi i k / n) for joining the
// halves. An odd length cannot be paired up this way and uses full complex transforms.
template <class T>
RealFft<T>::RealFft(int n) : n_(n) {
  if (n % 2 == 0) {
    half_fwd_ = complex_fft<T>(n / 2, false);
    half_inv_ = complex_fft<T>(n / 2, true);
    twiddle_.resize(static_cast<size_t>(n / 2));
    for (int k = 0; k < n / 2; ++k) twiddle_[static_cast<size_t>(k)] = unit<T>(-static_cast<double>(k) / n);
  } else {
    full_fwd_ = complex_fft<T>(n, false);
    full_inv_ = complex_fft<T>(n, true);
  }
}

// Writes n / 2 + 1 elements; the rest of the spectrum is their conjugate mirror. For n = 5 these
// are elements 0 to 2.
template <class T>
void RealFft<T>::forward(const T* in, cpx* out) const {
  const size_t n = static_cast<size_t>(n_);
  if (n % 2) {
    cpx* a = scratch<T>(kRealA, n);
    cpx* b = scratch<T>(kRealB, n);
    for (size_t k = 0; k < n; ++k) a[k] = cpx(in[k], 0);
    full_fwd_->run(a, b);
    std::copy(b, b + n / 2 + 1, out);
    return;
  }
  // The even and odd samples as one complex sequence of half the length, untangled in place.
  const size_t h = n / 2;
  half_fwd_->run(reinterpret_cast<const cpx*>(in), out);
  // Element 0 holds the sum of the even samples as its real part and of the odd ones as its
  // imaginary part. For the input (3, 1) it is 3 + i, giving 4 and 2. It is saved first because
  // out[0] is overwritten.
  const cpx z0 = out[0];
  out[0] = cpx(z0.real() + z0.imag(), 0);
  out[h] = cpx(z0.real() - z0.imag(), 0);
  // Elements k and h - k depend on each other, so both are read before either is written. With h =
  // 4, k = 1 settles 1 and 3, and k = 2 is its own partner, which the test below keeps from being
  // written twice.
  for (size_t k = 1; k <= h / 2; ++k) {
    const cpx zk = out[k], zm = std::conj(out[h - k]);
    const cpx even = (zk + zm) * T(0.5);
    const cpx d = (zk - zm) * T(0.5);
    const cpx odd = cmul(cpx(d.imag(), -d.real()), twiddle_[k]);  // -i d W^k
    out[k] = even + odd;
    if (h - k != k) out[h - k] = std::conj(even - odd);
  }
}

// Returns n times the signal for both parities. The imaginary parts of element 0 and, for even n,
// element n / 2 are ignored, as a real signal has none there.
template <class T>
void RealFft<T>::inverse(const cpx* in, T* out) const {
  const size_t n = static_cast<size_t>(n_);
  if (n % 2) {
    cpx* a = scratch<T>(kRealA, n);
    cpx* b = scratch<T>(kRealB, n);
    a[0] = cpx(in[0].real(), 0);
    for (size_t k = 1; k <= n / 2; ++k) {
      a[k] = in[k];
      a[n - k] = std::conj(in[k]);
    }
    full_inv_->run(a, b);
    for (size_t k = 0; k < n; ++k) out[k] = b[k].real();
    return;
  }
  const size_t h = n / 2;
  cpx* z = scratch<T>(kRealA, h);
  for (size_t k = 0; k < h; ++k) {
    const cpx xk = k == 0 ? cpx(in[0].real(), 0) : in[k];
    const cpx xm = h - k == h ? cpx(in[h].real(), 0) : in[h - k];
    // The halves are not multiplied by 0.5 as in forward(): the missing factor 2 times the n / 2
    // from the unscaled half-length inverse makes the same n as the odd branch.
    const cpx even = xk + std::conj(xm);
    const cpx odd = cmul(xk - std::conj(xm), std::conj(twiddle_[k]));
    z[k] = even + cpx(-odd.imag(), odd.real());  // even + i odd
  }
  half_inv_->run(z, reinterpret_cast<cpx*>(out));
}

// Each shift_ element combines the twist exp(-i pi k / 2n) with the orthonormal factor, sqrt(1 /
// n) for k = 0 and sqrt(2 / n) otherwise. The length must be even, since forward() and inverse()
// view n / 2 complex scratch elements as n reals.
template <class T>
CosineTransform<T>::CosineTransform(int n) : n_(n), fft_(n), shift_(static_cast<size_t>(n / 2 + 1)) {
  const double first = std::sqrt(1.0 / n), other = std::sqrt(2.0 / n);
  for (int k = 0; k <= n / 2; ++k) {
    shift_[static_cast<size_t>(k)] = unit<T>(-0.25 * k / n) * static_cast<T>(k == 0 ? first : other);
  }
}

// Makhoul's reordering: the cosine transform of x is the real part of the twisted spectrum of
// (x0, x2, x4, ..., x5, x3, x1).
template <class T>
void CosineTransform<T>::forward(const T* in, T* out) const {
  const size_t n = static_cast<size_t>(n_), h = n / 2;
  T* v = reinterpret_cast<T*>(scratch<T>(kCosineTime, h));
  std::complex<T>* spectrum = scratch<T>(kCosineFreq, h + 1);
  // For n = 6 this fills v with x0, x2, x4, x5, x3, x1. The input is fully copied before out is
  // written, so the two may be the same array.
  for (size_t k = 0; k < h; ++k) {
    v[k] = in[2 * k];
    v[n - 1 - k] = in[2 * k + 1];
  }
  fft_.forward(v, spectrum);
  for (size_t k = 0; k <= h; ++k) {
    const std::complex<T> s = cmul(spectrum[k], shift_[k]);
    out[k] = s.real();
    // V[n-k] = conj V[k]; exp(-i pi (n-k) / 2n) = -i conj(exp(-i pi k / 2n)), so the element
    // n-k is -Im(V[k] exp(-i pi k / 2n)), with the norm of k > 0.
    if (k > 0 && k < h) out[n - k] = -s.imag();
  }
}

template <class T>
void CosineTransform<T>::inverse(const T* in, T* out) const {
  const size_t n = static_cast<size_t>(n_), h = n / 2;
  std::complex<T>* spectrum = scratch<T>(kCosineFreq, h + 1);
  T* v = reinterpret_cast<T*>(scratch<T>(kCosineTime, h));
  for (size_t k = 0; k <= h; ++k) {
    // The unnormalised coefficients X_k = y_k / norm_k give the spectrum of the reordered
    // sequence: V_k = exp(+i pi k / 2n) (X_k - i X_{n-k}), X_n = 0 (both norms of k > 0 agree).
    const T unnorm = 1 / std::abs(shift_[k]);
    const T re = in[k] * unnorm;
    // For k = 0 the index n - k would lie one past the end of in, so the zero is supplied
    // directly.
    const T im = k == 0 ? T(0) : -in[n - k] * unnorm;
    const std::complex<T> t = shift_[k] * unnorm;
    spectrum[k] = cmul(std::complex<T>(re, im), std::conj(t));
  }
  fft_.inverse(spectrum, v);
  // Cancels the factor n that the unscaled real inverse leaves behind.
  const T scale = static_cast<T>(1.0 / n);
  for (size_t k = 0; k < h; ++k) {
    out[2 * k] = v[k] * scale;
    out[2 * k + 1] = v[n - 1 - k] * scale;
  }
}

namespace {

// Keeps the last kCachedPlans plans of one kind, keyed by length and direction.
template <class Plan>
class PlanCache {
 public:
  // A hit does not move its entry, so the plan evicted is the one inserted earliest, not the one
  // least recently used. Evicted plans stay alive for as long as a caller holds the shared
  // pointer.
  template <class Make>
  std::shared_ptr<const Plan> get(int n, bool inverse, Make make) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      for (const auto& e : entries_) {
        if (e.n == n && e.inverse == inverse) return e.plan;
      }
    }
    std::shared_ptr<const Plan> plan = make();  // built outside the lock: it may take a while
    // Threads that miss on the same key at once each build and store a plan; later lookups return
    // the earlier entry. If make() throws, the cache is left as it was.
    std::lock_guard<std::mutex> lock(mutex_);
    if (entries_.size() >= kCachedPlans) entries_.erase(entries_.begin());
    entries_.push_back({n, inverse, plan});
    return plan;
  }

 private:
  static constexpr size_t kCachedPlans = 16;
  struct Entry {
    int n;
    bool inverse;
    std::shared_ptr<const Plan> plan;
  };
  std::mutex mutex_;
  std::vector<Entry> entries_;
};

}  // namespace

// The static cache is separate for each T. The lambda may capture by reference because get() calls
// it before returning.
template <class T>
std::shared_ptr<const ComplexFft<T>> complex_fft(int n, bool inverse) {
  static PlanCache<ComplexFft<T>> cache;
  return cache.get(n, inverse, [&] { return std::make_shared<const ComplexFft<T>>(n, inverse); });
}
// A real plan holds both directions, so the direction part of the key is fixed at false.
template <class T>
std::shared_ptr<const RealFft<T>> real_fft(int n) {
  static PlanCache<RealFft<T>> cache;
  return cache.get(n, false, [&] { return std::make_shared<const RealFft<T>>(n); });
}
template <class T>
std::shared_ptr<const CosineTransform<T>> cosine_transform(int n) {
  static PlanCache<CosineTransform<T>> cache;
  return cache.get(n, false, [&] { return std::make_shared<const CosineTransform<T>>(n); });
}

template <class T>
std::shared_ptr<const LaneFft<T>> lane_fft(int n, bool inverse) {
  static PlanCache<LaneFft<T>> cache;
  return cache.get(n, inverse, [&] { return std::make_shared<const LaneFft<T>>(n, inverse); });
}
template <class T>
std::shared_ptr<const LaneRealFft<T>> lane_real_fft(int n) {
  static PlanCache<LaneRealFft<T>> cache;
  return cache.get(n, false, [&] { return std::make_shared<const LaneRealFft<T>>(n); });
}

template <class T>
std::shared_ptr<const LaneCosineTransform<T>> lane_cosine_transform(int n) {
  static PlanCache<LaneCosineTransform<T>> cache;
  return cache.get(n, false, [&] { return std::make_shared<const LaneCosineTransform<T>>(n); });
}

// The templates are defined in this source file, so other translation units can link only against
// the types instantiated here, float and double.
template std::shared_ptr<const ComplexFft<float>> complex_fft<float>(int, bool);
template std::shared_ptr<const ComplexFft<double>> complex_fft<double>(int, bool);
template std::shared_ptr<const RealFft<float>> real_fft<float>(int);
template std::shared_ptr<const RealFft<double>> real_fft<double>(int);
template std::shared_ptr<const CosineTransform<float>> cosine_transform<float>(int);
template std::shared_ptr<const CosineTransform<double>> cosine_transform<double>(int);

template std::shared_ptr<const LaneFft<float>> lane_fft<float>(int, bool);
template std::shared_ptr<const LaneFft<double>> lane_fft<double>(int, bool);
template std::shared_ptr<const LaneRealFft<float>> lane_real_fft<float>(int);
template std::shared_ptr<const LaneRealFft<double>> lane_real_fft<double>(int);
template std::shared_ptr<const LaneCosineTransform<float>> lane_cosine_transform<float>(int);
template std::shared_ptr<const LaneCosineTransform<double>> lane_cosine_transform<double>(int);

template class ComplexFft<float>;
template class ComplexFft<double>;
template class RealFft<float>;
template class RealFft<double>;
template class CosineTransform<float>;
template class CosineTransform<double>;

}  // namespace detail
}  // namespace ovix
