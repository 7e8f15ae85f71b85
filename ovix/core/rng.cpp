// Random fills and shuffles of image matrices, drawn element by element (channels interleaved)
// in row order from one generator.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "detail/dense.h"
#include "detail/depth.h"
#include "detail/errors.h"
#include "ovix/core/interrupt.h"
#include "ovix/core/mat.h"
#include "ovix/core/random.h"

namespace ovix {
namespace {

// One value per channel from a matrix of one value or of cn values.
std::vector<double> per_channel(const Mat& m, int cn, const char* func) {
  const detail::Dense x = detail::to_dense(m, func);
  if (x.size() != 1 && x.size() != cn)
    detail::throw_arguments_error("a distribution parameter holds one value or one per channel", func);
  std::vector<double> v(static_cast<size_t>(cn));
  // A single value serves all channels: 5 with three channels becomes 5, 5, 5.
  for (int c = 0; c < cn; ++c) v[static_cast<size_t>(c)] = x.data()[x.size() == 1 ? 0 : c];
  return v;
}

// Calls f(row pointer, values in the row) over the matrix's elements.
template <class F>
void for_rows(Mat& m, F&& f) {
  if (m.empty()) return;
  // Counts scalars, not pixels. Each run passed to f therefore starts at channel 0, and callers
  // can take i % cn as the channel.
  const size_t row_values = static_cast<size_t>(m.cols) * m.channels();
  if (m.dims <= 2) {
    // Going through the row pointer skips any padding between rows.
    for (int r = 0; r < m.rows; ++r) f(m.ptr(r), row_values);
  } else if (m.is_continuous()) {
    // Continuous storage is handled as one long run, whose length is still a multiple of the
    // channel count.
    f(m.data, m.total() * m.channels());
  } else {
    detail::throw_arguments_error("a matrix of more than two dimensions must be continuous", "ovix::RNG::fill");
  }
}

template <class T>
constexpr bool is_integer_depth() {
  return std::numeric_limits<T>::is_integer;
}

}  // namespace

void RNG::fill(Mat& mat, int dist_type, const Mat& a, const Mat& b, bool saturate_range) {
  const char* func = "ovix::RNG::fill";
  if (dist_type != kUniform && dist_type != kNormal) detail::throw_arguments_error("unknown distribution type", func);
  const int cn = mat.channels();
  if (cn > 4) detail::throw_arguments_error("at most 4 channels", func);
  if (mat.empty()) return;
  const std::vector<double> pa = per_channel(a, cn, func), pb = per_channel(b, cn, func);
  // The element type is known only at run time, so the body is instantiated per depth and T is the
  // type of one channel value.
  detail::visit_depth(mat.depth(), [&](auto tag) {
    using T = typename decltype(tag)::type;
    if (dist_type == kNormal) {
      for_rows(mat, [&](unsigned char* row, size_t count) {
        T* p = reinterpret_cast<T*>(row);
        // The deviate is scaled by the channel's second parameter and shifted by its first. The
        // saturate_range argument plays no part here or for floating-point depths.
        for (size_t i = 0; i < count; ++i) p[i] = detail::saturate_cast<T>(pa[i % cn] + gaussian(pb[i % cn]));
      });
      return;
    }
    if constexpr (is_integer_depth<T>()) {
      // Integers in [ceil(a), ceil(b)).
      std::vector<int64_t> lo(static_cast<size_t>(cn)), hi(static_cast<size_t>(cn));
      for (int c = 0; c < cn; ++c) {
        // Rounding both bounds up leaves the whole numbers from a up to but not including b: 1.2
        // and 4.0 become 2 and 4, so 2 or 3 is drawn.
        double l = std::ceil(pa[static_cast<size_t>(c)]), h = std::ceil(pb[static_cast<size_t>(c)]);
        const double tmin = static_cast<double>(std::numeric_limits<T>::min());
        // The upper bound is exclusive, so it lies one past the largest value. For unsigned 8-bit
        // elements it is 256, which lets 255 be drawn.
        const double tmax = static_cast<double>(std::numeric_limits<T>::max()) + 1.0;
        const double imin = static_cast<double>(std::numeric_limits<int>::min());
        const double imax = static_cast<double>(std::numeric_limits<int>::max());
        // Clipping the range before drawing keeps the values evenly spread. With bounds 0 and 1000
        // on unsigned 8-bit elements, an unclipped range would turn the 745 values from 255 to 999
        // all into 255.
        if (saturate_range) {
          l = std::min(std::max(l, tmin), tmax);
          h = std::min(std::max(h, tmin), tmax);
        }
        // Converting a NaN or a double beyond the integer's range is undefined, so NaN becomes 0
        // and the rest is limited to the int range first.
        lo[static_cast<size_t>(c)] = static_cast<int64_t>(std::isnan(l) ? 0.0 : std::min(std::max(l, imin), imax));
        hi[static_cast<size_t>(c)] = static_cast<int64_t>(std::isnan(h) ? 0.0 : std::min(std::max(h, imin), imax));
      }
      for_rows(mat, [&](unsigned char* row, size_t count) {
        T* p = reinterpret_cast<T*>(row);
        for (size_t i = 0; i < count; ++i) {
          const int64_t l = lo[i % cn], h = hi[i % cn];
          // An empty or inverted range yields l and never reaches the modulo by zero. With l = 2
          // and h = 4, a raw draw of 7 gives 2 + 7 % 2 = 3. The 64-bit type keeps h - l from
          // overflowing when the range spans all of int.
          const int64_t v = h > l ? l + static_cast<int64_t>(next() % static_cast<uint64_t>(h - l)) : l;
          p[i] = detail::saturate_cast<T>(static_cast<double>(v));
        }
      });
    } else {
      for_rows(mat, [&](unsigned char* row, size_t count) {
        T* p = reinterpret_cast<T*>(row);
        for (size_t i = 0; i < count; ++i) p[i] = detail::saturate_cast<T>(uniform(pa[i % cn], pb[i % cn]));
      });
    }
  });
}

// Replaces the generator of the calling thread alone, since the_rng() is thread-local. The seed is
// sign-extended, so -1 becomes a state argument with all 64 bits set.
void set_rng_seed(int seed) { the_rng() = RNG(static_cast<uint64_t>(static_cast<int64_t>(seed))); }

void RNG::fill(InputOutputArray mat, int dist_type, InputArray a, InputArray b, bool saturate_range) {
  fill(mat.get_mat_ref(), dist_type, a.get_mat(), b.get_mat(), saturate_range);
}

void randu(InputOutputArray dst, InputArray low, InputArray high) { the_rng().fill(dst, RNG::kUniform, low, high); }
void randn(InputOutputArray dst, InputArray mean, InputArray stddev) { the_rng().fill(dst, RNG::kNormal, mean, stddev); }

// Shuffles in place by swapping randomly chosen pairs of whole elements; a factor of 1 makes as
// many swaps as there are elements, and 0 leaves the matrix as it is.
void rand_shuffle(InputOutputArray array, double iter_factor, RNG* rng) {
  const char* func = "ovix::rand_shuffle";
  Mat& dst = array.get_mat_ref();
  if (dst.empty()) return;
  if (dst.dims > 2) detail::throw_arguments_error("the matrix must be two-dimensional", func);
  // Written as a negation so that NaN, which fails every ordered comparison, is refused too.
  if (!(iter_factor >= 0 && std::isfinite(iter_factor)))
    detail::throw_arguments_error("the iteration factor must be finite and not negative", func);
  RNG& r = rng ? *rng : the_rng();
  const int64_t count = static_cast<int64_t>(dst.rows) * dst.cols;
  const double want = std::nearbyint(static_cast<double>(count) * iter_factor);
  // The limit must be tested on the double, because converting 2^63 or more to int64_t is
  // undefined.
  if (want >= 0x1p63) detail::throw_arguments_error("the iteration factor asks for more than 2^63 swaps", func);
  const int64_t iters = static_cast<int64_t>(want);
  detail::InterruptPoll<16> poll;
  const size_t esz = dst.elem_size();
  // Room for one element with the maximum channel count at 8 bytes per channel.
  unsigned char tmp[OV_CN_MAX * 8];
  // Turns a flat index into a row and a column: with 5 columns, 13 is row 2, column 3. Going
  // through the row pointer keeps this right for padded rows.
  auto at = [&](int64_t k) { return dst.ptr(static_cast<int>(k / dst.cols)) + static_cast<size_t>(k % dst.cols) * esz; };
  // Matrices of 2^32 elements or more draw 64-bit indices; smaller ones keep the 32-bit draws and
  // so the sequences that seeded callers rely on.
  auto draw = [&]() -> int64_t {
    if (count <= int64_t{0xffffffff}) return static_cast<int64_t>(r(static_cast<unsigned>(count)));
    const uint64_t hi = r.next();
    // The high half is drawn in its own statement, because the order of two draws within one
    // expression would be unspecified and the sequence could differ.
    const uint64_t w = (hi << 32) | r.next();
    return static_cast<int64_t>(w % static_cast<uint64_t>(count));
  };
  for (int64_t it = 0; it < iters; ++it) {
    poll();
    // Separate statements fix the order of the two draws, on which the sequence for a given seed
    // depends.
    const int64_t j = draw();
    const int64_t k = draw();
    unsigned char* pj = at(j);
    unsigned char* pk = at(k);
    std::memcpy(tmp, pj, esz);
    std::memcpy(pj, pk, esz);
    std::memcpy(pk, tmp, esz);
  }
}

}  // namespace ovix
