// The direct correlation engine and the window sums (detail/correlation.h).

#include "engine/correlation/correlation.h"

#include <algorithm>

#include "core/detail/cpu_targets.h"

namespace ovix {
namespace detail {

OVIX_CPU_CLONES(void, add_scaled, (double* acc, double k, const float* src, int n), (acc, k, src, n)) {
  for (int i = 0; i < n; ++i) acc[i] += k * static_cast<double>(src[i]);
}

namespace {

// out[x] = sum over the taps t, in order, of k[t] * src[x + offset[t]], in float, for x < n: a
// block of outputs stays in registers through all the taps (the sums are the ones add_scaled
// would build tap by tap, in the same order).
OVIX_CPU_CLONES(void, correlate_taps,
                (const float* src, const float* k, const int* offset, int taps, float* out, int n),
                (src, k, offset, taps, out, n)) {
  typedef float V __attribute__((vector_size(32), aligned(4)));  // 8 floats, any alignment
  int x = 0;
  for (; x + 32 <= n; x += 32) {
    V a0 = {}, a1 = {}, a2 = {}, a3 = {};
    for (int t = 0; t < taps; ++t) {
      const float kt = k[t];
      const V* p = reinterpret_cast<const V*>(src + x + offset[t]);
      a0 += kt * p[0], a1 += kt * p[1], a2 += kt * p[2], a3 += kt * p[3];
    }
    V* o = reinterpret_cast<V*>(out + x);
    o[0] = a0, o[1] = a1, o[2] = a2, o[3] = a3;
  }
  // The rest four outputs at a time, each summed tap by tap as above: four chains of adds side by
  // side rather than one after the other (a narrow output, as of a search around a peak).
  for (; x + 4 <= n; x += 4) {
    float a0 = 0, a1 = 0, a2 = 0, a3 = 0;
    for (int t = 0; t < taps; ++t) {
      const float kt = k[t];
      const float* p = src + x + offset[t];
      a0 += kt * p[0], a1 += kt * p[1], a2 += kt * p[2], a3 += kt * p[3];
    }
    out[x] = a0, out[x + 1] = a1, out[x + 2] = a2, out[x + 3] = a3;
  }
  if (x < n) {
    float a[3] = {0, 0, 0};
    const int m = n - x;
    for (int t = 0; t < taps; ++t) {
      const float kt = k[t];
      const float* p = src + x + offset[t];
      for (int l = 0; l < m; ++l) a[l] += kt * p[l];
    }
    for (int l = 0; l < m; ++l) out[x + l] = a[l];
  }
}

}  // namespace

void DirectCorrelator::take(Mat& out) {
  const CorrelationShape& s = s_;
  out.create(s.Hr, s.Wr, OV_64FC1);
  // The non-zero taps of each kernel row, in order, as floats: row ty of job j holds the taps
  // first[j * h + ty] .. first[j * h + ty + 1] - 1 of one table.
  const size_t rows = static_cast<size_t>(s.h);
  std::vector<float> tap_k;
  std::vector<int> tap_offset;
  std::vector<size_t> first(pending_.size() * rows + 1, 0);
  tap_k.reserve(pending_.size() * rows * static_cast<size_t>(s.w));
  tap_offset.reserve(tap_k.capacity());
  for (size_t j = 0; j < pending_.size(); ++j) {
    for (int ty = 0; ty < s.h; ++ty) {
      first[j * rows + static_cast<size_t>(ty)] = tap_k.size();
      if (pending_[j].exact) continue;
      const double* k = pending_[j].kernel->data() + static_cast<size_t>(ty) * s.w;
      for (int tx = 0; tx < s.w; ++tx) {
        if (k[tx] != 0) tap_k.push_back(static_cast<float>(k[tx])), tap_offset.push_back(tx);
      }
    }
  }
  first.back() = tap_k.size();
  auto band = [&](int y0, int y1) {
    std::vector<float> row_f(static_cast<size_t>(s.Wr));
    for (int y = y0; y < y1; ++y) {
      double* o = reinterpret_cast<double*>(out.ptr(y));
      std::fill(o, o + s.Wr, 0.0);
      for (size_t j = 0; j < pending_.size(); ++j) {
        const Job& job = pending_[j];
        const FloatPlane& p = planes_[static_cast<size_t>(job.plane)];
        for (int ty = 0; ty < s.h; ++ty) {
          const float* src = p.data() + static_cast<size_t>(y + ty) * s.W;
          if (job.exact) {
            const double* k = job.kernel->data() + static_cast<size_t>(ty) * s.w;
            for (int tx = 0; tx < s.w; ++tx) {
              if (k[tx] != 0) add_scaled(o, k[tx], src + tx, s.Wr);
            }
            continue;
          }
          const size_t row = j * rows + static_cast<size_t>(ty), t0 = first[row], t1 = first[row + 1];
          if (t1 == t0) continue;
          correlate_taps(src, tap_k.data() + t0, tap_offset.data() + t0, static_cast<int>(t1 - t0), row_f.data(), s.Wr);
          for (int x = 0; x < s.Wr; ++x) o[x] += row_f[static_cast<size_t>(x)];
        }
      }
    }
  };
  detail::run_row_bands(s.Hr, static_cast<size_t>(s.Wr) * s.w * s.h * pending_.size(), band);
  pending_.clear();
}

// Sums of the planes' values (per channel) and of their squares (over all channels) in the
// template-sized windows of output rows y0 .. y1-1, by running sums down the columns and along
// the rows started afresh for each chunk: s1 holds cn blocks of (y1 - y0) x Wr, s2 one.
void window_sums(const std::vector<FloatPlane>& planes, const CorrelationShape& s, int y0, int y1,
                 std::vector<double>& s1, std::vector<double>& s2) {
  const size_t block = static_cast<size_t>(y1 - y0) * s.Wr;
  s1.resize(block * s.cn);
  s2.assign(block, 0.0);
  std::vector<double> col1(static_cast<size_t>(s.W)), col2(static_cast<size_t>(s.W));
  for (int c = 0; c < s.cn; ++c) {
    const float* p = planes[static_cast<size_t>(c)].data();
    auto add_row = [&](int y, double sign) {
      const float* r = p + static_cast<size_t>(y) * s.W;
      for (int x = 0; x < s.W; ++x) {
        const double v = r[x];
        col1[static_cast<size_t>(x)] += sign * v;
        col2[static_cast<size_t>(x)] += sign * v * v;
      }
    };
    std::fill(col1.begin(), col1.end(), 0.0);
    std::fill(col2.begin(), col2.end(), 0.0);
    for (int ty = 0; ty < s.h; ++ty) add_row(y0 + ty, 1.0);
    for (int y = y0; y < y1; ++y) {
      if (y > y0) {
        add_row(y + s.h - 1, 1.0);
        add_row(y - 1, -1.0);
      }
      double run1 = 0, run2 = 0;
      for (int x = 0; x < s.w; ++x) {
        run1 += col1[static_cast<size_t>(x)];
        run2 += col2[static_cast<size_t>(x)];
      }
      double* o1 = s1.data() + block * c + static_cast<size_t>(y - y0) * s.Wr;
      double* o2 = s2.data() + static_cast<size_t>(y - y0) * s.Wr;
      for (int x = 0; x < s.Wr; ++x) {
        o1[x] = run1;
        o2[x] += run2;
        if (x + 1 < s.Wr) {
          run1 += col1[static_cast<size_t>(x + s.w)] - col1[static_cast<size_t>(x)];
          run2 += col2[static_cast<size_t>(x + s.w)] - col2[static_cast<size_t>(x)];
        }
      }
    }
  }
}

}  // namespace detail
}  // namespace ovix
