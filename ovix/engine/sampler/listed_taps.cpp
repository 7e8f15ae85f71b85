// The listed taps of the sampler (engine/sampler/listed_taps.h).
//
// The AVX-512 positions of a perspective row compute in eight lanes of doubles what the portable
// chain computes a pixel at a time (perspective_positions, then linear_positions): the same
// values, each operation rounded as the chain rounds it, so the same taps.  Those of float maps
// take sixteen lanes of the float arithmetic where linear_positions takes it (coordinates within
// its reach), and the chain elsewhere.  The block kernel bounds each block of 4 x 8 pixels by
// the box of its corners where its lanes confirm it, else by the lanes' least and greatest taps;
// blocks whose box does not fit a table go to the gathers, row by row.

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include <algorithm>
#include <limits>

#include "core/detail/cpu_targets.h"
#include "engine/sampler/listed_taps.h"
#if defined(__x86_64__)
#include "engine/sampler/tap_table.h"
#endif

namespace ovix {
namespace detail {
namespace {


// Positions listed per call of the portable chain.
constexpr int kChunk = 256;

// place[i] from linear_positions' inside flags (held in place on entry) and first taps.
OVIX_CPU_CLONES(void, places_of, (const int* ix, const int* iy, int n, int cols, int rows, uint8_t* place),
                (ix, iy, n, cols, rows, place)) {
  for (int i = 0; i < n; ++i) {
    const bool beyond = ix[i] < -1 || ix[i] >= cols || iy[i] < -1 || iy[i] >= rows;
    place[i] = static_cast<uint8_t>(place[i] != 0 ? kTapsInside : (beyond ? kTapsBeyond : kTapsAtEdge));
  }
}

// The positions of a stretch of a perspective row from column x0 on: row start (px, py, pw) and
// step (dx, dy, dw) of the homogeneous position.  Without branches, so that it vectorises.
OVIX_CPU_CLONES(void, perspective_stretch,
                (double px, double dx, double py, double dy, double pw, double dw, int x0, int n, double* __restrict xs,
                 double* __restrict ys),
                (px, dx, py, dy, pw, dw, x0, n, xs, ys)) {
  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  for (int i = 0; i < n; ++i) {
    const double x = x0 + i;
    const double w = pw + dw * x, r = 1.0 / w;
    const double sx = (px + dx * x) * r, sy = (py + dy * x) * r;
    xs[i] = w == 0 ? nan : sx;
    ys[i] = w == 0 ? nan : sy;
  }
}

void perspective_taps_chain(const double* m, int y, int x0, int n, int cols, int rows, int* ix, int* iy, int* fx,
                            int* fy, uint8_t* place, int kernels) {
  double xs[kChunk], ys[kChunk];
  const unsigned xlim = static_cast<unsigned>(cols - 1), ylim = static_cast<unsigned>(rows - 1);
  for (int c = 0; c < n; c += kChunk) {
    const int k = std::min(kChunk, n - c);
    perspective_positions(m, y, x0 + c, k, xs, ys);
    linear_positions(xs, ys, k, xlim, ylim, ix + c, iy + c, fx + c, fy + c, place + c, kernels);
    places_of(ix + c, iy + c, k, cols, rows, place + c);
  }
}

// The rows' lists of columns [a, b) through linear_u8_listed.
void rows_listed(const TapSource& src, const ListedRows& l, int a, int b, uint8_t* out, size_t ostep, int kernels) {
  if (a >= b) return;
  const size_t cn = static_cast<size_t>(src.esz);
  for (int r = 0; r < kRowBlockRows; ++r) {
    const size_t o = r * l.stride + static_cast<size_t>(a);
    linear_u8_listed(src, l.ix + o, l.iy + o, l.fx + o, l.fy + o, b - a, out + r * ostep + a * cn, kernels);
  }
}

#if defined(__x86_64__)

// GCC 12 takes the undefined pass-through operand of the unmasked AVX-512 conversions, permutes
// and shuffles for an uninitialised read.
#pragma GCC diagnostic push
#if defined(__GNUC__) && !defined(__clang__)  // a warning of GCC's only
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#pragma GCC diagnostic ignored "-Wuninitialized"

// The first taps t and fractions q of eight clamped coordinates, as linear_positions rounds them:
// the fraction c - floor(c) taken exactly by one reduction, and scaled exactly before the one
// rounding of the added half.
OVIX_TARGET_AVX512 inline void clamped_taps(__m512d c, __m256i& t, __m256i& q) {
  const __m512d part = _mm512_reduce_pd(c, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
  const __m256i whole = _mm512_cvttpd_epi32(_mm512_fmadd_pd(part, _mm512_set1_pd(kCoordOne), _mm512_set1_pd(0.5)));
  const __m256i floor = _mm512_cvt_roundpd_epi32(c, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
  t = _mm256_add_epi32(floor, _mm256_srai_epi32(whole, kCoordBits));
  q = _mm256_and_si256(whole, _mm256_set1_epi32(kCoordOne - 1));
}

// The taps of eight pixels of a perspective row from the products of the map's x column with
// their x (dxx, dyx, dwx; the same in every row) and the row's start (px, py, pw).
OVIX_TARGET_AVX512 __attribute__((always_inline)) inline void perspective_taps8(__m512d px, __m512d py, __m512d pw,
                                                                       __m512d dxx, __m512d dyx, __m512d dwx,
                                                                       int cols, int rows, int* ix, int* iy, int* fx,
                                                                       int* fy, uint8_t* place) {
  const __m512d far = _mm512_set1_pd(kFar), near = _mm512_set1_pd(-kFar);
  const __m512d w = _mm512_add_pd(pw, dwx), r = _mm512_div_pd(_mm512_set1_pd(1.0), w);
  __m512d cx = _mm512_mul_pd(_mm512_add_pd(px, dxx), r);
  __m512d cy = _mm512_mul_pd(_mm512_add_pd(py, dyx), r);
  // Positions within kFar (never NaN, nor where w = 0) need no clamping.
  if ((_mm512_cmp_pd_mask(_mm512_abs_pd(cx), far, _CMP_LT_OQ) & _mm512_cmp_pd_mask(_mm512_abs_pd(cy), far, _CMP_LT_OQ)) !=
      0xff) {
    // a source position where w != 0 and both coordinates are numbers, else far outside
    const __mmask8 some = _mm512_cmp_pd_mask(w, _mm512_setzero_pd(), _CMP_NEQ_UQ) &
                          _mm512_cmp_pd_mask(cx, cx, _CMP_ORD_Q) & _mm512_cmp_pd_mask(cy, cy, _CMP_ORD_Q);
    cx = _mm512_mask_blend_pd(some, near, _mm512_min_pd(_mm512_max_pd(cx, near), far));
    cy = _mm512_mask_blend_pd(some, near, _mm512_min_pd(_mm512_max_pd(cy, near), far));
  }
  __m256i tx, qx, ty, qy;
  clamped_taps(cx, tx, qx);
  clamped_taps(cy, ty, qy);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(ix), tx);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(iy), ty);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(fx), qx);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(fy), qy);
  const __m256i below = _mm256_set1_epi32(-1);
  const __mmask8 inside =
      _mm256_cmplt_epu32_mask(tx, _mm256_set1_epi32(cols - 1)) & _mm256_cmplt_epu32_mask(ty, _mm256_set1_epi32(rows - 1));
  const __mmask8 beyond = _mm256_cmplt_epi32_mask(tx, below) | _mm256_cmpge_epi32_mask(tx, _mm256_set1_epi32(cols)) |
                          _mm256_cmplt_epi32_mask(ty, below) | _mm256_cmpge_epi32_mask(ty, _mm256_set1_epi32(rows));
  const __m256i code = _mm256_mask_mov_epi32(_mm256_maskz_mov_epi32(beyond, _mm256_set1_epi32(kTapsBeyond)), inside,
                                             _mm256_set1_epi32(kTapsInside));
  _mm_storel_epi64(reinterpret_cast<__m128i*>(place), _mm256_cvtepi32_epi8(code));
}

// Eight columns of up to kRowBlockRows rows at a time while they last (the products of x shared
// by the rows); returns the columns done.
OVIX_TARGET_AVX512 int perspective_taps_avx512(const double* m, int y, int count, int x0, int n, int cols, int rows, int* ix,
                                      int* iy, int* fx, int* fy, uint8_t* place, size_t stride) {
  __m512d px[kRowBlockRows], py[kRowBlockRows], pw[kRowBlockRows];
  for (int r = 0; r < count; ++r) {
    px[r] = _mm512_set1_pd(m[1] * (y + r) + m[2]);
    py[r] = _mm512_set1_pd(m[4] * (y + r) + m[5]);
    pw[r] = _mm512_set1_pd(m[7] * (y + r) + m[8]);
  }
  const __m512d dx = _mm512_set1_pd(m[0]), dy = _mm512_set1_pd(m[3]), dw = _mm512_set1_pd(m[6]);
  const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m512d x = _mm512_cvtepi32_pd(_mm256_add_epi32(_mm256_set1_epi32(x0 + i), lane));
    const __m512d dxx = _mm512_mul_pd(dx, x), dyx = _mm512_mul_pd(dy, x), dwx = _mm512_mul_pd(dw, x);
    for (int r = 0; r < count; ++r) {
      const size_t o = r * stride + static_cast<size_t>(i);
      perspective_taps8(px[r], py[r], pw[r], dxx, dyx, dwx, cols, rows, ix + o, iy + o, fx + o, fy + o, place + o);
    }
  }
  return i;
}

