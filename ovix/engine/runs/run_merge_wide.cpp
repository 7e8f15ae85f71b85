// The union and the intersection of two run lists with AVX-512: merges of run ends in vectors.
//
// Take S, the start keys (y, x0) of the runs of both lists merged in order, and E, their end keys
// (y, x1) merged in order (n = na + nb of each; the runs of one list are sorted and apart, so its
// start keys and its end keys each increase).  Then, for i >= 1:
//   - S[i] > E[i - 1] says that every run starting before S[i] ends before it: S[i] starts a run
//     of the union, and E[i - 1] ends the one before (touching runs, S[i] == E[i - 1], join);
//   - S[i] < E[i - 1] says that both lists cover S[i] (a point covered by one list only has at
//     least i ends at or before it): S[i] starts a run of the intersection, and the earlier of the
//     two covering runs ends it, at E[i - 1], the first end after S[i].
// So both operations are two merges of plain keys, one comparison of S with E shifted by one lane
// and a compression, with no branch that depends on the data.
//
// The keys are 16 bits wide, 32 to a vector: the lists are cut into chunks of whole rows
// y0 .. y0 + rows - 1 whose columns span [x_lo, x_hi], and a key is ((y - y0) << shift) + x - x_lo,
// with x - x_lo < 2^shift and rows << shift <= 65535, so every key lies below 65535, the maximum
// that pads the lists.  A row too wide for 16-bit keys goes to the scalar merges (runs.h), whose
// runs these are exactly.

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include <algorithm>
#include <cstdint>
#include <vector>

#include "core/detail/cpu_targets.h"
#include "engine/runs/runs.h"

