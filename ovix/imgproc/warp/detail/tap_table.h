#pragma once
// Byte tables of a small box of an 8-bit one-channel source for the AVX-512 VBMI kernels of the
// sampler's fixed-point taps (precision in sampler.h): the box's rows are loaded once into up to
// four registers, and byte permutes pick one tap (or, for linear taps, one pair of taps) for
// sixteen pixels at once, whatever rows they fall on.  The blend is the AVX2 forms' arithmetic
// in 512-bit lanes.  Included by the sources that build such kernels, on x86-64 only.

#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "imgproc/warp/detail/sampler.h"

#define OVIX_VBMI __attribute__((target("arch=x86-64-v4,avx512vbmi")))

namespace ovix {
namespace detail {

// GCC 12 takes the undefined pass-through operand of the unmasked AVX-512 conversions and
// permutes for an uninitialised read.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

constexpr int kTableRows = 16, kTableCols = 16;

// A table of Rows rows (1 <= Rows <= kTableRows) of kTableCols bytes: rows 4k to 4k + 3 in
// reg[k], the byte of row y and column x at index y * kTableCols + x.
template <int Rows>
struct Table {
  static_assert(Rows >= 1 && Rows <= kTableRows, "rows of the table");
  static constexpr int regs = (Rows + 3) / 4;
  __m512i reg[regs];
};

// The table of the box whose first byte is at `first` in an image of `bytes` bytes from `data`
// (`step` bytes from row to row): rows [0, h) (h <= Rows), kTableCols bytes each, of which the
// first `span` are the box's; the rows from Rows on up to the last register's end are zeros (no
// box of the call reaches them: their loads would only take cache lines from the rows that are
// read).  Whole loads of Rows rows where they stay inside the image (the rows past h are never
// picked), else masked loads of the box's bytes alone.
template <int Rows>
OVIX_VBMI inline void load_table(const uint8_t* data, size_t bytes, size_t step, const uint8_t* first, int h,
                                 int span, Table<Rows>& t) {
  const auto at = [&](int r) { return reinterpret_cast<const __m128i*>(first + r * step); };
  __m128i row[Rows];
  if (static_cast<size_t>(first - data) + (Rows - 1) * step + kTableCols <= bytes) {
    for (int r = 0; r < Rows; ++r) row[r] = _mm_loadu_si128(at(r));
  } else {
    const __mmask16 m = static_cast<__mmask16>(span >= kTableCols ? 0xffff : (1u << span) - 1);
    for (int r = 0; r < Rows; ++r) row[r] = r < h ? _mm_maskz_loadu_epi8(m, at(r)) : _mm_setzero_si128();
  }
  for (int k = 0; k < Table<Rows>::regs; ++k) {
    __m512i v = _mm512_zextsi128_si512(row[4 * k]);  // the rows from Rows on stay zeros
    if (4 * k + 1 < Rows) v = _mm512_inserti32x4(v, row[4 * k + 1], 1);
    if (4 * k + 2 < Rows) v = _mm512_inserti32x4(v, row[4 * k + 2], 2);
    if (4 * k + 3 < Rows) v = _mm512_inserti32x4(v, row[4 * k + 3], 3);
    t.reg[k] = v;
  }
}

// The bytes of the table at the indices idx (below 4 * 64 * regs) in the byte lanes of `keep`,
// zeros elsewhere: one permute of the first register or two, and for the rows from 8 on a second
// permute whose lanes (the indices' top bit) replace the first's.
template <int Rows>
OVIX_VBMI inline __m512i table_bytes(const Table<Rows>& t, __m512i idx, __mmask64 keep) {
  constexpr int regs = Table<Rows>::regs;
  if constexpr (regs == 1) {
    return _mm512_maskz_permutexvar_epi8(keep, idx, t.reg[0]);
  } else {
    const __m512i low = _mm512_maskz_permutex2var_epi8(keep, t.reg[0], idx, t.reg[1]);
    if constexpr (regs == 2) return low;
    const __mmask64 high = _mm512_movepi8_mask(idx) & keep;
    if constexpr (regs == 3) {
      return _mm512_mask_permutexvar_epi8(low, high, idx, t.reg[2]);
    } else {
      return _mm512_mask_blend_epi8(high, low, _mm512_permutex2var_epi8(t.reg[2], idx, t.reg[3]));
    }
  }
}

// Sixteen results in 32-bit lanes (pixels 0-7 of a row, then of the next) stored to two rows.
OVIX_VBMI inline void store_row_pair(__m512i r, uint8_t* out, size_t ostep) {
  const __m128i bytes = _mm512_cvtepi32_epi8(r);
  _mm_storel_epi64(reinterpret_cast<__m128i*>(out), bytes);
  _mm_storeh_pi(reinterpret_cast<__m64*>(out + ostep), _mm_castsi128_ps(bytes));
}

// The taps of sixteen pixels (qx, qy: the upper halves of their biased sums) from the table t
// whose first byte holds the biased tap `base` = y * kTableCols + x (mod 256): linear blends or
// nearest copies, in 32-bit lanes (nearest: in the lanes' low bytes).
template <bool Linear, int Rows>
OVIX_VBMI inline __m512i table_taps(__m512i qx, __m512i qy, const Table<Rows>& t, int base) {
  // each pixel's tap as y * kTableCols + x in the lane's low byte (mod 256)
  static_assert(kTableCols == 16 && kTableRows <= 16, "the tap's row moves by four bits, a byte indexes the table");
  const __m512i cell = _mm512_add_epi32(_mm512_and_si512(_mm512_srli_epi32(qy, kCoordBits - 4), _mm512_set1_epi32(~15)),
                                        _mm512_srli_epi32(qx, kCoordBits));
  if constexpr (!Linear) {
    return table_bytes(t, _mm512_sub_epi8(cell, _mm512_set1_epi32(base & 0xff)), ~__mmask64(0));
  } else {
    // the pair of taps (x, x + 1) in the two 16-bit halves of the lane
    const __m512i rep = _mm512_set4_epi32(0x800c800c, 0x80088008, 0x80048004, 0x80008000);
    const __m512i pair = _mm512_shuffle_epi8(cell, rep);
    const int first = -base & 0xff, second = (1 - base) & 0xff;
    const __m512i idx_top = _mm512_add_epi8(pair, _mm512_set1_epi32(first | second << 16));
    const __m512i idx_bottom = _mm512_add_epi8(idx_top, _mm512_set1_epi32(kTableCols | kTableCols << 16));
    const __mmask64 words = static_cast<__mmask64>(0x5555555555555555ull);
    const __m512i top = table_bytes(t, idx_top, words);
    const __m512i bottom = table_bytes(t, idx_bottom, words);
    const __m512i frac = _mm512_set1_epi32(kCoordOne - 1);
    const __m512i u = _mm512_and_si512(qx, frac), v = _mm512_and_si512(qy, frac);
    const __m512i w = _mm512_or_si512(_mm512_sub_epi32(_mm512_set1_epi32(kCoordOne), u), _mm512_slli_epi32(u, 16));
    const __m512i t = _mm512_madd_epi16(top, w), b = _mm512_madd_epi16(bottom, w);
    const __m512i s = _mm512_add_epi32(_mm512_slli_epi32(t, kCoordBits), _mm512_mullo_epi32(_mm512_sub_epi32(b, t), v));
    // rounded to nearest, ties to even: half less one added, half where the quotient is odd
    constexpr int shift = 2 * kCoordBits;
    const __mmask16 odd = _mm512_test_epi32_mask(s, _mm512_set1_epi32(1 << shift));
    const __m512i half = _mm512_mask_add_epi32(_mm512_add_epi32(s, _mm512_set1_epi32((1 << (shift - 1)) - 1)), odd, s,
                                               _mm512_set1_epi32(1 << (shift - 1)));
    return _mm512_srli_epi32(half, shift);
  }
}

#pragma GCC diagnostic pop

}  // namespace detail
}  // namespace ovix