// The place codes of sixteen first taps.
OVIX_TARGET_AVX512 inline __m128i places16(__m512i tx, __m512i ty, int cols, int rows) {
  const __mmask16 inside = _mm512_cmplt_epu32_mask(tx, _mm512_set1_epi32(cols - 1)) &
                           _mm512_cmplt_epu32_mask(ty, _mm512_set1_epi32(rows - 1));
  const __m512i below = _mm512_set1_epi32(-1);
  const __mmask16 beyond = _mm512_cmplt_epi32_mask(tx, below) | _mm512_cmpge_epi32_mask(tx, _mm512_set1_epi32(cols)) |
                           _mm512_cmplt_epi32_mask(ty, below) | _mm512_cmpge_epi32_mask(ty, _mm512_set1_epi32(rows));
  const __m512i code = _mm512_mask_mov_epi32(_mm512_maskz_mov_epi32(beyond, _mm512_set1_epi32(kTapsBeyond)), inside,
                                             _mm512_set1_epi32(kTapsInside));
  return _mm512_cvtepi32_epi8(code);
}

// floor(v + 1/2) of sixteen floats below kMapReach in magnitude, exactly (as linear_positions
// rounds float coordinates there: the float arithmetic gives the double taps).
constexpr float kMapReach = 8192;
// How far ahead of the positions being read the maps are fetched, in bytes.
constexpr int kMapAhead = 4096;
OVIX_TARGET_AVX512 inline __m512i round_half_up16(__m512 v) {
  const __m512 f = _mm512_roundscale_ps(v, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
  const __mmask16 up = _mm512_cmp_ps_mask(v, _mm512_add_ps(f, _mm512_set1_ps(0.5f)), _CMP_GE_OQ);
  return _mm512_mask_add_epi32(_mm512_cvttps_epi32(f), up, _mm512_cvttps_epi32(f), _mm512_set1_epi32(1));
}

// Sixteen float positions at a time while they last and lie within kMapReach; returns the
// pixels done.
OVIX_TARGET_AVX512 int map_taps_avx512(const float* xs, const float* ys, int stride, int n, int cols, int rows, int* ix,
                              int* iy, int* fx, int* fy, uint8_t* place) {
  const __m512 magnitude = _mm512_castsi512_ps(_mm512_set1_epi32(0x7fffffff)), reach = _mm512_set1_ps(kMapReach);
  const __m512 one = _mm512_set1_ps(kCoordOne);
  const __m512i frac = _mm512_set1_epi32(kCoordOne - 1);
  const __m512i evens = _mm512_setr_epi32(0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30);
  const __m512i odds = _mm512_add_epi32(evens, _mm512_set1_epi32(1));
  int i = 0;
  for (; i + 16 <= n; i += 16) {
    // The maps are read once, in stretches of a few rows at a time: fetched well ahead.
    const char* const ahead = reinterpret_cast<const char*>(xs + static_cast<size_t>(i) * stride) + kMapAhead;
    _mm_prefetch(ahead, _MM_HINT_T0);
    if (stride == 1) {
      _mm_prefetch(reinterpret_cast<const char*>(ys + i) + kMapAhead, _MM_HINT_T0);
    } else {
      _mm_prefetch(ahead + 64, _MM_HINT_T0);
    }
    __m512 x, y;
    if (stride == 1) {
      x = _mm512_loadu_ps(xs + i);
      y = _mm512_loadu_ps(ys + i);
    } else {
      const __m512 a = _mm512_loadu_ps(xs + 2 * i), b = _mm512_loadu_ps(xs + 2 * i + 16);
      x = _mm512_permutex2var_ps(a, evens, b);
      y = _mm512_permutex2var_ps(a, odds, b);
    }
    const __mmask16 near = _mm512_cmp_ps_mask(_mm512_and_ps(x, magnitude), reach, _CMP_LT_OQ) &
                           _mm512_cmp_ps_mask(_mm512_and_ps(y, magnitude), reach, _CMP_LT_OQ);
    if (near != 0xffff) break;
    const __m512i qx = round_half_up16(_mm512_mul_ps(x, one)), qy = round_half_up16(_mm512_mul_ps(y, one));
    const __m512i tx = _mm512_srai_epi32(qx, kCoordBits), ty = _mm512_srai_epi32(qy, kCoordBits);
    _mm512_storeu_si512(ix + i, tx);
    _mm512_storeu_si512(iy + i, ty);
    _mm512_storeu_si512(fx + i, _mm512_and_si512(qx, frac));
    _mm512_storeu_si512(fy + i, _mm512_and_si512(qy, frac));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(place + i), places16(tx, ty, cols, rows));
  }
  return i;
}

