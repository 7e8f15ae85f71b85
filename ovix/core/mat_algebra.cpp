// Matrix algebra and initialisers whose results are expressions (transposition, inversion,
// element-wise product, zeros, ones and identities, evaluated when the expression is), and the
// cross and dot products.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "detail/depth.h"
#include "detail/errors.h"
#include "detail/matop.h"
#include "ovix/core/array.h"
#include "ovix/core/linalg.h"

namespace ovix {

using detail::throw_arguments_error;

namespace {

// Packs depth and channels into a type only after both lie in range, since an out-of-range value
// would spill into the other's bits. func is the name of the public method the error is reported
// under.
int checked_type(int depth, int channels, const char* func) {
  if (depth < OV_8U || depth > OV_16F) throw_arguments_error("depth out of range", func);
  if (channels < 1 || channels > OV_CN_MAX) throw_arguments_error("channel count out of range", func);
  return OV_MAKETYPE(depth, channels);
}

// New data of the shape and type, all zero; with first_one every element's first channel is 1.
Mat initialised(int ndims, const int* sizes, int type, bool first_one, const char* func) {
  // Checked ahead of create, which is handed the pointer as it is.
  if (sizes == nullptr) throw_arguments_error("no extents given", func);
  Mat m;
  m.create(ndims, sizes, type);
  // A shape with a zero extent is a valid request: the header comes back with its shape and type,
  // and there is nothing to clear.
  if (m.data == nullptr || m.total() == 0) return m;
  std::memset(m.data, 0, m.total() * m.elem_size());  // zero bits are zero in every depth
  if (first_one) {
    const size_t n = m.total(), cn = static_cast<size_t>(m.channels());
    detail::visit_depth(m.depth(), [&](auto tag) {
      using T = typename decltype(tag)::type;
      const T one = detail::saturate_cast<T>(1.0);
      T* p = reinterpret_cast<T*>(m.data);
      for (size_t i = 0; i < n; ++i) p[i * cn] = one;
    });
  }
  return m;
}

Mat initialised(int rows, int cols, int type, bool first_one, const char* func) {
  const int sizes[2] = {rows, cols};
  return initialised(2, sizes, type, first_one, func);
}

// A continuous header over m's elements (m itself, or a packed copy).
Mat packed(const Mat& m) { return m.is_continuous() ? m : m.clone(); }

void require_same(const Mat& a, const Mat& b, const char* func) {
  bool same = a.type() == b.type() && a.dims == b.dims;
  for (int i = 0; same && i < a.dims; ++i) same = a.size.p[i] == b.size.p[i];
  if (!same) throw_arguments_error("the matrices differ in size or type", func);
}

}  // namespace

// The shape is checked when the expression is built, so the error names this call and not the
// later place where the expression is evaluated. Matrices of fewer than two dimensions pass the
// check.
MatExpr Mat::t() const {
  if (dims > 2) throw_arguments_error("a transposition needs a two-dimensional matrix", "ovix::Mat::t");
  return detail::transpose_expr(*this, 1);
}

MatExpr Mat::inv(DecompTypes method) const {
  if (dims != 2 || channels() != 1 || (depth() != OV_32F && depth() != OV_64F))
    throw_arguments_error("inversion needs a two-dimensional one-channel 32F or 64F matrix", "ovix::Mat::inv");
  return detail::invert_expr(*this, method, 1);
}

// Operands of different type or shape are refused here; no conversion or broadcasting takes place.
// scale travels with the expression and is not applied yet.
MatExpr Mat::mul(const Mat& m, double scale) const {
  require_same(*this, m, "ovix::Mat::mul");
  return detail::product_expr('*', *this, m, scale);
}

Mat Mat::cross(const Mat& m) const {
  const char* func = "ovix::Mat::cross";
  require_same(*this, m, func);
  // What counts is elements times channels, so a 1x3 or 3x1 one-channel matrix and a single
  // three-channel element (1 * 3 = 3) all qualify, while a 1x3 three-channel matrix (9 values)
  // does not.
  if ((depth() != OV_32F && depth() != OV_64F) || total() * static_cast<size_t>(channels()) != 3)
    throw_arguments_error("a cross product takes two floating-point vectors of 3 elements", func);
  Mat out;
  out.create(dims, size.p, type());
  // The code below indexes three adjacent values. In a column cut from a wider matrix they lie a
  // row step apart, so such an operand is cloned first. a and b must outlive the visit because p
  // and q point into them.
  const Mat a = packed(*this), b = packed(m);
  detail::visit_depth(depth(), [&](auto tag) {
    using T = typename decltype(tag)::type;
    // The lambda is instantiated for every depth the visitor knows, so the arithmetic is compiled
    // for floating-point types only. The depth check above keeps the empty instantiations from
    // being reached.
    if constexpr (std::is_floating_point_v<T>) {
      const T* p = reinterpret_cast<const T*>(a.data);
      const T* q = reinterpret_cast<const T*>(b.data);
      T* r = reinterpret_cast<T*>(out.data);
      // For (1,0,0) and (0,1,0) this gives 0*0-0*1 = 0, 0*0-1*0 = 0 and 1*1-0*0 = 1, that is
      // (0,0,1).
      r[0] = p[1] * q[2] - p[2] * q[1];
      r[1] = p[2] * q[0] - p[0] * q[2];
      r[2] = p[0] * q[1] - p[1] * q[0];
    }
  });
  return out;
}

double Mat::dot(const Mat& m) const {
  require_same(*this, m, "ovix::Mat::dot");
  // Comes after the comparison, so an empty matrix against a filled one throws, and only two
  // matching empty ones give 0.
  if (empty() || data == nullptr) return 0.0;
  const Mat a = packed(*this), b = packed(m);
  // Counts channel values, not elements: a 2x2 matrix of three channels contributes 12 products to
  // the one sum.
  const size_t n = total() * static_cast<size_t>(channels());
  double sum = 0.0;
  detail::visit_depth(depth(), [&](auto tag) {
    using T = typename decltype(tag)::type;
    const T* pa = reinterpret_cast<const T*>(a.data);
    const T* pb = reinterpret_cast<const T*>(b.data);
    // Both factors become double before multiplying, so 8-bit values such as 200 * 200 = 40000 do
    // not overflow. (1,2,3) with (4,5,6) gives 4 + 10 + 18 = 32.
    for (size_t i = 0; i < n; ++i) sum += detail::to_double(pa[i]) * detail::to_double(pb[i]);
  });
  return sum;
}

Mat Mat::diag(const Mat& d) {
  const char* func = "ovix::Mat::diag";
  if (d.dims != 2 || (d.rows != 1 && d.cols != 1))
    throw_arguments_error("the diagonal is given as a row or a column", func);
  const int n = std::max(d.rows, d.cols);
  // The off-diagonal elements are already zero here, so the loop writes just n elements.
  Mat out = initialised(n, n, d.type(), false, func);
  const size_t esz = d.elem_size();
  for (int i = 0; i < n; ++i) {
    // A row is walked by element size, a column by ptr(i), which follows the row step and so also
    // works when d is a region of a wider matrix.
    const unsigned char* src = d.rows == 1 ? d.ptr(0) + static_cast<size_t>(i) * esz : d.ptr(i);
    // Copies a whole element with all its channels, whatever the depth. For a column holding 5 and
    // 7, the 5 lands at (0,0) and the 7 at (1,1).
    std::memcpy(out.ptr(i) + static_cast<size_t>(i) * esz, src, esz);
  }
  return out;
}

namespace {
MatExpr initializer(char kind, int rows, int cols, int type) {
  const int sizes[2] = {rows, cols};
  return detail::initializer_expr(kind, 2, sizes, type);
}
}  // namespace

// The kind letter is all that separates zeros, ones and eye; their other overloads reduce to this
// form or hand the letter on with an extent array.
MatExpr Mat::zeros(int rows_, int cols_, int type_) { return initializer('z', rows_, cols_, type_); }
MatExpr Mat::zeros(int rows_, int cols_, DepthTypes depth_, int channels_) {
  return zeros(rows_, cols_, checked_type(depth_, channels_, "ovix::Mat::zeros"));
}
// Size carries the width first while the matrix takes rows first, hence the swap: Size(640, 480)
// makes 480 rows of 640 columns.
MatExpr Mat::zeros(Size size_, int type_) { return zeros(size_.height, size_.width, type_); }
MatExpr Mat::zeros(int ndims, const int* sz, int type_) { return detail::initializer_expr('z', ndims, sz, type_); }

MatExpr Mat::ones(int rows_, int cols_, int type_) { return initializer('1', rows_, cols_, type_); }
MatExpr Mat::ones(int rows_, int cols_, DepthTypes depth_, int channels_) {
  return ones(rows_, cols_, checked_type(depth_, channels_, "ovix::Mat::ones"));
}
MatExpr Mat::ones(Size size_, int type_) { return ones(size_.height, size_.width, type_); }
MatExpr Mat::ones(int ndims, const int* sz, int type_) { return detail::initializer_expr('1', ndims, sz, type_); }

MatExpr Mat::eye(int rows_, int cols_, int type_) { return initializer('I', rows_, cols_, type_); }
MatExpr Mat::eye(int rows_, int cols_, DepthTypes depth_, int channels_) {
  return eye(rows_, cols_, checked_type(depth_, channels_, "ovix::Mat::eye"));
}
MatExpr Mat::eye(Size size_, int type_) { return eye(size_.height, size_.width, type_); }

}  // namespace ovix