namespace ovix {
namespace detail {

#if defined(__x86_64__)

namespace {

// GCC 12's AVX-512 intrinsics pass self-initialised "undefined" vectors, which its own
// -W(maybe-)uninitialized reports at every call.
#pragma GCC diagnostic push
#if defined(__GNUC__) && !defined(__clang__)  // a warning of GCC's only
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#pragma GCC diagnostic ignored "-Wuninitialized"

constexpr uint16_t kKeyMax = 0xFFFF;
// Rows per chunk at most: the keys of a chunk stay in the first cache levels.
constexpr int64_t kMaxChunkRows = 256;
// Runs per list of a chunk whose keys are written while its rows are found.
constexpr size_t kFramedRoom = 4096;

// The key arrays of one chunk, 64-byte aligned, each with room for its padding.
struct ChunkKeys {
  std::vector<uint16_t> storage;
  uint16_t *sa, *ea, *sb, *eb;  // start and end keys of each list, then maxima (run_keys)
  uint16_t *s, *e;              // merged
  uint16_t *starts, *ends;      // the answer's run ends, compressed
  void reserve(size_t na, size_t nb) {
    auto rounded = [](size_t k) { return (k + 31) / 32 * 32; };
    const size_t la = rounded(na) + 32, lb = rounded(nb) + 32, ln = rounded(na + nb) + 64;
    const size_t need = 2 * la + 2 * lb + 4 * ln + 32;
    if (storage.size() < need) storage.resize(need + need / 4);
    uint16_t* p = storage.data();
    p += (64 - reinterpret_cast<uintptr_t>(p) % 64) % 64 / sizeof(uint16_t);
    sa = p, p += la;
    ea = p, p += la;
    sb = p, p += lb;
    eb = p, p += lb;
    s = p, p += ln;
    e = p, p += ln;
    starts = p, p += ln;
    ends = p;
  }
};

// Chunks merged at once: their merges are independent chains, and each chain waits on its own
// latency less when more of them are in flight.
constexpr int kBatch = 4;

// The keys of a batch of chunks.
ChunkKeys* chunk_keys() {
  static thread_local ChunkKeys keys[kBatch];
  return keys;
}

// Where a chunk's keys put row y0 and column x_lo, and how far apart rows lie.
struct KeyFrame {
  int y0, x_lo, shift;
};

inline __mmask16 low16(size_t k) { return k >= 16 ? __mmask16(0xFFFF) : static_cast<__mmask16>((1u << k) - 1); }
inline __mmask32 low32(size_t k) { return k >= 32 ? ~__mmask32(0) : static_cast<__mmask32>((1u << k) - 1); }

// The 48 dwords of 16 runs (y, x0, x1 each), fewer at the end of the list (the rest zero).
struct RunBlock {
  __m512i v0, v1, v2;
};
OVIX_TARGET_AVX512_VBMI2 inline RunBlock load_runs(const Run* runs, size_t count) {
  const int* q = reinterpret_cast<const int*>(runs);
  RunBlock b;
  if (count >= 16) {
    b.v0 = _mm512_loadu_si512(q);
    b.v1 = _mm512_loadu_si512(q + 16);
    b.v2 = _mm512_loadu_si512(q + 32);
  } else {
    const size_t dwords = 3 * count;
    b.v0 = _mm512_maskz_loadu_epi32(low16(dwords), q);
    b.v1 = _mm512_maskz_loadu_epi32(dwords > 16 ? low16(dwords - 16) : __mmask16(0), q + 16);
    b.v2 = _mm512_maskz_loadu_epi32(dwords > 32 ? low16(dwords - 32) : __mmask16(0), q + 32);
  }
  return b;
}

// Field f (0: y, 1: x0, 2: x1) of the 16 runs of a block.
template <int f>
OVIX_TARGET_AVX512_VBMI2 inline __m512i run_field(const RunBlock& b) {
  // Dword 3j + f of the 48; lanes j >= first_from_v2 lie in v2.
  constexpr int first_from_v2 = (32 - f + 2) / 3;
  const __m512i lo = _mm512_setr_epi32(f, 3 + f, 6 + f, 9 + f, 12 + f, 15 + f, 18 + f, 21 + f, 24 + f, 27 + f, 30 + f,
                                       (33 + f) % 32, (36 + f) % 32, (39 + f) % 32, (42 + f) % 32, (45 + f) % 32);
  const __m512i from_pair = _mm512_permutex2var_epi32(b.v0, lo, b.v1);
  // Indices into v2 for the lanes taken from it (a permute reads the low 4 bits only).
  return _mm512_mask_permutexvar_epi32(from_pair, static_cast<__mmask16>(0xFFFF << first_from_v2), lo, b.v2);
}

// The number of runs from the start of a list (n at most) that lie in rows up to y_last, their
// smallest x0 and largest x1 folded into lo and hi.  The rows are sorted, so the runs found in a
// block come first.
OVIX_TARGET_AVX512_VBMI2 size_t rows_and_columns(const Run* runs, size_t n, int y_last, int& lo, int& hi) {
  const __m512i last = _mm512_set1_epi32(y_last);
  __m512i vlo = _mm512_set1_epi32(lo), vhi = _mm512_set1_epi32(hi);
  size_t i = 0;
  // The next block's address does not wait for this block's rows, so the loads run ahead.
  for (; i < n; i += 16) {
    const size_t count = std::min<size_t>(16, n - i);
    const RunBlock b = load_runs(runs + i, count);
    const __mmask16 in = _mm512_mask_cmple_epi32_mask(low16(count), run_field<0>(b), last);
    vlo = _mm512_mask_min_epi32(vlo, in, vlo, run_field<1>(b));
    vhi = _mm512_mask_max_epi32(vhi, in, vhi, run_field<2>(b));
    if (in != 0xFFFF) {
      i += static_cast<size_t>(__builtin_popcount(in));
      break;
    }
  }
  i = std::min(i, n);
  lo = _mm512_reduce_min_epi32(vlo);
  hi = _mm512_reduce_max_epi32(vhi);
  return i;
}

// Word lanes that gather fields of a block of 16 runs, seen as 96 words (three vectors, each
// dword's low word first): a _mm512_permutex2var_epi16 over the first two vectors, then one over
// that and the third (lanes 0 .. 31 keep what the first gathered, 32 on pick from the third).
// kBlockLanes.columns puts x0 of run j in lane j and x1 in lane 16 + j, rows puts y in both.
struct BlockLanes {
  uint16_t columns[2][32], rows[2][32];
};
constexpr BlockLanes block_lanes() {
  BlockLanes t{};
  for (int p = 0; p < 32; ++p) {
    const int j = p % 16;
    const int column = 6 * j + (p < 16 ? 2 : 4), row = 6 * j;
    t.columns[0][p] = static_cast<uint16_t>(column % 64);
    t.columns[1][p] = static_cast<uint16_t>(column < 64 ? p : 32 + column - 64);
    t.rows[0][p] = static_cast<uint16_t>(row % 64);
    t.rows[1][p] = static_cast<uint16_t>(row < 64 ? p : 32 + row - 64);
  }
  return t;
}
alignas(64) constexpr BlockLanes kBlockLanes = block_lanes();

// The dwords of a block's three vectors that hold y (dword 3j of the 48).
constexpr __mmask16 kRowDwords[3] = {0x9249, 0x4924, 0x2492};

// Writes the start and end keys of the runs from the start of a list (n at most) that lie in rows
// up to y_last, then maxima up to the end of the block after the last key, and answers their
// number; or answers room + 1 when more than room runs lie in those rows or, with check_columns, a
// run's columns fall outside the frame.  The arrays have room for room keys and their padding.
//
// The runs are tested where they lie in the loaded vectors, in 32 bits; the keys are then made
// from the low words of the fields alone, which give them exactly since every key of the frame
// fits 16 bits.  A block whose last run lies in the rows is all in them (the rows are sorted).
OVIX_TARGET_AVX512_VBMI2 size_t run_keys(const Run* runs, size_t n, int y_last, const KeyFrame& f, bool check_columns,
                                size_t room, uint16_t* starts, uint16_t* ends) {
  const __m512i last = _mm512_set1_epi32(y_last);
  const __m512i x_lo = _mm512_set1_epi32(f.x_lo);
  // Per dword of each vector: the bits a column of the frame leaves clear (none for y).
  const __m512i outside = _mm512_set1_epi32(~((1 << f.shift) - 1));
  const __m512i outside0 = _mm512_maskz_mov_epi32(static_cast<__mmask16>(~kRowDwords[0]), outside);
  const __m512i outside1 = _mm512_maskz_mov_epi32(static_cast<__mmask16>(~kRowDwords[1]), outside);
  const __m512i outside2 = _mm512_maskz_mov_epi32(static_cast<__mmask16>(~kRowDwords[2]), outside);
  const __m128i shift = _mm_cvtsi32_si128(f.shift);
  // key = ((y - y0) << shift) + x - x_lo = (y << shift) + x - origin, modulo 2^16.
  const __m512i origin = _mm512_set1_epi16(static_cast<short>((static_cast<unsigned>(f.y0) << f.shift) +
                                                              static_cast<unsigned>(f.x_lo)));
  const __m512i columns0 = _mm512_load_si512(kBlockLanes.columns[0]);
  const __m512i columns1 = _mm512_load_si512(kBlockLanes.columns[1]);
  const __m512i rows0 = _mm512_load_si512(kBlockLanes.rows[0]), rows1 = _mm512_load_si512(kBlockLanes.rows[1]);
  __m512i outside_bits = _mm512_setzero_si512();
  size_t found = n;
  for (size_t i = 0; i < n; i += 16) {
    if (i >= room) return room + 1;
    // The runs eight blocks on, asked for now (a prefetch past the list's end is harmless; further
    // ahead measured slower).
    const char* ahead = reinterpret_cast<const char*>(runs + i + 128);
    _mm_prefetch(ahead, _MM_HINT_T0);
    _mm_prefetch(ahead + 64, _MM_HINT_T0);
    _mm_prefetch(ahead + 128, _MM_HINT_T0);
    const size_t count = std::min<size_t>(16, n - i);
    const RunBlock b = load_runs(runs + i, count);
    // The runs of the block in rows up to y_last: dwords [0, 3 * in) of the 48.
    size_t in = 16;
    __m512i v0 = b.v0, v1 = b.v1, v2 = b.v2;
    if (count < 16 || runs[i + 15].y > y_last) {
      const size_t dwords = 3 * count;
      in = static_cast<size_t>(
          __builtin_popcount(_mm512_mask_cmple_epi32_mask(kRowDwords[0] & low16(dwords), v0, last)) +
          __builtin_popcount(
              _mm512_mask_cmple_epi32_mask(kRowDwords[1] & (dwords > 16 ? low16(dwords - 16) : 0), v1, last)) +
          __builtin_popcount(
              _mm512_mask_cmple_epi32_mask(kRowDwords[2] & (dwords > 32 ? low16(dwords - 32) : 0), v2, last)));
      // Only those runs are tested: the others are x_lo here.
      const size_t used = 3 * in;
      v0 = _mm512_mask_mov_epi32(x_lo, low16(used), v0);
      v1 = _mm512_mask_mov_epi32(x_lo, used > 16 ? low16(used - 16) : 0, v1);
      v2 = _mm512_mask_mov_epi32(x_lo, used > 32 ? low16(used - 32) : 0, v2);
    }
    if (check_columns) {
      // The bits outside the frame of every column, gathered over the blocks (0xF8: a | (b & c)).
      outside_bits = _mm512_ternarylogic_epi32(outside_bits, _mm512_sub_epi32(v0, x_lo), outside0, 0xF8);
      outside_bits = _mm512_ternarylogic_epi32(outside_bits, _mm512_sub_epi32(v1, x_lo), outside1, 0xF8);
      outside_bits = _mm512_ternarylogic_epi32(outside_bits, _mm512_sub_epi32(v2, x_lo), outside2, 0xF8);
    }
    const __m512i xs = _mm512_permutex2var_epi16(_mm512_permutex2var_epi16(b.v0, columns0, b.v1), columns1, b.v2);
    const __m512i ys = _mm512_permutex2var_epi16(_mm512_permutex2var_epi16(b.v0, rows0, b.v1), rows1, b.v2);
    const __m512i keys = _mm512_sub_epi16(_mm512_add_epi16(_mm512_sll_epi16(ys, shift), xs), origin);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(starts + i), _mm512_castsi512_si256(keys));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(ends + i), _mm512_extracti64x4_epi64(keys, 1));
    if (in != 16) {
      found = i + in;
      break;
    }
  }
  if (found > room || _mm512_test_epi32_mask(outside_bits, outside_bits) != 0) return room + 1;
  const __m512i top = _mm512_set1_epi16(static_cast<short>(kKeyMax));
  const size_t rounded = (found + 31) / 32 * 32;
  _mm512_storeu_si512(starts + found, top);
  _mm512_storeu_si512(ends + found, top);
  _mm512_store_si512(starts + rounded, top);
  _mm512_store_si512(ends + rounded, top);
  return found;
}

// The lanes of the merge network of merge_steps, one 16-bit index per lane for
// _mm512_permutex2var_epi16 over (lower, upper): bit 5 picks upper.
//
// A step merges the 32 keys held (ascending A, reversed: A[31 - p] in lane p) with the next block
// (ascending B).  Its first level takes min and max lane by lane: lower holds the 32 smaller keys,
// L[j] = min(A[31 - j], B[j]), a bitonic sequence, and upper the 32 larger ones H, also bitonic.
// Number the 64 keys i = 32h + j (h: 0 for L, 1 for H).  Each further level compares the keys whose
// numbers differ in bit b = 4, 3, 2, 1, 0 alone, the smaller going to the one with bit b clear;
// then L and H are sorted.  Before the level on bit b, key i lies at position rotl6(i, 5 - b) (bit
// 5 of a position picks upper, the rest is the lane), so each pair shares a lane and the first
// level already has the keys where the scheme wants them (b = 5).  Every level then moves the keys
// alike, from position r to rotl6(r, 1) (a perfect shuffle): two tables serve all levels and stay
// in registers.  The keys written come out of the last level in order (key q of L lies at
// rotr6(q, 1), so one more shuffle's lower vector is L), and the keys held stay reversed, so that
// the next first level needs no permutation of its own.
struct MergeLanes {
  uint16_t shuffle[2][32];
  uint16_t held[32];
};

constexpr MergeLanes merge_lanes() {
  MergeLanes t{};
  // The position whose key goes to position r after a shuffle: rotr6(r, 1).
  auto from = [](int r) { return static_cast<uint16_t>((r >> 1) | ((r & 1) << 5)); };
  for (int q = 0; q < 32; ++q) {
    t.shuffle[0][q] = from(q);
    t.shuffle[1][q] = from(32 + q);
    t.held[q] = from(32 + 31 - q);  // H[31 - q]
  }
  return t;
}

alignas(64) constexpr MergeLanes kMergeLanes = merge_lanes();

// One merge of two key lists, 32 keys a step: the 32 held and the next block (of the list whose
// next key is smaller) give their 32 smallest, in order, and the 32 largest are held.  At most the
// last block loaded can hold keys above the next unloaded key, so the 32 written are final.  Once
// both lists are spent, blocks of maxima push out the keys still held.
struct KeyMerge {
  // The next block of each list, looked up by the comparison of their first keys: which list goes
  // next is unpredictable, and an index into memory takes no branch (nor a move per pointer).
  const uint16_t* next[2];
  uint16_t* out;
  __m512i held;  // reversed: the largest key in lane 0
};

OVIX_TARGET_AVX512_VBMI2 inline __m512i lanes(const uint16_t* table) {
  return _mm512_load_si512(table);
}

OVIX_TARGET_AVX512_VBMI2 inline KeyMerge start_merge(const uint16_t* a, const uint16_t* b, uint16_t* out) {
  KeyMerge m;
  const __m512i reversed = _mm512_setr_epi32(0x001E001F, 0x001C001D, 0x001A001B, 0x00180019, 0x00160017, 0x00140015,
                                             0x00120013, 0x00100011, 0x000E000F, 0x000C000D, 0x000A000B, 0x00080009,
                                             0x00060007, 0x00040005, 0x00020003, 0x00000001);
  m.held = _mm512_permutexvar_epi16(reversed, _mm512_load_si512(a));
  m.next[0] = a + 32;
  m.next[1] = b;
  m.out = out;
  return m;
}

// One step of each of m merges, level by level across them: a merge's levels wait on each other,
// the merges' do not, and the core sees them side by side only when they come close together.
template <int m>
OVIX_TARGET_AVX512_VBMI2 inline void merge_steps(KeyMerge* ms) {
  const __m512i to_x = lanes(kMergeLanes.shuffle[0]), to_y = lanes(kMergeLanes.shuffle[1]);
  __m512i lower[m], upper[m];
#pragma GCC unroll 8
  for (int j = 0; j < m; ++j) {
    KeyMerge& g = ms[j];
    // The block whose first key is smaller goes next.  A spent list's pointer rests on a block of
    // maxima, which loses every comparison with a key; only once both are spent (the last step)
    // does one move past its maxima, and nothing is read after that.
    const size_t from_b = *g.next[1] < *g.next[0];
    const uint16_t* const block = g.next[from_b];
    const __m512i next = _mm512_load_si512(block);
    g.next[from_b] = block + 32;
    lower[j] = _mm512_min_epu16(g.held, next);
    upper[j] = _mm512_max_epu16(g.held, next);
  }
#pragma GCC unroll 5
  for (int k = 0; k < 5; ++k) {
#pragma GCC unroll 8
    for (int j = 0; j < m; ++j) {
      const __m512i x = _mm512_permutex2var_epi16(lower[j], to_x, upper[j]);
      const __m512i y = _mm512_permutex2var_epi16(lower[j], to_y, upper[j]);
      lower[j] = _mm512_min_epu16(x, y);
      upper[j] = _mm512_max_epu16(x, y);
    }
  }
#pragma GCC unroll 8
  for (int j = 0; j < m; ++j) {
    KeyMerge& g = ms[j];
    _mm512_store_si512(g.out, _mm512_permutex2var_epi16(lower[j], to_x, upper[j]));
    g.out += 32;
    g.held = _mm512_permutex2var_epi16(lower[j], lanes(kMergeLanes.held), upper[j]);
  }
}

// Rows found in both lists, the frame of their keys and whether these are written yet.
struct Chunk {
  const Run *a, *b;
  size_t na, nb;
  KeyFrame frame;
  bool keyed;
};

// Takes count steps of each of the first 2 * active merges at ms, side by side.
OVIX_TARGET_AVX512_VBMI2 void merge_steps_of(int active, KeyMerge* ms, size_t count) {
  switch (active) {
    case 1: for (size_t t = 0; t < count; ++t) merge_steps<2>(ms); break;
    case 2: for (size_t t = 0; t < count; ++t) merge_steps<4>(ms); break;
    case 3: for (size_t t = 0; t < count; ++t) merge_steps<6>(ms); break;
    default: for (size_t t = 0; t < count; ++t) merge_steps<2 * kBatch>(ms); break;
  }
}

// The merged keys s and e of n chunks at once (their keys first written when they are not yet).
// The merges are independent chains, each waiting on its own steps: interleaved, 2n of them keep
// the core busy.  The chunks' merges are laid out longest first: those still going once the
// shortest chunk is merged are then the first ones, and go on side by side too rather than two at
// a time (a lone pair waits on its own latency most of each step).
template <int n>
OVIX_TARGET_AVX512_VBMI2 void merge_chunks(const Chunk* c, ChunkKeys* k) {
  KeyMerge m[2 * n];  // the starts and the ends of the chunk with the j-th most steps at 2j and 2j + 1
  size_t steps[n];  // of each chunk, most first
  int order[n];     // which chunk has them
  for (int j = 0; j < n; ++j) {
    if (!c[j].keyed) {
      run_keys(c[j].a, c[j].na, INT32_MAX, c[j].frame, false, c[j].na, k[j].sa, k[j].ea);
      run_keys(c[j].b, c[j].nb, INT32_MAX, c[j].frame, false, c[j].nb, k[j].sb, k[j].eb);
    }
    const size_t s = (c[j].na + c[j].nb + 31) / 32;
    int at = j;
    for (; at > 0 && steps[at - 1] < s; --at) {
      steps[at] = steps[at - 1];
      order[at] = order[at - 1];
    }
    steps[at] = s;
    order[at] = j;
  }
  for (int j = 0; j < n; ++j) {
    const ChunkKeys& kj = k[order[j]];
    m[2 * j] = start_merge(kj.sa, kj.sb, kj.s);
    m[2 * j + 1] = start_merge(kj.ea, kj.eb, kj.e);
  }
  size_t done = 0;
  for (int active = n; active > 0; --active) {
    merge_steps_of(active, m, steps[active - 1] - done);
    done = steps[active - 1];
  }
}

// Writes the runs of the key pairs starts[j], ends[j] (j < count) to out.
OVIX_TARGET_AVX512_VBMI2 void write_runs(const uint16_t* starts, const uint16_t* ends, size_t count, const KeyFrame& f,
                                Run* out) {
  const __m512i y0 = _mm512_set1_epi32(f.y0), x_lo = _mm512_set1_epi32(f.x_lo);
  const __m512i column = _mm512_set1_epi32((1 << f.shift) - 1);
  const __m128i shift = _mm_cvtsi32_si128(f.shift);
  // Output dword k of a vector is field k % 3 of run k / 3: y from the first source (0 ..), x0
  // from the second (16 ..), x1 from the third (its lanes picked afterwards).
  const __m512i pick[3] = {
      _mm512_setr_epi32(0, 16, 0, 1, 17, 1, 2, 18, 2, 3, 19, 3, 4, 20, 4, 5),
      _mm512_setr_epi32(21, 5, 6, 22, 6, 7, 23, 7, 8, 24, 8, 9, 25, 9, 10, 26),
      _mm512_setr_epi32(10, 11, 27, 11, 12, 28, 12, 13, 29, 13, 14, 30, 14, 15, 31, 15)};
  const __mmask16 from_ends[3] = {0x4924, 0x2492, 0x9249};
  auto block = [&](size_t j, __m512i& v0, __m512i& v1, __m512i& v2) OVIX_TARGET_AVX512_VBMI2 {
    const __m512i sk = _mm512_cvtepu16_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(starts + j)));
    const __m512i ek = _mm512_cvtepu16_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(ends + j)));
    const __m512i y = _mm512_add_epi32(_mm512_srl_epi32(sk, shift), y0);
    const __m512i x0 = _mm512_add_epi32(_mm512_and_si512(sk, column), x_lo);
    const __m512i x1 = _mm512_add_epi32(_mm512_and_si512(ek, column), x_lo);
    v0 = _mm512_mask_permutexvar_epi32(_mm512_permutex2var_epi32(y, pick[0], x0), from_ends[0], pick[0], x1);
    v1 = _mm512_mask_permutexvar_epi32(_mm512_permutex2var_epi32(y, pick[1], x0), from_ends[1], pick[1], x1);
    v2 = _mm512_mask_permutexvar_epi32(_mm512_permutex2var_epi32(y, pick[2], x0), from_ends[2], pick[2], x1);
  };
  size_t j = 0;
  for (; j + 16 <= count; j += 16) {
    __m512i v0, v1, v2;
    block(j, v0, v1, v2);
    int* q = reinterpret_cast<int*>(out + j);
    _mm512_storeu_si512(q, v0);
    _mm512_storeu_si512(q + 16, v1);
    _mm512_storeu_si512(q + 32, v2);
  }
  if (j < count) {
    __m512i v0, v1, v2;
    block(j, v0, v1, v2);
    const size_t dwords = 3 * (count - j);
    int* q = reinterpret_cast<int*>(out + j);
    _mm512_mask_storeu_epi32(q, low16(dwords), v0);
    if (dwords > 16) _mm512_mask_storeu_epi32(q + 16, low16(dwords - 16), v1);
    if (dwords > 32) _mm512_mask_storeu_epi32(q + 32, low16(dwords - 32), v2);
  }
}