// Four rows of eight lanes from a list, rows 0 and 1 (a) and 2 and 3 (b) side by side.
OVIX_TARGET_AVX512_VBMI inline void load_rows(const int* p, size_t stride, __m512i& a, __m512i& b) {
  const __m256i* const r0 = reinterpret_cast<const __m256i*>(p);
  const __m256i* const r1 = reinterpret_cast<const __m256i*>(p + stride);
  const __m256i* const r2 = reinterpret_cast<const __m256i*>(p + 2 * stride);
  const __m256i* const r3 = reinterpret_cast<const __m256i*>(p + 3 * stride);
  a = _mm512_inserti64x4(_mm512_castsi256_si512(_mm256_loadu_si256(r0)), _mm256_loadu_si256(r1), 1);
  b = _mm512_inserti64x4(_mm512_castsi256_si512(_mm256_loadu_si256(r2)), _mm256_loadu_si256(r3), 1);
}

// The least x and y, and the greatest, of the lanes of xa, xb and ya, yb: the four reductions
// side by side in one register.
OVIX_TARGET_AVX512_VBMI inline void block_bounds(__m512i xa, __m512i xb, __m512i ya, __m512i yb, int& x0, int& x1, int& y0,
                                   int& y1) {
  const __m512i xl = _mm512_min_epi32(xa, xb), yl = _mm512_min_epi32(ya, yb);
  const __m512i xh = _mm512_max_epi32(xa, xb), yh = _mm512_max_epi32(ya, yb);
  // the 256-bit halves folded: least x | least y, and the greatest negated
  const __m256i lx = _mm256_min_epi32(_mm512_castsi512_si256(xl), _mm512_extracti64x4_epi64(xl, 1));
  const __m256i ly = _mm256_min_epi32(_mm512_castsi512_si256(yl), _mm512_extracti64x4_epi64(yl, 1));
  const __m256i hx = _mm256_max_epi32(_mm512_castsi512_si256(xh), _mm512_extracti64x4_epi64(xh, 1));
  const __m256i hy = _mm256_max_epi32(_mm512_castsi512_si256(yh), _mm512_extracti64x4_epi64(yh, 1));
  const __m512i lo = _mm512_inserti64x4(_mm512_castsi256_si512(lx), ly, 1);
  const __m512i hi = _mm512_sub_epi32(_mm512_setzero_si512(), _mm512_inserti64x4(_mm512_castsi256_si512(hx), hy, 1));
  // eight lanes to four (pairs of 128-bit blocks), the two registers merged, then four to one
  const __m512i l4 = _mm512_min_epi32(lo, _mm512_shuffle_i64x2(lo, lo, _MM_SHUFFLE(2, 3, 0, 1)));
  const __m512i h4 = _mm512_min_epi32(hi, _mm512_shuffle_i64x2(hi, hi, _MM_SHUFFLE(2, 3, 0, 1)));
  __m512i v = _mm512_mask_blend_epi32(0xf0f0, l4, h4);  // least x, -greatest x, least y, -greatest y
  v = _mm512_min_epi32(v, _mm512_shuffle_epi32(v, _MM_PERM_BADC));
  v = _mm512_min_epi32(v, _mm512_shuffle_epi32(v, _MM_PERM_CDAB));
  alignas(16) int b[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(b),
                  _mm512_castsi512_si128(_mm512_permutexvar_epi32(_mm512_setr_epi32(0, 4, 8, 12, 0, 0, 0, 0, 0, 0,
                                                                                     0, 0, 0, 0, 0, 0),
                                                                  v)));
  x0 = b[0];
  x1 = -b[1];
  y0 = b[2];
  y1 = -b[3];
}

