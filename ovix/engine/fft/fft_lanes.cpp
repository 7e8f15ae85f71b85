// Fourier transforms of several sequences at once, one per vector lane (detail/fft.h): a
// self-sorting (Stockham) decimation in frequency over radices 4, 2, 3 and 5, each butterfly one
// vector operation for all the lanes, so the passes of a 2-D transform run at the width of the
// vector unit whatever the length.

#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>

#include "core/detail/cpu_targets.h"
#include "engine/fft/fft.h"

namespace ovix {
namespace detail {
namespace {

// One stage: the sequences of length len (= radix * m) at stride `stride` lanes-vectors, in x,
// become radix interleaved sequences of length m in y, twiddled.  tw_re/tw_im hold w_len^(p k)
// at [p * (R - 1) + k - 1], w = exp(-+2 pi i / len).  c: the radix's own rotation constants.
OVIX_CPU_CLONES_T((class T, int R), (T, R), void, lane_stage,
                  (const T* __restrict xr, const T* __restrict xi, T* __restrict yr, T* __restrict yi, int m,
                   int stride, const T* tw_re, const T* tw_im, bool inverse),
                  (xr, xi, yr, yi, m, stride, tw_re, tw_im, inverse)) {
  typedef T V __attribute__((vector_size(32), aligned(sizeof(T))));  // any alignment
  constexpr int L = 32 / sizeof(T);
  const V* ar_ = reinterpret_cast<const V*>(xr);
  const V* ai_ = reinterpret_cast<const V*>(xi);
  V* br_ = reinterpret_cast<V*>(yr);
  V* bi_ = reinterpret_cast<V*>(yi);
  static_assert(sizeof(V) == L * sizeof(T));
  const size_t S = static_cast<size_t>(stride), M = static_cast<size_t>(m);
  // forward: -i z = (z.im, -z.re); inverse: +i z
  const T sg = inverse ? T(-1) : T(1);
  for (size_t p = 0; p < M; ++p) {
    const T* wr = tw_re + p * (R - 1);
    const T* wi = tw_im + p * (R - 1);
    for (size_t q = 0; q < S; ++q) {
      V xr0 = ar_[q + S * p], xi0 = ai_[q + S * p];
      V outr[R], outi[R];
      if constexpr (R == 2) {
        const V xr1 = ar_[q + S * (p + M)], xi1 = ai_[q + S * (p + M)];
        outr[0] = xr0 + xr1, outi[0] = xi0 + xi1;
        outr[1] = xr0 - xr1, outi[1] = xi0 - xi1;
      } else if constexpr (R == 4) {
        const V xr1 = ar_[q + S * (p + M)], xi1 = ai_[q + S * (p + M)];
        const V xr2 = ar_[q + S * (p + 2 * M)], xi2 = ai_[q + S * (p + 2 * M)];
        const V xr3 = ar_[q + S * (p + 3 * M)], xi3 = ai_[q + S * (p + 3 * M)];
        const V s0r = xr0 + xr2, s0i = xi0 + xi2, d0r = xr0 - xr2, d0i = xi0 - xi2;
        const V s1r = xr1 + xr3, s1i = xi1 + xi3, d1r = (xr1 - xr3) * sg, d1i = (xi1 - xi3) * sg;
        outr[0] = s0r + s1r, outi[0] = s0i + s1i;
        outr[2] = s0r - s1r, outi[2] = s0i - s1i;
        outr[1] = d0r + d1i, outi[1] = d0i - d1r;  // d0 -+ i d1
        outr[3] = d0r - d1i, outi[3] = d0i + d1r;
      } else if constexpr (R == 3) {
        const T c = T(-0.5), s = static_cast<T>(0.86602540378443864676) * sg;
        const V xr1 = ar_[q + S * (p + M)], xi1 = ai_[q + S * (p + M)];
        const V xr2 = ar_[q + S * (p + 2 * M)], xi2 = ai_[q + S * (p + 2 * M)];
        const V tr = xr1 + xr2, ti = xi1 + xi2, ur = (xr1 - xr2) * s, ui = (xi1 - xi2) * s;
        const V mr = xr0 + tr * c, mi = xi0 + ti * c;
        outr[0] = xr0 + tr, outi[0] = xi0 + ti;
        outr[1] = mr + ui, outi[1] = mi - ur;  // m -+ i u
        outr[2] = mr - ui, outi[2] = mi + ur;
      } else {
        static_assert(R == 5);
        const T c1 = static_cast<T>(0.30901699437494742410), c2 = static_cast<T>(-0.80901699437494742410);
        const T s1 = static_cast<T>(0.95105651629515357212) * sg, s2 = static_cast<T>(0.58778525229247312917) * sg;
        const V xr1 = ar_[q + S * (p + M)], xi1 = ai_[q + S * (p + M)];
        const V xr2 = ar_[q + S * (p + 2 * M)], xi2 = ai_[q + S * (p + 2 * M)];
        const V xr3 = ar_[q + S * (p + 3 * M)], xi3 = ai_[q + S * (p + 3 * M)];
        const V xr4 = ar_[q + S * (p + 4 * M)], xi4 = ai_[q + S * (p + 4 * M)];
        const V t1r = xr1 + xr4, t1i = xi1 + xi4, t2r = xr2 + xr3, t2i = xi2 + xi3;
        const V t3r = xr1 - xr4, t3i = xi1 - xi4, t4r = xr2 - xr3, t4i = xi2 - xi3;
        const V m1r = xr0 + t1r * c1 + t2r * c2, m1i = xi0 + t1i * c1 + t2i * c2;
        const V m2r = xr0 + t1r * c2 + t2r * c1, m2i = xi0 + t1i * c2 + t2i * c1;
        const V u1r = t3r * s1 + t4r * s2, u1i = t3i * s1 + t4i * s2;
        const V u2r = t3r * s2 - t4r * s1, u2i = t3i * s2 - t4i * s1;
        outr[0] = xr0 + t1r + t2r, outi[0] = xi0 + t1i + t2i;
        outr[1] = m1r + u1i, outi[1] = m1i - u1r;  // m -+ i u
        outr[4] = m1r - u1i, outi[4] = m1i + u1r;
        outr[2] = m2r + u2i, outi[2] = m2i - u2r;
        outr[3] = m2r - u2i, outi[3] = m2i + u2r;
      }
      br_[q + S * (R * p)] = outr[0], bi_[q + S * (R * p)] = outi[0];
      for (int k = 1; k < R; ++k) {
        const T cr = wr[k - 1], ci = wi[k - 1];
        br_[q + S * (R * p + k)] = outr[k] * cr - outi[k] * ci;
        bi_[q + S * (R * p + k)] = outr[k] * ci + outi[k] * cr;
      }
    }
  }
}

// The spectrum X[0 .. h] of n = 2h reals from the spectrum Z of z_j = x_2j + i x_2j+1 (in zr, zi,
// room for h + 1): X[k] = (Z[k] + conj Z[h-k]) / 2 - i W^k (Z[k] - conj Z[h-k]) / 2.
OVIX_CPU_CLONES_T((class T), (T), void, lane_untangle,
                  (T* __restrict zr, T* __restrict zi, int h, const T* wr, const T* wi), (zr, zi, h, wr, wi)) {
  typedef T V __attribute__((vector_size(32), aligned(sizeof(T))));  // any alignment
  V* r = reinterpret_cast<V*>(zr);
  V* i = reinterpret_cast<V*>(zi);
  const V r0 = r[0], i0 = i[0];
  r[0] = r0 + i0, i[0] = r0 - r0;
  r[h] = r0 - i0, i[h] = r0 - r0;
  for (int k = 1; 2 * k <= h; ++k) {
    const int j = h - k;
    const V ar = r[k], ai = i[k], br = r[j], bi = -i[j];  // Z[k], conj Z[h-k]
    const V er = (ar + br) * T(0.5), ei = (ai + bi) * T(0.5);
    const V dr = (ar - br) * T(0.5), di = (ai - bi) * T(0.5);
    // odd = -i d W^k = (di, -dr) W^k
    const T cr = wr[k], ci = wi[k];
    const V or_ = di * cr + dr * ci, oi = di * ci - dr * cr;
    r[k] = er + or_, i[k] = ei + oi;
    if (j != k) r[j] = er - or_, i[j] = -(ei - oi);
  }
}

// The inverse: Z[k] = (X[k] + conj X[h-k]) + i conj(W^k) (X[k] - conj X[h-k]) for k < h (the
// imaginary parts of X[0] and X[h] ignored), whose inverse transform is n (x_2j + i x_2j+1) / 2
// times 2: the n reals times n.  Pairs (k, h - k) are read before either is written.
OVIX_CPU_CLONES_T((class T), (T), void, lane_tangle,
                  (T* __restrict xr, T* __restrict xi, int h, const T* wr, const T* wi), (xr, xi, h, wr, wi)) {
  typedef T V __attribute__((vector_size(32), aligned(sizeof(T))));  // any alignment
  V* r = reinterpret_cast<V*>(xr);
  V* i = reinterpret_cast<V*>(xi);
  i[0] = r[0] - r[0];
  i[h] = i[0];
  for (int k = 0; 2 * k <= h; ++k) {
    const int j = h - k;
    const V ar = r[k], ai = i[k], br = r[j], bi = i[j];
    {
      const V er = ar + br, ei = ai - bi, dr = ar - br, di = ai + bi;  // A + conj B, A - conj B
      const T cr = wr[k], ci = -wi[k];
      const V or_ = dr * cr - di * ci, oi = dr * ci + di * cr;
      r[k] = er - oi, i[k] = ei + or_;
    }
    if (k != 0 && j != k) {
      const V er = br + ar, ei = bi - ai, dr = br - ar, di = bi + ai;
      const T cr = wr[j], ci = -wi[j];
      const V or_ = dr * cr - di * ci, oi = dr * ci + di * cr;
      r[j] = er - oi, i[j] = ei + or_;
    }
  }
}

// Makhoul's reordering of the cosine transform's input x (n lanes-vectors) into the complex
// sequence z_j = v_2j + i v_2j+1 with v = (x0, x2, x4, ..., x5, x3, x1).
OVIX_CPU_CLONES_T((class T), (T), void, lane_cosine_order,
                  (const T* __restrict x, T* __restrict zr, T* __restrict zi, int n), (x, zr, zi, n)) {
  typedef T V __attribute__((vector_size(32), aligned(sizeof(T))));  // any alignment
  const V* in = reinterpret_cast<const V*>(x);
  V* out[2] = {reinterpret_cast<V*>(zr), reinterpret_cast<V*>(zi)};
  for (int k = 0; 2 * k < n; ++k) {
    const int t = n - 1 - k;
    out[k & 1][k >> 1] = in[2 * k];
    out[t & 1][t >> 1] = in[2 * k + 1];
  }
}

// The cosine transform from the spectrum X[0 .. n/2] of v: y_k = Re(X_k s_k), y_(n-k) = -Im(X_k s_k).
OVIX_CPU_CLONES_T((class T), (T), void, lane_cosine_twist,
                  (const T* __restrict xr, const T* __restrict xi, T* __restrict y, int n, const T* sr, const T* si),
                  (xr, xi, y, n, sr, si)) {
  typedef T V __attribute__((vector_size(32), aligned(sizeof(T))));  // any alignment
  const V* r = reinterpret_cast<const V*>(xr);
  const V* i = reinterpret_cast<const V*>(xi);
  V* out = reinterpret_cast<V*>(y);
  const int h = n / 2;
  for (int k = 0; k <= h; ++k) {
    out[k] = r[k] * sr[k] - i[k] * si[k];
    if (k > 0 && k < h) out[n - k] = -(r[k] * si[k] + i[k] * sr[k]);
  }
}

// The inverse's first step: V_k = (y_k - i y_(n-k)) conj(s_k) / |s_k|^2 for k <= n/2 (y_n = 0).
OVIX_CPU_CLONES_T((class T), (T), void, lane_cosine_untwist,
                  (const T* __restrict y, T* __restrict xr, T* __restrict xi, int n, const T* sr, const T* si,
                   const T* unnorm),
                  (y, xr, xi, n, sr, si, unnorm)) {
  typedef T V __attribute__((vector_size(32), aligned(sizeof(T))));  // any alignment
  const V* in = reinterpret_cast<const V*>(y);
  V* r = reinterpret_cast<V*>(xr);
  V* i = reinterpret_cast<V*>(xi);
  const int h = n / 2;
  for (int k = 0; k <= h; ++k) {
    const T u = unnorm[k], tr = sr[k] * u, ti = -(si[k] * u);  // conj(s_k u)
    const V re = in[k] * u;
    const V im = k == 0 ? re - re : -(in[n - k] * u);
    r[k] = re * tr - im * ti;
    i[k] = re * ti + im * tr;
  }
}

// The reordered sequence back into x, divided by n.
OVIX_CPU_CLONES_T((class T), (T), void, lane_cosine_unorder,
                  (const T* __restrict zr, const T* __restrict zi, T* __restrict x, int n), (zr, zi, x, n)) {
  typedef T V __attribute__((vector_size(32), aligned(sizeof(T))));  // any alignment
  const V* in[2] = {reinterpret_cast<const V*>(zr), reinterpret_cast<const V*>(zi)};
  V* out = reinterpret_cast<V*>(x);
  const T scale = static_cast<T>(1.0 / n);
  for (int k = 0; 2 * k < n; ++k) {
    const int t = n - 1 - k;
    out[2 * k] = in[k & 1][k >> 1] * scale;
    out[2 * k + 1] = in[t & 1][t >> 1] * scale;
  }
}

int log_count(int n, int p) {
  int c = 0;
  while (n % p == 0) n /= p, ++c;
  return c;
}

}  // namespace

template <class T>
bool LaneFft<T>::supports(int n) {
  if (n < 1) return false;
  for (int p : {2, 3, 5}) {
    while (n % p == 0) n /= p;
  }
  return n == 1;
}

template <class T>
LaneFft<T>::LaneFft(int n, bool inverse) : n_(n), inverse_(inverse) {
  int rest = n;
  for (int p : {4, 2, 3, 5}) {
    for (int c = log_count(rest, p); c > 0; --c) radices_.push_back(p), rest /= p;
  }
  const double sign = inverse ? 1.0 : -1.0;
  int len = n;
  for (int r : radices_) {
    const int m = len / r;
    offsets_.push_back(tw_re_.size());
    for (int p = 0; p < m; ++p) {
      for (int k = 1; k < r; ++k) {
        // p k < len: the angle is exact in double
        const double a = sign * 2 * M_PI * static_cast<double>(p * k) / len;
        tw_re_.push_back(static_cast<T>(std::cos(a)));
        tw_im_.push_back(static_cast<T>(std::sin(a)));
      }
    }
    len = m;
  }
}

template <class T>
void LaneFft<T>::run(T* re, T* im, T* work_re, T* work_im) const {
  T *xr = re, *xi = im, *yr = work_re, *yi = work_im;
  int len = n_, stride = 1;
  for (size_t s = 0; s < radices_.size(); ++s) {
    const int r = radices_[s], m = len / r;
    const T* wr = tw_re_.data() + offsets_[s];
    const T* wi = tw_im_.data() + offsets_[s];
    switch (r) {
      case 2: lane_stage<T, 2>(xr, xi, yr, yi, m, stride, wr, wi, inverse_); break;
      case 3: lane_stage<T, 3>(xr, xi, yr, yi, m, stride, wr, wi, inverse_); break;
      case 4: lane_stage<T, 4>(xr, xi, yr, yi, m, stride, wr, wi, inverse_); break;
      default: lane_stage<T, 5>(xr, xi, yr, yi, m, stride, wr, wi, inverse_); break;
    }
    std::swap(xr, yr), std::swap(xi, yi);
    len = m, stride *= r;
  }
  if (xr != re) {
    const size_t bytes = static_cast<size_t>(n_) * kLanes * sizeof(T);
    std::memcpy(re, xr, bytes);
    std::memcpy(im, xi, bytes);
  }
}

template <class T>
LaneRealFft<T>::LaneRealFft(int n) : n_(n), fwd_(n / 2, false), inv_(n / 2, true) {
  const int h = n / 2;
  wr_.resize(static_cast<size_t>(h) + 1);
  wi_.resize(static_cast<size_t>(h) + 1);
  for (int k = 0; k <= h; ++k) {
    const double a = -2 * M_PI * static_cast<double>(k) / n;
    wr_[static_cast<size_t>(k)] = static_cast<T>(std::cos(a));
    wi_[static_cast<size_t>(k)] = static_cast<T>(std::sin(a));
  }
}

template <class T>
void LaneRealFft<T>::forward(T* re, T* im, T* work_re, T* work_im) const {
  fwd_.run(re, im, work_re, work_im);
  lane_untangle<T>(re, im, n_ / 2, wr_.data(), wi_.data());
}

template <class T>
void LaneRealFft<T>::inverse(T* re, T* im, T* work_re, T* work_im) const {
  lane_tangle<T>(re, im, n_ / 2, wr_.data(), wi_.data());
  inv_.run(re, im, work_re, work_im);
}

template <class T>
LaneCosineTransform<T>::LaneCosineTransform(int n)
    : n_(n), fft_(n), sr_(static_cast<size_t>(n / 2 + 1)), si_(sr_.size()), unnorm_(sr_.size()) {
  const double first = std::sqrt(1.0 / n), other = std::sqrt(2.0 / n);
  for (int k = 0; k <= n / 2; ++k) {
    // exp(-i pi k / 2n) times the norm of output k, as the one-sequence transform has it
    const double a = -2 * M_PI * (0.25 * k / n);
    const T norm = static_cast<T>(k == 0 ? first : other);
    const std::complex<T> s = std::complex<T>(static_cast<T>(std::cos(a)), static_cast<T>(std::sin(a))) * norm;
    sr_[static_cast<size_t>(k)] = s.real(), si_[static_cast<size_t>(k)] = s.imag();
    unnorm_[static_cast<size_t>(k)] = 1 / std::abs(s);
  }
}

template <class T>
void LaneCosineTransform<T>::forward(const T* x, T* y, T* re, T* im, T* work_re, T* work_im) const {
  lane_cosine_order<T>(x, re, im, n_);
  fft_.forward(re, im, work_re, work_im);
  lane_cosine_twist<T>(re, im, y, n_, sr_.data(), si_.data());
}

template <class T>
void LaneCosineTransform<T>::inverse(const T* y, T* x, T* re, T* im, T* work_re, T* work_im) const {
  lane_cosine_untwist<T>(y, re, im, n_, sr_.data(), si_.data(), unnorm_.data());
  fft_.inverse(re, im, work_re, work_im);
  lane_cosine_unorder<T>(re, im, x, n_);
}

template <class T>
T* lane_scratch(int slot, size_t count) {
  struct Buffer {
    std::unique_ptr<T[]> data;
    size_t size = 0;
  };
  thread_local Buffer buffers[kLaneScratchSlots];
  Buffer& b = buffers[slot];
  constexpr size_t kAlign = 64 / sizeof(T);
  if (b.size < count) {
    b.data.reset(new T[count + kAlign]);
    b.size = count;
  }
  const uintptr_t p = reinterpret_cast<uintptr_t>(b.data.get());
  return b.data.get() + ((64 - p % 64) % 64) / sizeof(T);
}

template class LaneFft<float>;
template class LaneFft<double>;
template class LaneRealFft<float>;
template class LaneRealFft<double>;
template class LaneCosineTransform<float>;
template class LaneCosineTransform<double>;
template float* lane_scratch<float>(int, size_t);
template double* lane_scratch<double>(int, size_t);

}  // namespace detail
}  // namespace ovix
