#pragma once
// Byte tables of a small box of an 8-bit one-channel source for the AVX-512 VBMI kernels of the
// sampler's fixed-point taps (precision in sampler.h): the box's rows are loaded once into up to
// four registers, and byte permutes pick one tap (or, for linear taps, one pair of taps) for
// sixteen pixels at once, whatever rows they fall on.  The blend is the AVX2 forms' arithmetic
// in 512-bit lanes.  Included by the sources that build such kernels, on x86-64 only.

#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "core/detail/cpu_targets.h"
#include "engine/sampler/sampler.h"

namespace ovix {
namespace detail {

// GCC 12 takes the undefined pass-through operand of the unmasked AVX-512 conversions and
// permutes for an uninitialised read.
#pragma GCC diagnostic push
#if defined(__GNUC__) && !defined(__clang__)  // a warning of GCC's only
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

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
// first `span` are the box's; the rows from Rows on up to the last register's end are not loaded
// (no box of the call reaches them: their loads would only take cache lines from the rows that
// are read).  Whole loads of Rows rows where they stay inside the image (the rows past h are never
// picked), else masked loads of the box's bytes alone.
template <int Rows>
OVIX_TARGET_AVX512_VBMI inline void load_table(const uint8_t* data, size_t bytes, size_t step, const uint8_t* first, int h,
                                 int span, Table<Rows>& t) {
  const auto at = [&](int r) { return reinterpret_cast<const __m128i*>(first + r * step); };
  // (whole loads straight into their registers' lanes, each load and insert one instruction)
  if (static_cast<size_t>(first - data) + (Rows - 1) * step + kTableCols <= bytes) {
    for (int k = 0; k < Table<Rows>::regs; ++k) {
      __m512i v = _mm512_castsi128_si512(_mm_loadu_si128(at(4 * k)));  // (lanes from Rows on: never picked)
      if (4 * k + 1 < Rows) v = _mm512_inserti32x4(v, _mm_loadu_si128(at(4 * k + 1)), 1);
      if (4 * k + 2 < Rows) v = _mm512_inserti32x4(v, _mm_loadu_si128(at(4 * k + 2)), 2);
      if (4 * k + 3 < Rows) v = _mm512_inserti32x4(v, _mm_loadu_si128(at(4 * k + 3)), 3);
      t.reg[k] = v;
    }
    return;
  }
  const __mmask16 m = static_cast<__mmask16>(span >= kTableCols ? 0xffff : (1u << span) - 1);
  __m128i row[Rows];
  for (int r = 0; r < Rows; ++r) row[r] = r < h ? _mm_maskz_loadu_epi8(m, at(r)) : _mm_setzero_si128();
  for (int k = 0; k < Table<Rows>::regs; ++k) {
    __m512i v = _mm512_zextsi128_si512(row[4 * k]);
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
OVIX_TARGET_AVX512_VBMI inline __m512i table_bytes(const Table<Rows>& t, __m512i idx, __mmask64 keep) {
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

// Sixteen results in byte Byte of 32-bit lanes (pixels 0-7 of a row, then of the next) stored to
// two rows.
template <int Byte>
OVIX_TARGET_AVX512_VBMI inline void store_row_pair(__m512i r, uint8_t* out, size_t ostep) {
  static_assert(Byte == 0 || Byte == 3, "the lanes' low or top byte");
  __m128i bytes;
  if constexpr (Byte == 0) {
    bytes = _mm512_cvtepi32_epi8(r);
  } else {
    const __m512i tops = _mm512_set_epi32(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x3f3b3733, 0x2f2b2723, 0x1f1b1713, 0x0f0b0703);
    bytes = _mm512_castsi512_si128(_mm512_permutexvar_epi8(tops, r));
  }
  _mm_storel_epi64(reinterpret_cast<__m128i*>(out), bytes);
  _mm_storeh_pi(reinterpret_cast<__m64*>(out + ostep), _mm_castsi128_ps(bytes));
}

// The linear taps of sixteen pixels as they leave the table: the pairs of taps of the upper and
// the lower row in the two 16-bit halves of each lane, the horizontal weights (scaled by 16, see
// blend_taps) and the vertical fractions.
struct LinearTaps {
  __m512i top, bottom, w, v;
};

// Each pixel's tap as y * kTableCols + x in the lane's low byte (mod 256).
OVIX_TARGET_AVX512_VBMI inline __m512i table_cell(__m512i qx, __m512i qy) {
  static_assert(kTableCols == 16 && kTableRows <= 16, "the tap's row moves by four bits, a byte indexes the table");
  return _mm512_add_epi32(_mm512_and_si512(_mm512_srli_epi32(qy, kCoordBits - 4), _mm512_set1_epi32(~15)),
                          _mm512_srli_epi32(qx, kCoordBits));
}

// Linear taps take their positions a further kLinearLift bits up: the whole part in the lane's
// upper 16 bits (its low byte a byte of the lane) and the fraction in bits kLinearLift to 15 (the
// bits below it are ignored).
constexpr int kLinearLift = 16 - kCoordBits;

// The linear taps of sixteen pixels (qx, qy: the upper halves of their biased sums, lifted) from
// the table t whose first byte holds the biased tap `base` = y * kTableCols + x (mod 256).
template <int Rows>
OVIX_TARGET_AVX512_VBMI inline LinearTaps linear_lookup(__m512i qx, __m512i qy, const Table<Rows>& t, int base) {
  static_assert(kTableCols == 16 && kTableRows <= 16, "the tap's row moves by four bits, a byte indexes the table");
  // the low bytes of the whole parts (byte 2 of each lane) side by side, twice in each lane (x,
  // y, x, y), then y * kTableCols + x in each 16-bit half (the pairs times 1 and kTableCols)
  alignas(64) static constexpr uint8_t kSides[64] = {
#define OVIX_SIDES(j) 4 * (j) + 2, 64 + 4 * (j) + 2, 4 * (j) + 2, 64 + 4 * (j) + 2
      OVIX_SIDES(0),  OVIX_SIDES(1),  OVIX_SIDES(2),  OVIX_SIDES(3),  OVIX_SIDES(4),  OVIX_SIDES(5),
      OVIX_SIDES(6),  OVIX_SIDES(7),  OVIX_SIDES(8),  OVIX_SIDES(9),  OVIX_SIDES(10), OVIX_SIDES(11),
      OVIX_SIDES(12), OVIX_SIDES(13), OVIX_SIDES(14), OVIX_SIDES(15)};
#undef OVIX_SIDES
  const __m512i sides = _mm512_permutex2var_epi8(qx, _mm512_load_si512(kSides), qy);
  const __m512i pair = _mm512_maddubs_epi16(sides, _mm512_set1_epi32(0x10011001));
  // -base in byte 0 and 1 - base in byte 2 (bytes 1 and 3 index nothing)
  const uint32_t first = static_cast<uint8_t>(-base);
  const __m512i idx_top = _mm512_add_epi8(pair, _mm512_set1_epi32(static_cast<int>(first * 0x10001u + 0x10000u)));
  const __m512i idx_bottom = _mm512_add_epi8(idx_top, _mm512_set1_epi32(kTableCols | kTableCols << 16));
  const __mmask64 words = static_cast<__mmask64>(0x5555555555555555ull);
  // the fractions: each lane's low half times kCoordOne / 2^16 (the bits below the fraction add
  // less than one), its upper half times zero
  const __m512i unit = _mm512_set1_epi32(kCoordOne);
  const __m512i u = _mm512_mulhi_epu16(qx, unit), v = _mm512_mulhi_epu16(qy, unit);
  // The weights 16 (kCoordOne - u) and 16 u as 16 u (2^16 - 1) + 16 kCoordOne, whose low half
  // never borrows: one multiply (hidden from the compiler, which would make it three shifts and
  // adds).
  __m512i times = _mm512_set1_epi32(16 * 0xffff);
  asm("" : "+v"(times));
  const __m512i w = _mm512_add_epi32(_mm512_mullo_epi32(u, times), _mm512_set1_epi32(16 * kCoordOne));
  return {table_bytes(t, idx_top, words), table_bytes(t, idx_bottom, words), w, v};
}

// The bilinear blends of linear taps, rounded, in the lanes' top bytes: the blend scaled by 16,
// so that its quotient fills the top byte (no shift down); the rows' blends stay below 2^23, the
// sum below 2^32.
OVIX_TARGET_AVX512_VBMI inline __m512i blend_taps(const LinearTaps& k) {
  static_assert(kCoordBits == 10, "16 kCoordOne^2 x 255 fills 32 bits");
  const __m512i t = _mm512_madd_epi16(k.top, k.w), b = _mm512_madd_epi16(k.bottom, k.w);
  const __m512i s = _mm512_add_epi32(_mm512_slli_epi32(t, kCoordBits), _mm512_mullo_epi32(_mm512_sub_epi32(b, t), k.v));
  // rounded to nearest, ties to even: half less one added, half where the quotient is odd
  constexpr int shift = 2 * kCoordBits + 4;
  const __mmask16 odd = _mm512_test_epi32_mask(s, _mm512_set1_epi32(1 << shift));
  return _mm512_mask_add_epi32(_mm512_add_epi32(s, _mm512_set1_epi32((1 << (shift - 1)) - 1)), odd, s,
                               _mm512_set1_epi32(1 << (shift - 1)));
}

// The byte of the lanes of table_taps that holds the result.
constexpr int taps_byte(bool linear) { return linear ? 3 : 0; }

// The taps of sixteen pixels (qx, qy as above, lifted for linear taps) from the table t: linear
// blends or nearest copies, in byte taps_byte(Linear) of 32-bit lanes.
template <bool Linear, int Rows>
OVIX_TARGET_AVX512_VBMI inline __m512i table_taps(__m512i qx, __m512i qy, const Table<Rows>& t, int base) {
  if constexpr (!Linear) {
    return table_bytes(t, _mm512_sub_epi8(table_cell(qx, qy), _mm512_set1_epi32(base & 0xff)), ~__mmask64(0));
  } else {
    return blend_taps(linear_lookup(qx, qy, t, base));
  }
}

#pragma GCC diagnostic pop

}  // namespace detail
}  // namespace ovix