// Taps t and fractions f as the lifted positions of linear_lookup.
OVIX_TARGET_AVX512_VBMI inline __m512i lifted_position(__m512i t, __m512i f) {
  return _mm512_or_si512(_mm512_slli_epi32(t, kCoordBits + kLinearLift), _mm512_slli_epi32(f, kLinearLift));
}

// A block of 4 x 8 one-channel pixels (lifted positions, rows 0 and 1 in a, 2 and 3 in b) from
// the table of its box [x0, x0 + w) x [y0, y0 + h), h <= Rows.
template <int Rows>
OVIX_TARGET_AVX512_VBMI inline void table_block(const TapSource& src, __m512i qxa, __m512i qya, __m512i qxb, __m512i qyb, int x0,
                                  int y0, int w, int h, uint8_t* out, size_t ostep) {
  Table<Rows> table;
  const uint8_t* const first = src.data + static_cast<size_t>(y0) * src.step + x0;
  load_table<Rows>(src.data, src.bytes, src.step, first, h, w, table);
  const int base = y0 * kTableCols + x0;
  store_row_pair<taps_byte(true)>(table_taps<true, Rows>(qxa, qya, table, base), out, ostep);
  store_row_pair<taps_byte(true)>(table_taps<true, Rows>(qxb, qyb, table, base), out + 2 * ostep, ostep);
}