// _mm512_permutex2var_epi16 lanes that give each lane the key before it across two vectors (lane 0
// the first vector's lane 31, lane p the second's lane p - 1).  So the key before a block comes
// from the register of the block before, not from a load that straddles the stores the merge has
// just made (which the CPU cannot forward).
alignas(64) constexpr uint16_t kKeyBefore[32] = {31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46,
                                                 47, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62};

// The runs of a merged chunk's intersection, written to dst; answers their number.
OVIX_TARGET_AVX512_VBMI2 size_t intersect_merged(const Chunk& c, const ChunkKeys& k, Run* dst) {
  const size_t n = c.na + c.nb;
  uint16_t* const starts = k.starts;
  uint16_t* const ends = k.ends;
  const __m512i before = _mm512_load_si512(kKeyBefore);
  size_t count = 0;
  __m512i e_last = _mm512_setzero_si512();
  for (size_t i = 0; i < n; i += 32) {
    const __m512i s = _mm512_load_si512(k.s + i);
    const __m512i e_now = _mm512_load_si512(k.e + i);
    const __m512i e = _mm512_permutex2var_epi16(e_last, before, e_now);  // E[i - 1] in lane i
    const __mmask32 both = _mm512_mask_cmplt_epu16_mask(low32(n - i), s, e);
    _mm512_storeu_si512(starts + count, _mm512_maskz_compress_epi16(both, s));
    _mm512_storeu_si512(ends + count, _mm512_maskz_compress_epi16(both, e));
    count += static_cast<size_t>(__builtin_popcount(both));
    e_last = e_now;
  }
  write_runs(starts, ends, count, c.frame, dst);
  return count;
}

