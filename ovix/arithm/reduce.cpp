// Reductions to a row or column, descriptor distances, non-zero counts and positions, and the
// comparisons (compare on the element-wise engine, in_range here).

#include "ovix/arithm/reduce.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <numeric>
#include <string>
#include <type_traits>
#include <vector>

#include "core/detail/cpu_targets.h"
#include "core/detail/depth.h"
#include "core/detail/errors.h"
#include "core/detail/parallel.h"
#include "engine/kernels/elementwise.h"
#include "detail/lines.h"

namespace ovix {
namespace {

using detail::throw_arguments_error;

// ---- descriptor distances ----------------------------------------------------------------

template <class T>
double l1(const T* a, const T* b, int n) {
  // Accumulating in double and widening both elements before the subtraction keeps float
  // descriptors from being rounded to float at each term. With n = 0 the distance is 0.
  double s = 0;
  for (int i = 0; i < n; ++i) s += std::abs(static_cast<double>(a[i]) - static_cast<double>(b[i]));
  return s;
}
template <>
double l1<uint8_t>(const uint8_t* a, const uint8_t* b, int n) {
  // The specialisation for bytes sums in integers, so each step is exact; only the finished total
  // becomes a double.
  int64_t s = 0;
  for (int i = 0; i < n; ++i) s += std::abs(static_cast<int>(a[i]) - static_cast<int>(b[i]));
  return static_cast<double>(s);
}
template <class T>
double l2sqr(const T* a, const T* b, int n) {
  // This is the squared distance. typed_l2 takes the root, while kNormL2Sqr hands this value out
  // as it is.
  double s = 0;
  for (int i = 0; i < n; ++i) {
    const double d = static_cast<double>(a[i]) - static_cast<double>(b[i]);
    s += d * d;
  }
  return s;
}
template <>
double l2sqr<uint8_t>(const uint8_t* a, const uint8_t* b, int n) {
  int64_t s = 0;
  for (int i = 0; i < n; ++i) {
    // Bytes differ by at most 255, so d * d is at most 65025 and fits an int; the 64-bit sum
    // carries the growth over n.
    const int d = static_cast<int>(a[i]) - static_cast<int>(b[i]);
    s += d * d;
  }
  return static_cast<double>(s);
}
template <class T>
double linf(const T* a, const T* b, int n) {
  double s = 0;
  // The maximum starts at 0, which no absolute difference can fall below, so equal or zero-length
  // rows give 0.
  for (int i = 0; i < n; ++i) s = std::max(s, std::abs(static_cast<double>(a[i]) - static_cast<double>(b[i])));
  return s;
}
// Differing bits (cell 1) or differing bit pairs (cell 2) of two byte strings.
double hamming(const uint8_t* a, const uint8_t* b, int n, int cell) {
  int64_t s = 0;
  int i = 0;
  // Eight bytes are handled per step and the loop below takes the remainder: with n = 20, two
  // words cover 16 bytes and 4 single bytes follow.
  for (; i + 8 <= n; i += 8) {
    uint64_t x, y;
    // Copying through memcpy allows descriptors at any address; a cast to uint64_t* would demand
    // 8-byte alignment.
    std::memcpy(&x, a + i, 8);
    std::memcpy(&y, b + i, 8);
    uint64_t d = x ^ y;
    // Each pair is folded onto its low bit, so a pair counts once whether one or both of its bits
    // differ. For the byte 10010011, d | (d >> 1) is 11011011 and the mask leaves 01010001: three
    // differing pairs. The mask also drops the bit that the shift carries in from the neighbouring
    // pair.
    if (cell == 2) d = (d | (d >> 1)) & 0x5555555555555555ull;
    s += __builtin_popcountll(d);
  }
  for (; i < n; ++i) {
    unsigned d = static_cast<unsigned>(a[i] ^ b[i]);
    if (cell == 2) d = (d | (d >> 1)) & 0x55u;
    s += __builtin_popcount(d);
  }
  return static_cast<double>(s);
}

using DistanceFn = double (*)(const unsigned char* a, const unsigned char* b, int n);

// Adapts a typed distance to the DistanceFn signature. F is a template argument, so each instance
// is a plain function whose address distance_of can return.
template <class T, double (*F)(const T*, const T*, int)>
double typed(const unsigned char* a, const unsigned char* b, int n) {
  return F(reinterpret_cast<const T*>(a), reinterpret_cast<const T*>(b), n);
}
// The root is taken here rather than in l2sqr, so both Euclidean norms share one summation.
template <class T>
double typed_l2(const unsigned char* a, const unsigned char* b, int n) {
  return std::sqrt(l2sqr(reinterpret_cast<const T*>(a), reinterpret_cast<const T*>(b), n));
}
// These two wrappers fix the cell size, because a DistanceFn has no parameter for it.
double hamming1(const unsigned char* a, const unsigned char* b, int n) { return hamming(a, b, n, 1); }
double hamming2(const unsigned char* a, const unsigned char* b, int n) { return hamming(a, b, n, 2); }

// Picks the function once per call of batch_distance, so the norm is not tested again for each
// pair of rows. An unknown norm is refused here, before any distance is computed.
template <class T>
DistanceFn distance_of(int norm, const char* func) {
  switch (norm) {
    case kNormInf: return &typed<T, linf<T>>;
    case kNormL1: return &typed<T, l1<T>>;
    case kNormL2: return &typed_l2<T>;
    case kNormL2Sqr: return &typed<T, l2sqr<T>>;
    case kNormHamming:
    case kNormHamming2:
      // The Hamming functions exist for bytes only; for other element types this return is
      // compiled out and control reaches the error below.
      if constexpr (std::is_same_v<T, uint8_t>) return norm == kNormHamming ? &hamming1 : &hamming2;
      throw_arguments_error("the Hamming norms need 8-bit descriptors", func);
    default: break;
  }
  throw_arguments_error("unknown norm " + std::to_string(norm), func);
}

// Writes a distance into an element of dist (32S rounded and saturated, or 32F).
void put(Mat& dist, int i, int j, double v) {
  // Any depth other than OV_32S is written as float, so the caller must have limited dist to these
  // two depths, as batch_distance does with dtype.
  if (dist.depth() == OV_32S)
    reinterpret_cast<int32_t*>(dist.ptr(i))[j] = detail::saturate_cast<int32_t>(v);
  else
    reinterpret_cast<float*>(dist.ptr(i))[j] = static_cast<float>(v);
}
// The value stored where there is no distance to report: a masked pair, or a match dropped by the
// cross-check. It depends on the output depth so that it can be represented there.
double largest_of(int depth) {
  return depth == OV_32S ? static_cast<double>(std::numeric_limits<int32_t>::max())
                         : static_cast<double>(std::numeric_limits<float>::max());
}

}  // namespace

// Rows of src1 are the queries and rows of src2 the templates. K = 0 writes the full Q x T table
// of distances; K > 0 computes that table in double first, then keeps the closest templates of
// each query with their indices. nidx is written only in the second case.
void batch_distance(const Mat& src1, const Mat& src2, Mat& dist, int dtype, OutputArray nidx, NormTypes norm_type,
                    int K, const Mat& mask, int update, bool crosscheck) {
  const char* func = "ovix::batch_distance";
  if (update != 0) throw_arguments_error("update must be 0", func);
  if (src1.type() != src2.type() || (src1.type() != OV_8UC1 && src1.type() != OV_32FC1))
    throw_arguments_error("the descriptors must be of one type, 8UC1 or 32FC1", func);
  if (src1.dims > 2 || src2.dims > 2 || src1.cols != src2.cols)
    throw_arguments_error("the descriptor sets must have the same number of columns", func);
  if (K < 0) throw_arguments_error("K must not be negative", func);
  // The cross-check below looks at column 0 of the result alone, so it has a meaning only for a
  // single match per query.
  if (crosscheck && K != 1) throw_arguments_error("the cross-check needs K = 1", func);
  const int norm = static_cast<int>(norm_type);
  const bool hamming_norm = norm == kNormHamming || norm == kNormHamming2;
  // Hamming distances are whole counts and default to integers; the other norms default to float.
  if (dtype < 0) dtype = hamming_norm ? OV_32S : OV_32F;
  if (dtype != OV_32S && dtype != OV_32F) throw_arguments_error("dtype must be OV_32S or OV_32F", func);
  const int Q = src1.rows, T = src2.rows, D = src1.cols;
  if (!mask.empty() && (mask.type() != OV_8UC1 || mask.rows != Q || mask.cols != T))
    throw_arguments_error("the mask must be 8-bit, src1.rows x src2.rows", func);
  // The type check above left only 8U and 32F, so the second branch always means float.
  const DistanceFn fn = src1.depth() == OV_8U ? distance_of<uint8_t>(norm, func) : distance_of<float>(norm, func);
  const size_t row_bytes = static_cast<size_t>(D) * src1.elem_size();
  const Mat A = src1, B = src2, M = mask;  // dist may be one of them

  // The full table is filled directly in the output type, with no intermediate doubles. Each band
  // writes its own rows of out, so the bands need no lock.
  if (K == 0) {
    Mat out(Q, T, dtype);
    const double big = largest_of(dtype);
    auto band = [&](int begin, int end) {
      for (int i = begin; i < end; ++i) {
        const uint8_t* m = M.empty() ? nullptr : M.ptr(i);
        for (int j = 0; j < T; ++j) put(out, i, j, m != nullptr && m[j] == 0 ? big : fn(A.ptr(i), B.ptr(j), D));
      }
    };
    detail::run_row_bands(Q, static_cast<size_t>(T) * row_bytes, band);
    dist = std::move(out);
    return;
  }

  // There cannot be more matches than templates: K = 5 with T = 3 gives 3 columns. With no
  // templates k is 0, and the loops that read column 0 or sort are skipped by their k > 0 test.
  const int k = std::min(K, T);
  // Ranking uses the unrounded distances. Had they been stored as 32S first, 2.6 and 3.4 would
  // both be 3 and their order would be lost. The cross-check reads the same table by columns.
  std::vector<double> all(static_cast<size_t>(Q) * static_cast<size_t>(T));
  auto band = [&](int begin, int end) {
    for (int i = begin; i < end; ++i) {
      const uint8_t* m = M.empty() ? nullptr : M.ptr(i);
      double* row = all.data() + static_cast<size_t>(i) * static_cast<size_t>(T);
      for (int j = 0; j < T; ++j)
        row[j] = m != nullptr && m[j] == 0 ? std::numeric_limits<double>::infinity() : fn(A.ptr(i), B.ptr(j), D);
    }
  };
  detail::run_row_bands(Q, static_cast<size_t>(T) * row_bytes, band);

  Mat out(Q, k, dtype), idx(Q, k, OV_32SC1);
  const double big = largest_of(dtype);
  std::vector<int> order(static_cast<size_t>(T));
  for (int i = 0; i < Q && k > 0; ++i) {
    const double* row = all.data() + static_cast<size_t>(i) * static_cast<size_t>(T);
    std::iota(order.begin(), order.end(), 0);
    // Equal distances are ordered by template index. partial_sort is not stable, so without this
    // second test the choice among ties would be unspecified.
    auto closer = [&](int x, int y) { return row[x] < row[y] || (row[x] == row[y] && x < y); };
    std::partial_sort(order.begin(), order.begin() + k, order.end(), closer);
    int32_t* ix = reinterpret_cast<int32_t*>(idx.ptr(i));
    for (int j = 0; j < k; ++j) {
      // When the mask leaves fewer than k templates, the spare places get index -1 and the largest
      // value. For the row (inf, 4, 2) and k = 3 the indices are 2, 1, -1 and the distances 2, 4,
      // big.
      const bool found = std::isfinite(row[order[static_cast<size_t>(j)]]);
      ix[j] = found ? order[static_cast<size_t>(j)] : -1;
      put(out, i, j, found ? row[order[static_cast<size_t>(j)]] : big);
    }
  }
  if (crosscheck) {
    // The nearest query of every template (the first on a tie).
    std::vector<int> nearest(static_cast<size_t>(T), -1);
    for (int j = 0; j < T; ++j) {
      double best = std::numeric_limits<double>::infinity();
      for (int i = 0; i < Q; ++i) {
        const double v = all[static_cast<size_t>(i) * static_cast<size_t>(T) + static_cast<size_t>(j)];
        // The strict comparison keeps the first query on a tie and never accepts infinity, so a
        // template masked for all queries keeps -1.
        if (v < best) best = v, nearest[static_cast<size_t>(j)] = i;
      }
    }
    for (int i = 0; i < Q && k > 0; ++i) {
      int32_t& j = reinterpret_cast<int32_t*>(idx.ptr(i))[0];
      // A match survives only if the template also prefers this query. If queries 0 and 1 both
      // choose template 2 at distances 5 and 3, nearest[2] is 1, so query 0 is changed to -1 and
      // the largest value.
      if (j >= 0 && nearest[static_cast<size_t>(j)] != i) {
        j = -1;
        put(out, i, 0, big);
      }
    }
  }
  // The outputs are replaced only after the last read of the inputs.
  dist = std::move(out);
  if (nidx.needed()) nidx.move(idx);
}

// ---- reduce ------------------------------------------------------------------------------

void reduce(const Mat& src, Mat& dst, int dim, ReduceTypes rtype, int dtype) {
  const char* func = "ovix::reduce";
  if (src.dims > 2) throw_arguments_error("the matrix must be two-dimensional", func);
  if (dim != 0 && dim != 1) throw_arguments_error("dim must be 0 or 1", func);
  const int op = static_cast<int>(rtype);
  // The range test treats sum and min as the ends of the enumeration; a reduction placed outside
  // them would be refused here and needs its own branch in the folds below.
  if (op < kReduceSum || op > kReduceMin) throw_arguments_error("unknown reduction " + std::to_string(op), func);
  // Both folds start from a first row or first pixel, so an empty matrix has to be stopped here.
  if (src.empty()) throw_arguments_error("the matrix is empty", func);
  const int cn = src.channels();
  const int rows = src.rows, cols = src.cols;
  const int out_rows = dim == 0 ? 1 : rows, out_cols = dim == 0 ? cols : 1;
  const size_t width = static_cast<size_t>(cols) * static_cast<size_t>(cn);
  // Without a dtype the result keeps the source depth, so sums can saturate: an 8U column of 200
  // and 100 gives 255. Callers who need 300 must pass a wider dtype.
  const int out_depth = dtype < 0 ? src.depth() : OV_MAT_DEPTH(dtype);
  const Mat S = src;  // dst may be src

  // Results in double, one value per output element and channel.
  std::vector<double> acc(static_cast<size_t>(out_rows) * static_cast<size_t>(out_cols) * static_cast<size_t>(cn));
  detail::visit_depth(src.depth(), [&](auto tag) {
    using T = typename decltype(tag)::type;
    auto value = [](const T& v) { return detail::to_double(v); };
    if (dim == 0) {
      // Column-wise: fixed groups of rows are folded into one row each (on the pool), then the
      // groups are combined in order; the grouping does not depend on the thread count, so
      // neither do the rounded sums.
      constexpr int kGroup = 64;
      // Rounds up so that a short last group is kept: 130 rows make 3 groups, of 64, 64 and 2
      // rows.
      const int groups = (rows + kGroup - 1) / kGroup;
      std::vector<std::vector<double>> parts(static_cast<size_t>(groups), std::vector<double>(width));
      auto band = [&](int g0, int g1) {
        for (int g = g0; g < g1; ++g) {
          std::vector<double>& part = parts[static_cast<size_t>(g)];
          const int begin = g * kGroup, end = std::min(rows, begin + kGroup);
          const T* first = reinterpret_cast<const T*>(S.ptr(begin));
          // The group's first row seeds it, so max and min need no artificial starting value.
          for (size_t j = 0; j < width; ++j) part[j] = value(first[j]);
          for (int r = begin + 1; r < end; ++r) {
            const T* p = reinterpret_cast<const T*>(S.ptr(r));
            if (op == kReduceSum || op == kReduceAvg) {
              for (size_t j = 0; j < width; ++j) part[j] += value(p[j]);
            } else if (op == kReduceMax) {
              for (size_t j = 0; j < width; ++j) part[j] = std::max(part[j], value(p[j]));
            } else {
              for (size_t j = 0; j < width; ++j) part[j] = std::min(part[j], value(p[j]));
            }
          }
        }
      };
      detail::run_row_bands(groups, static_cast<size_t>(kGroup) * width * sizeof(T), band);
      acc = parts[0];
      // This runs in group order on the calling thread. Adding groups as they finish would let the
      // rounding of floating-point sums vary from run to run.
      for (size_t g = 1; g < parts.size(); ++g) {
        for (size_t j = 0; j < width; ++j) {
          const double v = parts[g][j];
          acc[j] = op == kReduceMax ? std::max(acc[j], v) : op == kReduceMin ? std::min(acc[j], v) : acc[j] + v;
        }
      }
      // The average is a plain sum until this point and is divided once by the full row count;
      // averaging per group would weight a short last group wrongly.
      if (op == kReduceAvg)
        for (double& v : acc) v /= rows;
    } else {
      // Row-wise, one output row depends on one source row only, so bands can split the rows
      // anywhere without changing the result.
      auto band = [&](int begin, int end) {
        for (int r = begin; r < end; ++r) {
          const T* p = reinterpret_cast<const T*>(S.ptr(r));
          double* out = acc.data() + static_cast<size_t>(r) * static_cast<size_t>(cn);
          for (int c = 0; c < cn; ++c) {
            double v = value(p[c]);
            for (int x = 1; x < cols; ++x) {
              // Channels are interleaved, so the next value of channel c lies cn elements further:
              // with cn = 3, channel 1 is read at 1, 4, 7.
              const double e = value(p[static_cast<size_t>(x) * static_cast<size_t>(cn) + static_cast<size_t>(c)]);
              v = op == kReduceMax ? std::max(v, e) : op == kReduceMin ? std::min(v, e) : v + e;
            }
            out[c] = op == kReduceAvg ? v / cols : v;
          }
        }
      };
      detail::run_row_bands(rows, width * sizeof(T), band);
    }
  });
  // The source has been read completely by now and the results are in acc, so dst may take over or
  // overwrite src's buffer.
  dst.create(out_rows, out_cols, OV_MAKETYPE(out_depth, cn));
  detail::visit_depth(out_depth, [&](auto tag) {
    using T = typename decltype(tag)::type;
    T* d = reinterpret_cast<T*>(dst.data);
    for (size_t i = 0; i < acc.size(); ++i) d[i] = detail::saturate_cast<T>(acc[i]);
  });
}

// ---- counts ------------------------------------------------------------------------------

namespace {

template <class T>
__attribute__((always_inline)) inline size_t count_run(const T* p, size_t n) {
  size_t c = 0;
  // Adds the comparison's 0 or 1 instead of branching. For floats, -0.0 equals zero and is not
  // counted, while NaN differs from zero and is.
  for (size_t i = 0; i < n; ++i) c += p[i] != T(0);
  return c;
}
// Each use defines a count_<suffix> function and a count_of overload for its type, so
// count_non_zero selects the right one by pointer type alone. The shared body is forced inline, so
// it is compiled as part of each of them.
#define OVIX_COUNT_RUN(T, suffix)                                                                        \
  OVIX_CPU_CLONES(size_t, count_##suffix, (const T* p, size_t n), (p, n)) { return count_run<T>(p, n); } \
  inline size_t count_of(const T* p, size_t n) { return count_##suffix(p, n); }
OVIX_COUNT_RUN(uint8_t, u8)
OVIX_COUNT_RUN(uint16_t, u16)
OVIX_COUNT_RUN(uint32_t, u32)
OVIX_COUNT_RUN(float, f32)
OVIX_COUNT_RUN(double, f64)
#undef OVIX_COUNT_RUN

}  // namespace

int count_non_zero(const Mat& src) {
  const char* func = "ovix::count_non_zero";
  if (src.channels() != 1) throw_arguments_error("the array must have one channel", func);
  const detail::RunWalk l = detail::lines_of(src, nullptr, func);
  if (l.count() == 0) return 0;
  // One counter per run lets the bands store their results without a lock; they are added up once
  // all bands are done.
  std::vector<size_t> counts(static_cast<size_t>(l.count()));
  const int depth = src.depth();
  auto band = [&](int begin, int end) {
    for (int i = begin; i < end; ++i) {
      const unsigned char* p = l.at(src, i);
      const size_t n = l.pixels(i);
      // Integers are zero exactly when all their bits are; floats compare (so -0 is zero).
      const size_t c = detail::visit_depth(depth, [&](auto tag) -> size_t {
        using T = typename decltype(tag)::type;
        if constexpr (std::is_same_v<T, detail::float16>) {
          const uint16_t* h = reinterpret_cast<const uint16_t*>(p);
          size_t zeros = 0;
          // Clearing the sign bit makes 0x0000 and 0x8000 both zero, as in a floating-point
          // comparison. The sum is the number of elements that are not zero.
          for (size_t j = 0; j < n; ++j) zeros += (h[j] & 0x7FFF) != 0;
          return zeros;
        } else if constexpr (std::is_integral_v<T>) {
          // Signed integers are read as the unsigned type of the same width, which leaves zero
          // unchanged and halves the number of counting functions needed.
          return count_of(reinterpret_cast<const std::make_unsigned_t<T>*>(p), n);
        } else {
          return count_of(reinterpret_cast<const T*>(p), n);
        }
      });
      counts[static_cast<size_t>(i)] = c;
    }
  };
  detail::run_row_bands(l.count(), l.run_pixels() * src.elem_size(), band);
  const size_t total = std::accumulate(counts.begin(), counts.end(), size_t{0});
  // The total is checked in size_t before the cast, so a count beyond int is reported as an error
  // instead of wrapping.
  if (total > static_cast<size_t>(std::numeric_limits<int>::max()))
    throw_arguments_error("more non-zero elements than an int counts", func);
  return static_cast<int>(total);
}

void find_non_zero(const Mat& src, Mat& idx) {
  const char* func = "ovix::find_non_zero";
  if (src.channels() != 1 || src.dims > 2) throw_arguments_error("the array must be 2-D with one channel", func);
  // Coordinates are stored flat as x, y, x, y, in row order and from left to right within a row.
  std::vector<int32_t> points;
  if (!src.empty()) {
    // This header keeps the source data in use during the scan, also when idx is the same matrix
    // as src.
    const Mat S = src;
    detail::visit_depth(S.depth(), [&](auto tag) {
      using T = typename decltype(tag)::type;
      for (int y = 0; y < S.rows; ++y) {
        const T* p = reinterpret_cast<const T*>(S.ptr(y));
        for (int x = 0; x < S.cols; ++x) {
          if (detail::to_double(p[x]) != 0) {
            points.push_back(x);
            points.push_back(y);
          }
        }
      }
    });
  }
  // With no point found, or an empty source, idx is released, so callers should test it with
  // empty().
  if (points.empty()) {
    idx.release();
    return;
  }
  // Two integers make one point: the list 3, 0, 1, 2 becomes 2 rows, (3, 0) and (1, 2), each one
  // two-channel element.
  Mat out(static_cast<int>(points.size() / 2), 1, OV_32SC2);
  std::memcpy(out.data, points.data(), points.size() * sizeof(int32_t));
  idx = std::move(out);
}

// ---- comparisons -------------------------------------------------------------------------

namespace {

// Whether m can stand for a scalar: at most four numbers, in one element or one column.
bool scalar_like(const Mat& m) {
  if (m.empty() || m.dims > 2) return false;
  const size_t n = m.total() * static_cast<size_t>(m.channels());
  // A 1x1 matrix of 3 channels qualifies, and so does a single-channel 4x1 or 1x4 one. A 2x2
  // matrix does not, although it also holds four numbers.
  return n <= 4 && (m.total() == 1 || (m.channels() == 1 && (m.cols == 1 || m.rows == 1)));
}

// The scalar m stands for; a single number stands for every channel.
Scalar scalar_of(const Mat& m) {
  Scalar s = Scalar::all(0);
  // The loop below reads the numbers in sequence, but a column cut from a larger matrix has gaps
  // between its rows; cloning packs them.
  const Mat c = m.is_continuous() ? m : m.clone();
  const size_t n = c.total() * static_cast<size_t>(c.channels());
  detail::visit_depth(c.depth(), [&](auto tag) {
    using T = typename decltype(tag)::type;
    const T* p = reinterpret_cast<const T*>(c.data);
    for (size_t i = 0; i < n; ++i) s[static_cast<int>(i)] = detail::to_double(p[i]);
  });
  // One number is spread over all four channels, while two or three leave the rest at 0: 7 gives
  // (7, 7, 7, 7), but (7, 8) gives (7, 8, 0, 0). Callers must check scalar_like first, since s
  // holds only four values.
  return n == 1 ? Scalar::all(s[0]) : s;
}

// Runs fn(Mat&) on the matrix behind dst, or on a temporary assigned to dst afterwards.
template <class F>
void write_to(OutputArray dst, F&& fn) {
  // A plain matrix is handed to fn directly, which saves a copy. For other kinds dst is assigned
  // only after fn returns, so an exception from fn leaves it as it was.
  if (dst.kind() == _InputArray::kMat) {
    fn(dst.get_mat_ref());
    return;
  }
  Mat tmp;
  fn(tmp);
  dst.assign(tmp);
}

// Compares the extents only. Element type and channel count are left to the caller: in_range tests
// the type itself, and compare passes both arrays on to elementwise.
bool one_shape(const Mat& a, const Mat& b) { return a.dims == b.dims && a.size == b.size; }

}  // namespace

void compare(InputArray src1, InputArray src2, OutputArray dst, CmpTypes cmp_type) {
  const char* func = "ovix::compare";
  const int c = static_cast<int>(cmp_type);
  // The value indexes both tables below, so it must be checked first, and the tables must list the
  // operations in the order of the enumeration.
  if (c < kCmpEQ || c > kCmpNE) throw_arguments_error("unknown comparison " + std::to_string(c), func);
  static const detail::ElementOp ops[] = {detail::ElementOp::kCmpEQ, detail::ElementOp::kCmpGT,
                                          detail::ElementOp::kCmpGE, detail::ElementOp::kCmpLT,
                                          detail::ElementOp::kCmpLE, detail::ElementOp::kCmpNE};
  // The same relation with its operands exchanged.
  static const detail::ElementOp swapped[] = {detail::ElementOp::kCmpEQ, detail::ElementOp::kCmpLT,
                                              detail::ElementOp::kCmpLE, detail::ElementOp::kCmpGT,
                                              detail::ElementOp::kCmpGE, detail::ElementOp::kCmpNE};
  const Mat a = src1.get_mat(), b = src2.get_mat();
  const Mat none;
  write_to(dst, [&](Mat& out) {
    // Equal shapes are tried first, so two 1x1 matrices are compared as arrays and not as array
    // and scalar. Two empty arrays match none of the forms and end in the error.
    if (one_shape(a, b) && !(a.empty() && b.empty())) {
      detail::elementwise(ops[c], a, b, out, none, -1, detail::OpParams{}, func);
    } else if (scalar_like(b) && !a.empty()) {
      detail::elementwise(ops[c], a, scalar_of(b), out, none, -1, detail::OpParams{}, func);
    } else if (scalar_like(a) && !b.empty()) {
      // The engine call takes the array first, so with a scalar on the left the operands change
      // places and the relation is mirrored: 5 > x is computed as x < 5.
      detail::elementwise(swapped[c], b, scalar_of(a), out, none, -1, detail::OpParams{}, func);
    } else {
      throw_arguments_error("the operands differ in size and neither is a scalar", func);
    }
  });
}

void in_range(InputArray src, InputArray lowerb, InputArray upperb, OutputArray dst) {
  const char* func = "ovix::in_range";
  const Mat s = src.get_mat(), lo = lowerb.get_mat(), hi = upperb.get_mat();
  if (s.empty()) {
    dst.release();
    return;
  }
  const int cn = s.channels();
  if (s.dims > 2) throw_arguments_error("the array must be two-dimensional", func);
  // Returns true for an array bound and false for a scalar one. The two bounds are classified
  // separately, so one may be an array and the other a scalar. The limit of 4 channels applies
  // only to scalar bounds.
  auto bound_kind = [&](const Mat& b) {
    if (one_shape(b, s)) {
      if (b.type() != s.type()) throw_arguments_error("array bounds must have the type of the array", func);
      return true;
    }
    if (!scalar_like(b) || cn > 4) throw_arguments_error("a bound must be an array of src's size or a scalar", func);
    return false;
  };
  const bool lo_array = bound_kind(lo), hi_array = bound_kind(hi);
  const Scalar lo_s = lo_array ? Scalar() : scalar_of(lo), hi_s = hi_array ? Scalar() : scalar_of(hi);
  // The result is built in a matrix of its own, so dst may be the source or one of the bounds.
  Mat out(s.rows, s.cols, OV_8UC1);
  detail::visit_depth(s.depth(), [&](auto tag) {
    using T = typename decltype(tag)::type;
    auto band = [&](int begin, int end) {
      for (int y = begin; y < end; ++y) {
        const T* p = reinterpret_cast<const T*>(s.ptr(y));
        const T* pl = lo_array ? reinterpret_cast<const T*>(lo.ptr(y)) : nullptr;
        const T* ph = hi_array ? reinterpret_cast<const T*>(hi.ptr(y)) : nullptr;
        uint8_t* o = out.ptr(y);
        for (int x = 0; x < s.cols; ++x) {
          bool inside = true;
          // A pixel passes only if all its channels do, and the loop stops at the first that
          // fails. With bounds (10, 20) and (30, 40), the pixel (30, 41) passes channel 0, fails
          // channel 1 and gives 0.
          for (int c = 0; c < cn && inside; ++c) {
            const size_t k = static_cast<size_t>(x) * static_cast<size_t>(cn) + static_cast<size_t>(c);
            const double v = detail::to_double(p[k]);
            const double l = pl != nullptr ? detail::to_double(pl[k]) : lo_s[c];
            const double h = ph != nullptr ? detail::to_double(ph[k]) : hi_s[c];
            // Both ends belong to the range. A NaN in the value or in a bound makes a comparison
            // false, so the pixel counts as outside.
            inside = l <= v && v <= h;
          }
          o[x] = inside ? 255 : 0;
        }
      }
    };
    detail::run_row_bands(s.rows, static_cast<size_t>(s.cols) * s.elem_size(), band);
  });
  // Runs after all bands have finished, so dst receives only a complete mask.
  write_to(dst, [&](Mat& d) { d = out; });
}

}  // namespace ovix