// One-channel blocks of 4 x 8 pixels; returns the columns done (a multiple of eight).
OVIX_TARGET_AVX512_VBMI int listed_rows_vbmi(const TapSource& src, const ListedRows& l, int n, uint8_t* out, size_t ostep) {
  static_assert(kRowBlockRows == 4 && kRowBlockCols == 8, "two rows of eight pixels per register");
  int waiting = -1;  // the first of the columns left to the gathers, if any
  int c = 0;
  for (; c + kRowBlockCols <= n; c += kRowBlockCols) {
    __m512i xa, xb, ya, yb;
    load_rows(l.ix + c, l.stride, xa, xb);
    load_rows(l.iy + c, l.stride, ya, yb);
    // The box of the four corners (in scalars), which bounds the block where its taps are
    // monotone along its rows and columns (as those of a perspective map are), checked in the
    // lanes; else the lanes' own bounds.
    const int* const cx = l.ix + c;
    const int* const cy = l.iy + c;
    const size_t last = 3 * l.stride, right = kRowBlockCols - 1;
    int x0 = std::min(std::min(cx[0], cx[right]), std::min(cx[last], cx[last + right]));
    int x1 = std::max(std::max(cx[0], cx[right]), std::max(cx[last], cx[last + right]));
    int y0 = std::min(std::min(cy[0], cy[right]), std::min(cy[last], cy[last + right]));
    int y1 = std::max(std::max(cy[0], cy[right]), std::max(cy[last], cy[last + right]));
    if (x1 - x0 + 2 <= kTableCols && y1 - y0 + 2 <= kTableRows) {
      const __m512i bx = _mm512_set1_epi32(x0), by = _mm512_set1_epi32(y0);
      const __m512i wx = _mm512_set1_epi32(x1 - x0), wy = _mm512_set1_epi32(y1 - y0);
      const __mmask16 in = _mm512_cmple_epu32_mask(_mm512_sub_epi32(xa, bx), wx) &
                           _mm512_cmple_epu32_mask(_mm512_sub_epi32(xb, bx), wx) &
                           _mm512_cmple_epu32_mask(_mm512_sub_epi32(ya, by), wy) &
                           _mm512_cmple_epu32_mask(_mm512_sub_epi32(yb, by), wy);
      if (in != 0xffff) block_bounds(xa, xb, ya, yb, x0, x1, y0, y1);
    }
    const int w = x1 - x0 + 2, h = y1 - y0 + 2;
    if (w > kTableCols || h > kTableRows) {
      if (waiting < 0) waiting = c;
      continue;
    }
    if (waiting >= 0) {
      rows_listed(src, l, waiting, c, out, ostep, kTapGathers);
      waiting = -1;
    }
    __m512i fxa, fxb, fya, fyb;
    load_rows(l.fx + c, l.stride, fxa, fxb);
    load_rows(l.fy + c, l.stride, fya, fyb);
    const __m512i qxa = lifted_position(xa, fxa), qxb = lifted_position(xb, fxb);
    const __m512i qya = lifted_position(ya, fya), qyb = lifted_position(yb, fyb);
    uint8_t* const o = out + c;
    if (h <= 4) {
      table_block<4>(src, qxa, qya, qxb, qyb, x0, y0, w, h, o, ostep);
    } else if (h <= 8) {
      table_block<8>(src, qxa, qya, qxb, qyb, x0, y0, w, h, o, ostep);
    } else if (h <= 12) {
      table_block<12>(src, qxa, qya, qxb, qyb, x0, y0, w, h, o, ostep);
    } else {
      table_block<16>(src, qxa, qya, qxb, qyb, x0, y0, w, h, o, ostep);
    }
  }
  if (waiting >= 0) rows_listed(src, l, waiting, c, out, ostep, kTapGathers);
  return c;
}
#pragma GCC diagnostic pop
#endif  // __x86_64__

}  // namespace