// The runs of a merged chunk's union, written to dst; answers their number.
OVIX_TARGET_AVX512_VBMI2 size_t unite_merged(const Chunk& c, const ChunkKeys& k, Run* dst) {
  const size_t n = c.na + c.nb;
  uint16_t* const starts = k.starts;
  uint16_t* const ends = k.ends;
  const __m512i before = _mm512_load_si512(kKeyBefore);
  size_t opened = 0, closed = 0;
  __m512i e_last = _mm512_setzero_si512();
  uint32_t opens_last = 0;
  for (size_t i = 0; i < n; i += 32) {
    const __m512i s = _mm512_load_si512(k.s + i), e = _mm512_load_si512(k.e + i);
    // Lane j opens a run when its start lies beyond every end before it (the first always).
    const uint32_t opens = _mm512_mask_cmpgt_epu16_mask(low32(n - i), s, _mm512_permutex2var_epi16(e_last, before, e)) |
                           (i == 0);
    // A lane closes a run when the next one opens one: the last block's closes wait for this
    // block's first lane.
    const uint32_t closes_last = (opens_last >> 1) | ((opens & static_cast<uint32_t>(i != 0)) << 31);
    _mm512_storeu_si512(starts + opened, _mm512_maskz_compress_epi16(opens, s));
    _mm512_storeu_si512(ends + closed, _mm512_maskz_compress_epi16(closes_last, e_last));
    opened += static_cast<size_t>(__builtin_popcount(opens));
    closed += static_cast<size_t>(__builtin_popcount(closes_last));
    e_last = e;
    opens_last = opens;
  }
  // Past the last key the last run closes.
  const uint32_t closes_last = (opens_last >> 1) | (1u << ((n - 1) % 32));
  _mm512_storeu_si512(ends + closed, _mm512_maskz_compress_epi16(closes_last, e_last));
  write_runs(starts, ends, opened, c.frame, dst);
  return opened;
}

