// Integral images: sum, squared sum and the 45-degree tilted sum.
//
// The sum and squared-sum images are built in two passes that both run on the pool: every row
// becomes its running sum (row bands), then every column is accumulated down the image (bands of
// columns).  Integer sums and double sums see exactly the additions a one-pass recurrence would;
// a 32F result is accumulated in double in one pass instead, so that it is rounded once.
//
// The tilted image uses no recurrence over neighbouring tilted values (which would need values
// outside the image at its left and right borders).  With C_y(k) the sum of the first k pixels of
// row y,
//   tilted(X, Y) = sum_{y<Y} C_y(min(X + Y - 1 - y, W)) - sum_{y<Y} C_y(max(X - Y + y, 0)),
// and both sums are kept per diagonal (u = X + Y - 1 and w = X - Y), each updated once per row.

#include "ovix/arithm/integral.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

#include "core/detail/depth.h"
#include "core/detail/errors.h"
#include "core/detail/parallel.h"
#include "detail/lines.h"

namespace ovix {
namespace {

using detail::throw_arguments_error;


// The matrix to fill: dst's own storage when it fits and is not the source's, else new.
Mat output_for(const Mat& dst, const Mat& src, int type) {
  const int rows = src.rows + 1, cols = src.cols + 1;
  if (dst.dims == 2 && dst.rows == rows && dst.cols == cols && dst.type() == type && !detail::shares_data(dst, src)) return dst;
  return Mat(rows, cols, type);
}

template <class S, class D>
D term(S v, bool square) {
  const D x = static_cast<D>(v);
  return square ? x * x : x;
}

// Two passes into out (D is int32_t or double): exact for integers within range, and the same
// additions in the same order as the one-pass recurrence for doubles.
template <class S, class D>
void sum_two_pass(const Mat& src, Mat& out, bool square) {
  const int H = src.rows, W = src.cols, cn = src.channels();
  const size_t width = static_cast<size_t>(W + 1) * static_cast<size_t>(cn);
  std::memset(out.ptr(0), 0, width * sizeof(D));
  auto rows = [&](int begin, int end) {
    std::vector<D> acc(static_cast<size_t>(cn));
    for (int y = begin; y < end; ++y) {
      const S* s = reinterpret_cast<const S*>(src.ptr(y));
      D* d = reinterpret_cast<D*>(out.ptr(y + 1));
      std::fill(acc.begin(), acc.end(), D(0));
      for (int c = 0; c < cn; ++c) d[c] = 0;
      for (int x = 0; x < W; ++x) {
        for (int c = 0; c < cn; ++c) {
          acc[static_cast<size_t>(c)] += term<S, D>(s[static_cast<size_t>(x) * cn + c], square);
          d[static_cast<size_t>(x + 1) * cn + c] = acc[static_cast<size_t>(c)];
        }
      }
    }
  };
  detail::run_row_bands(H, static_cast<size_t>(W) * src.elem_size() * 2, rows);
  constexpr size_t kChunk = 2048;
  const int chunks = static_cast<int>((width + kChunk - 1) / kChunk);
  auto columns = [&](int begin, int end) {
    const size_t j0 = static_cast<size_t>(begin) * kChunk, j1 = std::min(width, static_cast<size_t>(end) * kChunk);
    for (int y = 2; y <= H; ++y) {
      const D* up = reinterpret_cast<const D*>(out.ptr(y - 1));
      D* d = reinterpret_cast<D*>(out.ptr(y));
      for (size_t j = j0; j < j1; ++j) d[j] += up[j];
    }
  };
  detail::run_row_bands(chunks, kChunk * sizeof(D) * static_cast<size_t>(H), columns);
}

// One pass accumulated in double, rounded once into each 32F element.
template <class S>
void sum_float_one_pass(const Mat& src, Mat& out, bool square) {
  const int H = src.rows, W = src.cols, cn = src.channels();
  const size_t width = static_cast<size_t>(W + 1) * static_cast<size_t>(cn);
  std::vector<double> prev(width, 0.0), acc(static_cast<size_t>(cn));
  std::memset(out.ptr(0), 0, width * sizeof(float));
  for (int y = 0; y < H; ++y) {
    const S* s = reinterpret_cast<const S*>(src.ptr(y));
    float* d = reinterpret_cast<float*>(out.ptr(y + 1));
    std::fill(acc.begin(), acc.end(), 0.0);
    for (int c = 0; c < cn; ++c) d[c] = 0;
    for (int x = 0; x < W; ++x) {
      for (int c = 0; c < cn; ++c) {
        const size_t j = static_cast<size_t>(x + 1) * cn + c;
        acc[static_cast<size_t>(c)] += term<S, double>(s[static_cast<size_t>(x) * cn + c], square);
        prev[j] += acc[static_cast<size_t>(c)];
        d[j] = static_cast<float>(prev[j]);
      }
    }
  }
}

template <class S>
void sum_image(const Mat& src, Mat& out, bool square) {
  switch (out.depth()) {
    case OV_32S: return sum_two_pass<S, int32_t>(src, out, square);
    case OV_64F: return sum_two_pass<S, double>(src, out, square);
    default: return sum_float_one_pass<S>(src, out, square);
  }
}

// The tilted image by the per-diagonal sums of the file's comment; A is int64_t for 8-bit
// sources (exact) and double otherwise.
template <class S, class A>
void tilted_image(const Mat& src, Mat& out) {
  const int H = src.rows, W = src.cols, cn = src.channels();
  const size_t ucn = static_cast<size_t>(cn);
  const size_t span = static_cast<size_t>(W) + static_cast<size_t>(H) + 1;
  // right[u] for u = X + Y - 1 in [0, W + H - 1]; left[w + H] for w = X - Y in [-H, W].
  std::vector<A> right(span * ucn, A(0)), left((span + 1) * ucn, A(0));
  std::vector<A> prefix((static_cast<size_t>(W) + 1) * ucn), total(ucn, A(0));
  auto store = [&](int Y) {
    detail::visit_depth(out.depth(), [&](auto tag) {
      using D = typename decltype(tag)::type;
      D* d = reinterpret_cast<D*>(out.ptr(Y));
      for (int X = 0; X <= W; ++X) {
        for (int c = 0; c < cn; ++c) {
          const A v = Y == 0 ? A(0)
                             : right[static_cast<size_t>(X + Y - 1) * ucn + c] -
                                   left[static_cast<size_t>(X - Y + H) * ucn + c];
          if constexpr (std::is_floating_point_v<D>) {
            d[static_cast<size_t>(X) * ucn + c] = static_cast<D>(v);
          } else {
            d[static_cast<size_t>(X) * ucn + c] = detail::saturate_cast<D>(static_cast<double>(v));
          }
        }
      }
    });
  };
  store(0);
  for (int Y = 1; Y <= H; ++Y) {
    const S* s = reinterpret_cast<const S*>(src.ptr(Y - 1));
    for (int c = 0; c < cn; ++c) prefix[static_cast<size_t>(c)] = A(0);
    for (int x = 0; x < W; ++x)
      for (int c = 0; c < cn; ++c)
        prefix[static_cast<size_t>(x + 1) * ucn + c] = prefix[static_cast<size_t>(x) * ucn + c] + static_cast<A>(s[static_cast<size_t>(x) * ucn + c]);
    // The diagonal u = W + Y - 1 is new: until now its sum was that of all rows above.
    for (int c = 0; c < cn; ++c) right[static_cast<size_t>(W + Y - 1) * ucn + c] = total[static_cast<size_t>(c)];
    for (int v = 0; v <= W; ++v)
      for (int c = 0; c < cn; ++c)
        right[static_cast<size_t>(v + Y - 1) * ucn + c] += prefix[static_cast<size_t>(v) * ucn + c];
    // left[w] for w in [-Y, W - Y] gains C(max(w + Y - 1, 0)); w = -Y is new and was 0.
    for (int w = -Y; w <= W - Y; ++w) {
      const int k = std::max(w + Y - 1, 0);
      for (int c = 0; c < cn; ++c)
        left[static_cast<size_t>(w + H) * ucn + c] += prefix[static_cast<size_t>(k) * ucn + c];
    }
    for (int c = 0; c < cn; ++c) total[static_cast<size_t>(c)] += prefix[static_cast<size_t>(W) * ucn + c];
    store(Y);
  }
}

template <class F>
void write_out(OutputArray arr, const Mat& src, int type, F&& fill) {
  Mat out;
  if (arr.kind() == _InputArray::kMat) out = output_for(arr.get_mat_ref(), src, type);
  else out = Mat(src.rows + 1, src.cols + 1, type);
  fill(out);
  arr.move(out);
}

void run(const Mat& src_in, Mat& sum, const _OutputArray* sqsum, const _OutputArray* tilted, int sdepth, int sqdepth) {
  const char* func = "ovix::integral";
  const Mat src = src_in;  // sum may be src
  const int depth = src.depth(), cn = src.channels();
  if (src.dims > 2) throw_arguments_error("the image must be two-dimensional", func);
  if (src.empty()) throw_arguments_error("the image is empty", func);
  if (depth != OV_8U && depth != OV_32F && depth != OV_64F)
    throw_arguments_error("the image must be 8U, 32F or 64F", func);
  // 32S sums of an 8U image are exact while the largest possible sum fits.
  const bool fits_32s = static_cast<double>(src.rows) * src.cols * 255.0 <= std::numeric_limits<int32_t>::max();
  if (sdepth < 0) sdepth = depth == OV_8U && fits_32s ? OV_32S : OV_64F;
  if (sqdepth < 0) sqdepth = OV_64F;
  if (sdepth != OV_32S && sdepth != OV_32F && sdepth != OV_64F)
    throw_arguments_error("sdepth must be OV_32S, OV_32F or OV_64F", func);
  if (sdepth == OV_32S && depth != OV_8U) throw_arguments_error("a 32S sum needs an 8U image", func);
  if (sdepth == OV_32S && !fits_32s)
    throw_arguments_error("the 32S sums of an image of " + std::to_string(src.rows) + " x " + std::to_string(src.cols) +
                              " pixels could overflow; use OV_64F",
                          func);
  if (sqdepth != OV_32F && sqdepth != OV_64F) throw_arguments_error("sqdepth must be OV_32F or OV_64F", func);
  const int stype = OV_MAKETYPE(sdepth, cn), sqtype = OV_MAKETYPE(sqdepth, cn);

  detail::visit_depth(depth, [&](auto tag) {
    using S = typename decltype(tag)::type;
    if constexpr (std::is_same_v<S, uint8_t> || std::is_same_v<S, float> || std::is_same_v<S, double>) {
      using A = std::conditional_t<std::is_same_v<S, uint8_t>, int64_t, double>;
      if (tilted != nullptr && tilted->needed()) write_out(*tilted, src, stype, [&](Mat& t) { tilted_image<S, A>(src, t); });
      if (sqsum != nullptr && sqsum->needed()) write_out(*sqsum, src, sqtype, [&](Mat& q) { sum_image<S>(src, q, true); });
      Mat out = output_for(sum, src, stype);
      sum_image<S>(src, out, false);
      if (out.data != sum.data) sum = std::move(out);
    }
  });
}

}  // namespace

void integral(const Mat& src, Mat& sum, int sdepth) { run(src, sum, nullptr, nullptr, sdepth, -1); }
void integral(const Mat& src, Mat& sum, OutputArray sqsum, int sdepth, int sqdepth) {
  run(src, sum, &sqsum, nullptr, sdepth, sqdepth);
}
void integral(const Mat& src, Mat& sum, OutputArray sqsum, OutputArray tilted, int sdepth, int sqdepth) {
  run(src, sum, &sqsum, &tilted, sdepth, sqdepth);
}

}  // namespace ovix
