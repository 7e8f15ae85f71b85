// Layout: flip, transpose, lut, repeat, hconcat, vconcat, swap.
//
// The rearrangements move whole elements as bytes of their size.  Transpositions (and the two
// diagonal flips) go through square tiles, so that reads and writes both stay within a few cache
// lines; row bands of tiles run on the pool.  A result that would overwrite its own source (dst is
// src, or shares its data) is built in new storage first.

#include "ovix/arithm/layout.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/detail/cpu_targets.h"
#include "core/detail/depth.h"
#include "core/detail/errors.h"
#include "core/detail/parallel.h"
#include "engine/kernels/byte_lut.h"
#include "detail/lines.h"

namespace ovix {
namespace {

using detail::throw_arguments_error;

using detail::shares_data;

// dst itself when it has the shape and type already and shares no data with any source, so that
// its storage (and the caller's views of it) is reused; otherwise a new matrix.
Mat target(Mat& dst, int rows, int cols, int type, std::initializer_list<const Mat*> sources) {
  // The match must be exact, since nothing is cropped or reshaped: a 4 x 6 dst is not reused for a
  // 6 x 4 result, although both hold 24 elements.
  bool reuse = dst.dims == 2 && dst.rows == rows && dst.cols == cols && dst.type() == type && dst.data != nullptr;
  // One shared source is enough to refuse reuse, because the loops read the source while they
  // write. Flipping two rows vertically in place would copy row 1 over row 0, then copy that same
  // content back to row 1.
  for (const Mat* s : sources) reuse = reuse && !shares_data(dst, *s);
  // The returned header points at dst's own storage, so callers can tell by out.data == dst.data
  // that their writes have already landed in dst.
  if (reuse) return dst;
  return Mat(rows, cols, type);
}

void require_2d(const Mat& m, const char* func) {
  // Only a third dimension is refused. An empty matrix passes, and the callers skip their copying
  // for it.
  if (m.dims > 2) throw_arguments_error("the matrix must be two-dimensional", func);
}

// ---- tiled transposition -----------------------------------------------------------------

constexpr int kTile = 32;

// dst(i, j) = src(j, i) for the tile rows [i0, i1) x columns [j0, j1) of dst; with anti the
// other diagonal: dst(i, j) = src(src.rows - 1 - j, src.cols - 1 - i).
template <class T>
void transpose_tile(const Mat& src, Mat& dst, int i0, int i1, int j0, int j1, bool anti) {
  // The distance between rows is taken in bytes from the header, since the rows of a view lie
  // further apart than their own width.
  const size_t sstep = src.step.p[0];
  for (int i = i0; i < i1; ++i) {
    T* d = reinterpret_cast<T*>(dst.ptr(i));
    if (!anti) {
      // s stands at column i of the source's first row; row i of dst is that column read
      // downwards, one sstep for each element.
      const unsigned char* s = src.data + static_cast<size_t>(i) * sizeof(T);
      for (int j = j0; j < j1; ++j) d[j] = *reinterpret_cast<const T*>(s + static_cast<size_t>(j) * sstep);
    } else {
      // Row i of dst is the source column i places from the right, read upwards. For a 2 x 3
      // source, dst(0, 0) comes from src(1, 2) and dst(2, 1) from src(0, 0).
      const unsigned char* s = src.data + static_cast<size_t>(src.cols - 1 - i) * sizeof(T);
      const int last = src.rows - 1;
      for (int j = j0; j < j1; ++j)
        d[j] = *reinterpret_cast<const T*>(s + static_cast<size_t>(last - j) * sstep);
    }
  }
}

// Needs dst already shaped src.cols x src.rows and sharing no data with src. A band is a run of
// whole tile rows, so two bands never write the same row of dst.
template <class T>
void transpose_typed(const Mat& src, Mat& dst, bool anti) {
  const int rows = dst.rows, cols = dst.cols;
  // Rounded up so that a partial last tile row is counted: 70 rows give (70 + 31) / 32 = 3 tile
  // rows, the last of which covers rows 64 to 69.
  const int tile_rows = (rows + kTile - 1) / kTile;
  auto band = [&](int begin, int end) {
    for (int t = begin; t < end; ++t) {
      const int i0 = t * kTile, i1 = std::min(rows, i0 + kTile);
      for (int j0 = 0; j0 < cols; j0 += kTile) transpose_tile<T>(src, dst, i0, i1, j0, std::min(cols, j0 + kTile), anti);
    }
  };
  // The work is counted in tile rows here, so the byte figure is that of a whole tile row, not of
  // one matrix row.
  detail::run_row_bands(tile_rows, static_cast<size_t>(kTile) * static_cast<size_t>(cols) * sizeof(T), band);
}

// Bytes go through 16 x 16 blocks held in SSE2 registers (part of every x86-64 processor): four
// rounds of interleaving turn 16 rows into 16 columns.  Blocks cut by the matrix's edge, and the
// bytes of the other diagonal, take the tiled loop.
void transpose_block16(const unsigned char* s, size_t sstep, unsigned char* d, size_t dstep) {
  // The rounds alternate between the two arrays, so none overwrites a register that it still has
  // to read. All 16 source rows are loaded before the first store.
  __m128i r[16], t[16];
  for (int k = 0; k < 16; ++k) r[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + static_cast<size_t>(k) * sstep));
  for (int m = 0; m < 8; ++m) {  // pairs of rows: columns 0-7, then 8-15
    // With rows a and b, the low half gives a0 b0 a1 b1 ... a7 b7 and the high half the same for
    // columns 8 to 15. Bytes of one column now lie side by side.
    t[2 * m] = _mm_unpacklo_epi8(r[2 * m], r[2 * m + 1]);
    t[2 * m + 1] = _mm_unpackhi_epi8(r[2 * m], r[2 * m + 1]);
  }
  for (int q = 0; q < 4; ++q) {  // quads of rows: four columns each
    // Interleaving 16-bit pairs joins rows 4q to 4q + 3. For q = 0, r[0] holds columns 0-3, r[1]
    // columns 4-7, r[2] columns 8-11 and r[3] columns 12-15.
    r[4 * q + 0] = _mm_unpacklo_epi16(t[4 * q], t[4 * q + 2]);
    r[4 * q + 1] = _mm_unpackhi_epi16(t[4 * q], t[4 * q + 2]);
    r[4 * q + 2] = _mm_unpacklo_epi16(t[4 * q + 1], t[4 * q + 3]);
    r[4 * q + 3] = _mm_unpackhi_epi16(t[4 * q + 1], t[4 * q + 3]);
  }
  for (int o = 0; o < 2; ++o) {  // octets of rows: two columns each
    for (int k = 0; k < 4; ++k) {
      // Register k of one quad meets register k of the next, as both cover the same four columns.
      // Afterwards t[m] holds columns 2m and 2m + 1 of rows 0-7, and t[8 + m] the same columns of
      // rows 8-15.
      t[8 * o + 2 * k] = _mm_unpacklo_epi32(r[8 * o + k], r[8 * o + 4 + k]);
      t[8 * o + 2 * k + 1] = _mm_unpackhi_epi32(r[8 * o + k], r[8 * o + 4 + k]);
    }
  }
  for (int m = 0; m < 8; ++m) {  // all 16 rows: one column each
    // Joining the 64-bit halves completes a column: for m = 3 the low halves form column 6, stored
    // as row 6 of the result, and the high halves form column 7.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + static_cast<size_t>(2 * m) * dstep), _mm_unpacklo_epi64(t[m], t[8 + m]));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + static_cast<size_t>(2 * m + 1) * dstep), _mm_unpackhi_epi64(t[m], t[8 + m]));
  }
}

void transpose_bytes_blocked(const Mat& src, Mat& dst) {
  // The tile side has to stay a multiple of 16. Otherwise blocks would be cut at inner tile
  // borders too, and not just at the matrix's edge.
  constexpr int kBig = 64;
  const int rows = dst.rows, cols = dst.cols;
  const int tile_rows = (rows + kBig - 1) / kBig;
  auto band = [&](int begin, int end) {
    for (int t = begin; t < end; ++t) {
      const int i0 = t * kBig, i1 = std::min(rows, i0 + kBig);
      for (int j0 = 0; j0 < cols; j0 += kBig) {
        const int j1 = std::min(cols, j0 + kBig);
        for (int bi = i0; bi < i1; bi += 16) {
          for (int bj = j0; bj < j1; bj += 16) {
            // The block is used only when 16 rows and 16 columns remain, since it reads and writes
            // full 16-byte registers. With 70 columns the last block starts at 64 and has 6 left,
            // so it goes to the tile loop, which stops at the exact bounds.
            if (bi + 16 <= i1 && bj + 16 <= j1)
              transpose_block16(src.ptr(bj) + bi, src.step.p[0], dst.ptr(bi) + bj, dst.step.p[0]);
            else
              transpose_tile<uint8_t>(src, dst, bi, std::min(i1, bi + 16), bj, std::min(j1, bj + 16), false);
          }
        }
      }
    }
  };
  detail::run_row_bands(tile_rows, static_cast<size_t>(kBig) * static_cast<size_t>(cols), band);
}

// Elements of other sizes, byte by byte.
void transpose_bytes(const Mat& src, Mat& dst, bool anti) {
  // The size is known only at run time here, so elements are copied with memcpy, row by row of dst
  // and without tiles.
  const size_t esz = src.elem_size();
  auto band = [&](int begin, int end) {
    for (int i = begin; i < end; ++i) {
      unsigned char* d = dst.ptr(i);
      for (int j = 0; j < dst.cols; ++j) {
        const unsigned char* s = anti ? src.ptr(src.rows - 1 - j, src.cols - 1 - i) : src.ptr(j, i);
        std::memcpy(d + static_cast<size_t>(j) * esz, s, esz);
      }
    }
  };
  detail::run_row_bands(dst.rows, static_cast<size_t>(dst.cols) * esz, band);
}

// Shared by transpose and the diagonal flips. dst must already have the swapped shape and its own
// data, because the source is read throughout the writing.
void transpose_into(const Mat& src, Mat& dst, bool anti) {
  if (src.elem_size() == 1 && !anti) return transpose_bytes_blocked(src, dst);
  detail::visit_elem_size(src.elem_size(), [&](auto tag) {
    using E = typename decltype(tag)::type;
    // A void tag marks an element size that has no type to move it with.
    if constexpr (std::is_void_v<E>) {
      transpose_bytes(src, dst, anti);
    } else {
      transpose_typed<E>(src, dst, anti);
    }
  });
}

// ---- mirrored rows -----------------------------------------------------------------------

template <class T>
__attribute__((always_inline)) inline void reverse_row(const void* src, void* dst, size_t n) {
  // The source is read from its end while dst is filled from its start, so the two rows must not
  // overlap. In place, the second half would be read after it had been overwritten.
  const T* s = static_cast<const T*>(src);
  T* d = static_cast<T*>(dst);
  for (size_t i = 0; i < n; ++i) d[i] = s[n - 1 - i];
}
// Defines a function for one element size around reverse_row. That body is forced inline, so its
// loop is compiled as part of the function that calls it.
#define OVIX_REVERSE_ROW(T, suffix) \
  OVIX_CPU_CLONES(void, reverse_##suffix, (const void* s, void* d, size_t n), (s, d, n)) { reverse_row<T>(s, d, n); }
OVIX_REVERSE_ROW(uint8_t, b1)
OVIX_REVERSE_ROW(uint16_t, b2)
OVIX_REVERSE_ROW(detail::Bytes<3>, b3)
OVIX_REVERSE_ROW(uint32_t, b4)
OVIX_REVERSE_ROW(uint64_t, b8)
#undef OVIX_REVERSE_ROW

void reverse_bytes(const unsigned char* s, unsigned char* d, size_t n, size_t esz) {
  // n counts elements, not bytes. Pixels are moved whole, so a three-byte pixel keeps the order of
  // its channels while its place in the row is mirrored.
  switch (esz) {
    case 1: return reverse_b1(s, d, n);
    case 2: return reverse_b2(s, d, n);
    case 3: return reverse_b3(s, d, n);
    case 4: return reverse_b4(s, d, n);
    case 8: return reverse_b8(s, d, n);
    default:
      for (size_t i = 0; i < n; ++i) std::memcpy(d + i * esz, s + (n - 1 - i) * esz, esz);
  }
}

}  // namespace

// The two diagonal codes swap height and width and go through transpose_into; the other codes keep
// the shape and work row by row.
void flip(const Mat& src, Mat& dst, FlipFlags flip_code) {
  const char* func = "ovix::flip";
  require_2d(src, func);
  const int code = static_cast<int>(flip_code);
  // The range test relies on the flip codes being consecutive from kVertical to kFlip135. A code
  // added outside that range would be refused here.
  if (code < kVertical || code > kFlip135) throw_arguments_error("unknown flip code " + std::to_string(code), func);
  const Mat s = src;
  const bool diagonal = code == kFlip45 || code == kFlip135;
  Mat out = target(dst, diagonal ? s.cols : s.rows, diagonal ? s.rows : s.cols, s.type(), {&s});
  if (!s.empty()) {
    if (diagonal) {
      transpose_into(s, out, code == kFlip135);
    } else {
      const size_t esz = s.elem_size(), row_bytes = static_cast<size_t>(s.cols) * esz;
      auto band = [&](int begin, int end) {
        for (int i = begin; i < end; ++i) {
          // The source row is mirrored for each code but the horizontal one. With 5 rows, output
          // row 0 then comes from row 4, and row 2 from itself.
          const unsigned char* r = s.ptr(code == kHorizontal ? i : s.rows - 1 - i);
          // A vertical flip leaves the order within a row alone, so a plain copy will do. What
          // remains is the horizontal flip and the flip about both axes.
          if (code == kVertical)
            std::memcpy(out.ptr(i), r, row_bytes);
          else
            reverse_bytes(r, out.ptr(i), static_cast<size_t>(s.cols), esz);
        }
      };
      detail::run_row_bands(s.rows, row_bytes, band);
    }
  }
  // If dst's storage was reused there is nothing left to hand over. An empty result needs the
  // assignment even so: both data pointers may be null and compare equal while the shapes differ.
  if (out.data != dst.data || out.empty()) dst = std::move(out);
}

void transpose(const Mat& src, Mat& dst) {
  const char* func = "ovix::transpose";
  require_2d(src, func);
  const Mat s = src;
  Mat out = target(dst, s.cols, s.rows, s.type(), {&s});
  if (!s.empty()) transpose_into(s, out, false);
  if (out.data != dst.data || out.empty()) dst = std::move(out);
}

// Each channel value of src picks an entry of the table. The result takes its depth from the table
// and its channel count from the source.
void lut(const Mat& src, const Mat& lut, Mat& dst) {
  const char* func = "ovix::lut";
  if (src.depth() != OV_8U && src.depth() != OV_8S) throw_arguments_error("the source must be 8-bit", func);
  const int cn = src.channels(), lcn = lut.channels();
  if (lut.total() != 256 || !lut.is_continuous() || (lcn != 1 && lcn != cn))
    throw_arguments_error("the table must be 256 continuous elements of one channel or of the source's channels",
                          func);
  require_2d(src, func);
  const Mat s = src, table = lut;
  // The table counts as a source as well: writing the result into the table's storage would change
  // entries that later elements still look up.
  Mat out = target(dst, s.rows, s.cols, OV_MAKETYPE(table.depth(), cn), {&s, &table});
  const int offset = s.depth() == OV_8S ? 128 : 0;
  if (table.elem_size1() == 1 && lcn == 1) {
    // Bytes to bytes: whole vectors at once.  A signed source indexes the table from its
    // middle, which a copy rotated by half its length turns into the unsigned case.
    uint8_t own[256];
    // Index b is the raw source byte. The signed value -1 has the byte 255, and 255 ^ 0x80 = 127,
    // which is the entry -1 + 128 that a signed source asks for.
    for (int b = 0; b < 256; ++b) own[b] = table.data[offset != 0 ? b ^ 0x80 : b];
    const detail::ByteLutKernel kernel = detail::byte_lut_kernel();
    // Channels share the single-channel table, so a row is treated as cols * cn independent bytes.
    const size_t n = static_cast<size_t>(s.cols) * static_cast<size_t>(cn);
    auto band = [&](int begin, int end) {
      for (int i = begin; i < end; ++i) kernel(own, s.ptr(i), out.ptr(i), n);
    };
    detail::run_row_bands(s.rows, n, band);
    if (out.data != dst.data || out.empty()) dst = std::move(out);
    return;
  }
  // Reached by tables with wider elements, and by 8-bit tables that have a column for each
  // channel.
  detail::visit_depth(table.depth(), [&](auto tag) {
    using T = typename decltype(tag)::type;
    const T* L = reinterpret_cast<const T*>(table.data);
    auto band = [&](int begin, int end) {
      for (int i = begin; i < end; ++i) {
        const unsigned char* p = s.ptr(i);
        T* d = reinterpret_cast<T*>(out.ptr(i));
        const size_t n = static_cast<size_t>(s.cols) * static_cast<size_t>(cn);
        if (offset != 0) {
          const int8_t* q = reinterpret_cast<const int8_t*>(p);
          // Adding 128 maps -128..127 to entries 0..255. With several table channels, entry and
          // channel are interleaved: value -118 in channel 1 of 3 reads L[10 * 3 + 1] = L[31].
          for (size_t k = 0; k < n; ++k)
            d[k] = L[static_cast<size_t>(q[k] + 128) * static_cast<size_t>(lcn) + (lcn > 1 ? k % static_cast<size_t>(cn) : 0)];
        } else if (lcn == 1) {
          // A table of the loop's own: byte stores could alias the caller's table, which would
          // then be reloaded for every element.
          T own[256];
          std::memcpy(own, L, sizeof own);
          for (size_t k = 0; k < n; ++k) d[k] = own[p[k]];
        } else {
          // Here lcn equals cn, so k % cn is the channel both of the source value and of the table
          // entry.
          for (size_t k = 0; k < n; ++k) d[k] = L[static_cast<size_t>(p[k]) * static_cast<size_t>(lcn) + k % static_cast<size_t>(cn)];
        }
      }
    };
    detail::run_row_bands(s.rows, static_cast<size_t>(s.cols) * out.elem_size(), band);
  });
  if (out.data != dst.data || out.empty()) dst = std::move(out);
}

void repeat(const Mat& src, int ny, int nx, Mat& dst) {
  const char* func = "ovix::repeat";
  require_2d(src, func);
  if (ny <= 0 || nx <= 0) throw_arguments_error("the repeat counts must be positive", func);
  const Mat s = src;
  // The products are formed in 64 bits, where two ints cannot overflow. 50000 rows repeated 50000
  // times make 2500000000, which is then refused rather than wrapped.
  const int64_t rows = static_cast<int64_t>(s.rows) * ny, cols = static_cast<int64_t>(s.cols) * nx;
  if (rows > INT32_MAX || cols > INT32_MAX) throw_arguments_error("the result is too large", func);
  Mat out = target(dst, static_cast<int>(rows), static_cast<int>(cols), s.type(), {&s});
  if (!s.empty()) {
    const size_t row_bytes = static_cast<size_t>(s.cols) * s.elem_size();
    auto band = [&](int begin, int end) {
      for (int i = begin; i < end; ++i) {
        // The remainder restarts the source for each vertical copy: with 5 source rows, output row
        // 7 is row 2 again. An empty source never gets here, so the divisor is not zero.
        const unsigned char* r = s.ptr(i % s.rows);
        unsigned char* d = out.ptr(i);
        for (int k = 0; k < nx; ++k) std::memcpy(d + static_cast<size_t>(k) * row_bytes, r, row_bytes);
      }
    };
    detail::run_row_bands(out.rows, row_bytes * static_cast<size_t>(nx), band);
  }
  if (out.data != dst.data || out.empty()) dst = std::move(out);
}

Mat repeat(const Mat& src, int ny, int nx) {
  Mat dst;
  repeat(src, ny, nx, dst);
  return dst;
}

namespace {

// Side by side (horizontal) or one below the other.
void concat(const std::vector<Mat>& src, Mat& dst, bool horizontal, const char* func) {
  // Without a first matrix there is no type or shape to take over, so an empty list leaves dst
  // released.
  if (src.empty()) {
    dst.release();
    return;
  }
  int64_t along = 0;
  for (const Mat& m : src) {
    require_2d(m, func);
    if (m.type() != src[0].type()) throw_arguments_error("the matrices differ in type", func);
    // The first matrix sets the type and the side that must agree. The checks are finished before
    // anything is allocated or dst is touched, so a refused call leaves dst as it was.
    if ((horizontal ? m.rows : m.cols) != (horizontal ? src[0].rows : src[0].cols))
      throw_arguments_error(horizontal ? "the matrices differ in height" : "the matrices differ in width", func);
    along += horizontal ? m.cols : m.rows;
  }
  if (along > INT32_MAX) throw_arguments_error("the result is too large", func);
  const int rows = horizontal ? src[0].rows : static_cast<int>(along);
  const int cols = horizontal ? static_cast<int>(along) : src[0].cols;
  // New storage is taken on each call instead of going through target, so dst may be one of the
  // matrices being joined.
  Mat out(rows, cols, src[0].type());
  const size_t esz = out.elem_size();
  if (horizontal) {
    auto band = [&](int begin, int end) {
      for (int i = begin; i < end; ++i) {
        unsigned char* d = out.ptr(i);
        for (const Mat& m : src) {
          const size_t n = static_cast<size_t>(m.cols) * esz;
          // A matrix without columns adds nothing and may have no data to point at, so its copy is
          // skipped.
          if (n != 0) std::memcpy(d, m.ptr(i), n);
          d += n;
        }
      }
    };
    detail::run_row_bands(rows, static_cast<size_t>(cols) * esz, band);
  } else {
    // The output row where the next matrix starts: heights 2 and 3 put the second matrix at rows 2
    // to 4.
    int at = 0;
    for (const Mat& m : src) {
      const size_t n = static_cast<size_t>(m.cols) * esz;
      for (int i = 0; i < m.rows && n != 0; ++i) std::memcpy(out.ptr(at + i), m.ptr(i), n);
      at += m.rows;
    }
  }
  dst = std::move(out);
}

// A count of zero is accepted even with a null pointer; it gives an empty list, for which concat
// releases dst.
std::vector<Mat> headers(const Mat* src, int nsrc, const char* func) {
  if (nsrc < 0 || (nsrc > 0 && src == nullptr)) throw_arguments_error("the matrix count names missing matrices", func);
  return std::vector<Mat>(src, src + nsrc);
}

}  // namespace

void hconcat(const Mat* src, int nsrc, Mat& dst) { concat(headers(src, nsrc, "ovix::hconcat"), dst, true, "ovix::hconcat"); }
void hconcat(const Mat& src1, const Mat& src2, Mat& dst) { concat({src1, src2}, dst, true, "ovix::hconcat"); }
// The list of headers is copied, so concat works on headers of its own even when dst is an element
// of the caller's vector.
void hconcat(const std::vector<Mat>& src, Mat& dst) { concat(std::vector<Mat>(src), dst, true, "ovix::hconcat"); }
void vconcat(const Mat* src, int nsrc, Mat& dst) { concat(headers(src, nsrc, "ovix::vconcat"), dst, false, "ovix::vconcat"); }
void vconcat(const Mat& src1, const Mat& src2, Mat& dst) { concat({src1, src2}, dst, false, "ovix::vconcat"); }
void vconcat(const std::vector<Mat>& src, Mat& dst) { concat(std::vector<Mat>(src), dst, false, "ovix::vconcat"); }

void swap(Mat& a, Mat& b) {
  if (&a == &b) return;
  Mat t(std::move(a));
  a = std::move(b);
  b = std::move(t);
}

// Exchanges field by field, with the matrices going through the overload above. A field added to
// MatExpr has to be added here, in MatExpr::swap, and in the copy constructor and assignment.
void swap(MatExpr& a, MatExpr& b) {
  if (&a == &b) return;
  std::swap(a.op, b.op);
  std::swap(a.flags, b.flags);
  swap(a.a, b.a);
  swap(a.b, b.b);
  swap(a.c, b.c);
  std::swap(a.alpha, b.alpha);
  std::swap(a.beta, b.beta);
  std::swap(a.s, b.s);
}

}  // namespace ovix