void perspective_positions(const double* m, int y, int x0, int n, double* xs, double* ys) {
  perspective_stretch(m[1] * y + m[2], m[0], m[4] * y + m[5], m[3], m[7] * y + m[8], m[6], x0, n, xs, ys);
}

void perspective_linear_taps(const double* m, int y, int count, int x0, int n, int cols, int rows, int* ix, int* iy,
                             int* fx, int* fy, uint8_t* place, size_t stride, int kernels) {
  int done = 0;
#if defined(__x86_64__)
  if (kernels >= kTapBest && avx512_kernels_available()) {
    done = perspective_taps_avx512(m, y, count, x0, n, cols, rows, ix, iy, fx, fy, place, stride);
  }
#endif
  for (int r = 0; r < count; ++r) {
    const size_t o = r * stride + static_cast<size_t>(done);
    perspective_taps_chain(m, y + r, x0 + done, n - done, cols, rows, ix + o, iy + o, fx + o, fy + o, place + o,
                           kernels);
  }
}

void map_linear_taps(const float* xs, const float* ys, int stride, int n, int cols, int rows, int* ix, int* iy,
                     int* fx, int* fy, uint8_t* place, int kernels) {
  const unsigned xlim = static_cast<unsigned>(cols - 1), ylim = static_cast<unsigned>(rows - 1);
#if defined(__x86_64__)
  const bool wide = kernels >= kTapBest && avx512_kernels_available();
#else
  const bool wide = false;
#endif
  for (int done = 0; done < n;) {
    int k = 0;
#if defined(__x86_64__)
    if (wide) k = map_taps_avx512(xs, ys, stride, n - done, cols, rows, ix, iy, fx, fy, place);
#endif
    // then the rest, or a block of positions beyond the float arithmetic's reach
    const int m = wide ? std::min(16, n - done - k) : n - done - k;
    const size_t skip = static_cast<size_t>(k) * stride;
    linear_positions(xs + skip, ys + skip, stride, m, xlim, ylim, ix + k, iy + k, fx + k, fy + k, place + k, kernels);
    places_of(ix + k, iy + k, m, cols, rows, place + k);
    k += m;
    done += k;
    const size_t moved = static_cast<size_t>(k) * stride;
    xs += moved;
    ys += moved;
    ix += k;
    iy += k;
    fx += k;
    fy += k;
    place += k;
  }
}

void linear_u8_listed_rows(const TapSource& src, const ListedRows& rows, int n, uint8_t* out, size_t ostep,
                           int kernels) {
  int done = 0;
#if defined(__x86_64__)
  if (kernels >= kTapBest && src.esz == 1 && avx512_vbmi_kernels_available()) {
    done = listed_rows_vbmi(src, rows, n, out, ostep);
  }
#endif
  if (done < n) {
    const ListedRows rest{rows.ix + done, rows.iy + done, rows.fx + done, rows.fy + done, rows.stride};
    rows_listed(src, rest, 0, n - done, out + static_cast<size_t>(done) * src.esz, ostep, kernels);
  }
}



}  // namespace detail
}  // namespace ovix