#pragma GCC diagnostic pop

// The end of the runs from `from` on (before n) that lie in rows before y.
inline size_t rows_below(const Run* r, size_t from, size_t n, int64_t y) {
  return static_cast<size_t>(std::partition_point(r + from, r + n, [y](const Run& run) { return run.y < y; }) - r);
}

// Cuts both lists into chunks of whole rows whose keys fit 16 bits and answers the runs of each
// in turn: the chunks found in both lists merged in pairs, then emit's runs of each; rows too
// wide for such keys by the scalar kernel; rows found in one list only copied when keep_alone.
template <class Emit, class ScalarOp>
size_t by_chunks(const Run* a, size_t na, const Run* b, size_t nb, Run* dst, bool keep_alone, Emit emit,
                 ScalarOp scalar) {
  ChunkKeys* const keys = chunk_keys();
  size_t ia = 0, ib = 0, count = 0;
  Chunk waiting[kBatch];  // chunks waiting for a full batch to merge with
  int n_waiting = 0;
  auto flush = [&] {
    switch (n_waiting) {
      case 0: return;
      case 1: merge_chunks<1>(waiting, keys); break;
      case 2: merge_chunks<2>(waiting, keys); break;
      case 3: merge_chunks<3>(waiting, keys); break;
      default: merge_chunks<kBatch>(waiting, keys); break;
    }
    for (int j = 0; j < n_waiting; ++j) count += emit(waiting[j], keys[j], dst + count);
    n_waiting = 0;
  };
  auto copy_alone = [&](size_t ea, size_t eb) {
    flush();
    if (keep_alone) {
      count = static_cast<size_t>(std::copy(a + ia, a + ea, dst + count) - dst);
      count = static_cast<size_t>(std::copy(b + ib, b + eb, dst + count) - dst);
    }
  };
  int64_t rows = 8;  // the rows the last chunk's keys had room for
  // The frame of the last chunk, with its spare columns shared on both sides: the next rows most
  // likely fit it too, and their keys are then written while their rows are found.
  KeyFrame frame{0, 0, 0};
  bool have_frame = false;
  while (ia < na && ib < nb) {
    const int64_t y0 = std::min(a[ia].y, b[ib].y);
    ChunkKeys& k = keys[n_waiting];
    size_t ea = ia, eb = ib;
    bool keyed = false;
    if (have_frame) {
      frame.y0 = static_cast<int>(y0);
      const int y_last = static_cast<int>(std::min<int64_t>(INT32_MAX, y0 + rows - 1));
      k.reserve(kFramedRoom, kFramedRoom);
      const size_t fa = run_keys(a + ia, na - ia, y_last, frame, true, kFramedRoom, k.sa, k.ea);
      const size_t fb = fa > kFramedRoom ? fa : run_keys(b + ib, nb - ib, y_last, frame, true, kFramedRoom, k.sb, k.eb);
      keyed = fa <= kFramedRoom && fb <= kFramedRoom;
      if (keyed) {
        ea = ia + fa;
        eb = ib + fb;
      }
    }
    if (!keyed) {
      // The rows y0 .. y0 + rows - 1: their runs and the columns they span.
      const int y_last = static_cast<int>(std::min<int64_t>(INT32_MAX, y0 + rows - 1));
      int lo = INT32_MAX, hi = INT32_MIN;
      ea = ia + rows_and_columns(a + ia, na - ia, y_last, lo, hi);
      eb = ib + rows_and_columns(b + ib, nb - ib, y_last, lo, hi);
      if (ea == ia || eb == ib) {
        copy_alone(ea, eb);
        ia = ea;
        ib = eb;
        continue;
      }
      const int64_t span = int64_t(hi) - lo;
      const int shift = span < 65535 ? 32 - __builtin_clz(static_cast<unsigned>(span) | 1u) : 16;
      const int64_t fit = std::min(kMaxChunkRows, span < 65535 ? int64_t(65535 >> shift) : int64_t(0));
      if (fit == 0) {
        // A row too wide: its runs by the scalar kernel.
        flush();
        ea = rows_below(a, ia, ea, y0 + 1);
        eb = rows_below(b, ib, eb, y0 + 1);
        count += scalar(a + ia, ea - ia, b + ib, eb - ib, dst + count);
        rows = 1;
        have_frame = false;
        ia = ea;
        ib = eb;
        continue;
      }
      if (fit < rows) {
        ea = rows_below(a, ia, ea, y0 + fit);
        eb = rows_below(b, ib, eb, y0 + fit);
      }
      rows = fit;
      const int64_t spare = ((int64_t(1) << shift) - 1 - span) / 2;
      frame = {static_cast<int>(y0), static_cast<int>(std::max<int64_t>(INT32_MIN, lo - spare)), shift};
      have_frame = true;
    }
    if (ea != ia && eb != ib) {
      const Chunk chunk{a + ia, b + ib, ea - ia, eb - ib, frame, keyed};
      if (!keyed) k.reserve(chunk.na, chunk.nb);
      waiting[n_waiting++] = chunk;
      if (n_waiting == kBatch) flush();
    } else {
      copy_alone(ea, eb);
    }
    ia = ea;
    ib = eb;
  }
  flush();
  if (keep_alone) {
    count = static_cast<size_t>(std::copy(a + ia, a + na, dst + count) - dst);
    count = static_cast<size_t>(std::copy(b + ib, b + nb, dst + count) - dst);
  }
  return count;
}

}  // namespace

bool wide_run_merge_available() { return avx512_vbmi2_kernels_available(); }

size_t unite_runs_wide(const Run* a, size_t na, const Run* b, size_t nb, Run* dst) {
  return by_chunks(a, na, b, nb, dst, true, unite_merged, unite_runs);
}

size_t intersect_runs_wide(const Run* a, size_t na, const Run* b, size_t nb, Run* dst) {
  return by_chunks(a, na, b, nb, dst, false, intersect_merged, intersect_runs);
}

#else

bool wide_run_merge_available() { return false; }
size_t unite_runs_wide(const Run*, size_t, const Run*, size_t, Run*) { return 0; }
size_t intersect_runs_wide(const Run*, size_t, const Run*, size_t, Run*) { return 0; }

#endif

}  // namespace detail
}  // namespace ovix
